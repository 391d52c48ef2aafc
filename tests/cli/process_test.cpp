// scribeplot-render run as a process: exit statuses, failure lines, the
// settings it reads (and never writes), the figures of --info.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/cli/cli_fixture.h"

using namespace testing_support;
using cli_process::CliProcess;
using cli_process::Outcome;
using json_reader::Value;

// Every row must be turned down with status 2, the usage on standard error and nothing on standard
// output. The rows range from no arguments at all, through neither or both of -o and --info, to
// values out of range (depth 3, dpi 0) and a settings file that does not exist. A new rule on the
// arguments can be covered by one more row.
TEST_F(CliProcess, UsageErrorsExitWithTwoAndTheUsage) {
  std::string missing = dir_ + "/none.ini";
  std::vector<std::vector<std::string>> rows = {
      {},
      {"--bogus", text_, "--info"},
      {text_},
      {text_, "-o", dir_ + "/a.bmp", "--info"},
      {text_, "--info", "--depth", "3"},
      {text_, "--info", "--dpi", "0"},
      {text_, "--info", "--settings", missing},
      {text_, "--info", "--lines", "5-7"},  // the text has six lines
  };
  for (const auto& args : rows) {
    Outcome o = Run(args);
    // The arguments are joined only to label a failure, since the rows have no names of their own.
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(o.status, 2) << line;
    EXPECT_NE(o.err.find("usage: scribeplot-render [OPTIONS] TEXTFILE -o IMAGE"), std::string::npos)
        << line << o.err;
    EXPECT_EQ(o.out, "") << line;
  }
  // The row that gives -o together with --info names this image; the conflict must be found before
  // anything is written.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/a.bmp"));
  // The range 5-7 starts inside the six lines and ends outside, so the message has to name its
  // end, 7, and not the 5 that does exist.
  EXPECT_NE(Run({text_, "--info", "--lines", "5-7"}).err.find("line 7 is past the end"),
            std::string::npos);
}

TEST_F(CliProcess, HelpListsTheOptionsAndVersionNamesTheProgram) {
  Outcome help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  // The blank after "--font" matters: without it the entry would also be found inside
  // "--font-size" and prove nothing about the option itself.
  for (const char* option : {"--settings", "--no-settings", "--lines", "--font ", "--font-size",
                             "--dpi", "--print-dpi", "--logical-dpi", "--screen-pixels",
                             "--screen-size", "--depth", "--text-color", "--background",
                             "--page-sizing", "--page-width", "--margins", "--enlarge", "--reduce",
                             "--stretch", "--max-error", "--help", "--version", "--info", "-o"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  Outcome version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  // The whole output is compared, so a new version number has to be changed here as well.
  EXPECT_EQ(version.out, "scribeplot-render (Scribeplot) 3.0\n");
}

// Failures of the text itself end with 1, apart from the 2 of a usage error: a file that is
// missing, one that is too big, and one with no lines to draw. A missing file fails in the same
// way for --info as for -o.
TEST_F(CliProcess, TextFailuresExitWithOneAndTheMessageOnOneLine) {
  std::string empty = WriteFile(dir_ + "/empty.txt", "");
  // 65500 bytes is still 36 below 65536, yet it must be refused: the limit lies under a full 64k.
  std::string big = WriteFile(dir_ + "/big.txt", std::string(65500, 'a'));
  struct Row {
    std::vector<std::string> args;
    // All of standard error except the last newline. The program's message takes one line; where a
    // file is at fault, a second line gives its path and the reason or the size.
    std::string line;
    std::string image;  // must not exist afterwards
  } rows[] = {
      {{dir_ + "/missing.txt", "-o", dir_ + "/1.bmp"},
       "File System: Either couldn't FIND, or couldn't OPEN the file in question. The file must "
       "consist of ASCII text lines separated by <NEWLINE> characters.\n" +
           dir_ + "/missing.txt: No such file or directory",
       dir_ + "/1.bmp"},
      {{dir_ + "/missing.txt", "--info"},
       "File System: Either couldn't FIND, or couldn't OPEN the file in question. The file must "
       "consist of ASCII text lines separated by <NEWLINE> characters.\n" +
           dir_ + "/missing.txt: No such file or directory",
       ""},
      {{big, "-o", dir_ + "/2.bmp"}, "Problem: Size of Source text must not exceed 64k.\n" + big + ": 65500 bytes",
       dir_ + "/2.bmp"},
      {{empty, "-o", dir_ + "/3.bmp"},
       "Notice: This choice has no effect unless Scribeplot contains Selected Text.",
       dir_ + "/3.bmp"},
  };
  for (const Row& row : rows) {
    Outcome o = Run(row.args);
    EXPECT_EQ(o.status, 1) << row.line;
    EXPECT_EQ(o.err, row.line + "\n");
    EXPECT_EQ(o.out, "");
    // An empty name marks the --info row, which has no image to look for.
    if (!row.image.empty()) { EXPECT_FALSE(std::filesystem::exists(row.image)) << row.image; }
  }
}

// The same empty file that makes -o fail with status 1 still gives a full set of figures here, so
// a caller can ask about a text before there is anything to save.
TEST_F(CliProcess, NothingSelectedIsNoFailureForInfo) {
  Value v = Info(WriteFile(dir_ + "/empty.txt", ""), {"--no-settings"});
  EXPECT_EQ(v["selected"].number, 0);
  EXPECT_EQ(v["source"]["rows"].number, 0);
  EXPECT_EQ(v["saved"]["width"].number, 0);
  EXPECT_EQ(v["saved"]["bytes"].number, 0);
  // The scale stays at 1 while the sizes are 0, so it can still be used as a factor.
  EXPECT_EQ(v["page"]["scale"].number, 1);
  EXPECT_EQ(v["rating"]["message"].number, 48);
  // With nothing to rate, both ratings say "off" instead of a colour.
  EXPECT_EQ(v["rating"]["size"].text, "off");
  EXPECT_EQ(v["rating"]["quality"].text, "off");
}

TEST_F(CliProcess, NoSettingsGivesTheDefaultsOfAFirstRun) {
  // A settings file of the user's own that --no-settings must not read.
  std::filesystem::create_directories(config_ + "/scribeplot");
  // The planted 300 differs from the default 96, so the check of xSaveRes below fails if this file
  // is read in spite of --no-settings.
  WriteFile(config_ + "/scribeplot/scrplot.ini", "[SaveResDlg]\nxSaveRes=300\n");
  Value v = Info({"--no-settings"});
  const Value& s = v["settings"];
  // 0 means that page sizing is on: the key says whether the size is ignored. "--page-sizing on"
  // gives the same 0 in the next test.
  EXPECT_EQ(s["SizeIgnore"].number, 0);
  // 1031 is also what "--enlarge pad" gives, so a short text is padded by default, not scaled up.
  EXPECT_EQ(s["SizeEnlarge"].number, 1031);
  EXPECT_EQ(s["SizeReduce"].number, 1033);
  EXPECT_EQ(s["Pagewidth"].numberText, "8.25");
  EXPECT_EQ(s["Leftmargin"].numberText, "0.25");
  EXPECT_EQ(s["Rightmargin"].numberText, "0.25");
  EXPECT_EQ(s["CompromizeQuality"].number, 0);
  EXPECT_EQ(s["MaxFontExtentError"].number, 0);
  EXPECT_EQ(s["HorzSize"].numberText, "10.25");
  // numberText compares the digits as printed. 7.69 has no exact binary form, so this also checks
  // that it is written short, without a tail of rounding digits.
  EXPECT_EQ(s["VertSize"].numberText, "7.69");
  EXPECT_EQ(s["BitsPerPixel"].number, 1);
  for (const char* key : {"xSaveRes", "ySaveRes", "xPrintRes", "yPrintRes"})
    EXPECT_EQ(s[key].number, 96) << key;
  // The screen of the defaults: 1024 x 768 at 96 dpi, 10.25 x 7.69 inches.
  EXPECT_EQ(v["display"]["width"].number, 1024);
  EXPECT_EQ(v["display"]["height"].number, 768);
  // The quotient is cut, not rounded; rounding would give 100 on both axes.
  EXPECT_EQ(v["display"]["dpi"][0].number, 99);  // 1024 / 10.25 = 99.9
  EXPECT_EQ(v["display"]["dpi"][1].number, 99);  // 768 / 7.69 = 99.87
  EXPECT_EQ(v["logical"]["dpi"][0].number, 96);
  // The text's figures.
  EXPECT_EQ(v["source"]["rows"].number, 6);
  EXPECT_EQ(v["source"]["cols"].number, 42);
  // One term for each of the six rows, 77 in all. The 42 is the widest row, equal to cols, and the
  // 0 is an empty one, so line ends are not counted.
  EXPECT_EQ(v["source"]["chars"].number, 10 + 42 + 5 + 0 + 15 + 5);
  EXPECT_EQ(v["selected"].number, 6);  // every line by default
  EXPECT_EQ(v["font"]["face"].text, "FixedSys");
}

// One file mixes good and bad values, and each bad one must be settled by itself without
// disturbing its neighbours. A second run then puts options on top of the same file, and at the
// end the file must be untouched.
TEST_F(CliProcess, TheSettingsFileIsReadWithItsRulesAndNeverWritten) {
  const std::string ini =
      "[PageSizeDlg]\r\n"
      "CompromizeQuality=TRUE\r\n"
      "MaxFontExtentError=-1\r\n"
      "SizeIgnore=TRUE\r\n"
      "SizeEnlarge=ScaleUp\r\n"
      "SizeReduce=scaledown\r\n"
      "Pagewidth=-2\r\n"
      "Leftmargin=0.5\r\n"
      "Rightmargin=0\r\n"
      "[ActSizeDlg]\r\n"
      "HorzSize=0\r\n"
      "VertSize=-3\r\n"
      "[ColorDlg]\r\n"
      "BkgColor=0,0,255\r\n"
      "TxtColor=300, 0, 0\r\n"
      "BitsPerPixel=0\r\n"
      "[SaveResDlg]\r\n"
      "xSaveRes=150\r\n"
      "ySaveRes=0\r\n"
      "[PrintResDlg]\r\n"
      "xPrintRes=180\r\n"
      "yPrintRes=360\r\n"
      "[Window]\r\n"
      "PrtSize=ON\r\n"
      "PgeSize=ON\r\n";
  // The blank in the file name checks that the path is taken as one argument.
  std::string path = WriteFile(dir_ + "/my settings.ini", ini);
  struct stat before {};
  // The times must be taken before the first run, or a write by that run would go unseen.
  stat(path.c_str(), &before);

  const Value s = Info({"--settings", path})["settings"];
  EXPECT_EQ(s["CompromizeQuality"].number, 1);
  // Not the 0 that a first run has: a negative value in the file leads to a different figure than
  // no value at all.
  EXPECT_EQ(s["MaxFontExtentError"].numberText, "0.08");  // a negative limit
  // TRUE becomes 1025 here but 1 for CompromizeQuality above, so the two switches cannot share one
  // test against 1.
  EXPECT_EQ(s["SizeIgnore"].number, 1025);
  EXPECT_EQ(s["SizeEnlarge"].number, 1030);
  // "ScaleUp" is recognised, "scaledown" is not and leaves the default 1033; "--reduce scale"
  // gives 1032 further down.
  EXPECT_EQ(s["SizeReduce"].number, 1033);  // the word's case matters
  EXPECT_EQ(s["Pagewidth"].numberText, "8.25");
  EXPECT_EQ(s["Leftmargin"].numberText, "0.5");
  // A margin of 0 in the file falls back to 0.25, although the 0.5 beside it is kept.
  EXPECT_EQ(s["Rightmargin"].numberText, "0.25");
  EXPECT_EQ(s["HorzSize"].numberText, "10.25");
  // Only a 0 is replaced for the screen size: HorzSize=0 becomes 10.25 while -3 passes through,
  // unlike Pagewidth, where -2 becomes 8.25.
  EXPECT_EQ(s["VertSize"].number, -3);  // a negative size stays
  EXPECT_EQ(s["BkgColor"][2].number, 255);
  // 300 - 256 = 44: a colour part out of range wraps around and does not bring back a default.
  EXPECT_EQ(s["TxtColor"][0].number, 44);  // 300 cut to 8 bits
  EXPECT_EQ(s["BitsPerPixel"].number, 1);
  EXPECT_EQ(s["xSaveRes"].number, 150);
  // The two axes are settled apart: y falls back to 96 while x keeps its 150.
  EXPECT_EQ(s["ySaveRes"].number, 96);
  EXPECT_EQ(s["xPrintRes"].number, 180);
  EXPECT_EQ(s["yPrintRes"].number, 360);

  // Options override what the file says.
  const Value o = Info({"--settings", path, "--dpi", "200x100", "--print-dpi", "72",
                        "--page-sizing", "on", "--stretch", "off", "--enlarge", "pad",
                        "--reduce", "scale", "--max-error", "12.5", "--page-width", "4",
                        "--margins", "0.5,0.25", "--screen-size", "13.5x7.5"})["settings"];
  // A pair such as 200x100 sets x and then y; the single 72 of --print-dpi sets both, replacing
  // the file's 180 and 360.
  EXPECT_EQ(o["xSaveRes"].number, 200);
  EXPECT_EQ(o["ySaveRes"].number, 100);
  EXPECT_EQ(o["xPrintRes"].number, 72);
  EXPECT_EQ(o["yPrintRes"].number, 72);
  // "--page-sizing on" has to undo the file's SizeIgnore=TRUE, which gave 1025 in the first run.
  EXPECT_EQ(o["SizeIgnore"].number, 0);
  EXPECT_EQ(o["CompromizeQuality"].number, 0);
  EXPECT_EQ(o["SizeEnlarge"].number, 1031);
  EXPECT_EQ(o["SizeReduce"].number, 1032);
  // The option takes a percentage and the setting holds a fraction: 12.5 / 100 = 0.125.
  EXPECT_EQ(o["MaxFontExtentError"].numberText, "0.125");
  EXPECT_EQ(o["Pagewidth"].number, 4);
  EXPECT_EQ(o["Leftmargin"].numberText, "0.5");
  EXPECT_EQ(o["Rightmargin"].numberText, "0.25");
  EXPECT_EQ(o["HorzSize"].numberText, "13.5");
  EXPECT_EQ(o["VertSize"].numberText, "7.5");

  // Neither run wrote the file, nor made one in the configuration folder.
  EXPECT_EQ(ReadFile(path), ini);
  struct stat after {};
  stat(path.c_str(), &after);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  // The same bytes written again would pass the comparison of the contents, and within one second
  // the seconds too; the nanoseconds are there to show such a write.
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_FALSE(std::filesystem::exists(config_ + "/scribeplot/scrplot.ini"));
}

TEST_F(CliProcess, TheUsersOwnSettingsAreReadByDefault) {
  std::filesystem::create_directories(config_ + "/scribeplot");
  std::string own = WriteFile(config_ + "/scribeplot/scrplot.ini",
                              "[PrintResDlg]\nxPrintRes=123\nyPrintRes=321\n");
  const Value s = Info({})["settings"];
  // 123 and 321 differ from each other and from the default 96, so neither swapped axes nor an
  // unread file can pass.
  EXPECT_EQ(s["xPrintRes"].number, 123);
  EXPECT_EQ(s["yPrintRes"].number, 321);
  EXPECT_EQ(ReadFile(own), "[PrintResDlg]\nxPrintRes=123\nyPrintRes=321\n");
  // Without a file of the user's own, none is made.
  std::filesystem::remove(own);
  // This run has to come before the check below, as it is the one that could create the file.
  EXPECT_EQ(Info({})["settings"]["xPrintRes"].number, 96);
  EXPECT_FALSE(std::filesystem::exists(own));
}

// At depth 1 a chosen colour stays black only if it is exactly 0,0,0; anything else turns white,
// even 0,0,1. At the other depths tried, 8 and 24, colours stay as given.
TEST_F(CliProcess, ColoursFollowTheColourDialogsMonochromeRule) {
  // Neither colour is black or white, so the results tell whether the rule was applied. Choosing
  // --depth 1 whitens both although the file already says 1, while choosing only a background
  // leaves the text at 10,20,30.
  std::string depthOne = WriteFile(dir_ + "/d1.ini",
                                   "[ColorDlg]\nBitsPerPixel=1\nTxtColor=10, 20, 30\n"
                                   "BkgColor=200, 100, 50\n");
  struct Row {
    std::vector<std::string> options;
    int text[3];
    int background[3];
  } rows[] = {
      {{"--no-settings", "--depth", "1", "--text-color", "128,0,0"}, {255, 255, 255}, {255, 255, 255}},
      {{"--no-settings", "--depth", "1", "--text-color", "0,0,0", "--background", "0,0,1"},
       {0, 0, 0}, {255, 255, 255}},
      {{"--no-settings", "--depth", "24", "--text-color", "128,0,0", "--background", "1,2,3"},
       {128, 0, 0}, {1, 2, 3}},
      {{"--settings", depthOne, "--depth", "8"}, {10, 20, 30}, {200, 100, 50}},
      // The rule applies when a depth or a colour is chosen, not to what the
      // file says.
      {{"--settings", depthOne}, {10, 20, 30}, {200, 100, 50}},
      {{"--settings", depthOne, "--depth", "1"}, {255, 255, 255}, {255, 255, 255}},
      {{"--settings", depthOne, "--background", "0,0,0"}, {10, 20, 30}, {0, 0, 0}},
  };
  for (const Row& row : rows) {
    const Value s = Info(row.options)["settings"];
    for (int i = 0; i < 3; ++i) {
      // The last option labels the failing row, so each row needs at least one option.
      EXPECT_EQ(s["TxtColor"][i].number, row.text[i]) << row.options[row.options.size() - 1];
      EXPECT_EQ(s["BkgColor"][i].number, row.background[i]) << row.options[row.options.size() - 1];
    }
  }
}

TEST_F(CliProcess, LinesAndTheScreenComeFromTheOptions) {
  const Value one = Info({"--no-settings", "--lines", "2"});
  const Value three = Info({"--no-settings", "--lines", "2-3,5"});
  EXPECT_EQ(one["selected"].number, 1);
  EXPECT_EQ(three["selected"].number, 3);
  // With a height of 0 the next comparison would hold for nothing, as 3 * 0 = 0.
  ASSERT_GT(one["logical"]["height"].number, 0);
  EXPECT_EQ(three["logical"]["height"].number, 3 * one["logical"]["height"].number);
  // The width is that of the widest line of the whole text, selected or not.
  EXPECT_EQ(one["logical"]["width"].number, three["logical"]["width"].number);

  // A 640 x 480 screen of 10.25 x 7.69 inches shows 62 x 62 dpi.
  const Value screen = Info({"--no-settings", "--screen-pixels", "640x480", "--screen-size",
                             "10.25x7.69", "--logical-dpi", "120x144"});
  EXPECT_EQ(screen["display"]["width"].number, 640);
  EXPECT_EQ(screen["display"]["height"].number, 480);
  // 640 / 10.25 = 62.4 and 480 / 7.69 = 62.4, both cut to 62. The logical dpi below comes from its
  // own option and does not follow the screen.
  EXPECT_EQ(screen["display"]["dpi"][0].number, 62);
  EXPECT_EQ(screen["display"]["dpi"][1].number, 62);
  EXPECT_EQ(screen["logical"]["dpi"][0].number, 120);
  EXPECT_EQ(screen["logical"]["dpi"][1].number, 144);
  // The inches use the horizontal 120, not 144. The quotient is narrowed to float because the
  // comparison is made in float precision.
  EXPECT_FLOAT_EQ(screen["logical"]["width_in"].number,
                  static_cast<float>(screen["logical"]["width"].number / 120.0));
}

TEST_F(CliProcess, TheFontIsSetAsTheFontDialogSetsIt) {
  for (const char* dpi : {"96", "120"}) {
    // At 96 dpi, 10 points ask for 13.33, rounded to 13 pixels, and 13 * 72 / 96 = 9.75 rounds
    // back to 10. At 120 dpi it is 17 pixels and 10.2 points.
    for (const char* points : {"10", "12", "24"}) {
      const Value v = Info({"--no-settings", "--font", "DejaVu Sans Mono", "--font-size", points,
                            "--logical-dpi", dpi});
      EXPECT_EQ(v["font"]["face"].text, "DejaVu Sans Mono");
      // The list font asked for -MulDiv(points, dpi, 72) shows its points again.
      EXPECT_EQ(v["font"]["points"].number, std::stoi(points)) << points << " pt at " << dpi;
    }
  }
  const Value small = Info({"--no-settings", "--font", "DejaVu Sans Mono", "--font-size", "12"});
  const Value large = Info({"--no-settings", "--font", "DejaVu Sans Mono", "--font-size", "24"});
  // Twice the points should give about twice the width; 1.8 leaves room for character widths
  // rounded to whole pixels.
  EXPECT_GT(large["logical"]["width"].number, 1.8 * small["logical"]["width"].number);
}

TEST_F(CliProcess, PageOptionsShapeTheLayout) {
  const Value on = Info({"--no-settings", "--dpi", "100", "--page-sizing", "on", "--page-width",
                         "4", "--margins", "0.5,0.25"});
  EXPECT_EQ(on["layout"]["PageWidth"].number, 400);
  EXPECT_EQ(on["layout"]["LeftMargin"].number, 50);
  EXPECT_EQ(on["layout"]["RightMargin"].number, 25);
  // At 100 dpi the page of 4 inches is 400 pixels, and 400 - 50 - 25 = 325 remain for the text.
  EXPECT_EQ(on["layout"]["TextAreaWidth"].number, 325);
  EXPECT_EQ(on["page"]["width_in"].number, 4);
  // Without page sizing the default margin of 0.25 inch, 25 pixels here, must not appear, and the
  // page shrinks to the drawn text.
  const Value off = Info({"--no-settings", "--dpi", "100", "--page-sizing", "off"});
  EXPECT_EQ(off["layout"]["LeftMargin"].number, 0);
  EXPECT_EQ(off["layout"]["PageWidth"].number, off["measured"]["draw_width"].number);
  EXPECT_EQ(off["layout"]["PageHeight"].number, off["saved"]["height"].number);
}

