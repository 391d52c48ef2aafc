// "Actual Screen Size (Inches)" (dialog 4, ACTSIZEDLGPROC): the measured
// screen size, from which the display resolution follows.
#include <cmath>

#include "layout/set_dlg_item_float.h"
#include "layout/size_windows.h"

namespace {

constexpr int16_t kWidth = 1025;
constexpr int16_t kHeight = 1026;
constexpr int16_t kOk = 1123;
constexpr int kFieldSize = 20;  // 19 characters and the terminator

// The measured size in an edit: empty, unreadable or below one inch is 1.0.
float MeasuredInches(HWND dialog, int16_t id) {
  char text[kFieldSize];
  GetDlgItemText(dialog, id, text, kFieldSize);
  float inches = text[0] ? ReadLeadingNumber(text) : 1.0f;
  return inches < 1.0f ? 1.0f : inches;
}

void OnOk(HWND dialog) {
  app.HorzSize = MeasuredInches(dialog, kWidth);
  app.xDisplayRes = DisplayResolutionOf(app.xScreenPixels, app.HorzSize);
  app.VertSize = MeasuredInches(dialog, kHeight);
  app.yDisplayRes = DisplayResolutionOf(app.yScreenPixels, app.VertSize);
  EndDialog(dialog, 1);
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
      SetDlgItemFloat(dialog, kWidth, "%.2f", &app.HorzSize);
      SetDlgItemFloat(dialog, kHeight, "%.2f", &app.VertSize);
      return TRUE;  // the dialog manager places the focus
    case WM_COMMAND:
      if (wParam == kOk) OnOk(dialog);
      return TRUE;  // every other command, Escape's included, does nothing
    default: return FALSE;
  }
}
