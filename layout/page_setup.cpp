// "Page Sizing Options" (dialog 2, SIZEDLGPROC) and the number reading rule
// of the program's own dialogs.
#include <charconv>
#include <cmath>

#include "state/catalogue.h"
#include "state/ids.h"
#include "layout/set_dlg_item_float.h"
#include "layout/size_windows.h"

namespace {

constexpr int kFieldSize = 20;  // 19 characters and the terminator

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SetFloat(HWND dialog, int16_t id, const char* format, double value) {
  float v = static_cast<float>(value);
  SetDlgItemFloat(dialog, id, format, &v);
}

// The page edits, the Between Margins figure and the four radio buttons
// are live only with page sizing on.
void EnablePageControls(HWND dialog) {
  BOOL on = app.SizeIgnore != SIZE_IGNORE;
  for (int16_t id = IDC_PAGEWIDTH; id <= Truncate; ++id) EnableWindow(GetDlgItem(dialog, id), on);
}

double LeadingNumberOf(const char* text);

// An edit's number, or the fallback when the edit is empty.
float FieldOr(HWND dialog, int16_t id, float fallback) {
  char text[kFieldSize];
  GetDlgItemText(dialog, id, text, kFieldSize);
  return text[0] ? static_cast<float>(LeadingNumberOf(text)) : fallback;
}

// The limit edit's number divided by 100, rounded to a float once: the
// number as read, not its float, is divided.
float LimitFraction(HWND dialog) {
  char text[kFieldSize];
  GetDlgItemText(dialog, IDC_LIMITPERCENT, text, kFieldSize);
  return static_cast<float>(LeadingNumberOf(text) / 100.0);
}

bool IsEmptyField(HWND dialog, int16_t id) {
  char text[kFieldSize];
  GetDlgItemText(dialog, id, text, kFieldSize);
  return text[0] == 0;
}

void OnInitDialog(HWND dialog) {
  SetFloat(dialog, IDC_PAGEWIDTH, "%.2f", app.Pagewidth);
  SetFloat(dialog, IDC_LEFTMARGIN, "%.2f", app.Leftmargin);
  SetFloat(dialog, IDC_RIGHTMARGIN, "%.2f", app.Rightmargin);
  CheckDlgButton(dialog, IDC_COMPROMISE, app.CompromizeQuality ? 1 : 0);
  SetFloat(dialog, IDC_LIMITPERCENT, "%.2f", static_cast<double>(app.MaxFontExtentError) * 100.0);
  SetFloat(dialog, IDC_BETWEENMARGINS, "%.2f",
           static_cast<double>(app.Pagewidth) - app.Rightmargin - app.Leftmargin);
  SetDlgItemInt(dialog, IDC_SOURCEPIXELS, app.sourceText.widestLine, FALSE);
  SetFloat(dialog, IDC_SOURCEINCHES, "%.2f\"  ",
           static_cast<double>(app.sourceText.widestLine) / app.xLogicalRes);
  CheckDlgButton(dialog, SIZE_IGNORE, app.SizeIgnore == SIZE_IGNORE ? 1 : 0);
  CheckRadioButton(dialog, ScaleUp, PadBlanks, app.SizeEnlarge);
  CheckRadioButton(dialog, ScaleDown, Truncate, app.SizeReduce);
  EnablePageControls(dialog);
}

// The field that leaves no room for the text, or 0 when the page has room:
// a page width of 0 or less, or margins that meet or cross.
int16_t FieldWithoutRoom(float page, float left, float right) {
  if (!(page > 0.0f)) return IDC_PAGEWIDTH;
  if (!(static_cast<double>(page) - left - right > 0.0)) return IDC_LEFTMARGIN;
  return 0;
}

void OnOk(HWND dialog) {
  const float page = FieldOr(dialog, IDC_PAGEWIDTH, kDefaultPagewidth);
  const float left = FieldOr(dialog, IDC_LEFTMARGIN, kDefaultMargin);
  const float right = FieldOr(dialog, IDC_RIGHTMARGIN, kDefaultMargin);
  // With page sizing on, a page without room for the text is refused and
  // the dialog stays open on the field to mend (with it off the fields are
  // greyed and play no part).
  if (app.SizeIgnore != SIZE_IGNORE) {
    if (int16_t field = FieldWithoutRoom(page, left, right)) {
      CheckAndReport(0, dialog, MSG_PAGEFIELDS, TITLE_PAGESETUP, MB_ICONSTOP);
      SetFocus(GetDlgItem(dialog, field));
      return;
    }
  }
  // The limit is typed in percent and kept as a fraction.
  app.MaxFontExtentError =
      IsEmptyField(dialog, IDC_LIMITPERCENT) ? kUsualMaxFontExtentError : LimitFraction(dialog);
  app.Pagewidth = page;
  app.Leftmargin = left;
  app.Rightmargin = right;
  EndDialog(dialog, IDOK);
}

void OnCommand(HWND dialog, WORD id) {
  switch (id) {
    case SIZE_IGNORE:
      app.SizeIgnore = app.SizeIgnore == SIZE_IGNORE ? 0 : SIZE_IGNORE;
      CheckDlgButton(dialog, SIZE_IGNORE, app.SizeIgnore == SIZE_IGNORE ? 1 : 0);
      EnablePageControls(dialog);
      break;
    case ScaleUp:
    case PadBlanks:
      app.SizeEnlarge = static_cast<int16_t>(id);
      CheckRadioButton(dialog, ScaleUp, PadBlanks, app.SizeEnlarge);
      break;
    case ScaleDown:
    case Truncate:
      app.SizeReduce = static_cast<int16_t>(id);
      CheckRadioButton(dialog, ScaleDown, Truncate, app.SizeReduce);
      break;
    case IDC_COMPROMISE:
      app.CompromizeQuality = app.CompromizeQuality == 0 ? 1 : 0;
      CheckDlgButton(dialog, IDC_COMPROMISE, app.CompromizeQuality ? 1 : 0);
      break;
    case IDC_OK: OnOk(dialog); break;
    default: break;  // Escape's cancel command included: only Ok ends the dialog
  }
}

// The leading decimal number of a text, as a double (see ReadLeadingNumber).
double LeadingNumberOf(const char* text) {
  const char* p = text ? text : "";
  while (IsBlank(*p)) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (IsDigit(*p)) ++p;
  bool any = p != digits;
  if (*p == '.') {
    ++p;
    const char* fraction = p;
    while (IsDigit(*p)) ++p;
    any = any || p != fraction;
  }
  if (!any) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    if (IsDigit(*e)) {
      while (IsDigit(*e)) ++e;
      p = e;
    }
  }
  const char* from = *start == '+' ? start + 1 : start;
  double value = 0.0;
  if (std::from_chars(from, p, value, std::chars_format::general).ec ==
      std::errc::result_out_of_range) {
    // Beyond a double: infinite when large, 0 when tiny, as the standard
    // conversion gives. The size is the place of the first significant digit
    // plus the exponent.
    long place = 0;
    const char* q = digits;
    while (*q == '0') ++q;
    if (IsDigit(*q)) {
      for (; IsDigit(*q); ++q) ++place;
    } else if (*q == '.') {
      ++q;
      while (*q == '0') ++q, --place;
    }
    const char* e = q;
    while (e < p && *e != 'e' && *e != 'E') ++e;
    long exponent = 0;
    if (e < p) {
      bool down = e[1] == '-';
      for (const char* d = e + 1 + (e[1] == '+' || e[1] == '-'); d < p && exponent < 100000; ++d)
        exponent = exponent * 10 + (*d - '0');
      if (down) exponent = -exponent;
    }
    value = place + exponent > 0 ? HUGE_VAL : 0.0;
    if (*start == '-') value = -value;
  }
  return value;
}

}  // namespace

float ReadLeadingNumber(const char* text) { return static_cast<float>(LeadingNumberOf(text)); }

BOOL SIZEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: OnInitDialog(dialog); return FALSE;  // the focus stays unplaced
    case WM_COMMAND: OnCommand(dialog, wParam); return TRUE;
    default: return FALSE;
  }
}
