// scribeplot-render --info against the desktop program's own size windows,
// main window and state, for the same text, selection, font and settings;
// the image the desktop program saves has the size both give.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/cli/desktop_fixture.h"
#include "tests/output/image_readers.h"

using namespace testing_support;
using cli_process::CliAndDesktop;
using cli_process::DesktopSetup;
using json_reader::Value;

namespace {

// A figure formatted as the windows format it: the 32-bit float that JSON
// carries (written with just enough digits to read back as that float),
// widened to double.
std::string Format(const char* format, double value) {
  // Ample for the short figures compared here; snprintf cuts a longer result at 63 characters and
  // still ends it with a zero.
  char buffer[64];
  // Going through float can change the last printed digit. As a double, 1.115 lies just below that
  // value and prints as 1.11 with two decimals; as a float it lies just above and prints as 1.12.
  std::snprintf(buffer, sizeof buffer, format, static_cast<double>(static_cast<float>(value)));
  return buffer;
}
// Rounds to a whole number and prints no decimal point.
std::string Whole(double value) { return Format("%.0f", value); }
// The inch mark and the two blanks after it are part of the compared text: 4.75 must read as 4.75,
// the mark, then two blanks.
const char* kInches = "%.2f\"  ";

// One setup for the desktop together with the options that tell the tool the same. The two must be
// kept in step by hand.
struct Scenario {
  // Used as the test's name, so letters, digits and underscores only, and no two alike.
  const char* name;
  DesktopSetup setup;
  std::vector<std::string> options;  // what scribeplot-render is told besides --settings
  // The default lets a row leave this out; only MixedScripts sets it.
  std::string text = "";             // the text opened; empty: the six lines
};

// Lines in several scripts: shaped, right to left, with glyphs from other
// fonts; the widest of the selected lines is a shaped one.
const char kMixedLines[] =
    "plain line\r\n"
    "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12 \xE6\xBC\xA2\xE5\xAD\x97 def "
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85!\r\n"
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85 2027\r\n"
    "\xE6\xBC\xA2\xE5\xAD\x97 \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D ok\r\n"
    "cafe\xCC\x81 na\xCC\x88ive\r\n";

// Rows pick values that would expose mixed-up figures: saving at 300 dpi beside printing at 180,
// or 200 dpi across against 150 down. In CutAtTheMargin the page width of 1.5 less two margins of
// 0.25 leaves 1.0 for the text.
const Scenario kScenarios[] = {
    {"FirstRun", {"", {}, "", 0}, {}},
    {"PageSizingOffAt300Dpi",
     {"[PageSizeDlg]\nSizeIgnore=TRUE\n[SaveResDlg]\nxSaveRes=300\nySaveRes=300\n"
      "[PrintResDlg]\nxPrintRes=180\nyPrintRes=180\n[ColorDlg]\nBitsPerPixel=4\n",
      {2, 3, 4},
      "",
      0},
     {"--lines", "2-4"}},
    {"StretchedOntoAPage",
     {"[PageSizeDlg]\nSizeEnlarge=ScaleUp\nSizeReduce=ScaleDown\nCompromizeQuality=TRUE\n"
      "MaxFontExtentError=0.01\nPagewidth=6\nLeftmargin=0.5\nRightmargin=0.75\n"
      "[ActSizeDlg]\nHorzSize=13.3\nVertSize=10.6\n"
      "[SaveResDlg]\nxSaveRes=200\nySaveRes=150\n[ColorDlg]\nBitsPerPixel=24\n",
      {1, 2, 5, 6},
      "DejaVu Sans Mono",
      11},
     {"--lines", "1-2,5-6", "--font", "DejaVu Sans Mono", "--font-size", "11"}},
    {"CutAtTheMargin",
     {"[PageSizeDlg]\nPagewidth=1.5\nLeftmargin=0.25\nRightmargin=0.25\n"
      "[SaveResDlg]\nxSaveRes=240\nySaveRes=240\n",
      {},
      "DejaVu Sans Mono",
      14},
     {"--font", "DejaVu Sans Mono", "--font-size", "14"}},
    {"MixedScripts",
     {"[SaveResDlg]\nxSaveRes=300\nySaveRes=300\n[ColorDlg]\nBitsPerPixel=1\n", {2, 3, 4}, "DejaVu Sans Mono", 12},
     {"--lines", "2-4", "--font", "DejaVu Sans Mono", "--font-size", "12"},
     kMixedLines},
};

// The fixture supplies both programs, and WithParamInterface supplies GetParam for the rows above.
class InfoAgainstTheWindows : public CliAndDesktop,
                              public ::testing::WithParamInterface<Scenario> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Setups, InfoAgainstTheWindows, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(InfoAgainstTheWindows, InfoShowsWhatTheSizeWindowsShow) {
  const Scenario& scenario = GetParam();
  // Must come before StartDesktop, so that the desktop and the tool both work on the replaced
  // text_.
  if (!scenario.text.empty()) text_ = WriteFile(dir_ + "/text.txt", scenario.text);
  StartDesktop(scenario.setup);
  // Has to run before the window handles in app are read below.
  OpenSizeWindows();
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].text;

  // Same settings string as the desktop's, passed on as a file.
  std::string ini = WriteFile(dir_ + "/scenario.ini", scenario.setup.settings);
  std::vector<std::string> options = {"--settings", ini};
  options.insert(options.end(), scenario.options.begin(), scenario.options.end());
  for (const std::string& o : ScreenOptions()) options.push_back(o);
  const Value v = CliInfo(options);
  // A short local name for the fixture's Text, which reads a control of a window by its number.
  auto text = [](HWND w, int16_t id) { return Text(w, id); };

  HWND display = app.displaySizeWindow;
  // A zero handle means the window is not there; stopping here avoids a run of misleading
  // mismatches. The same guard precedes each window's figures.
  ASSERT_NE(display, 0);
  EXPECT_EQ(text(display, 1084), Whole(v["display"]["width"].number));
  EXPECT_EQ(text(display, 1085), Whole(v["display"]["height"].number));
  // Resolutions come as a pair, the horizontal one first.
  EXPECT_EQ(text(display, 1086), Whole(v["display"]["dpi"][0].number));
  EXPECT_EQ(text(display, 1087), Whole(v["display"]["dpi"][1].number));

  HWND source = app.sourceSizeWindow;
  ASSERT_NE(source, 0);
  EXPECT_EQ(text(source, 1094), Whole(v["source"]["cols"].number));
  EXPECT_EQ(text(source, 1095), Whole(v["source"]["rows"].number));
  EXPECT_EQ(text(source, 1096), Whole(v["source"]["chars"].number));

  HWND logical = app.logicalSizeWindow;
  ASSERT_NE(logical, 0);
  EXPECT_EQ(text(logical, 1049), Whole(v["logical"]["width"].number));
  EXPECT_EQ(text(logical, 1050), Whole(v["logical"]["height"].number));
  EXPECT_EQ(text(logical, 1052), Format(kInches, v["logical"]["width_in"].number));
  EXPECT_EQ(text(logical, 1053), Format(kInches, v["logical"]["height_in"].number));
  // Padded on the left to eight places, so 1234 is shown with four blanks in front; comparing with
  // Whole would fail.
  EXPECT_EQ(text(logical, 1051), Format("%8.0f", v["logical"]["bytes"].number));
  EXPECT_EQ(text(logical, 1054), Whole(v["logical"]["dpi"][0].number));
  // The control numbers do not follow the order of the figures, and 1055 is not used here; do not
  // renumber them as a run.
  EXPECT_EQ(text(logical, 1056), Whole(v["logical"]["dpi"][1].number));

  HWND saved = app.savedSizeWindow;
  ASSERT_NE(saved, 0);
  EXPECT_EQ(text(saved, 1059), Whole(v["saved"]["width"].number));
  EXPECT_EQ(text(saved, 1060), Whole(v["saved"]["height"].number));
  EXPECT_EQ(text(saved, 1061), Format("%8.0f", v["saved"]["bytes"].number));
  EXPECT_EQ(text(saved, 1062), Whole(v["saved"]["dpi"][0].number));
  EXPECT_EQ(text(saved, 1063), Whole(v["saved"]["dpi"][1].number));

  HWND printed = app.printedSizeWindow;
  ASSERT_NE(printed, 0);
  EXPECT_EQ(text(printed, 1079), Format(kInches, v["printed"]["width_in"].number));
  EXPECT_EQ(text(printed, 1080), Format(kInches, v["printed"]["height_in"].number));
  EXPECT_EQ(text(printed, 1081), Whole(v["printed"]["dpi"][0].number));
  EXPECT_EQ(text(printed, 1082), Whole(v["printed"]["dpi"][1].number));

  HWND page = app.pageSizeWindow;
  ASSERT_NE(page, 0);
  EXPECT_EQ(text(page, 1069), Format(kInches, v["page"]["width_in"].number));
  EXPECT_EQ(text(page, 1070), Format(kInches, v["page"]["text_in"].number));
  EXPECT_EQ(text(page, 1071), Format(kInches, v["page"]["height_in"].number));
  // A plain factor with two decimals, an x and two blanks.
  EXPECT_EQ(text(page, 1072), Format("%.2fx  ", v["page"]["scale"].number));
  EXPECT_EQ(text(page, 1073), Format(kInches, v["page"]["clipped_in"].number));

  // The main window's font line: the face the font system chose, as the
  // font dialog shows it.
  EXPECT_EQ(text(MainWindow(), IDC_FONTFACE), v["font"]["matched"]["family"].text);
  EXPECT_EQ(text(MainWindow(), IDC_FONTPOINTS), Whole(v["font"]["points"].number));

  // What the windows do not show, from the desktop program's state.
  const LayoutResult& l = app.layoutResult;
  // From here on numbers are compared directly and not as formatted text, so rounding cannot hide
  // a small difference.
  EXPECT_EQ(v["selected"].number, app.sourceText.selectedCount);
  EXPECT_EQ(v["layout"]["PageWidth"].number, l.PageWidth);
  EXPECT_EQ(v["layout"]["PageHeight"].number, l.PageHeight);
  EXPECT_EQ(v["layout"]["LeftMargin"].number, l.LeftMargin);
  EXPECT_EQ(v["layout"]["RightMargin"].number, l.RightMargin);
  EXPECT_EQ(v["layout"]["TextAreaWidth"].number, l.TextAreaWidth);
  EXPECT_EQ(v["layout"]["TextHeight"].number, l.TextHeight);
  EXPECT_EQ(v["measured"]["width"].number, app.measuredWidth);
  EXPECT_EQ(v["measured"]["height"].number, app.measuredHeight);
  EXPECT_EQ(v["measured"]["draw_width"].number, app.drawWidth);
  EXPECT_EQ(v["measured"]["draw_height"].number, app.drawHeight);
  EXPECT_EQ(v["measured"]["clipped"].number, app.clippedWidth);
  // The JSON number is read as a double and must be narrowed first: 0.01 as a double is not equal
  // to 0.01 as a float. The other float settings below are cast for the same reason.
  EXPECT_EQ(static_cast<float>(v["measured"]["font_error"].number), app.fontError);
  EXPECT_EQ(v["measured"]["stretch"].number, app.stretchText);
  EXPECT_EQ(v["measured"]["scale_not_applied"].number, app.scaleNotApplied);
  EXPECT_EQ(v["measured"]["text_clipped"].number, app.textClipped);
  EXPECT_EQ(v["rating"]["message"].number, app.ratingMessage);
  // Turns a rating colour into the word the JSON uses. A colour that is none of the three becomes
  // "off", so an unexpected colour is reported as "off" too.
  auto name = [](COLORREF c) {
    return c == app.RatingGreen       ? "green"
           : c == app.RatingDarkGreen ? "dark green"
           : c == app.RatingYellow    ? "yellow"
                                      : "off";
  };
  EXPECT_EQ(v["rating"]["size"].text, name(app.sizeColor));
  EXPECT_EQ(v["rating"]["quality"].text, name(app.qualityColor));
  EXPECT_EQ(v["font"]["render_height"].number, app.renderFont.lfHeight);
  EXPECT_EQ(v["font"]["render_width"].number, app.renderFont.lfWidth);
  // The settings as the tool took them in, against those the desktop holds; a mismatch here
  // explains mismatches in the figures above.
  const Value& s = v["settings"];
  EXPECT_EQ(s["SizeIgnore"].number, app.SizeIgnore);
  EXPECT_EQ(s["SizeEnlarge"].number, app.SizeEnlarge);
  EXPECT_EQ(s["SizeReduce"].number, app.SizeReduce);
  EXPECT_EQ(static_cast<float>(s["Pagewidth"].number), app.Pagewidth);
  EXPECT_EQ(static_cast<float>(s["Leftmargin"].number), app.Leftmargin);
  EXPECT_EQ(static_cast<float>(s["Rightmargin"].number), app.Rightmargin);
  EXPECT_EQ(s["CompromizeQuality"].number, app.CompromizeQuality);
  EXPECT_EQ(static_cast<float>(s["MaxFontExtentError"].number), app.MaxFontExtentError);
  EXPECT_EQ(static_cast<float>(s["HorzSize"].number), app.HorzSize);
  EXPECT_EQ(static_cast<float>(s["VertSize"].number), app.VertSize);
  EXPECT_EQ(s["BitsPerPixel"].number, app.bitsPerPixel);
  // A COLORREF keeps red in the lowest byte, then green, then blue, while the JSON lists red,
  // green, blue. For 10, 20, 30 the value is 0x1E140A: the low byte gives 10 and a shift by 16
  // gives 30. Background is checked for red and blue, text colour for green.
  EXPECT_EQ(s["BkgColor"][0].number, app.bkgColor & 0xFF);
  EXPECT_EQ(s["BkgColor"][2].number, (app.bkgColor >> 16) & 0xFF);
  EXPECT_EQ(s["TxtColor"][1].number, (app.txtColor >> 8) & 0xFF);
  EXPECT_EQ(s["xSaveRes"].number, app.xSaveRes);
  EXPECT_EQ(s["ySaveRes"].number, app.ySaveRes);
  EXPECT_EQ(s["xPrintRes"].number, app.xPrintRes);
  EXPECT_EQ(s["yPrintRes"].number, app.yPrintRes);

  // The image Save writes has the size of the figures, read back by our
  // decoder and by ImageMagick.
  const std::string image = dir_ + "/saved.bmp";
  // Done last, after the windows and state have been compared as they stood before saving.
  Save(image);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].text;
  readers::Image decoded;
  std::string why;
  // Must hold before the decoded size is used; why carries the decoder's reason into the failure
  // message.
  ASSERT_TRUE(readers::DecodeBmp(ReadFile(image), &decoded, &why)) << why;
  // The window is read again here, so this also shows that its figure still fits after the save.
  EXPECT_EQ(std::to_string(decoded.width), text(saved, 1059));
  EXPECT_EQ(std::to_string(decoded.height), text(saved, 1060));
  // An outside reader guards against a mistake shared by our writer and our decoder; where the
  // program is not installed this part is skipped.
  if (std::filesystem::exists("/usr/bin/identify")) {
    int status = 0;
    // The format prints width, blank and height with no line end, and numberText is the figure as
    // text, so both sides look like "640 480". The quotes keep the shell from splitting the path.
    EXPECT_EQ(readers::Run("/usr/bin/identify -format '%w %h' '" + image + "'", &status),
              v["saved"]["width"].numberText + " " + v["saved"]["height"].numberText);
    EXPECT_EQ(status, 0);
  }
}
