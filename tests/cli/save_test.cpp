// An image written by scribeplot-render is byte for byte the file that the
// desktop program's Save writes for the same text, selection, font and
// settings; and a failure of Save is the same message in both.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/cli/desktop_fixture.h"

using namespace testing_support;
using cli_process::CliAndDesktop;
using cli_process::Outcome;
using cli_process::DesktopSetup;

namespace {

struct Case {
  const char* name;
  DesktopSetup setup;
  std::vector<std::string> options;  // for scribeplot-render besides --settings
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
                           return std::string(info.param.name);
                         });

TEST_P(RenderAgainstSave, TheImageIsTheFileSaveWrites) {
  const Case& c = GetParam();
  StartDesktop(c.setup);
  std::string saved = dir_ + "/saved." + c.extension;
  Save(saved);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].text;

  std::string ini = WriteFile(dir_ + "/case.ini", c.setup.settings);
  std::string ours = dir_ + "/render." + c.extension;
  std::vector<std::string> args = {text_, "-o", ours, "--settings", ini};
  args.insert(args.end(), c.options.begin(), c.options.end());
  for (const std::string& o : ScreenOptions()) args.push_back(o);
  Outcome o = RunCli(args);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out + o.err, "");

  std::string a = ReadFile(ours), b = ReadFile(saved);
  ASSERT_GT(b.size(), 128u);
  EXPECT_TRUE(a == b) << a.size() << " bytes against " << b.size();
}

class SaveFailures : public CliAndDesktop {};

TEST_F(SaveFailures, AnImageTooLargeIsMessageFourInBoth) {
  // At 65535 dpi the six lines are far higher than 32767 pixels.
  const std::string settings = "[SaveResDlg]\nxSaveRes=65535\nySaveRes=65535\n";
  StartDesktop({settings, {}, "", 0});
  Save(dir_ + "/saved.bmp");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/saved.bmp"));

  std::string ini = WriteFile(dir_ + "/huge.ini", settings);
  Outcome o = RunCli({text_, "-o", dir_ + "/render.bmp", "--settings", ini});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "Memory Shortage: Could not allocate enough bitmap memory to work with the Selected "
            "Text. Try lowering the Save Resolution or number of Colors. Then try quitting all "
            "other applications.  If the problem still persists, then you have insufficient "
            "memory to convert the selected amount of text.\n");
  EXPECT_EQ(Boxes()[0].caption + ": " + Boxes()[0].text.substr(0, 30),
            o.err.substr(0, Boxes()[0].caption.size() + 2 + 30));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/render.bmp"));
}

TEST_F(SaveFailures, ANameOutsideTheSaveListIsMessageTenInBoth) {
  StartDesktop({"", {}, "", 0});
  Save(dir_ + "/saved.txt");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "File System");

  Outcome o = RunCli({text_, "-o", dir_ + "/render.txt", "--no-settings"});
  EXPECT_EQ(o.status, 1);
  std::string text = Boxes()[0].text;
  for (char& ch : text)
    if (ch == '\r') ch = ' ';
  EXPECT_EQ(o.err, "File System: " + text + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/saved.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/render.txt"));
}
