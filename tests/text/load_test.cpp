// Loading a text file into a free line list, measuring the list, and every
// failure of a load, with small fixture files written by the tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "platform/gdi_internal.h"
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

// A text file's bytes, the lines the list then holds and the figures of
// the text.
struct TextCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
  uint16_t longestLine;
  uint16_t charCount;
};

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

  // Loads the case's bytes from a file of that name into the cleared list;
  // checks the lines and the figures.
  void ExpectLoads(const TextCase& c, const std::string& name) {
    ResetLineList(source_);
    std::string path = Fixture(name, c.bytes);
    EXPECT_EQ(LoadTextFile(path.c_str(), source_), kResultOk);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(source_.longestLine, c.longestLine);
    EXPECT_EQ(source_.charCount, c.charCount);
  }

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

std::string Repeat(char c, size_t n) { return std::string(n, c); }
std::string Utf8Repeat(const char* utf8, size_t n) {
  std::string s;
  for (size_t k = 0; k < n; ++k) s += utf8;
  return s;
}

TEST_F(LineList, SplitsTheTextAsTheFileSays) {
  const TextCase cases[] = {
      {"empty", "", {}, 0, 0},
      {"crlf", "one\r\n\r\ntwo\r\n", {"one", "", "two"}, 3, 6},
      {"tab", "a\tb\r\n", {"a        b"}, 10, 10},
      {"tab at column 250", Repeat('x', 250) + "\tyz\r\n", {Repeat('x', 250) + "     ", "yz"}, 255, 257},
      {"300 characters", Repeat('a', 300) + "\r\n", {Repeat('a', 255), Repeat('a', 45)}, 255, 300},
      {"exactly 255 then a line", Repeat('a', 255) + "\r\nb\r\n", {Repeat('a', 255), "b"}, 255, 256},
      {"exactly 255 then an empty line", Repeat('a', 255) + "\r\n\r\n", {Repeat('a', 255), ""}, 255, 255},
      {"zero byte inside", std::string("one\r\ntwo\r\nth\0ree\r\nfour\r\n", 24), {"one", "two", "th"}, 3, 8},
      {"no final line end", "one\r\ntwo", {"one", "two"}, 3, 6},
      // The list holds UTF-8: the Windows-1252 bytes become the characters they are.
      {"Windows-1252 bytes", "caf\xE9 \x80 \x93q\x94\r\n",
       {"caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"}, 10, 10},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectLoads(c, "case.txt");
    MeasureLineList(source_);
    EXPECT_EQ(source_.lineCount, c.lines.size());
  }
}

// A line that reaches 255 characters ends before the grapheme cluster that
// would cross the limit, which begins the next line whole; a cluster longer
// than a line is cut at 255 characters.
TEST_F(LineList, ASplitAt255NeverCutsAGraphemeCluster) {
  const std::string acute = "\xCC\x81";  // U+0301 COMBINING ACUTE ACCENT
  const std::string family =           // man ZWJ woman ZWJ girl
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string jamo = "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8";  // one Hangul syllable as L V T
  const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up, skin tone
  const TextCase cases[] = {
      {"e and its accent across 255", Repeat('a', 254) + "e" + acute + "xyz\n",
       {Repeat('a', 254), "e" + acute + "xyz"}, 254, 259},
      {"a mark right after 255", Repeat('a', 255) + acute + "\n", {Repeat('a', 254), "a" + acute}, 254, 256},
      {"a ZWJ family across 255", Repeat('a', 253) + family + "b\n", {Repeat('a', 253), family + "b"}, 253, 259},
      {"a modifier after 255", Repeat('a', 254) + thumb + "\n", {Repeat('a', 254), thumb}, 254, 256},
      {"jamo across 255", Repeat('a', 253) + jamo + "\n", {Repeat('a', 253), jamo}, 253, 256},
      {"a cluster ending at 255 stays", Repeat('a', 253) + "e" + acute + "z\n",
       {Repeat('a', 253) + "e" + acute, "z"}, 255, 256},
      {"one cluster longer than a line", "e" + Utf8Repeat("\xCC\x81", 300) + "\n",
       {"e" + Utf8Repeat("\xCC\x81", 254), Utf8Repeat("\xCC\x81", 46)}, 255, 301},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectLoads(c, "cluster.txt");
  }
}

// A full line (255 characters) ends before the next character unless that
// character joins the cluster the line ends with; then the cluster moves
// whole to the next line. Each case is a full line and the character after
// it.
TEST_F(LineList, AFullLineEndsBeforeTheNextCharacterUnlessItJoinsTheLastCluster) {
  const std::string man = "\xF0\x9F\x91\xA8", woman = "\xF0\x9F\x91\xA9";  // U+1F468, U+1F469
  const std::string zwj = "\xE2\x80\x8D";                                   // U+200D
  const std::string jamoL = "\xE1\x84\x80", jamoV = "\xE1\x85\xA1";         // U+1100, U+1161
  const std::string flagF = "\xF0\x9F\x87\xAB", flagR = "\xF0\x9F\x87\xB7";  // regional indicators F, R
  const std::string flagD = "\xF0\x9F\x87\xA9", flagE = "\xF0\x9F\x87\xAA";  // D, E
  const std::string eAcute = "\xC3\xA9", acute = "\xCC\x81", grave = "\xCC\x80";
  const std::string han = "\xE4\xB8\x80", alef = "\xD7\x90";  // U+4E00, U+05D0
  const std::string copyright = "\xC2\xA9", registered = "\xC2\xAE";
  const std::string full = Repeat('a', 255);
  const TextCase cases[] = {
      // Characters that begin a cluster whatever the line ends with.
      {"ASCII", full + "b\n", {full, "b"}, 255, 256},
      {"U+00E9", full + eAcute + "\n", {full, eAcute}, 255, 256},
      {"U+4E00", full + han + "\n", {full, han}, 255, 256},
      {"U+05D0", full + alef + "\n", {full, alef}, 255, 256},
      {"U+4E00 after a ZWJ", Repeat('a', 254) + zwj + han + "\n", {Repeat('a', 254) + zwj, han}, 255, 256},
      {"U+05D0 after a mark", Repeat('a', 254) + acute + alef + "\n", {Repeat('a', 254) + acute, alef}, 255, 256},
      {"U+4E00 after an L jamo", Repeat('a', 254) + jamoL + han + "\n", {Repeat('a', 254) + jamoL, han}, 255, 256},
      {"a pictograph not after a ZWJ", full + copyright + "\n", {full, copyright}, 255, 256},
      // Characters that extend the cluster before them.
      {"U+0301 combining acute", full + acute + "\n", {Repeat('a', 254), "a" + acute}, 254, 256},
      {"U+0300 itself", full + grave + "\n", {Repeat('a', 254), "a" + grave}, 254, 256},
      {"a ZWJ and an emoji after an emoji", Repeat('a', 254) + man + zwj + woman + "\n",
       {Repeat('a', 254), man + zwj + woman}, 254, 257},
      {"a Hangul V after an L", Repeat('a', 254) + jamoL + jamoV + "\n", {Repeat('a', 254), jamoL + jamoV}, 254, 256},
      {"the second regional indicator of a flag", Repeat('a', 254) + flagF + flagR + "\n",
       {Repeat('a', 254), flagF + flagR}, 254, 256},
      {"the first regional indicator of the next flag", Repeat('a', 253) + flagF + flagR + flagD + flagE + "\n",
       {Repeat('a', 253) + flagF + flagR, flagD + flagE}, 255, 257},
      // U+00A9 and U+00AE are pictographs: after an emoji and a ZWJ they
      // join the emoji, although they are below U+0300.
      {"U+00A9 after an emoji and a ZWJ", Repeat('a', 253) + man + zwj + copyright + "\n",
       {Repeat('a', 253), man + zwj + copyright}, 253, 256},
      {"U+00AE after an emoji and a ZWJ", Repeat('a', 253) + woman + zwj + registered + "\n",
       {Repeat('a', 253), woman + zwj + registered}, 253, 256},
      // A Windows-1252 text has no joiner: its U+00A9 begins the next line.
      {"U+00A9 in Windows-1252", Repeat('\xE9', 255) + "\xA9\n", {Utf8Repeat("\xC3\xA9", 255), copyright}, 255, 256},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectLoads(c, "full.txt");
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

// A Windows-1252 text near the largest size, every character three bytes
// of UTF-8 in the list: it loads whole (the list counts characters).
TEST_F(LineList, ALargeTextOfWideCharactersLoadsWhole) {
  std::string text;
  while (text.size() + 251 <= 65499) text += Repeat('\x80', 250) + "\n";
  std::string path = Fixture("euros.txt", text);
  ASSERT_EQ(LoadTextFile(path.c_str(), source_), kResultOk);
  MeasureLineList(source_);
  EXPECT_EQ(source_.lineCount, 260);
  EXPECT_EQ(source_.charCount, 65000);
  EXPECT_EQ(source_.longestLine, 250);
  EXPECT_EQ(Lines().back(), Utf8Repeat("\xE2\x82\xAC", 250));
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
  // The list keeps the characters (as UTF-8), so the list, the layout and the
  // image all measure the same characters as the file's bytes were.
  std::string line = "\x80\x80\x80 \xE9\xE9 \x93\x94\x85";
  std::string utf8 = "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC \xC3\xA9\xC3\xA9 \xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA6";
  std::string path = Fixture("cp1252.txt", line + "\r\n");
  ASSERT_EQ(LoadTextFile(path.c_str(), source_), kResultOk);
  MeasureLineList(source_);
  EXPECT_EQ(Lines(), std::vector<std::string>{utf8});
  EXPECT_EQ(source_.widestLine, WidthOf(line));
  EXPECT_EQ(source_.widestLine, WidthOf(utf8));
  // And that is the width of those characters in the face.
  const platform::FontFace& face = *platform::FontOf(font_)->face;
  int32_t sum = 0;
  for (char32_t c : std::u32string(U"\u20AC\u20AC\u20AC \u00E9\u00E9 \u201C\u201D\u2026")) sum += face.CharGlyph(c).advance;
  EXPECT_EQ(source_.widestLine, sum);
}

// CR LF, LF alone and CR alone each end one line; only an LF right after a
// CR belongs to it.
TEST_F(LineList, EveryLineEndEndsOneLine) {
  const TextCase cases[] = {
      {"lf", "a\nb\nc\n", {"a", "b", "c"}, 1, 3},
      {"lf, long lines", Repeat('x', 200) + "\n" + Repeat('y', 100) + "\n", {Repeat('x', 200), Repeat('y', 100)}, 200, 300},
      {"cr", "one\rtwo\rthree", {"one", "two", "three"}, 5, 11},
      {"cr lf", "one\r\ntwo\r\n", {"one", "two"}, 3, 6},
      {"mixed", "a\r\nb\nc\rd\r\n\ne", {"a", "b", "c", "d", "", "e"}, 1, 5},
      {"empty lines of each kind", "\r\n\n\r", {"", "", ""}, 0, 0},
      {"a CR as the last byte", "one\r", {"one"}, 3, 3},
      {"an LF as the last byte", "one\n", {"one"}, 3, 3},
      {"lf cr is two line ends", "a\n\rb", {"a", "", "b"}, 1, 2},
      {"cr cr lf", "a\r\r\nb", {"a", "", "b"}, 1, 2},
      {"the byte after a CR is kept", "ab\rcd\r\n", {"ab", "cd"}, 2, 4},
      {"255 characters then lf", Repeat('a', 255) + "\nb\n", {Repeat('a', 255), "b"}, 255, 256},
      {"255 characters then cr", Repeat('a', 255) + "\r\rb", {Repeat('a', 255), "", "b"}, 255, 256},
      {"300 characters then lf", Repeat('a', 300) + "\n", {Repeat('a', 255), Repeat('a', 45)}, 255, 300},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectLoads(c, "ends.txt");
  }
}

// A UTF-8 text is read as UTF-8 and counted in characters; anything else is
// Windows-1252, byte by byte. The list holds UTF-8 either way.
TEST_F(LineList, Utf8TextIsReadAsCharacters) {
  const std::string e = "\xC3\xA9";  // e acute in UTF-8
  const TextCase cases[] = {
      {"utf-8", "caf\xC3\xA9\n", {"caf" + e}, 4, 4},
      {"byte-order mark dropped", "\xEF\xBB\xBF" "abc\r\nd\r\n", {"abc", "d"}, 3, 4},
      {"only a byte-order mark", "\xEF\xBB\xBF", {}, 0, 0},
      {"byte-order mark of a Windows-1252 text kept as its characters", "\xEF\xBB\xBF" "caf\xE9",
       {"\xC3\xAF\xC2\xBB\xC2\xBF" "caf" + e}, 7, 7},
      {"Greek", "\xCE\xB1\xCE\xB2\xCE\xB3 \xCE\xA9\n", {"\xCE\xB1\xCE\xB2\xCE\xB3 \xCE\xA9"}, 5, 5},
      {"box drawing", "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\n", {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90"}, 3, 3},
      {"four-byte character", "a\xF0\x9F\x98\x80" "b", {"a\xF0\x9F\x98\x80" "b"}, 3, 3},
      {"300 e acute", Utf8Repeat("\xC3\xA9", 300) + "\n", {Utf8Repeat("\xC3\xA9", 255), Utf8Repeat("\xC3\xA9", 45)}, 255, 300},
      {"a tab in a UTF-8 line", e + "\t" + e, {e + "        " + e}, 10, 10},
      {"a tab at column 250", Utf8Repeat("\xC3\xA9", 250) + "\txy", {Utf8Repeat("\xC3\xA9", 250) + "     ", "xy"}, 255, 257},
      // Not UTF-8: every byte is its Windows-1252 character.
      {"invalid UTF-8", "caf\xE9 \xC3\xA9", {"caf" + e + " \xC3\x83\xC2\xA9"}, 7, 7},
      {"overlong form", "\xC0\xAF", {"\xC3\x80\xC2\xAF"}, 2, 2},
      {"surrogate", "\xED\xA0\x80", {"\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, 3, 3},
      {"sequence cut at the end", "ab\xE2\x82", {"ab\xC3\xA2\xE2\x80\x9A"}, 4, 4},
      {"an unassigned byte", "a\x81" "b", {"a\xC2\x81" "b"}, 3, 3},
      {"300 e acute in Windows-1252", Repeat('\xE9', 300), {Utf8Repeat("\xC3\xA9", 255), Utf8Repeat("\xC3\xA9", 45)}, 255, 300},
      // A 0 byte ends the text; what follows it does not decide the encoding.
      {"zero byte then an invalid byte", std::string("caf\xC3\xA9\0\xFF", 7), {"caf" + e}, 4, 4},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectLoads(c, "utf8.txt");
  }
}

// One text spelled in UTF-8 and in Windows-1252 gives the same lines and
// the same figures.
TEST_F(LineList, Utf8AndWindows1252SpellingsGiveTheSameList) {
  const std::string cp1252 = "\x80 caf\xE9 \x93quoted\x94 \x85\r\n\xA9 2026\tna\xEFve\r\n";
  const std::string utf8 =
      "\xE2\x82\xAC caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\xA6\n\xC2\xA9 2026\tna\xC3\xAFve\n";
  struct Loaded {
    std::vector<std::string> lines;
    uint16_t lineCount, longestLine, charCount, widestLine;
    int16_t lineHeight;
  };
  auto load = [&](const std::string& bytes) {
    ResetLineList(source_);
    std::string path = Fixture("spelling.txt", bytes);
    EXPECT_EQ(LoadTextFile(path.c_str(), source_), kResultOk);
    MeasureLineList(source_);
    return Loaded{Lines(), source_.lineCount, source_.longestLine, source_.charCount, source_.widestLine,
                  source_.lineHeight};
  };
  Loaded a = load(cp1252);
  Loaded b = load(utf8);
  EXPECT_EQ(a.lines, b.lines);
  ASSERT_EQ(a.lines.size(), 2u);
  EXPECT_EQ(a.longestLine, 19);
  EXPECT_EQ(a.longestLine, b.longestLine);
  EXPECT_EQ(a.charCount, 36);
  EXPECT_EQ(a.charCount, b.charCount);
  EXPECT_EQ(a.widestLine, b.widestLine);
  EXPECT_EQ(a.lineHeight, b.lineHeight);
  EXPECT_GT(a.widestLine, 0);
}

// A path that is no regular file is refused at the open, at once: a FIFO
// with no writer would otherwise block the load for good.
TEST_F(LineList, WhatIsNoRegularFileIsRefusedAtOnce) {
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero"), dir_}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(LoadTextFile(path.c_str(), source_), ResultPair(TITLE_FILESYSTEM, 19));
    EXPECT_EQ(SendMessage(list_, LB_GETCOUNT, 0, 0), 0);
  }
  // A link to a regular file is that file.
  std::string target = Fixture("target.txt", "linked\n");
  std::string link = dir_ + "/link.txt";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(LoadTextFile(link.c_str(), source_), kResultOk);
  EXPECT_EQ(Lines(), std::vector<std::string>{"linked"});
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
