// The "Change Colors" dialog.
#include "output/colors.h"

#include "state/app_state.h"
#include "state/ids.h"
#include "output/image_common.h"

namespace {

constexpr int16_t IDC_OK = 1123;
constexpr int16_t IDC_TEXT = 1026;
constexpr int16_t IDC_BACKGROUND = 1025;
constexpr int16_t IDC_TEXTSWATCH = 1028;
constexpr int16_t IDC_BACKGROUNDSWATCH = 1027;
constexpr int16_t IDC_MONOCHROME = 1029;
constexpr int16_t IDC_24BIT = 1032;

constexpr uint16_t kDepths[] = {1, 4, 8, 24};  // by button id - 1029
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
    case 1029: case 1030: case 1031: case 1032: OnDepth(dialog, static_cast<int16_t>(id)); return TRUE;
    case IDC_OK: EndDialog(dialog, 1); return TRUE;
    default: return FALSE;  // Cancel (Escape) among them: the dialog stays open
  }
}

}  // namespace

uint16_t DepthOfButton(int16_t id) {
  return id >= 1029 && id <= 1032 ? kDepths[id - 1029] : 1;
}

int16_t ButtonOfDepth(uint16_t depth) {
  switch (depth) {
    case 24: return 1032;
    case 8: return 1031;
    case 4: return 1030;
    default: return 1029;
  }
}

COLORREF MonochromeColor(COLORREF color) { return color == 0 ? 0 : kWhite; }

void ShowColorDialog(HWND owner) { DialogBox(app.instance, 6, owner, COLORDLGPROC); }

BOOL COLORDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog);
    case WM_DRAWITEM: return OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND: return OnCommand(dialog, wParam);
    default: return FALSE;
  }
}
