// "Page Sizing Options" (dialog 2, SIZEDLGPROC) and the number reading rule
// of the program's own dialogs.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "state/catalogue.h"
#include "state/ids.h"
#include "state/page_pixels.h"
#include "layout/set_dlg_item_float.h"
#include "layout/size_windows.h"

namespace {

constexpr int kFieldSize = 20;  // 19 characters and the terminator

double LeadingNumberOf(const char* text);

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
  for (int16_t id = IDC_PAGEWIDTH; id <= WrapLines; ++id) EnableWindow(GetDlgItem(dialog, id), on);
}

// The three page fields, with the text each was opened with and the exact
// value behind it: a field whose text is not edited keeps its value, so
// opening the dialog and pressing Ok never moves the page by a pixel.
struct PageField {
  int16_t id;
  float AppState::*member;
  float fallback;
  uint16_t pixelBit;  // in pagePixelFields
};
constexpr PageField kPageFields[] = {
    {IDC_PAGEWIDTH, &AppState::Pagewidth, kDefaultPagewidth, kPixelPageWidth},
    {IDC_LEFTMARGIN, &AppState::Leftmargin, kDefaultMargin, kPixelLeftMargin},
    {IDC_RIGHTMARGIN, &AppState::Rightmargin, kDefaultMargin, kPixelRightMargin},
};
constexpr int kPageFieldCount = 3;
// The dialog is modal and there is one at a time.
char openedText[kPageFieldCount][kFieldSize];

// A page length as the dialog shows it: "Npx" for a figure given in pixels
// while it still is that pixel count's stored inches (a later change of the
// save resolution keeps the inches, which then show as inches); nothing
// (inches in "%.2f") otherwise.
std::optional<uint16_t> ShownPixels(const PageField& field) {
  if (!(app.pagePixelFields & field.pixelBit)) return std::nullopt;
  return PixelsOfStoredInches(app.*field.member, app.xSaveRes);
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
  for (int i = 0; i < kPageFieldCount; ++i) {
    const PageField& field = kPageFields[i];
    if (std::optional<uint16_t> pixels = ShownPixels(field)) {
      char shown[kFieldSize];
      std::snprintf(shown, sizeof shown, "%upx", unsigned{*pixels});
      SetDlgItemText(dialog, field.id, shown);
    } else {
      SetFloat(dialog, field.id, "%.2f", app.*field.member);
    }
    GetDlgItemText(dialog, field.id, openedText[i], kFieldSize);
  }
  CheckDlgButton(dialog, IDC_COMPROMISE, app.CompromizeQuality ? 1 : 0);
  SetFloat(dialog, IDC_LIMITPERCENT, "%.2f", static_cast<double>(app.MaxFontExtentError) * 100.0);
  SetFloat(dialog, IDC_BETWEENMARGINS, "%.2f",
           static_cast<double>(app.Pagewidth) - app.Rightmargin - app.Leftmargin);
  SetDlgItemInt(dialog, IDC_SOURCEPIXELS, app.sourceText.widestLine, FALSE);
  SetFloat(dialog, IDC_SOURCEINCHES, "%.2f\"  ",
           static_cast<double>(app.sourceText.widestLine) / app.xLogicalRes);
  CheckDlgButton(dialog, SIZE_IGNORE, app.SizeIgnore == SIZE_IGNORE ? 1 : 0);
  CheckRadioButton(dialog, ScaleUp, PadBlanks, app.SizeEnlarge);
  CheckRadioButton(dialog, ScaleDown, WrapLines, app.SizeReduce);
  EnablePageControls(dialog);
}

// The field that leaves no room for the text, or 0 when the page has room:
// a page width of 0 or less, or margins that meet or cross.
int16_t FieldWithoutRoom(float page, float left, float right) {
  if (!(page > 0.0f)) return IDC_PAGEWIDTH;
  if (!(static_cast<double>(page) - left - right > 0.0)) return IDC_LEFTMARGIN;
  return 0;
}

// Page field i as typed: its old value when its text is the one it opened
// with, the stored inches of a pixel count ("576px"), or inches. `pixelBits`
// gains the field's bit when the value stands for pixels.
float PageFieldValue(HWND dialog, int i, uint16_t& pixelBits) {
  const PageField& field = kPageFields[i];
  char text[kFieldSize];
  GetDlgItemText(dialog, field.id, text, kFieldSize);
  if (std::strcmp(text, openedText[i]) == 0 && text[0]) {
    pixelBits |= app.pagePixelFields & field.pixelBit;
    return app.*field.member;
  }
  if (std::optional<uint16_t> pixels = ParsePixelLength(text)) {
    if (std::optional<float> inches = InchesOfPixels(*pixels, app.xSaveRes)) {
      pixelBits |= field.pixelBit;
      return *inches;
    }
  }
  return FieldOr(dialog, field.id, field.fallback);
}

void OnOk(HWND dialog) {
  uint16_t pixelBits = 0;
  const float page = PageFieldValue(dialog, 0, pixelBits);
  const float left = PageFieldValue(dialog, 1, pixelBits);
  const float right = PageFieldValue(dialog, 2, pixelBits);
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
  app.pagePixelFields = pixelBits;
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
    case WrapLines:
      app.SizeReduce = static_cast<int16_t>(id);
      CheckRadioButton(dialog, ScaleDown, WrapLines, app.SizeReduce);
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
