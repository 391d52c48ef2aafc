// The typed settings layer over the profile calls, and the table of every
// section and key with its form, member and default (the defaults are
// AppState's, state/app_state.h), walked once to load and once to save.
#include "settings/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <variant>

#include "state/colour_depth.h"
#include "state/ids.h"
#include "state/page_pixels.h"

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
  WORD_WRAPLINES = 45,
  KEY_PIXELFIELDS = 46,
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
  SEC_LISTFONT = 130,
  KEY_FACENAME = 131,
  KEY_FONTHEIGHT = 132,
  KEY_FONTWEIGHT = 133,
  KEY_FONTITALIC = 134,
  KEY_FONTPITCH = 135,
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

void FormatSettingReal(float value, char (&text)[32], int decimals) {
  // "%.3f" of the float widened to double, without the locale's decimal mark.
  std::to_chars_result r = std::to_chars(text, text + 31, static_cast<double>(value),
                                         std::chars_format::fixed, decimals);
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

// ---- every setting, and the two walks over them ------------------------------------------

namespace {

// How a setting is spelled in the file and what reading makes of it. The
// default of its row is what a missing or unusable value becomes.
enum class Form : uint8_t {
  Flag,            // TRUE / FALSE; TRUE, YES or ON read 1, anything else the default (0)
  FlagValue,       // TRUE when the member holds choice.on (else FALSE); reading as Flag gives
                   // choice.on or the default
  Word,            // the word choice.onWord when the member holds choice.on, choice.otherWord
                   // when it holds choice.other, else choice.offWord; only those two words
                   // exactly read their values, anything else the default
  RealNoNegative,  // "%.3f"; a negative value becomes the default
  RealPositive,    // "%.3f"; 0 or less becomes the default
  RealNonZero,     // "%.3f"; exactly 0 becomes the default, a negative value stays
  PageInches,      // as RealPositive, but a figure given in pixels (its bit choice.on in
                   // pagePixelFields) keeps every decimal it was stored with (more than three
                   // above 1000 dpi, see state/page_pixels.h)
  PixelFields,     // an integer, written only when not 0 (and removed when 0), so that files
                   // without pixel figures are written as they always were; with a figure's
                   // bit set, that figure may be 0 (a margin of 0 pixels)
  Colour,          // "r, g, b"; with no number at all the default, a missing component 0
  Depth,           // an integer; a depth no image is made at becomes the default; sets
                   // depthButton from it
  Resolution,      // an integer, unsigned 16-bit (above 32767 written negative); 0 becomes the
                   // default
  FilterIndex,     // the low 16 bits of the file dialog's nFilterIndex, sign-extended on reading;
                   // 0 becomes the default
  Reopen,          // ON when the window is open (its handle non-zero), else OFF; ON, TRUE or YES
                   // read 1 (a reopen request), anything else the default (0)
  Placement,       // "l, t, r, b" through LoadWindowPlacement and SaveWindowPlacement; with no
                   // usable rectangle stored, the main window's template rectangle
  FontFace,        // the list font's face name as it is; empty becomes the starting face
  FontHeight,      // the list font's lfHeight, an integer; 0 becomes the default
  FontWeight,      // the list font's lfWeight, 0 to 1000; any other value the default
  FontItalic,      // TRUE when the list font is italic; as Flag
  FontPitch,       // the list font's lfPitchAndFamily as the font dialog set it; a pitch
                   // other than fixed (1) or variable (2) becomes the default
};

// The AppState member a setting lives in; its type goes with the form (see
// FitsForm).
using Member = std::variant<int16_t AppState::*, uint16_t AppState::*, float AppState::*,
                            COLORREF AppState::*, OPENFILENAME AppState::*, RECT AppState::*,
                            LOGFONT AppState::*>;

// A default: a real for the real forms, a number for the others.
struct Fallback {
  float real = 0.0f;
  uint32_t number = 0;
  constexpr Fallback() = default;
  constexpr Fallback(float value) : real(value) {}
  constexpr Fallback(int value) : number(static_cast<uint32_t>(value)) {}
  constexpr Fallback(uint32_t value) : number(value) {}
};

// The value a flag or a word stands for, and the two words (string-table ids);
// a word setting may have a third value with a word of its own (0: none).
struct Choice {
  int16_t on = 0;
  WORD onWord = 0, offWord = 0;
  int16_t other = 0;
  WORD otherWord = 0;
};

struct Setting {
  WORD section;  // string-table id of the section
  WORD key;      // string-table id of the key
  Form form;
  Member member;
  Fallback fallback;
  Choice choice = {};  // FlagValue and Word; PageInches: its bit in pagePixelFields
};

// Every setting LoadSettings reads and SaveSettings writes, in the order of
// the file (a file written from scratch has this order). Each default is the
// named constant AppState starts with (state/app_state.h); the one exception
// is MaxFontExtentError, which starts at 0.0 (what a missing key reads) and
// whose row holds the value that replaces a negative one. The information
// windows' own rectangles (LogicalSize and the others, in Window) are not
// here: each window reads and writes its own.
constexpr Setting kSettings[] = {
    {SEC_PAGESIZEDLG, KEY_COMPROMIZEQUALITY, Form::Flag, &AppState::CompromizeQuality,
     kDefaultCompromizeQuality},
    {SEC_PAGESIZEDLG, KEY_MAXFONTEXTENTERROR, Form::RealNoNegative, &AppState::MaxFontExtentError,
     kUsualMaxFontExtentError},
    {SEC_PAGESIZEDLG, KEY_SIZEIGNORE, Form::FlagValue, &AppState::SizeIgnore, kDefaultSizeIgnore,
     {SIZE_IGNORE}},
    {SEC_PAGESIZEDLG, KEY_SIZEENLARGE, Form::Word, &AppState::SizeEnlarge, kDefaultSizeEnlarge,
     {ScaleUp, WORD_SCALEUP, WORD_PADBLANKS}},
    {SEC_PAGESIZEDLG, KEY_SIZEREDUCE, Form::Word, &AppState::SizeReduce, kDefaultSizeReduce,
     {ScaleDown, WORD_SCALEDOWN, WORD_TRUNCATE, WrapLines, WORD_WRAPLINES}},
    // Read before the figures it marks (a margin of 0 pixels is kept).
    {SEC_PAGESIZEDLG, KEY_PIXELFIELDS, Form::PixelFields, &AppState::pagePixelFields, 0},
    {SEC_PAGESIZEDLG, KEY_PAGEWIDTH, Form::PageInches, &AppState::Pagewidth, kDefaultPagewidth,
     {kPixelPageWidth}},
    {SEC_PAGESIZEDLG, KEY_LEFTMARGIN, Form::PageInches, &AppState::Leftmargin, kDefaultMargin,
     {kPixelLeftMargin}},
    {SEC_PAGESIZEDLG, KEY_RIGHTMARGIN, Form::PageInches, &AppState::Rightmargin, kDefaultMargin,
     {kPixelRightMargin}},

    {SEC_ACTSIZEDLG, KEY_HORZSIZE, Form::RealNonZero, &AppState::HorzSize, kDefaultHorzSize},
    {SEC_ACTSIZEDLG, KEY_VERTSIZE, Form::RealNonZero, &AppState::VertSize, kDefaultVertSize},

    {SEC_COLORDLG, KEY_BKGCOLOR, Form::Colour, &AppState::bkgColor, kDefaultBkgColor},
    {SEC_COLORDLG, KEY_TXTCOLOR, Form::Colour, &AppState::txtColor, kDefaultTxtColor},
    {SEC_COLORDLG, KEY_BITSPERPIXEL, Form::Depth, &AppState::bitsPerPixel, kDefaultBitsPerPixel},

    {SEC_SAVERESDLG, KEY_XSAVERES, Form::Resolution, &AppState::xSaveRes, kDefaultResolution},
    {SEC_SAVERESDLG, KEY_YSAVERES, Form::Resolution, &AppState::ySaveRes, kDefaultResolution},

    {SEC_PRINTRESDLG, KEY_XPRINTRES, Form::Resolution, &AppState::xPrintRes, kDefaultResolution},
    {SEC_PRINTRESDLG, KEY_YPRINTRES, Form::Resolution, &AppState::yPrintRes, kDefaultResolution},

    {SEC_FILEFORMATS, KEY_DEFEXTSAVEAS, Form::FilterIndex, &AppState::saveDialog,
     kDefaultFilterIndex},
    {SEC_FILEFORMATS, KEY_DEFEXTOPEN, Form::FilterIndex, &AppState::openDialog,
     kDefaultFilterIndex},

    // The reopen requests: 0 asks for nothing.
    {SEC_WINDOW, KEY_PRTSIZE, Form::Reopen, &AppState::printedSizeWindow, 0},
    {SEC_WINDOW, KEY_SAVSIZE, Form::Reopen, &AppState::savedSizeWindow, 0},
    {SEC_WINDOW, KEY_DSPSIZE, Form::Reopen, &AppState::displaySizeWindow, 0},
    {SEC_WINDOW, KEY_LOGSIZE, Form::Reopen, &AppState::logicalSizeWindow, 0},
    {SEC_WINDOW, KEY_SRCSIZE, Form::Reopen, &AppState::sourceSizeWindow, 0},
    {SEC_WINDOW, KEY_PGESIZE, Form::Reopen, &AppState::pageSizeWindow, 0},
    // Its default is no constant: the rectangle the main window was created with.
    {SEC_WINDOW, KEY_MAINWND, Form::Placement, &AppState::mainWindowRect, {}},

    // The list font (an addition), as the font dialog left it; the defaults
    // are the starting font's. A file without the section keeps none as long
    // as the list keeps the starting font (see SaveSettings).
    {SEC_LISTFONT, KEY_FACENAME, Form::FontFace, &AppState::listFont, {}},
    {SEC_LISTFONT, KEY_FONTHEIGHT, Form::FontHeight, &AppState::listFont, kStartingListFontHeight},
    {SEC_LISTFONT, KEY_FONTWEIGHT, Form::FontWeight, &AppState::listFont, 0},
    {SEC_LISTFONT, KEY_FONTITALIC, Form::FontItalic, &AppState::listFont, 0},
    {SEC_LISTFONT, KEY_FONTPITCH, Form::FontPitch, &AppState::listFont, FIXED_PITCH},
};

// Whether the member's type is the one the form reads and writes.
constexpr bool FitsForm(const Setting& s) {
  switch (s.form) {
    case Form::Flag:
    case Form::FlagValue:
    case Form::Word: return std::holds_alternative<int16_t AppState::*>(s.member);
    case Form::RealNoNegative:
    case Form::RealPositive:
    case Form::RealNonZero:
    case Form::PageInches: return std::holds_alternative<float AppState::*>(s.member);
    case Form::Colour: return std::holds_alternative<COLORREF AppState::*>(s.member);
    case Form::Depth:
    case Form::Resolution:
    case Form::Reopen:
    case Form::PixelFields: return std::holds_alternative<uint16_t AppState::*>(s.member);  // HWND too
    case Form::FilterIndex: return std::holds_alternative<OPENFILENAME AppState::*>(s.member);
    case Form::Placement: return std::holds_alternative<RECT AppState::*>(s.member);
    case Form::FontFace:
    case Form::FontHeight:
    case Form::FontWeight:
    case Form::FontItalic:
    case Form::FontPitch: return std::holds_alternative<LOGFONT AppState::*>(s.member);
  }
  return false;
}
constexpr bool EveryRowFitsItsForm() {
  for (const Setting& s : kSettings)
    if (!FitsForm(s)) return false;
  return true;
}
static_assert(EveryRowFitsItsForm(), "a setting's member does not have the type of its form");

template <typename T>
T& MemberOf(const Setting& s) {
  return app.*std::get<T AppState::*>(s.member);
}

// What the reals' rules cannot use.
bool Unusable(Form form, float value) {
  switch (form) {
    case Form::RealNoNegative: return value < 0.0f;
    case Form::RealPositive:
    case Form::PageInches: return value <= 0.0f;
    default: return value == 0.0f;  // RealNonZero
  }
}

// Reads one setting of section `section` (its name) into its member.
void Read(const char* fileName, const char* section, const Setting& s) {
  using K = SettingKind;
  switch (s.form) {
    case Form::Flag:
      MemberOf<int16_t>(s) = ReadSetting(fileName, section, s.key, K::FlagTrueFalse).flag
                                 ? 1
                                 : static_cast<int16_t>(s.fallback.number);
      return;
    case Form::FlagValue:
      MemberOf<int16_t>(s) = ReadSetting(fileName, section, s.key, K::FlagTrueFalse).flag
                                 ? s.choice.on
                                 : static_cast<int16_t>(s.fallback.number);
      return;
    case Form::Word: {
      // An empty word (no string table) matches nothing.
      Name on = LoadName(s.choice.onWord);
      Name other = LoadName(s.choice.otherWord);
      std::string text = ReadSetting(fileName, section, s.key, K::Text).text;
      if (on.text[0] && text == on.text)
        MemberOf<int16_t>(s) = s.choice.on;
      else if (s.choice.otherWord && other.text[0] && text == other.text)
        MemberOf<int16_t>(s) = s.choice.other;
      else
        MemberOf<int16_t>(s) = static_cast<int16_t>(s.fallback.number);
      return;
    }
    case Form::RealNoNegative:
    case Form::RealPositive:
    case Form::RealNonZero:
    case Form::PageInches: {
      // The rules look at the stored 32-bit value.
      float value = ReadSetting(fileName, section, s.key, K::Real).real;
      // A margin of 0 pixels is a figure the program wrote, not a missing one.
      const bool zeroPixels = s.form == Form::PageInches && value == 0.0f &&
                              (app.pagePixelFields & static_cast<uint16_t>(s.choice.on));
      MemberOf<float>(s) = Unusable(s.form, value) && !zeroPixels ? s.fallback.real : value;
      return;
    }
    case Form::Colour: {
      SettingValue v = ReadSetting(fileName, section, s.key, K::Text);
      uint16_t rgb[3] = {0, 0, 0};
      MemberOf<COLORREF>(s) =
          ScanSettingNumbers(v.text.c_str(), 3, rgb) == 0
              ? s.fallback.number
              : RGB(static_cast<BYTE>(rgb[0] & 0xFF), static_cast<BYTE>(rgb[1] & 0xFF),
                    static_cast<BYTE>(rgb[2] & 0xFF));
      return;
    }
    case Form::Depth: {
      uint16_t& depth = MemberOf<uint16_t>(s);
      depth = static_cast<uint16_t>(ReadSetting(fileName, section, s.key, K::Integer).integer);
      // Only the four depths the images are built at, each with a button of
      // its own, are kept; any other value (0 included) is Monochrome, which
      // is also what the depth button shows.
      if (DepthOfButton(ButtonOfDepth(depth)) != depth)
        depth = static_cast<uint16_t>(s.fallback.number);
      app.depthButton = ButtonOfDepth(depth);
      return;
    }
    case Form::PixelFields:
      MemberOf<uint16_t>(s) = static_cast<uint16_t>(
          ReadSetting(fileName, section, s.key, K::Integer).integer &
          (kPixelPageWidth | kPixelLeftMargin | kPixelRightMargin));
      return;
    case Form::Resolution: {
      const uint16_t dpi =
          static_cast<uint16_t>(ReadSetting(fileName, section, s.key, K::Integer).integer);
      MemberOf<uint16_t>(s) = dpi == 0 ? static_cast<uint16_t>(s.fallback.number) : dpi;
      return;
    }
    case Form::FilterIndex: {
      // The 16-bit value is sign-extended to the 32-bit index.
      DWORD index = static_cast<DWORD>(
          static_cast<int32_t>(ReadSetting(fileName, section, s.key, K::Integer).integer));
      MemberOf<OPENFILENAME>(s).nFilterIndex = index == 0 ? s.fallback.number : index;
      return;
    }
    case Form::Reopen:
      MemberOf<uint16_t>(s) = ReadSetting(fileName, section, s.key, K::FlagOnOff).flag
                                  ? 1
                                  : static_cast<uint16_t>(s.fallback.number);
      return;
    case Form::Placement:
      // With no rectangle stored the main window keeps its template's.
      MemberOf<RECT>(s) = app.templateRect;
      LoadWindowPlacement(fileName, s.section, s.key, MemberOf<RECT>(s));
      return;
    case Form::FontFace: {
      std::string face = ReadSetting(fileName, section, s.key, K::Text).text;
      if (face.empty()) face = kStartingListFontFace;
      LOGFONT& font = MemberOf<LOGFONT>(s);
      font = LOGFONT();  // the other fields as a new font has them
      std::memcpy(font.lfFaceName, face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
      return;
    }
    case Form::FontHeight: {
      int16_t height = ReadSetting(fileName, section, s.key, K::Integer).integer;
      MemberOf<LOGFONT>(s).lfHeight = height == 0 ? static_cast<int16_t>(s.fallback.number) : height;
      return;
    }
    case Form::FontWeight: {
      int16_t weight = ReadSetting(fileName, section, s.key, K::Integer).integer;
      MemberOf<LOGFONT>(s).lfWeight =
          weight < 0 || weight > 1000 ? static_cast<int16_t>(s.fallback.number) : weight;
      return;
    }
    case Form::FontItalic:
      MemberOf<LOGFONT>(s).lfItalic = ReadSetting(fileName, section, s.key, K::FlagTrueFalse).flag
                                          ? 1
                                          : static_cast<BYTE>(s.fallback.number);
      return;
    case Form::FontPitch: {
      const uint16_t value = static_cast<uint16_t>(ReadSetting(fileName, section, s.key, K::Integer).integer);
      const uint16_t pitch = value & 0x0F;
      MemberOf<LOGFONT>(s).lfPitchAndFamily = value <= 0xFF && (pitch == FIXED_PITCH || pitch == VARIABLE_PITCH)
                                                  ? static_cast<BYTE>(value)
                                                  : static_cast<BYTE>(s.fallback.number);
      return;
    }
  }
}

// The reason the first write of a SaveSettings failed; 0 while all went well.
DWORD firstSaveError = 0;

void NoteSaveResult(BOOL written) {
  if (!written && firstSaveError == 0) {
    const DWORD error = GetLastError();
    firstSaveError = error ? error : 5;  // EIO when the store does not say
  }
}

SettingValue FlagValue(bool on) {
  SettingValue v;
  v.flag = on ? 1 : 0;
  return v;
}

SettingValue IntegerValue(uint16_t number) {
  SettingValue v;
  v.integer = static_cast<int16_t>(number);
  return v;
}

SettingValue RealValue(float number) {
  SettingValue v;
  v.real = number;
  return v;
}

// Writes one setting of section `section` (its name) from its member.
void Write(const char* fileName, const char* section, const Setting& s) {
  using K = SettingKind;
  auto write = [&](SettingKind kind, const SettingValue& value) {
    NoteSaveResult(WriteSetting(fileName, section, s.key, kind, value));
  };
  switch (s.form) {
    case Form::Flag: write(K::FlagTrueFalse, FlagValue(MemberOf<int16_t>(s) != 0)); return;
    case Form::FlagValue:
      write(K::FlagTrueFalse, FlagValue(MemberOf<int16_t>(s) == s.choice.on));
      return;
    case Form::Word: {
      const int16_t value = MemberOf<int16_t>(s);
      WORD word = value == s.choice.on ? s.choice.onWord : s.choice.offWord;
      if (s.choice.otherWord && value == s.choice.other) word = s.choice.otherWord;
      write(K::Text, TextValue(LoadName(word).text));
      return;
    }
    case Form::RealNoNegative:
    case Form::RealPositive:
    case Form::RealNonZero: write(K::Real, RealValue(MemberOf<float>(s))); return;
    case Form::PageInches: {
      // Three decimals, as every real, unless the value is a pixel count's
      // inches that needs more (the save resolution is written in the same
      // walk, so the file reads back to the same count).
      int decimals = 3;
      const float inches = MemberOf<float>(s);
      const bool givenInPixels = (app.pagePixelFields & static_cast<uint16_t>(s.choice.on)) != 0;
      if (!givenInPixels || !PixelsOfStoredInches(inches, app.xSaveRes, &decimals)) decimals = 3;
      if (decimals <= 3) {
        write(K::Real, RealValue(inches));
      } else {
        char text[32];
        FormatSettingReal(inches, text, decimals);
        write(K::Text, TextValue(text));
      }
      return;
    }
    case Form::Colour: {
      const COLORREF color = MemberOf<COLORREF>(s);
      char text[kNameSize];
      std::snprintf(text, sizeof text, "%u, %u, %u", static_cast<unsigned>(GetRValue(color)),
                    static_cast<unsigned>(GetGValue(color)), static_cast<unsigned>(GetBValue(color)));
      write(K::Text, TextValue(text));
      return;
    }
    case Form::Depth:
    case Form::Resolution: write(K::Integer, IntegerValue(MemberOf<uint16_t>(s))); return;
    case Form::FilterIndex:
      write(K::Integer, IntegerValue(LOWORD(MemberOf<OPENFILENAME>(s).nFilterIndex)));
      return;
    case Form::Reopen: write(K::FlagOnOff, FlagValue(MemberOf<uint16_t>(s) != 0)); return;
    case Form::PixelFields: {
      const uint16_t fields = MemberOf<uint16_t>(s);
      if (fields) {
        write(K::Integer, IntegerValue(fields));
      } else {
        Name key = LoadName(s.key);
        if (key.text[0]) NoteSaveResult(WritePrivateProfileString(section, key.text, nullptr, fileName));
      }
      return;
    }
    case Form::Placement: {
      // A minimised main window is stored with its normal rectangle, not
      // its icon's.
      RECT& rect = MemberOf<RECT>(s);
      if (app.mainWindow && IsWindow(app.mainWindow) && IsIconic(app.mainWindow)) {
        ShowWindow(app.mainWindow, SW_RESTORE);
        GetWindowRect(app.mainWindow, &rect);
      }
      NoteSaveResult(SaveWindowPlacement(fileName, s.section, s.key, rect));
      return;
    }
    case Form::FontFace: {
      const LOGFONT& font = MemberOf<LOGFONT>(s);
      write(K::Text, TextValue(std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)).c_str()));
      return;
    }
    case Form::FontHeight: write(K::Integer, IntegerValue(static_cast<uint16_t>(MemberOf<LOGFONT>(s).lfHeight))); return;
    case Form::FontWeight: write(K::Integer, IntegerValue(static_cast<uint16_t>(MemberOf<LOGFONT>(s).lfWeight))); return;
    case Form::FontItalic: write(K::FlagTrueFalse, FlagValue(MemberOf<LOGFONT>(s).lfItalic != 0)); return;
    case Form::FontPitch: write(K::Integer, IntegerValue(MemberOf<LOGFONT>(s).lfPitchAndFamily)); return;
  }
}

// The list font's section is written once the list has another font than
// the starting one, and kept up to date once the file holds it; a file that
// never had it stays as it was while the font is the starting one.
bool KeepsListFontSection(const char* fileName, const char* section) {
  const LOGFONT& font = app.listFont;
  const bool starting = std::strncmp(font.lfFaceName, kStartingListFontFace, LF_FACESIZE) == 0 &&
                        font.lfHeight == kStartingListFontHeight && font.lfWeight == 0 &&
                        font.lfItalic == 0 && font.lfPitchAndFamily == FIXED_PITCH;
  return !starting || !ReadSetting(fileName, section, KEY_FACENAME, SettingKind::Text).text.empty();
}

}  // namespace

void LoadSettings(const char* fileName) {
  // Not stored: both resolution dialogs open on "User defined:".
  app.SaveResChoice = kDefaultResChoice;
  app.PrintResChoice = kDefaultResChoice;
  // Each section's name is loaded once, when its first key comes.
  Name section;
  WORD sectionId = 0;
  for (const Setting& s : kSettings) {
    if (s.section != sectionId) section = LoadName(sectionId = s.section);
    Read(fileName, section.text, s);
  }
}

DWORD SaveSettings(const char* fileName) {
  firstSaveError = 0;
  Name section;
  WORD sectionId = 0;
  bool keep = true;
  for (const Setting& s : kSettings) {
    if (s.section != sectionId) {
      section = LoadName(sectionId = s.section);
      keep = s.section != SEC_LISTFONT || KeepsListFontSection(fileName, section.text);
    }
    if (keep) Write(fileName, section.text, s);
  }
  return firstSaveError;
}
