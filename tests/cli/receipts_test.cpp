// Receipts and labels on the command line: page widths and margins given in
// pixels come out exactly that wide, and "--reduce wrap" wraps the lines at
// the margin, with every figure counting the wrapped lines.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace cli_process {
namespace {

// A shell command's standard output and exit status.
std::string Shell(const std::string& command, int* status) {
  std::string result;
  FILE* p = popen(command.c_str(), "r");
  // The comma sets the status to -1 first and then returns the empty result, so a shell that could
  // not be started looks like a failed command.
  if (!p) return *status = -1, result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) result.append(buffer, n);
  // pclose waits for the command, so it comes after the output has been read to its end. What it
  // returns is a wait status, to be unpacked before use; a command ended by a signal counts as -1.
  const int rc = pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return result;
}

// Adds to the process fixture what is needed to read an image's size from the file itself, apart
// from what --info claims.
class Receipts : public CliProcess {
 protected:
  // The width field of a BMP file's header.
  static int BmpWidth(const std::string& bytes) { return static_cast<int>(Get32(bytes, 18)); }
  // A BMP stored from the top row down has a negative height, so comparing with a positive number
  // also settles the order of the rows.
  static int BmpHeight(const std::string& bytes) { return static_cast<int>(Get32(bytes, 22)); }
};

// Pixels must not take a detour through rounded inches: 384 pixels at 203 dpi are 1.8916 inches,
// and 1.89 inches would come out as 383. The figures of --info and the saved file are both
// checked.
TEST_F(Receipts, PixelWidthsGiveExactlyThatManyPixels) {
  struct Case {
    const char* dpi;
    int pixels;
  } cases[] = {{"203", 576}, {"203", 384}, {"203", 832}, {"300", 1248}, {"204x196", 1728}, {"2400", 4801}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pixels) + "px at " + c.dpi);
    const std::string width = std::to_string(c.pixels) + "px";
    Value info = Info({"--no-settings", "--dpi", c.dpi, "--page-width", width, "--margins", "8px,0px"});
    EXPECT_EQ(info["saved"]["width"].number, c.pixels);
    EXPECT_EQ(info["layout"]["LeftMargin"].number, 8);
    EXPECT_EQ(info["layout"]["RightMargin"].number, 0);
    EXPECT_EQ(info["layout"]["TextAreaWidth"].number, c.pixels - 8);
    const std::string image = dir_ + "/page.bmp";
    // This run leaves out the margins, so the default ones apply; they take room from the text and
    // must not change the width of the page.
    Outcome o = Run({text_, "--no-settings", "--dpi", c.dpi, "--page-width", width, "-o", image});
    // Stops here if the save failed, before a header is read from an image that was not written.
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(BmpWidth(ReadFile(image)), c.pixels);
  }
  // Inches keep their rule: 1.89 inches at 203 dpi is 383 pixels.
  EXPECT_EQ(Info({"--no-settings", "--dpi", "203", "--page-width", "1.89"})["saved"]["width"].number, 383);
}

// Only whole digits directly followed by "px" count, up to a limit below 32768. A blank, a
// fraction, a sign, a missing number or another unit is refused, not read in part.
TEST_F(Receipts, PixelWidthsThatAreNoneAreUsageErrors) {
  for (const char* width : {"576 px", "1.5px", "px", "-3px", "32768px", "576pt"}) {
    Outcome o = Run({text_, "--info", "--no-settings", "--page-width", width});
    EXPECT_EQ(o.status, 2) << width;
  }
  // Margins need both sides, unlike --dpi, where one number serves for both axes.
  Outcome o = Run({text_, "--info", "--no-settings", "--margins", "8px"});
  EXPECT_EQ(o.status, 2);
}

// A line with a tab, words that wrap twice, a word longer than the width
// and a short line, wrapped at twelve characters of a fixed-pitch font,
// give the very image of their pieces written as lines of their own.
TEST_F(Receipts, WrappedLinesAreTheImageOfTheirPieces) {
  const std::vector<std::string> font = {"--no-settings", "--dpi", "203", "--font", "DejaVu Sans Mono",
                                         "--font-size", "10"};
  // Returns a new list with the font options first, so that all runs measure and draw with the
  // same font and resolution.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = font;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const std::string digits = WriteFile(dir_ + "/digits.txt", "0123456789\r\n");
  Value measure = Info(digits, with({"--page-sizing", "off"}));
  // Ten characters of a fixed-pitch font, so a tenth of the width is the width of one. Page sizing
  // is off in this run to keep the page from changing the measure.
  const int advance = static_cast<int>(measure["measured"]["width"].number) / 10;
  // An advance of 0 would make the width checks below compare 0 with 0.
  ASSERT_GT(advance, 0);
  const int pitch = static_cast<int>(measure["measured"]["height"].number);
  // The margins further down take 4 + 6 = 10 pixels, which leaves exactly twelve characters for
  // the text.
  const std::string page = std::to_string(12 * advance + 10) + "px";

  // The tab's eight blanks and "abc" make 11 characters, so "defgh" moves down. "one two three"
  // would be 13 and breaks after "two". The 17 letters are cut into 12 and 5. That makes 2 + 3 + 2
  // + 1 = 8 pieces, and the blank at a break is dropped.
  const std::string wrapped = WriteFile(dir_ + "/wrapped.txt",
                                        "\tabc defgh\r\n"
                                        "one two three four five six\r\n"
                                        "abcdefghijklmnopq\r\n"
                                        "short\r\n");
  const std::string pieces = WriteFile(dir_ + "/pieces.txt",
                                       "        abc\r\n"  // the tab is eight blanks
                                       "defgh\r\n"
                                       "one two\r\n"
                                       "three four\r\n"
                                       "five six\r\n"
                                       "abcdefghijkl\r\n"
                                       "mnopq\r\n"
                                       "short\r\n");
  const std::vector<std::string> pageOptions = {"--page-width", page, "--margins", "4px,6px"};
  std::vector<std::string> wrap = with(pageOptions), cut = with(pageOptions);
  // Scaling up and stretching are allowed on purpose: wrapping must still leave the scale at 1 and
  // the stretch at 0, as checked below. The pieces are padded and truncated, so their run does not
  // scale either.
  wrap.insert(wrap.end(), {"--reduce", "wrap", "--enlarge", "scale", "--stretch", "on", "--max-error", "0"});
  cut.insert(cut.end(), {"--reduce", "truncate", "--enlarge", "pad"});

  Value info = Info(wrapped, wrap);
  EXPECT_EQ(info["measured"]["wrapped_lines"].number, 8);
  EXPECT_EQ(info["measured"]["wrap_width"].number, 12 * advance);
  EXPECT_EQ(info["saved"]["height"].number, 8 * pitch);
  EXPECT_EQ(info["layout"]["TextHeight"].number, 8 * pitch);
  EXPECT_EQ(info["page"]["scale"].number, 1.0);
  EXPECT_EQ(info["measured"]["stretch"].number, 0);
  EXPECT_EQ(info["measured"]["width"].number, 12 * advance);  // the widest wrapped line
  EXPECT_EQ(info["rating"]["message"].number, 73);
  EXPECT_EQ(info["rating"]["size"].text, "green");
  EXPECT_EQ(info["rating"]["quality"].text, "green");
  EXPECT_EQ(info["selected"].number, 4);  // the file's lines, as the list shows them
  // Without wrapping the key is absent, not 0, so a reader has to ask for it first.
  EXPECT_FALSE(Info(pieces, cut)["measured"].Has("wrapped_lines"));

  const std::string a = dir_ + "/wrapped.bmp", b = dir_ + "/pieces.bmp";
  std::vector<std::string> saveWrap = wrap, saveCut = cut;
  // The text's path goes in front of the options and -o with its image at the end; the lists used
  // for --info stay unchanged.
  saveWrap.insert(saveWrap.begin(), wrapped);
  saveWrap.insert(saveWrap.end(), {"-o", a});
  saveCut.insert(saveCut.begin(), pieces);
  saveCut.insert(saveCut.end(), {"-o", b});
  Outcome oa = Run(saveWrap), ob = Run(saveCut);
  ASSERT_EQ(oa.status, 0) << oa.err;
  ASSERT_EQ(ob.status, 0) << ob.err;
  const std::string imageA = ReadFile(a), imageB = ReadFile(b);
  EXPECT_EQ(BmpHeight(imageA), 8 * pitch);
  // Whole files are compared, header and pixels, so one pixel of shift in a wrapped row is enough
  // to fail.
  EXPECT_EQ(imageA, imageB) << "the wrapped rows differ from the pieces drawn as lines";
}

}  // namespace
}  // namespace cli_process

namespace cli_process {
namespace {

// A .pbm holds one bit per pixel, so depth 8 must fail with a message naming the setting and the
// .ppm ending to use instead. The same text is then saved both ways that do fit: .pbm at depth 1
// and .ppm at depth 8.
TEST_F(Receipts, APbmAtAnotherDepthIsRefusedWithItsReason) {
  const std::string refused = dir_ + "/refused.pbm";
  Outcome o = Run({text_, "--no-settings", "--depth", "8", "-o", refused});
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("Colour Depth"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(".ppm"), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists(refused));
  const std::string kept = dir_ + "/kept.pbm";
  o = Run({text_, "--no-settings", "--depth", "1", "-o", kept});
  ASSERT_EQ(o.status, 0) << o.err;
  // "P4" opens the binary form of the format; the plain text form would begin with "P1".
  EXPECT_EQ(ReadFile(kept).substr(0, 3), "P4\n");
  o = Run({text_, "--no-settings", "--depth", "8", "-o", dir_ + "/colours.ppm"});
  EXPECT_EQ(o.status, 0) << o.err;
}

// The README's fax page, read back by libtiff's tiffinfo.
TEST_F(Receipts, TheFaxPageOfTheReadme) {
  // The tool is not part of the program, so a machine without it skips the test and does not fail
  // it.
  if (::access("/usr/bin/tiffinfo", X_OK) != 0) GTEST_SKIP() << "tiffinfo is not installed";
  const std::string page = dir_ + "/page.tif";
  Outcome o = Run({text_, "--dpi", "204x196", "--page-width", "1728px", "--reduce", "wrap", "--tiff-compression",
                   "g3", "-o", page, "--no-settings"});
  ASSERT_EQ(o.status, 0) << o.err;
  int status = 0;
  // The quotes keep a path with blanks in one piece, and 2>&1 brings the tool's own complaints
  // into the failure text.
  const std::string info = Shell("/usr/bin/tiffinfo '" + page + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << info;
  // The blank after 1728 keeps a longer number that begins with the same digits from matching.
  EXPECT_NE(info.find("Image Width: 1728 "), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 204, 196 pixels/inch"), std::string::npos) << info;
  EXPECT_NE(info.find("Compression Scheme: CCITT Group 3"), std::string::npos) << info;
  // The fax compressions are bilevel: at another depth a usage error.
  o = Run({text_, "--no-settings", "--depth", "8", "--tiff-compression", "g4", "-o", dir_ + "/no.tif"});
  // Checked with g4 where the page above used g3, so both fax schemes are touched; the refusal
  // must come before the file is made.
  EXPECT_EQ(o.status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/no.tif"));
}

}  // namespace
}  // namespace cli_process
