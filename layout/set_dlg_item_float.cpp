#include "layout/set_dlg_item_float.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Formats the value into the buffer when the text fits it (19 characters).
// The program's numbers always use a point, whatever the locale says: the
// dialogs read them back that way.
bool FormatIfItFits(char (&buffer)[20], const char* format, double v) {
  char wide[512];
  int n = std::snprintf(wide, sizeof wide, format, v);
  if (n < 0 || n >= static_cast<int>(sizeof buffer)) return false;
  std::memcpy(buffer, wide, static_cast<size_t>(n) + 1);
  const char* mark = std::localeconv()->decimal_point;
  if (mark && mark[0] && mark[0] != '.' && mark[1] == 0) {
    if (char* at = std::strchr(buffer, mark[0])) *at = '.';
  }
  return true;
}

}  // namespace

void FormatDlgFloat(char (&buffer)[20], const char* format, const float* value) {
  buffer[0] = 0;
  if (!value) return;
  double v = *value;
  if (std::isnan(v)) {
    std::snprintf(buffer, sizeof buffer, "%s", "not a number");
    return;
  }
  if (!std::isinf(v)) {
    if (FormatIfItFits(buffer, format, v)) return;
    // Too long for the control (a figure of 10^16 or more in "%.2f"): the
    // shortest exponent form that reads back as the same float, with the
    // format's own text around it, so that a dialog that reads its fields
    // back gets the number again rather than 0.
    std::string_view f(format);
    std::size_t start = f.find('%');
    std::size_t end = start == std::string_view::npos ? start : f.find('f', start);
    char number[32];
    std::to_chars_result r = std::to_chars(number, number + sizeof number - 1, *value,
                                           std::chars_format::scientific);
    if (end != std::string_view::npos && r.ec == std::errc()) {
      *r.ptr = 0;
      std::string around = std::string(f.substr(0, start)) + "%s" + std::string(f.substr(end + 1));
      char wide[512];
      int n = std::snprintf(wide, sizeof wide, around.c_str(), number);
      if (n >= 0 && n < static_cast<int>(sizeof buffer)) {
        std::memcpy(buffer, wide, static_cast<size_t>(n) + 1);
        return;
      }
    }
  }
  std::snprintf(buffer, sizeof buffer, "%s", v < 0 ? "-too large" : "too large");
}

void SetDlgItemFloat(HWND window, int16_t id, const char* format, const float* value) {
  char text[20];
  FormatDlgFloat(text, format, value);
  SetDlgItemText(window, id, text);
}
