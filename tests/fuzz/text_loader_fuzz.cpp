// Fuzz target: the text loader, bytes to the line list.
//
// The bytes are written as a text file and loaded by LoadTextFile into a
// line list; the lines must be those the line rules give, with charCount and
// longestLine to match: a 0 byte ends the text; a text that is valid UTF-8
// and holds a byte above 0x7F is read as UTF-8 (a leading byte-order mark
// dropped), any other byte by byte as Windows-1252; CR LF, LF alone and CR
// alone each end a line; a tab is up to 8 blanks; a line ends at 255
// characters, before the next one unless that one joins the line's last
// grapheme cluster (which then moves whole to the next line, the platform's
// GraphemeBreaks telling the clusters), and a line end right after such a
// break ends no second line; a
// last line without a line end is kept; the list holds the lines as UTF-8.
// The load must be refused exactly when the file is too large, or the text
// would pass 65535 stored characters or the list's 32767 lines. Then the
// list is measured and reset, and the handle tables must be back where they
// were.
//
// Input: the first byte's lowest bit asks for a long file: the rest is then
// repeated to 60000 + (next 16 bits % 6000) bytes, across the 65500-byte
// limit. Otherwise the rest is the file.
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"
#include "text/source_text.h"

namespace {

// Windows-1252's characters for 0x80..0x9F; the five bytes it leaves
// unassigned stand for the control characters of their own number.
constexpr char32_t kCp1252[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// The text as characters when it is UTF-8 by the rule above; false if not.
bool DecodeUtf8(const std::string& text, std::u32string* out) {
  bool high = false;
  for (size_t p = 0; p < text.size();) {
    const uint8_t lead = static_cast<uint8_t>(text[p]);
    if (lead < 0x80) {
      out->push_back(lead);
      ++p;
      continue;
    }
    high = true;
    int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || p + length > text.size()) return false;
    char32_t c = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const uint8_t next = static_cast<uint8_t>(text[p + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out->push_back(c);
    p += static_cast<size_t>(length);
  }
  return high;
}

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// The characters of a UTF-8 string.
size_t CharsOf(const std::string& utf8) {
  size_t n = 0;
  for (char b : utf8) n += (static_cast<uint8_t>(b) & 0xC0) != 0x80;
  return n;
}

struct Expected {
  std::vector<std::string> lines;
  DWORD charCount = 0;  // wide: may pass 16 bits
  uint16_t longest = 0;
  bool refused = false;
};

// The line rules, written out plainly.
Expected Split(const std::string& file) {
  const std::string text = file.substr(0, file.find('\0'));
  std::u32string chars;
  if (DecodeUtf8(text, &chars)) {
    if (chars.size() >= 1 && chars[0] == 0xFEFF) chars.erase(0, 1);
  } else {
    chars.clear();
    for (char b : text) {
      const uint8_t byte = static_cast<uint8_t>(b);
      chars.push_back(byte >= 0x80 && byte < 0xA0 ? kCp1252[byte - 0x80] : char32_t{byte});
    }
  }

  Expected e;
  std::string line;
  size_t count = 0;  // characters in the line
  auto finish = [&] {
    // The list holds at most 65535 characters and 32767 lines.
    if (e.charCount > 0xFFFF || e.lines.size() >= 32767) e.refused = true;
    else e.lines.push_back(line);
    if (count > e.longest) e.longest = static_cast<uint16_t>(count);
    line.clear();
    count = 0;
  };
  auto add = [&](char32_t c) {
    if (count == 255) {
      // A full line ends before c; when c joins the grapheme cluster the
      // line ends with, that cluster begins the next line (unless it is the
      // whole line).
      const std::string joined = line + Utf8(c);
      const std::vector<size_t> starts = GraphemeBreaks(joined.data(), joined.size());
      const size_t start = starts.back();
      std::string moved;
      if (start > 0 && start < line.size()) {
        moved = line.substr(start);
        line.resize(start);
        count -= CharsOf(moved);
      }
      finish();
      if (e.refused) return;
      line = moved;
      count = CharsOf(moved);
    }
    line += Utf8(c);
    ++count;
    ++e.charCount;
  };
  for (size_t p = 0; p < chars.size() && !e.refused; ++p) {
    const char32_t c = chars[p];
    if (c == '\r' || c == '\n') {
      finish();  // a full line and the line end after it are one line
      if (c == '\r' && p + 1 < chars.size() && chars[p + 1] == '\n') ++p;
      continue;
    }
    if (c == '\t') {
      for (int n = 0; n < 8 && !e.refused; ++n) {
        const bool filling = count == 254;
        add(' ');
        if (filling) break;  // the line is full: the blanks left over go
      }
    } else {
      add(c);
    }
  }
  if (!e.refused && count > 0) finish();
  return e;
}

std::vector<std::string> ListLines(HWND list) {
  std::vector<std::string> lines;
  LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
  for (LRESULT k = 0; k < count; ++k) {
    LRESULT n = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(k), 0);
    std::string text(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(k),
                static_cast<LPARAM>(reinterpret_cast<intptr_t>(text.data())));
    text.resize(std::strlen(text.c_str()));
    lines.push_back(text);
  }
  return lines;
}

HWND List() {
  static HWND list = [] {
    HWND l = CreateWindow("listbox", "", LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_HASSTRINGS | WS_VSCROLL | WS_HSCROLL,
                          0, 0, 300, 200, 0, 0, 0, nullptr);
    LOGFONT lf{};
    lf.lfHeight = -13;
    lf.lfPitchAndFamily = VARIABLE_PITCH;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    SendMessage(l, WM_SETFONT, CreateFontIndirect(&lf), 0);
    return l;
  }();
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzzing::Check;
  fuzzing::StartPlatform();
  HWND list = List();
  fuzzing::Bytes in(data, size);
  const uint8_t mode = in.U8();
  std::string file;
  if (mode & 1) {
    const size_t length = 60000 + in.U16() % 6000;
    std::string_view piece = in.Rest();
    if (piece.empty()) piece = "x";
    while (file.size() < length) file.append(piece.substr(0, length - file.size()));
  } else {
    file = std::string(in.Rest());
  }
  const std::string path = fuzzing::WriteScratchFile("text.txt", file);

  const platform::HandleCounts before = platform::CurrentHandleCounts();
  SourceText source{};
  source.listBox = list;
  source.lineCount = 7;  // what a refused file must leave alone
  source.charCount = 9;
  DWORD result = LoadTextFile(path.c_str(), source);

  if (file.size() >= 65500) {
    Check(result == ResultPair(TITLE_PROBLEM, 20), "a file of 65500 bytes or more is refused with (9, 20)");
    Check(SendMessage(list, LB_GETCOUNT, 0, 0) == 0, "a refused file loads no line");
    Check(source.lineCount == 7 && source.charCount == 9, "a refused file leaves SourceText alone");
  } else {
    Expected e = Split(file);
    Check(result == (e.refused ? ResultPair(TITLE_MEMORY, 4) : kResultOk),
          "the load's outcome: " + std::to_string(result));
    std::vector<std::string> lines = ListLines(list);
    Check(lines.size() == e.lines.size(),
          "line count " + std::to_string(lines.size()) + ", expected " + std::to_string(e.lines.size()));
    for (size_t k = 0; k < lines.size(); ++k)
      Check(lines[k] == e.lines[k], "line " + std::to_string(k) + " differs");
    Check(source.charCount == (e.charCount > 0xFFFF ? 0xFFFF : e.charCount), "charCount");
    Check(source.longestLine == e.longest, "longestLine");
  }

  MeasureLineList(source);
  Check(source.lineCount == SendMessage(list, LB_GETCOUNT, 0, 0), "lineCount after measuring");
  Check(source.lineCount == 0 || source.lineHeight > 0, "a measured list has a line height");
  ResetLineList(source);
  Check(SendMessage(list, LB_GETCOUNT, 0, 0) == 0, "the reset list is empty");
  fuzzing::CheckBaseline(before, "after a load");
  return 0;
}
