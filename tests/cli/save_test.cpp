// An image written by scribeplot-render is byte for byte the file that the
// desktop program's Save writes for the same text, selection, font and
// settings; and a failure of Save is the same message in both.
#include <gtest/gtest.h>

#include "app/cli_report.h"

#include <cstdio>
#include <filesystem>

#include "tests/cli/desktop_fixture.h"

using namespace testing_support;
using cli_process::CliAndDesktop;
using cli_process::Outcome;
using cli_process::DesktopSetup;

namespace {

// Drives the desktop program and the command-line tool over the same input and compares what they
// leave behind. A Case pairs a desktop setup with the options that say the same to the tool; the
// parameterised test saves, renders and compares the two files byte for byte. The failure tests
// compare the desktop's message box with the tool's error output and check that no file appears.
// Utf8Save repeats the image comparison for texts in other scripts and encodings. In each test the
// desktop is started before Save is called or Boxes is read.
struct Case {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  // Written as settings text, selected lines, font face and point size; an empty or zero entry
  // goes with no matching option in the table.
  DesktopSetup setup;
  std::vector<std::string> options;  // for scribeplot-render besides --settings
  // Has no leading dot; the test adds it when it builds both file names.
  const char* extension;
};

const Case kCases[] = {
    {"FirstRunBmp", {"", {}, "", 0}, {}, "bmp"},
    {"FirstRunDib", {"", {}, "", 0}, {}, "dib"},
    {"FirstRunPcx", {"", {}, "", 0}, {}, "pcx"},
    {"FirstRunPng", {"", {}, "", 0}, {}, "png"},
    {"PageSizingOffFourBitsColoursBmp",
     {"[PageSizeDlg]\nSizeIgnore=TRUE\n[SaveResDlg]\nxSaveRes=300\nySaveRes=300\n"
      "[ColorDlg]\nBitsPerPixel=4\nTxtColor=200, 10, 10\nBkgColor=240, 240, 200\n",
      {2, 3, 4}, "", 0},
     {"--lines", "2-4"},
     "bmp"},
    {"PageSizingOffFourBitsColoursPcx",
     {"[PageSizeDlg]\nSizeIgnore=TRUE\n[SaveResDlg]\nxSaveRes=300\nySaveRes=300\n"
      "[ColorDlg]\nBitsPerPixel=4\nTxtColor=200, 10, 10\nBkgColor=240, 240, 200\n",
      {2, 3, 4}, "", 0},
     {"--lines", "2-4"},
     "pcx"},
    {"PageSizingOffFourBitsColoursPng",
     {"[PageSizeDlg]\nSizeIgnore=TRUE\n[SaveResDlg]\nxSaveRes=300\nySaveRes=300\n"
      "[ColorDlg]\nBitsPerPixel=4\nTxtColor=200, 10, 10\nBkgColor=240, 240, 200\n",
      {2, 3, 4}, "", 0},
     {"--lines", "2-4"},
     "png"},
    {"StretchedTwentyFourBitsBmp",
     {"[PageSizeDlg]\nSizeEnlarge=ScaleUp\nSizeReduce=ScaleDown\nCompromizeQuality=TRUE\n"
      "MaxFontExtentError=0.01\nPagewidth=6\nLeftmargin=0.5\nRightmargin=0.75\n"
      "[SaveResDlg]\nxSaveRes=200\nySaveRes=150\n"
      "[ColorDlg]\nBitsPerPixel=24\nTxtColor=0, 0, 128\nBkgColor=255, 255, 0\n",
      {1, 2, 5, 6}, "DejaVu Sans Mono", 11},
     {"--lines", "1-2,5-6", "--font", "DejaVu Sans Mono", "--font-size", "11"},
     "bmp"},
    {"StretchedTwentyFourBitsPcx",
     {"[PageSizeDlg]\nSizeEnlarge=ScaleUp\nSizeReduce=ScaleDown\nCompromizeQuality=TRUE\n"
      "MaxFontExtentError=0.01\nPagewidth=6\nLeftmargin=0.5\nRightmargin=0.75\n"
      "[SaveResDlg]\nxSaveRes=200\nySaveRes=150\n"
      "[ColorDlg]\nBitsPerPixel=24\nTxtColor=0, 0, 128\nBkgColor=255, 255, 0\n",
      {1, 2, 5, 6}, "DejaVu Sans Mono", 11},
     {"--lines", "1-2,5-6", "--font", "DejaVu Sans Mono", "--font-size", "11"},
     "pcx"},
    {"StretchedTwentyFourBitsPng",
     {"[PageSizeDlg]\nSizeEnlarge=ScaleUp\nSizeReduce=ScaleDown\nCompromizeQuality=TRUE\n"
      "MaxFontExtentError=0.01\nPagewidth=6\nLeftmargin=0.5\nRightmargin=0.75\n"
      "[SaveResDlg]\nxSaveRes=200\nySaveRes=150\n"
      "[ColorDlg]\nBitsPerPixel=24\nTxtColor=0, 0, 128\nBkgColor=255, 255, 0\n",
      {1, 2, 5, 6}, "DejaVu Sans Mono", 11},
     {"--lines", "1-2,5-6", "--font", "DejaVu Sans Mono", "--font-size", "11"},
     "png"},
    {"CutAtTheMarginEightBitsDib",
     {"[PageSizeDlg]\nPagewidth=1.5\nLeftmargin=0.25\nRightmargin=0.25\n"
      "[SaveResDlg]\nxSaveRes=240\nySaveRes=120\n[ColorDlg]\nBitsPerPixel=8\n",
      {}, "DejaVu Sans Mono", 14},
     {"--font", "DejaVu Sans Mono", "--font-size", "14"},
     "dib"},
    {"CutAtTheMarginEightBitsPcx",
     {"[PageSizeDlg]\nPagewidth=1.5\nLeftmargin=0.25\nRightmargin=0.25\n"
      "[SaveResDlg]\nxSaveRes=240\nySaveRes=120\n[ColorDlg]\nBitsPerPixel=8\n",
      {}, "DejaVu Sans Mono", 14},
     {"--font", "DejaVu Sans Mono", "--font-size", "14"},
     "pcx"},
    {"CutAtTheMarginEightBitsPng",
     {"[PageSizeDlg]\nPagewidth=1.5\nLeftmargin=0.25\nRightmargin=0.25\n"
      "[SaveResDlg]\nxSaveRes=240\nySaveRes=120\n[ColorDlg]\nBitsPerPixel=8\n",
      {}, "DejaVu Sans Mono", 14},
     {"--font", "DejaVu Sans Mono", "--font-size", "14"},
     "png"},
};

class RenderAgainstSave : public CliAndDesktop, public ::testing::WithParamInterface<Case> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Setups, RenderAgainstSave, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // Gives readable names such as
                           // Setups/RenderAgainstSave.TheImageIsTheFileSaveWrites/FirstRunBmp in
                           // place of a bare index.
                           return std::string(info.param.name);
                         });

TEST_P(RenderAgainstSave, TheImageIsTheFileSaveWrites) {
  const Case& c = GetParam();
  StartDesktop(c.setup);
  std::string saved = dir_ + "/saved." + c.extension;
  Save(saved);
  // A box here means that Save complained, and there is no good file to compare with. The streamed
  // text is evaluated only when the check fails, so Boxes()[0] is not read from an empty list.
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].text;

  // The very string the desktop was set up with, so both programs work from one set of settings.
  std::string ini = WriteFile(dir_ + "/case.ini", c.setup.settings);
  std::string ours = dir_ + "/render." + c.extension;
  std::vector<std::string> args = {text_, "-o", ours, "--settings", ini};
  args.insert(args.end(), c.options.begin(), c.options.end());
  for (const std::string& o : ScreenOptions()) args.push_back(o);
  Outcome o = RunCli(args);
  ASSERT_EQ(o.status, 0) << o.err;
  // Success is silent: joining the two streams checks both at once.
  EXPECT_EQ(o.out + o.err, "");

  std::string a = ReadFile(ours), b = ReadFile(saved);
  // Without a lower bound on the size, two empty results would compare equal and the test would
  // pass on nothing.
  ASSERT_GT(b.size(), 128u);
  // Compared as a bool so that a mismatch prints the two sizes and not the binary contents.
  EXPECT_TRUE(a == b) << a.size() << " bytes against " << b.size();
}

class SaveFailures : public CliAndDesktop {};

TEST_F(SaveFailures, AnImageTooLargeIsRefusedAsTooLargeInBoth) {
  // At 65535 dpi the six lines are far higher than 32767 pixels.
  const std::string settings = "[SaveResDlg]\nxSaveRes=65535\nySaveRes=65535\n";
  // Only the resolution is set; selection and font are left empty, and the tool below gets no
  // options for them either.
  StartDesktop({settings, {}, "", 0});
  Save(dir_ + "/saved.bmp");
  // Must stop the test when it fails, because Boxes()[0] is read further down.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/saved.bmp"));

  std::string ini = WriteFile(dir_ + "/huge.ini", settings);
  Outcome o = RunCli({text_, "-o", dir_ + "/render.bmp", "--settings", ini});
  EXPECT_EQ(o.status, 1);
  // The real cause, the size the image would have and the limit; never "memory".
  EXPECT_EQ(o.err.substr(0, 36), "Image Too Large: The image would be ") << o.err;
  // Searched for anywhere in the text, so the sizes in front of it need not be spelled out here.
  EXPECT_NE(o.err.find("longer than 32767 pixels"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("memory"), std::string::npos);
  // FailureLine turns the box's caption and text into the tool's form; the tool adds only the
  // final line feed.
  EXPECT_EQ(FailureLine(Boxes()[0].caption, Boxes()[0].text) + "\n", o.err) << "the same message";
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/render.bmp"));
}

TEST_F(SaveFailures, ANameOutsideTheSaveListIsMessageTenInBoth) {
  StartDesktop({"", {}, "", 0});
  Save(dir_ + "/saved.txt");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "File System");

  // With --no-settings the tool matches the desktop, which was started with an empty settings
  // text.
  Outcome o = RunCli({text_, "-o", dir_ + "/render.txt", "--no-settings"});
  EXPECT_EQ(o.status, 1);
  // The expected line is built by hand, without FailureLine. This swaps each carriage return for
  // one space, so it suits only a message without empty lines: "a\r\rb" would give two spaces
  // here, but one from JoinMessageLines.
  std::string text = Boxes()[0].text;
  for (char& ch : text)
    if (ch == '\r') ch = ' ';
  EXPECT_EQ(o.err, "File System: " + text + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/saved.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/render.txt"));
}

// Texts as Linux writes them, through both programs: the desktop program's
// Save of a UTF-8 text with Greek letters and box drawing is byte for byte
// scribeplot-render's image of it, and Save of a Windows-1252 text is the
// render of the same text spelled in UTF-8.
class Utf8Save : public CliAndDesktop {
 protected:
  // Saves desktopText from the desktop, renders renderText with the tool, and expects equal files.
  // The texts are separate so that one content can be given in two encodings. It returns void
  // because ASSERT leaves by a plain return, which ends this helper but not the calling test.
  void SaveAndRender(const std::string& desktopText, const std::string& renderText) {
    const std::string settings = "[ColorDlg]\nBitsPerPixel=24\nTxtColor=0, 0, 128\nBkgColor=255, 255, 200\n";
    // Set before StartDesktop, which has no argument for the text.
    text_ = WriteFile(dir_ + "/desktop.txt", desktopText);
    StartDesktop({settings, {}, "DejaVu Sans Mono", 12});
    std::string saved = dir_ + "/saved.bmp";
    Save(saved);
    ASSERT_TRUE(Boxes().empty()) << Boxes()[0].text;

    std::string ini = WriteFile(dir_ + "/case.ini", settings);
    std::string ours = dir_ + "/render.bmp";
    std::string text = WriteFile(dir_ + "/render.txt", renderText);
    // Face and size repeat those given to StartDesktop above; change them together.
    std::vector<std::string> args = {text, "-o", ours, "--settings", ini, "--font", "DejaVu Sans Mono",
                                     "--font-size", "12"};
    for (const std::string& o : ScreenOptions()) args.push_back(o);
    Outcome o = RunCli(args);
    ASSERT_EQ(o.status, 0) << o.err;
    std::string a = ReadFile(ours), b = ReadFile(saved);
    ASSERT_GT(b.size(), 128u);
    EXPECT_TRUE(a == b) << a.size() << " bytes against " << b.size();
  }
};

TEST_F(Utf8Save, GreekAndBoxDrawingAreTheSameInBothPrograms) {
  const std::string text =
      "\xCE\xB1\xCE\xB2\xCE\xB3 \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 caf\xC3\xA9\n\xE2\x94\x82 \xCE\xA9 \xE2\x94\x82\n";
  // Both programs get the same bytes, so a difference can only come from how they read or draw
  // them.
  SaveAndRender(text, text);
}

// Shaped, right-to-left and borrowed glyphs take the same road in both.
TEST_F(Utf8Save, MixedScriptsAreTheSameInBothPrograms) {
  const std::string text =
      "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12\n"                                // Latin and Hebrew
      "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7\n"                             // Arabic
      "cafe\xCC\x81 \xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87\n"  // a mark, Devanagari
      "\xE6\xBC\xA2\xE5\xAD\x97 \xE2\x9C\x93 \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\n";  // CJK, a check mark, emoji
  SaveAndRender(text, text);
}

TEST_F(Utf8Save, AWindows1252TextSavesAsItsUtf8SpellingRenders) {
  // The two spellings differ in more than the letters: the euro sign is the single byte 80 in the
  // first and E2 82 AC in the second, the first ends its lines with CR LF and the second with LF,
  // and the second opens with a byte-order mark. The images match only if none of this is drawn.
  SaveAndRender("\x93na\xEFve\x94 \x80 5\r\n\xBD \xA9\r\n",
                "\xEF\xBB\xBF\xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D \xE2\x82\xAC 5\n\xC2\xBD \xC2\xA9\n");
}
