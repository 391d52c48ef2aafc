// "Actual Screen Size (Inches)" (dialog 4, ACTSIZEDLGPROC): the measured
// screen size, from which the display resolution follows.
#include <cmath>

#include "state/ids.h"
#include "layout/set_dlg_item_float.h"
#include "layout/size_windows.h"

namespace {

constexpr int kFieldSize = 20;  // 19 characters and the terminator

// The measured size in an edit: empty, unreadable or below one inch is 1.0.
float MeasuredInches(HWND dialog, int16_t id) {
  char text[kFieldSize];
  GetDlgItemText(dialog, id, text, kFieldSize);
  float inches = text[0] ? ReadLeadingNumber(text) : 1.0f;
  return inches < 1.0f ? 1.0f : inches;
}

void OnOk(HWND dialog) {
  app.HorzSize = MeasuredInches(dialog, IDC_MEASUREDWIDTH);
  app.xDisplayRes = DisplayResolutionOf(app.xScreenPixels, app.HorzSize);
  app.VertSize = MeasuredInches(dialog, IDC_MEASUREDHEIGHT);
  app.yDisplayRes = DisplayResolutionOf(app.yScreenPixels, app.VertSize);
  EndDialog(dialog, IDOK);
}

}  // namespace

uint16_t DisplayResolutionOf(uint16_t pixels, float inches) {
  double dpi = std::trunc(static_cast<double>(pixels) / inches);
  // A size of no use (not a number, or larger than the screen has pixels)
  // would give a zero resolution, which nothing downstream may divide by.
  if (!(dpi >= 1.0)) return 1;
  return dpi > 65535.0 ? 65535 : static_cast<uint16_t>(dpi);
}

BOOL ACTSIZEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemFloat(dialog, IDC_MEASUREDWIDTH, "%.2f", &app.HorzSize);
      SetDlgItemFloat(dialog, IDC_MEASUREDHEIGHT, "%.2f", &app.VertSize);
      return TRUE;  // the dialog manager places the focus
    case WM_COMMAND:
      if (wParam == IDC_OK) OnOk(dialog);
      return TRUE;  // every other command, Escape's included, does nothing
    default: return FALSE;
  }
}
