#include "layout/set_dlg_item_float.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

void FormatDlgFloat(char (&buffer)[20], const char* format, const float* value) {
  buffer[0] = 0;
  if (!value) return;
  double v = *value;
  if (std::isnan(v)) {
    std::snprintf(buffer, sizeof buffer, "%s", "not a number");
    return;
  }
  char wide[512];
  int n = std::isinf(v) ? 1000 : std::snprintf(wide, sizeof wide, format, v);
  if (n >= 0 && n < static_cast<int>(sizeof buffer)) {
    std::memcpy(buffer, wide, static_cast<size_t>(n) + 1);
    // The program's numbers always use a point, whatever the locale says:
    // the dialogs read them back that way.
    const char* mark = std::localeconv()->decimal_point;
    if (mark && mark[0] && mark[0] != '.' && mark[1] == 0) {
      if (char* at = std::strchr(buffer, mark[0])) *at = '.';
    }
    return;
  }
  std::snprintf(buffer, sizeof buffer, "%s", v < 0 ? "-too large" : "too large");
}

void SetDlgItemFloat(HWND window, int16_t id, const char* format, const float* value) {
  char text[20];
  FormatDlgFloat(text, format, value);
  SetDlgItemText(window, id, text);
}
