// The typed settings layer over the profile calls, and the list of every
// section and key with its defaults and rules on reading.
#include "settings/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "output/colors.h"
#include "state/ids.h"

namespace {

constexpr int kNameSize = 32;  // 31 characters and the terminator

// String-table ids of the sections, keys and words of the file.
enum : WORD {
  SEC_PAGESIZEDLG = 32,
  KEY_SIZEIGNORE = 33,
  KEY_SIZEENLARGE = 34,
  KEY_SIZEREDUCE = 35,
  WORD_PADBLANKS = 36,
  WORD_SCALEUP = 37,
  WORD_TRUNCATE = 38,
  WORD_SCALEDOWN = 39,
  KEY_PAGEWIDTH = 40,
  KEY_LEFTMARGIN = 41,
  KEY_RIGHTMARGIN = 42,
  KEY_COMPROMIZEQUALITY = 43,
  KEY_MAXFONTEXTENTERROR = 44,
  SEC_ACTSIZEDLG = 48,
  KEY_HORZSIZE = 49,
  KEY_VERTSIZE = 50,
  SEC_COLORDLG = 64,
  KEY_BKGCOLOR = 65,
  KEY_TXTCOLOR = 66,
  KEY_BITSPERPIXEL = 67,
  SEC_SAVERESDLG = 80,
  KEY_XSAVERES = 81,
  KEY_YSAVERES = 82,
  SEC_PRINTRESDLG = 83,
  KEY_XPRINTRES = 84,
  KEY_YPRINTRES = 85,
  SEC_FILEFORMATS = 86,
  KEY_DEFEXTSAVEAS = 87,
  KEY_DEFEXTOPEN = 88,
  SEC_WINDOW = 89,
  KEY_MAINWND = 97,
  KEY_PRTSIZE = 107,
  KEY_SAVSIZE = 105,
  KEY_DSPSIZE = 108,
  KEY_LOGSIZE = 104,
  KEY_SRCSIZE = 109,
  KEY_PGESIZE = 106,
};

// The reopen flags of the size windows, in the order they are read and written.
struct WindowFlag {
  WORD key;
  HWND AppState::*member;
};
constexpr WindowFlag kWindowFlags[] = {
    {KEY_PRTSIZE, &AppState::printedSizeWindow}, {KEY_SAVSIZE, &AppState::savedSizeWindow},
    {KEY_DSPSIZE, &AppState::displaySizeWindow}, {KEY_LOGSIZE, &AppState::logicalSizeWindow},
    {KEY_SRCSIZE, &AppState::sourceSizeWindow},  {KEY_PGESIZE, &AppState::pageSizeWindow},
};

struct Name {
  char text[kNameSize] = {};
};

Name LoadName(WORD id) {
  Name name;
  LoadString(app.instance, id, name.text, kNameSize);
  return name;
}

const char* DefaultText(SettingKind kind) {
  switch (kind) {
    case SettingKind::FlagTrueFalse:
    case SettingKind::FlagYesNo:
    case SettingKind::FlagOnOff: return "FALSE";
    case SettingKind::Integer: return "0";
    case SettingKind::Real: return "0.0";
    case SettingKind::Text: return "";
  }
  return "";
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One "%d"-style number at *p: blanks, sign, at least one digit. The value is
// kept modulo 2^16, which is the number cut to 16 bits however long it is.
bool ScanNumber(const char*& p, uint16_t* value) {
  const char* s = p;
  while (IsSpace(*s)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (!IsDigit(*s)) return false;
  uint16_t v = 0;
  while (IsDigit(*s)) v = static_cast<uint16_t>(v * 10u + static_cast<unsigned>(*s++ - '0'));
  *value = negative ? static_cast<uint16_t>(0u - v) : v;
  p = s;
  return true;
}

SettingValue TextValue(const char* text) {
  SettingValue v;
  v.text = text;
  return v;
}

// The reason the first write of a SaveSettings failed; 0 while all went well.
DWORD firstSaveError = 0;

void Write(const char* fileName, const char* section, WORD key, SettingKind kind,
           SettingValue value) {
  if (!WriteSetting(fileName, section, key, kind, value) && firstSaveError == 0) {
    const DWORD error = GetLastError();
    firstSaveError = error ? error : 5;  // EIO when the store does not say
  }
}

SettingValue Flag(bool on) {
  SettingValue v;
  v.flag = on ? 1 : 0;
  return v;
}

SettingValue Integer(uint16_t number) {
  SettingValue v;
  v.integer = static_cast<int16_t>(number);
  return v;
}

SettingValue Real(float number) {
  SettingValue v;
  v.real = number;
  return v;
}

// Colours: "r, g, b". With no number at all (a missing key, an empty or
// unreadable text) the colour is the key's default; components the text
// does not supply are 0.
COLORREF ReadColor(const char* fileName, const char* section, WORD key, COLORREF fallback) {
  SettingValue v = ReadSetting(fileName, section, key, SettingKind::Text);
  uint16_t rgb[3] = {0, 0, 0};
  if (ScanSettingNumbers(v.text.c_str(), 3, rgb) == 0) return fallback;
  return RGB(static_cast<BYTE>(rgb[0] & 0xFF), static_cast<BYTE>(rgb[1] & 0xFF),
             static_cast<BYTE>(rgb[2] & 0xFF));
}

void WriteColor(const char* fileName, const char* section, WORD key, COLORREF color) {
  char text[kNameSize];
  std::snprintf(text, sizeof text, "%u, %u, %u", static_cast<unsigned>(GetRValue(color)),
                static_cast<unsigned>(GetGValue(color)), static_cast<unsigned>(GetBValue(color)));
  Write(fileName, section, key, SettingKind::Text, TextValue(text));
}

uint16_t ResolutionOrDefault(int16_t stored) {
  uint16_t dpi = static_cast<uint16_t>(stored);
  return dpi == 0 ? 96 : dpi;
}

DWORD FilterIndexOrDefault(int16_t stored) {
  // The 16-bit value is sign-extended to the 32-bit index.
  DWORD index = static_cast<DWORD>(static_cast<int32_t>(stored));
  return index == 0 ? 1 : index;
}

// A window rectangle read from the file is used only when it has a size a
// window can have on this screen: a positive width and height, at most twice
// the screen's in each direction (a window spanning two screens; never less
// than 1024 x 768). A hand-edited or damaged rectangle such as 0, 0, 32767,
// 32767 would otherwise ask for a window whose drawing takes gigabytes of
// memory, and one with its right edge left of its left edge would leave the
// window a dot nobody finds. Positions are not looked at: a window may stand
// partly off the screen.
bool UsableWindowSize(const RECT& r) {
  HDC screen = GetDC(0);
  int screenX = static_cast<uint16_t>(GetDeviceCaps(screen, HORZRES));
  int screenY = static_cast<uint16_t>(GetDeviceCaps(screen, VERTRES));
  int limitX = std::max(2 * screenX, 1024);
  int limitY = std::max(2 * screenY, 768);
  ReleaseDC(0, screen);
  int width = static_cast<int>(r.right) - r.left;
  int height = static_cast<int>(r.bottom) - r.top;
  return width > 0 && height > 0 && width <= limitX && height <= limitY;
}

// A stored rectangle that no screen shows any more (it was on a monitor
// since removed) moves onto the primary screen's work area, keeping its
// size; one that is partly on some screen stays where the user left it.
void BringOntoScreen(RECT& r) {
  if (MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != 0) return;
  MONITORINFO info;
  if (!GetMonitorInfo(MonitorFromRect(&r, MONITOR_DEFAULTTOPRIMARY), &info)) return;
  const RECT& work = info.rcWork;
  int width = r.right - r.left, height = r.bottom - r.top;
  int left = std::max<int>(work.left, std::min<int>(r.left, work.right - width));
  int top = std::max<int>(work.top, std::min<int>(r.top, work.bottom - height));
  r = RECT{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(left + width),
           static_cast<int16_t>(top + height)};
}

constexpr COLORREF kDefaultBackground = 0x00FFFFFF;  // white
constexpr COLORREF kDefaultText = 0x00000000;        // black

}  // namespace

// ---- text forms ----------------------------------------------------------------------

int16_t ParseSettingInteger(const char* text) {
  uint16_t v = 0;
  const char* p = text ? text : "";
  return ScanNumber(p, &v) ? static_cast<int16_t>(v) : 0;
}

float ParseSettingReal(const char* text) {
  const char* s = text ? text : "";
  while (IsSpace(*s)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (*s == '+' || *s == '-') return 0.0f;  // a second sign is no number
  double value = 0.0;
  const char* end = s + std::strlen(s);
  auto [ptr, ec] = std::from_chars(s, end, value, std::chars_format::general);
  if (ptr == s) return 0.0f;
  if (ec == std::errc::result_out_of_range) return 0.0f;  // beyond any float, or below
  float f = static_cast<float>(negative ? -value : value);
  return std::isfinite(f) ? f : 0.0f;
}

void FormatSettingReal(float value, char (&text)[32]) {
  // "%.3f" of the float widened to double, without the locale's decimal mark.
  std::to_chars_result r = std::to_chars(text, text + 31, static_cast<double>(value),
                                         std::chars_format::fixed, 3);
  if (r.ec != std::errc()) {
    // Too long for the value buffer (from 10^28 on, or -10^26): the
    // shortest text that reads back as the same float.
    r = std::to_chars(text, text + 31, value);
  }
  *(r.ec == std::errc() ? r.ptr : text) = 0;
}

int ScanSettingNumbers(const char* text, int maxCount, uint16_t* numbers) {
  const char* p = text ? text : "";
  int count = 0;
  while (count < maxCount) {
    if (count > 0) {
      if (*p != ',') break;
      ++p;  // the blanks after the comma are skipped with the number's own
    }
    if (!ScanNumber(p, &numbers[count])) break;
    ++count;
  }
  return count;
}

// ---- the typed layer -------------------------------------------------------------------

SettingValue ReadSetting(const char* fileName, const char* section, WORD keyId,
                         SettingKind kind) {
  Name key = LoadName(keyId);
  char text[kNameSize];
  const char* fallback = DefaultText(kind);
  if (key.text[0]) {
    GetPrivateProfileString(section, key.text, fallback, text, kNameSize, fileName);
  } else {
    // No name for the key: nothing to look up.
    std::snprintf(text, sizeof text, "%s", fallback);
  }
  SettingValue value;
  value.text = text;
  switch (kind) {
    case SettingKind::FlagTrueFalse:
    case SettingKind::FlagYesNo:
    case SettingKind::FlagOnOff:
      value.flag = (std::strcmp(text, "TRUE") == 0 || std::strcmp(text, "YES") == 0 ||
                    std::strcmp(text, "ON") == 0)
                       ? 1
                       : 0;
      break;
    case SettingKind::Integer: value.integer = ParseSettingInteger(text); break;
    case SettingKind::Real: value.real = ParseSettingReal(text); break;
    case SettingKind::Text: break;
  }
  return value;
}

BOOL WriteSetting(const char* fileName, const char* section, WORD keyId, SettingKind kind,
                  const SettingValue& value) {
  Name key = LoadName(keyId);
  if (!key.text[0]) return TRUE;  // never write a line without a key name
  char text[kNameSize];
  switch (kind) {
    case SettingKind::FlagTrueFalse: std::snprintf(text, sizeof text, "%s", value.flag ? "TRUE" : "FALSE"); break;
    case SettingKind::FlagYesNo: std::snprintf(text, sizeof text, "%s", value.flag ? "YES" : "NO"); break;
    case SettingKind::FlagOnOff: std::snprintf(text, sizeof text, "%s", value.flag ? "ON" : "OFF"); break;
    case SettingKind::Integer: std::snprintf(text, sizeof text, "%d", static_cast<int>(value.integer)); break;
    case SettingKind::Real: FormatSettingReal(value.real, text); break;
    case SettingKind::Text: std::snprintf(text, sizeof text, "%s", value.text.c_str()); break;
  }
  return WritePrivateProfileString(section, key.text, text, fileName);
}

void LoadWindowPlacement(const char* fileName, WORD sectionId, WORD keyId, RECT& rect) {
  Name section = LoadName(sectionId);
  SettingValue v = ReadSetting(fileName, section.text, keyId, SettingKind::Text);
  uint16_t fields[4];
  int scanned = ScanSettingNumbers(v.text.c_str(), 4, fields);
  RECT stored = rect;
  int16_t* edges[4] = {&stored.left, &stored.top, &stored.right, &stored.bottom};
  for (int i = 0; i < scanned; ++i) *edges[i] = static_cast<int16_t>(fields[i]);
  if (!UsableWindowSize(stored)) return;
  rect = stored;
  if (scanned > 0) BringOntoScreen(rect);
}

BOOL SaveWindowPlacement(const char* fileName, WORD sectionId, WORD keyId, const RECT& rect) {
  Name section = LoadName(sectionId);
  char text[kNameSize];
  std::snprintf(text, sizeof text, "%d, %d, %d, %d", rect.left, rect.top, rect.right, rect.bottom);
  return WriteSetting(fileName, section.text, keyId, SettingKind::Text, TextValue(text));
}

void LoadSettings(const char* fileName) {
  using K = SettingKind;
  Name section = LoadName(SEC_PAGESIZEDLG);
  const char* s = section.text;
  app.CompromizeQuality = ReadSetting(fileName, s, KEY_COMPROMIZEQUALITY, K::FlagTrueFalse).flag;
  app.MaxFontExtentError = ReadSetting(fileName, s, KEY_MAXFONTEXTENTERROR, K::Real).real;
  if (app.MaxFontExtentError < 0.0f) app.MaxFontExtentError = 0.08f;
  app.SizeIgnore = ReadSetting(fileName, s, KEY_SIZEIGNORE, K::FlagTrueFalse).flag ? SIZE_IGNORE : 0;
  Name scaleUp = LoadName(WORD_SCALEUP);
  std::string enlarge = ReadSetting(fileName, s, KEY_SIZEENLARGE, K::Text).text;
  app.SizeEnlarge = (scaleUp.text[0] && enlarge == scaleUp.text) ? ScaleUp : PadBlanks;
  Name scaleDown = LoadName(WORD_SCALEDOWN);
  std::string reduce = ReadSetting(fileName, s, KEY_SIZEREDUCE, K::Text).text;
  app.SizeReduce = (scaleDown.text[0] && reduce == scaleDown.text) ? ScaleDown : Truncate;
  app.Pagewidth = ReadSetting(fileName, s, KEY_PAGEWIDTH, K::Real).real;
  if (app.Pagewidth <= 0.0f) app.Pagewidth = 8.25f;
  app.Leftmargin = ReadSetting(fileName, s, KEY_LEFTMARGIN, K::Real).real;
  if (app.Leftmargin <= 0.0f) app.Leftmargin = 0.25f;
  app.Rightmargin = ReadSetting(fileName, s, KEY_RIGHTMARGIN, K::Real).real;
  if (app.Rightmargin <= 0.0f) app.Rightmargin = 0.25f;

  section = LoadName(SEC_ACTSIZEDLG);
  app.HorzSize = ReadSetting(fileName, s, KEY_HORZSIZE, K::Real).real;
  if (app.HorzSize == 0.0f) app.HorzSize = 10.25f;
  app.VertSize = ReadSetting(fileName, s, KEY_VERTSIZE, K::Real).real;
  if (app.VertSize == 0.0f) app.VertSize = 7.69f;

  section = LoadName(SEC_COLORDLG);
  app.bkgColor = ReadColor(fileName, s, KEY_BKGCOLOR, kDefaultBackground);
  app.txtColor = ReadColor(fileName, s, KEY_TXTCOLOR, kDefaultText);
  app.bitsPerPixel = static_cast<uint16_t>(ReadSetting(fileName, s, KEY_BITSPERPIXEL, K::Integer).integer);
  app.depthButton = ButtonOfDepth(app.bitsPerPixel);
  // Only the four depths the images are built at are kept; any other value
  // (0 included) is Monochrome, which is also what the depth button shows.
  if (app.depthButton == IDC_MONOCHROME) app.bitsPerPixel = 1;

  section = LoadName(SEC_SAVERESDLG);
  app.xSaveRes = ResolutionOrDefault(ReadSetting(fileName, s, KEY_XSAVERES, K::Integer).integer);
  app.ySaveRes = ResolutionOrDefault(ReadSetting(fileName, s, KEY_YSAVERES, K::Integer).integer);
  app.SaveResChoice = IDC_RES_USER;

  section = LoadName(SEC_PRINTRESDLG);
  app.xPrintRes = ResolutionOrDefault(ReadSetting(fileName, s, KEY_XPRINTRES, K::Integer).integer);
  app.yPrintRes = ResolutionOrDefault(ReadSetting(fileName, s, KEY_YPRINTRES, K::Integer).integer);
  app.PrintResChoice = IDC_RES_USER;

  section = LoadName(SEC_FILEFORMATS);
  app.saveDialog.nFilterIndex =
      FilterIndexOrDefault(ReadSetting(fileName, s, KEY_DEFEXTSAVEAS, K::Integer).integer);
  app.openDialog.nFilterIndex =
      FilterIndexOrDefault(ReadSetting(fileName, s, KEY_DEFEXTOPEN, K::Integer).integer);

  section = LoadName(SEC_WINDOW);
  for (const WindowFlag& w : kWindowFlags)
    app.*(w.member) = ReadSetting(fileName, s, w.key, K::FlagOnOff).flag ? 1 : 0;
  // With no rectangle stored the main window keeps its template's.
  app.mainWindowRect = app.templateRect;
  LoadWindowPlacement(fileName, SEC_WINDOW, KEY_MAINWND, app.mainWindowRect);
}

DWORD SaveSettings(const char* fileName) {
  using K = SettingKind;
  firstSaveError = 0;
  Name section = LoadName(SEC_PAGESIZEDLG);
  const char* s = section.text;
  Write(fileName, s, KEY_COMPROMIZEQUALITY, K::FlagTrueFalse, Flag(app.CompromizeQuality != 0));
  Write(fileName, s, KEY_MAXFONTEXTENTERROR, K::Real, Real(app.MaxFontExtentError));
  Write(fileName, s, KEY_SIZEIGNORE, K::FlagTrueFalse, Flag(app.SizeIgnore == SIZE_IGNORE));
  Write(fileName, s, KEY_SIZEENLARGE, K::Text,
        TextValue(LoadName(app.SizeEnlarge == PadBlanks ? WORD_PADBLANKS : WORD_SCALEUP).text));
  Write(fileName, s, KEY_SIZEREDUCE, K::Text,
        TextValue(LoadName(app.SizeReduce == Truncate ? WORD_TRUNCATE : WORD_SCALEDOWN).text));
  Write(fileName, s, KEY_PAGEWIDTH, K::Real, Real(app.Pagewidth));
  Write(fileName, s, KEY_LEFTMARGIN, K::Real, Real(app.Leftmargin));
  Write(fileName, s, KEY_RIGHTMARGIN, K::Real, Real(app.Rightmargin));

  section = LoadName(SEC_ACTSIZEDLG);
  Write(fileName, s, KEY_HORZSIZE, K::Real, Real(app.HorzSize));
  Write(fileName, s, KEY_VERTSIZE, K::Real, Real(app.VertSize));

  section = LoadName(SEC_COLORDLG);
  WriteColor(fileName, s, KEY_BKGCOLOR, app.bkgColor);
  WriteColor(fileName, s, KEY_TXTCOLOR, app.txtColor);
  Write(fileName, s, KEY_BITSPERPIXEL, K::Integer, Integer(app.bitsPerPixel));

  section = LoadName(SEC_SAVERESDLG);
  Write(fileName, s, KEY_XSAVERES, K::Integer, Integer(app.xSaveRes));
  Write(fileName, s, KEY_YSAVERES, K::Integer, Integer(app.ySaveRes));

  section = LoadName(SEC_PRINTRESDLG);
  Write(fileName, s, KEY_XPRINTRES, K::Integer, Integer(app.xPrintRes));
  Write(fileName, s, KEY_YPRINTRES, K::Integer, Integer(app.yPrintRes));

  section = LoadName(SEC_FILEFORMATS);
  Write(fileName, s, KEY_DEFEXTSAVEAS, K::Integer, Integer(LOWORD(app.saveDialog.nFilterIndex)));
  Write(fileName, s, KEY_DEFEXTOPEN, K::Integer, Integer(LOWORD(app.openDialog.nFilterIndex)));

  section = LoadName(SEC_WINDOW);
  for (const WindowFlag& w : kWindowFlags)
    Write(fileName, s, w.key, K::FlagOnOff, Flag(app.*(w.member) != 0));
  // A minimised main window is stored with its normal rectangle, not its
  // icon's.
  if (app.mainWindow && IsWindow(app.mainWindow) && IsIconic(app.mainWindow)) {
    ShowWindow(app.mainWindow, SW_RESTORE);
    GetWindowRect(app.mainWindow, &app.mainWindowRect);
  }
  if (!SaveWindowPlacement(fileName, SEC_WINDOW, KEY_MAINWND, app.mainWindowRect) &&
      firstSaveError == 0)
    firstSaveError = GetLastError() ? GetLastError() : 5;
  return firstSaveError;
}
