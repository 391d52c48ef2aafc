// Loading a text file into a free line list, measuring the list, and every
// failure of a load, with small fixture files written by the tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "tests/support/test_support.h"
#include "text/source_text.h"

namespace platform {
int LiveGlobalBlocks();  // memory.cpp
}

namespace {

using testing_support::WriteFile;

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

LOGFONT Font(const char* face, int16_t height, BYTE pitch) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfPitchAndFamily = pitch;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
  return lf;
}

class LineList : public ::testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_text";
    static char* argv[] = {name, nullptr};
    if (!platform::Started() || platform::CurrentMode() != platform::Mode::Headless)
      platform::Start(platform::Mode::Headless, argc, argv);
    dir_ = testing_support::TempDir("load");
    LOGFONT lf = Font("DejaVu Sans", -13, VARIABLE_PITCH);
    font_ = CreateFontIndirect(&lf);
    ASSERT_NE(font_, 0);
    list_ = CreateWindow("listbox", "", LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_HASSTRINGS | WS_VSCROLL | WS_HSCROLL,
                         0, 0, 200, 100, 0, 0, 0, nullptr);
    ASSERT_NE(list_, 0);
    SendMessage(list_, WM_SETFONT, font_, 0);
    source_ = SourceText();
    source_.listBox = list_;
    blocks_ = platform::LiveGlobalBlocks();
    descriptors_ = OpenDescriptors();
  }
  void TearDown() override {
    platform::ClearFaults();
    // Every path frees the file's block and closes the file.
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_);
    EXPECT_EQ(OpenDescriptors(), descriptors_);
    DestroyWindow(list_);
    DeleteObject(font_);
  }

  std::string Fixture(const std::string& name, const std::string& bytes) { return WriteFile(dir_ + "/" + name, bytes); }

  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    LRESULT count = SendMessage(list_, LB_GETCOUNT, 0, 0);
    for (LRESULT k = 0; k < count; ++k) {
      char buffer[kLineBuffer] = {};
      LRESULT n = SendMessage(list_, LB_GETTEXT, static_cast<WPARAM>(k),
                              static_cast<LPARAM>(reinterpret_cast<intptr_t>(buffer)));
      lines.emplace_back(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    }
    return lines;
  }
  void Add(const char* line) {
    SendMessage(list_, LB_ADDSTRING, 0, static_cast<LPARAM>(reinterpret_cast<intptr_t>(line)));
  }

  // The width of a text in the list font, measured apart from the list.
  WORD WidthOf(const std::string& text) {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, font_);
    DWORD e = GetTextExtent(dc, text.data(), static_cast<int16_t>(text.size()));
    SelectObject(dc, old);
    DeleteDC(dc);
    return LOWORD(e);
  }
  int16_t LineHeightOfFont() {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return static_cast<int16_t>(tm.tmHeight + tm.tmExternalLeading);
  }
  WORD ClientWidth() {
    RECT r;
    GetClientRect(list_, &r);
    return static_cast<WORD>(r.right - r.left);
  }
  WORD Extent() { return static_cast<WORD>(SendMessage(list_, LB_GETHORIZONTALEXTENT, 0, 0)); }

  std::string dir_;
  HFONT font_ = 0;
  HWND list_ = 0;
  SourceText source_;
  int blocks_ = 0;
  int descriptors_ = 0;
};

struct TextCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
  uint16_t longestLine;
  uint16_t charCount;
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST_F(LineList, SplitsTheTextAsTheFileSays) {
  const TextCase cases[] = {
      {"empty", "", {}, 0, 0},
      {"crlf", "one\r\n\r\ntwo\r\n", {"one", "", "two"}, 3, 6},
      {"lf alone", "a\nb\nc\n", {"a\nb\nc\n"}, 6, 6},
      {"lf alone, long", Repeat('x', 200) + "\n" + Repeat('y', 100) + "\n",
       {Repeat('x', 200) + "\n" + Repeat('y', 54), Repeat('y', 46) + "\n"}, 255, 302},
      {"tab", "a\tb\r\n", {"a        b"}, 10, 10},
      {"tab at column 250", Repeat('x', 250) + "\tyz\r\n", {Repeat('x', 250) + "     ", "yz"}, 255, 257},
      {"300 characters", Repeat('a', 300) + "\r\n", {Repeat('a', 255), Repeat('a', 45)}, 255, 300},
      {"exactly 255 then a line", Repeat('a', 255) + "\r\nb\r\n", {Repeat('a', 255), "b"}, 255, 256},
      {"exactly 255 then an empty line", Repeat('a', 255) + "\r\n\r\n", {Repeat('a', 255), ""}, 255, 255},
      {"zero byte inside", std::string("one\r\ntwo\r\nth\0ree\r\nfour\r\n", 24), {"one", "two", "th"}, 3, 8},
      {"no final line end", "one\r\ntwo", {"one", "two"}, 3, 6},
      {"CR as the last byte", "one\r", {"one"}, 3, 3},
      {"the byte after a CR is skipped", "ab\rcd\r\n", {"ab", "d"}, 2, 3},
      {"Windows-1252 bytes", "caf\xE9 \x80 \x93q\x94\r\n", {"caf\xE9 \x80 \x93q\x94"}, 10, 10},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLineList(source_);
    std::string path = Fixture("case.txt", c.bytes);
    EXPECT_EQ(LoadTextFile(path.c_str(), source_), kResultOk);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(source_.longestLine, c.longestLine);
    EXPECT_EQ(source_.charCount, c.charCount);
    MeasureLineList(source_);
    EXPECT_EQ(source_.lineCount, c.lines.size());
  }
}

TEST_F(LineList, LoadsTheLargestFileAndRefusesOneByteMore) {
  std::string text;
  while (text.size() + 82 <= 65499) text += Repeat('m', 80) + "\r\n";
  text += Repeat('z', 65499 - text.size());
  ASSERT_EQ(text.size(), 65499u);
  std::string largest = Fixture("largest.txt", text);
  EXPECT_EQ(LoadTextFile(largest.c_str(), source_), kResultOk);
  MeasureLineList(source_);
  size_t fullLines = text.size() / 82;
  EXPECT_EQ(source_.lineCount, fullLines + 1);
  EXPECT_EQ(Lines().back(), Repeat('z', 65499 - fullLines * 82));

  ResetLineList(source_);
  Add("kept");
  SourceText before = source_;
  before.lineCount = 7;
  before.charCount = 1234;
  before.longestLine = 77;
  before.widestLine = 99;
  before.selectionHeight = 55;
  source_ = before;
  std::string tooLarge = Fixture("too-large.txt", text + "z");
  DWORD result = LoadTextFile(tooLarge.c_str(), source_);
  EXPECT_EQ(LOWORD(result), TITLE_PROBLEM);
  EXPECT_EQ(HIWORD(result), 20);
  EXPECT_EQ(Lines(), std::vector<std::string>{"kept"});
  EXPECT_EQ(source_.lineCount, 7);
  EXPECT_EQ(source_.charCount, 1234);
  EXPECT_EQ(source_.longestLine, 77);
  EXPECT_EQ(source_.widestLine, 99);
  EXPECT_EQ(source_.selectionHeight, 55);
}

TEST_F(LineList, AFileOfSeveralGigabytesIsRefusedAsTooLarge) {
  // A sparse file: 3 GB long, no disk taken. Its size does not fit the
  // 32-bit seek; it must still read as too large, not as a file that
  // could not be found.
  std::string path = Fixture("huge.txt", "");
  ASSERT_EQ(::truncate(path.c_str(), 3LL * 1024 * 1024 * 1024), 0);
  DWORD result = LoadTextFile(path.c_str(), source_);
  EXPECT_EQ(LOWORD(result), TITLE_PROBLEM);
  EXPECT_EQ(HIWORD(result), 20);
  EXPECT_TRUE(Lines().empty());
  ::unlink(path.c_str());
}

TEST_F(LineList, FailuresBeforeSplittingLeaveListAndRecordAsTheyWere) {
  std::string good = Fixture("good.txt", "alpha\r\nbeta\r\n");
  struct Failure {
    const char* name;
    std::string path;
    platform::Fault fault;  // Count: none
    WORD title, message;
  };
  const Failure failures[] = {
      {"missing file", dir_ + "/missing.txt", platform::Fault::Count, TITLE_FILESYSTEM, 19},
      {"a folder", dir_, platform::Fault::Count, TITLE_FILESYSTEM, 19},
      {"size query fails", good, platform::Fault::FileSeek, TITLE_FILESYSTEM, 19},
      {"no memory", good, platform::Fault::GlobalAlloc, TITLE_MEMORY, 4},
      {"read error", good, platform::Fault::FileRead, TITLE_FILESYSTEM, 18},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    ResetLineList(source_);
    Add("kept");
    source_.lineCount = 1;
    source_.charCount = 4;
    source_.longestLine = 4;
    source_.widestLine = 31;
    source_.selectionHeight = 16;
    SourceText before = source_;
    if (f.fault != platform::Fault::Count) platform::SetFault(f.fault, 1);
    DWORD result = LoadTextFile(f.path.c_str(), source_);
    platform::ClearFaults();
    EXPECT_EQ(LOWORD(result), f.title);
    EXPECT_EQ(HIWORD(result), f.message);
    EXPECT_EQ(Lines(), std::vector<std::string>{"kept"});
    EXPECT_EQ(source_.lineCount, before.lineCount);
    EXPECT_EQ(source_.charCount, before.charCount);
    EXPECT_EQ(source_.longestLine, before.longestLine);
    EXPECT_EQ(source_.widestLine, before.widestLine);
    EXPECT_EQ(source_.selectionHeight, before.selectionHeight);
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_);
    EXPECT_EQ(OpenDescriptors(), descriptors_);
  }
}

TEST_F(LineList, ARefusedLineStopsTheLoadWithMessage4) {
  std::string path = Fixture("two.txt", "alpha\r\nbeta\r\n");
  Add("kept");
  platform::SetFault(platform::Fault::ListBoxFull, 1);
  DWORD result = LoadTextFile(path.c_str(), source_);
  EXPECT_EQ(LOWORD(result), TITLE_MEMORY);
  EXPECT_EQ(HIWORD(result), 4);
  EXPECT_EQ(Lines(), std::vector<std::string>{"kept"});  // nothing after the refusal
}

TEST_F(LineList, AFullListKeepsTheLinesBeforeTheRefusal) {
  // 3 tabs a line: 24 characters from 5 bytes, so the text outgrows what
  // the list (and charCount) can hold long before the file ends.
  std::string text;
  while (text.size() + 5 <= 65000) text += "\t\t\t\r\n";
  std::string path = Fixture("tabs.txt", text);
  DWORD result = LoadTextFile(path.c_str(), source_);
  EXPECT_EQ(LOWORD(result), TITLE_MEMORY);
  EXPECT_EQ(HIWORD(result), 4);
  MeasureLineList(source_);
  EXPECT_EQ(source_.lineCount, 65535 / 24);
  std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), Repeat(' ', 24));
  EXPECT_GE(source_.charCount, source_.lineCount * 24);
}

TEST_F(LineList, MeasuresLinesInTheListFont) {
  std::string path = Fixture("measure.txt", "iii\r\nWWWWWW\r\n\r\nmm\r\n");
  ASSERT_EQ(LoadTextFile(path.c_str(), source_), kResultOk);
  SendMessage(list_, LB_SETSEL, TRUE, 1);
  SendMessage(list_, LB_SETSEL, TRUE, 3);
  MeasureLineList(source_);
  EXPECT_EQ(source_.lineCount, 4);
  EXPECT_EQ(source_.selectedCount, 2);
  EXPECT_EQ(source_.lineHeight, LineHeightOfFont());
  EXPECT_GT(source_.lineHeight, 0);
  EXPECT_EQ(source_.widestLine, WidthOf("WWWWWW"));
  EXPECT_GT(WidthOf("WWWWWW"), WidthOf("iii"));
  EXPECT_EQ(source_.selectionHeight, 2 * source_.lineHeight);
  ASSERT_LE(WidthOf("WWWWWW"), ClientWidth() + 1);
  EXPECT_EQ(Extent(), 0);  // every line fits the list
}

TEST_F(LineList, TheHorizontalExtentIsTheWidestLineOnlyWhenOneIsTooWide) {
  std::string wide = Repeat('W', 60);
  std::string path = Fixture("wide.txt", "short\r\n" + wide + "\r\n" + Repeat('W', 30) + "\r\n");
  ASSERT_EQ(LoadTextFile(path.c_str(), source_), kResultOk);
  MeasureLineList(source_);
  ASSERT_GT(WidthOf(wide), ClientWidth() + 1);
  EXPECT_EQ(source_.widestLine, WidthOf(wide));
  EXPECT_EQ(Extent(), WidthOf(wide));

  // Measuring again starts from 0: a narrower list font narrows the extent.
  LOGFONT small = Font("DejaVu Sans", -7, VARIABLE_PITCH);
  HFONT smallFont = CreateFontIndirect(&small);
  SendMessage(list_, WM_SETFONT, smallFont, 0);
  MeasureLineList(source_);
  EXPECT_LT(source_.widestLine, WidthOf(wide));
  WORD expected = source_.widestLine > ClientWidth() + 1 ? source_.widestLine : 0;
  EXPECT_EQ(Extent(), expected);
  SendMessage(list_, WM_SETFONT, font_, 0);
  DeleteObject(smallFont);

  ResetLineList(source_);
  EXPECT_EQ(Extent(), 0);
  EXPECT_TRUE(Lines().empty());
  MeasureLineList(source_);
  EXPECT_EQ(source_.lineCount, 0);
  EXPECT_EQ(source_.widestLine, 0);
}

TEST_F(LineList, MeasureListTextOfAnEmptyTextIsTheHeightOfASpace) {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, font_);
  DWORD space = GetTextExtent(dc, " ", 1);
  SelectObject(dc, old);
  DeleteDC(dc);
  SendMessage(list_, LB_SETHORIZONTALEXTENT, 500, 0);
  DWORD kept = MeasureListText(source_, font_, "", false);
  EXPECT_EQ(LOWORD(kept), 0);
  EXPECT_EQ(HIWORD(kept), HIWORD(space));
  EXPECT_EQ(Extent(), 500);
  MeasureListText(source_, font_, "", true);
  EXPECT_EQ(Extent(), 0);
  // A text narrower than the current extent leaves it.
  SendMessage(list_, LB_SETHORIZONTALEXTENT, 400, 0);
  DWORD w = MeasureListText(source_, font_, Repeat('W', 20).c_str(), false);
  ASSERT_LT(LOWORD(w), 400);
  EXPECT_EQ(Extent(), 400);
}

TEST_F(LineList, Windows1252BytesKeepTheirWidthThroughTheList) {
  // The list keeps the bytes as they are, so the list, the layout and the
  // image all measure the same characters.
  std::string line = "\x80\x80\x80 \xE9\xE9 \x93\x94\x85";
  std::string path = Fixture("cp1252.txt", line + "\r\n");
  ASSERT_EQ(LoadTextFile(path.c_str(), source_), kResultOk);
  MeasureLineList(source_);
  EXPECT_EQ(Lines(), std::vector<std::string>{line});
  EXPECT_EQ(source_.widestLine, WidthOf(line));
  // The same characters as UTF-8 bytes measure differently: the list did not
  // turn them into something else.
  EXPECT_NE(WidthOf(line), WidthOf("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC \xC3\xA9\xC3\xA9 \xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA6"));
}

TEST_F(LineList, FileSizeOfKeepsThePosition) {
  std::string path = Fixture("size.txt", Repeat('q', 1000));
  HFILE file = _lopen(path.c_str(), OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  _llseek(file, 123, SEEK_FROM_START);
  EXPECT_EQ(FileSizeOf(file), 1000u);
  EXPECT_EQ(_llseek(file, 0, SEEK_FROM_CURRENT), 123);
  platform::SetFault(platform::Fault::FileSeek, 1);
  EXPECT_EQ(FileSizeOf(file), kFileSizeUnknown);
  _lclose(file);
}

}  // namespace
