// The "Change Colors" dialog.
#include "output/colors.h"

#include "state/app_state.h"
#include "state/colour_depth.h"
#include "state/ids.h"
#include "output/image_common.h"

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;

// Rebuilt at every opening: nothing is remembered between them.
struct ColorDialogState {
  COLORREF customColors[16] = {};
  CHOOSECOLOR chooser;
  HWND textSwatch = 0;
  HWND backgroundSwatch = 0;
};
ColorDialogState state;

// The images are two-tone when the depth is 1, and also when it is a value
// the image builders do not know (they build those as 1, and the dialog
// shows "Monochrome" checked).
bool ImagesAreMonochrome() { return ImageDepth(app.bitsPerPixel) == 1; }

BOOL OnInitDialog(HWND dialog) {
  for (COLORREF& c : state.customColors) c = kWhite;
  state.chooser = CHOOSECOLOR();
  state.chooser.lStructSize = 32;
  state.chooser.hwndOwner = dialog;
  state.chooser.hInstance = 0;
  state.chooser.lpCustColors = state.customColors;
  state.chooser.Flags = CC_RGBINIT | CC_PREVENTFULLOPEN;  // 5
  state.chooser.lCustData = 0;
  state.chooser.lpfnHook = nullptr;
  state.chooser.lpTemplateName = nullptr;
  state.textSwatch = GetDlgItem(dialog, IDC_TEXTSWATCH);
  state.backgroundSwatch = GetDlgItem(dialog, IDC_BACKGROUNDSWATCH);
  CheckRadioButton(dialog, IDC_MONOCHROME, IDC_24BIT, app.depthButton);
  return TRUE;
}

BOOL OnDrawItem(const DRAWITEMSTRUCT* item) {
  if (!item) return FALSE;
  COLORREF color = item->CtlID == IDC_TEXTSWATCH ? app.txtColor : app.bkgColor;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(item->hDC, &item->rcItem, brush);
  FrameRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DeleteObject(brush);
  return TRUE;
}

// Runs the chooser on one colour; the swatch is redrawn whatever the answer.
// The focus then goes to "Ok", so that Enter closes the dialog rather than
// opening the chooser again from the button that opened it.
void ChooseOne(HWND dialog, COLORREF& color, HWND swatch) {
  state.chooser.rgbResult = color;
  if (ChooseColor(&state.chooser)) {
    HDC dc = GetDC(swatch);
    color = GetNearestColor(dc, state.chooser.rgbResult);
    ReleaseDC(swatch, dc);
    if (ImagesAreMonochrome()) color = MonochromeColor(color);
  }
  InvalidateRect(swatch, nullptr, TRUE);
  SetFocus(GetDlgItem(dialog, IDC_OK));
}

void OnDepth(HWND dialog, int16_t id) {
  app.depthButton = id;
  CheckRadioButton(dialog, IDC_MONOCHROME, IDC_24BIT, id);
  app.bitsPerPixel = DepthOfButton(id);
  if (app.bitsPerPixel == 1) {
    app.txtColor = MonochromeColor(app.txtColor);
    app.bkgColor = MonochromeColor(app.bkgColor);
    InvalidateRect(state.textSwatch, nullptr, TRUE);
    InvalidateRect(state.backgroundSwatch, nullptr, TRUE);
  }
}

BOOL OnCommand(HWND dialog, WPARAM id) {
  switch (id) {
    case IDC_BACKGROUND: ChooseOne(dialog, app.bkgColor, state.backgroundSwatch); return TRUE;
    case IDC_TEXT: ChooseOne(dialog, app.txtColor, state.textSwatch); return TRUE;
    case IDC_MONOCHROME: case IDC_16COLOR: case IDC_256COLOR: case IDC_24BIT:
      OnDepth(dialog, static_cast<int16_t>(id));
      return TRUE;
    case IDC_OK: EndDialog(dialog, IDOK); return TRUE;
    default: return FALSE;  // Cancel (Escape) among them: the dialog stays open
  }
}

}  // namespace

void ShowColorDialog(HWND owner) { DialogBox(app.instance, DLG_COLORS, owner, COLORDLGPROC); }

BOOL COLORDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog);
    case WM_DRAWITEM: return OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND: return OnCommand(dialog, wParam);
    default: return FALSE;
  }
}
