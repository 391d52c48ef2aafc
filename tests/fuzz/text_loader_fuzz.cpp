// Fuzz target: the text loader, bytes to the line list.
//
// The bytes are written as a text file and loaded by LoadTextFile into a
// line list; the lines must be those the line rules give (CR ends a line
// and takes the byte after it, a tab is up to 8 blanks, a line ends at 255
// characters, a 0 byte ends the text, a last line without a line end is
// kept), with charCount and longestLine to match, and the load must be
// refused exactly when the file is too large or the text would pass 65535
// stored characters. Then the list is measured and reset, and the handle
// tables must be back where they were.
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

struct Expected {
  std::vector<std::string> lines;
  DWORD charCount = 0;  // wide: may pass 16 bits
  uint16_t longest = 0;
  bool refused = false;
};

// The line rules, written out plainly.
Expected Split(const std::string& file) {
  Expected e;
  std::string line;
  bool endedFull = false;  // the line before ended at 255 characters
  auto finish = [&] {
    if (e.charCount > 0xFFFF) e.refused = true;
    else e.lines.push_back(line);
    line.clear();
  };
  auto add = [&](char c) {
    line.push_back(c);
    ++e.charCount;
    if (line.size() > e.longest) e.longest = static_cast<uint16_t>(line.size());
    if (line.size() == 255) {
      endedFull = true;
      finish();
    }
  };
  size_t p = 0;
  while (p < file.size() && !e.refused) {
    char c = file[p];
    if (c == 0) break;
    if (c == '\r') {
      if (!endedFull) finish();
      endedFull = false;
      p += 2;
      continue;
    }
    endedFull = false;
    if (c == '\t') {
      for (int n = 0; n < 8 && !e.refused; ++n) {
        add(' ');
        if (line.empty()) break;  // the line ended: the blanks left over go
      }
    } else {
      add(c);
    }
    ++p;
  }
  if (!e.refused && !line.empty()) finish();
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
