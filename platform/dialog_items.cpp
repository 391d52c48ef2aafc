// Dialog item helpers built on the window system's calls: numbers read from
// a control's text, messages to a control by its id.
//
// Supports: GetDlgItemInt (decimal only: blanks around the number, a minus
// sign when signed; 16-bit range), SendDlgItemMessage.
// Does not support: the old call's leniency towards text after the digits
// ("12abc" is not a number here).
#include "platform/dialog_items.h"

#include "platform/platform.h"

namespace platform {

bool ParseDialogInt(const char* text, bool isSigned, UINT* value) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (isSigned && *p == '-') {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return false;
  long number = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    number = number * 10 + (*p - '0');
    if (number > 65535) return false;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return false;
  if (negative) number = -number;
  if (isSigned ? (number < -32768 || number > 32767) : number > 65535) return false;
  *value = static_cast<UINT>(static_cast<uint16_t>(number));
  return true;
}

}  // namespace platform

UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL isSigned) {
  char text[256] = {};
  UINT value = 0;
  bool ok = GetDlgItem(dialog, id) != 0 &&
            GetDlgItemText(dialog, id, text, sizeof text) < static_cast<int16_t>(sizeof text - 1) &&
            platform::ParseDialogInt(text, isSigned != 0, &value);
  if (translated) *translated = ok ? TRUE : FALSE;
  return ok ? value : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessage(control, message, wParam, lParam) : 0;
}
