// The figures of --info, gathered from a state set up by hand.
#include <gtest/gtest.h>

#include "app/cli_info.h"
#include "tests/cli/json_reader.h"

namespace {

using json_reader::Value;

// Checks the JSON that CollectInfo makes of an AppState. Each test starts from a fresh
// SampleState, changes only the fields it is about, and passes the state to Info, which writes the
// JSON as text and parses it again with the test's own reader. The checks therefore see key order,
// value kinds and the spelling of numbers as a consumer of the output would. The tests share no
// state, so they can run in any order.
AppState SampleState() {
  AppState s;
  s.RatingOff = 0x00C0C0C0;
  s.RatingRed = 0x000000C0;
  s.RatingYellow = 0x0000E0E0;
  s.RatingDarkGreen = 0x0000B000;
  s.RatingGreen = 0x0000E000;
  s.sourceText.longestLine = 80;
  s.sourceText.lineCount = 500;
  s.sourceText.charCount = 40000;
  s.sourceText.widestLine = 640;
  s.sourceText.selectionHeight = 300;
  s.sourceText.selectedCount = 20;
  s.xLogicalRes = 96;
  s.yLogicalRes = 96;
  s.xScreenPixels = 640;
  s.yScreenPixels = 480;
  s.xDisplayRes = 62;
  s.yDisplayRes = 62;
  s.xSaveRes = 120;
  s.ySaveRes = 120;
  s.xPrintRes = 180;
  s.yPrintRes = 180;
  // The inches follow from the figures above: the widest line of 640 pixels at 96 dpi is about
  // 6.67 inches, the selection height of 300 is 3.125. Change them together.
  s.xTextInches = 640.0f / 96.0f;
  s.yTextInches = 300.0f / 96.0f;
  // Filled by position: page width and height, left and right margin, text area width, text
  // height. The widths add up: 30 + 30 + 930 = 990.
  s.layoutResult = {990, 250, 30, 30, 930, 250};
  s.drawWidth = 960;
  s.drawHeight = 250;
  // The drawn width of 960 is 30 more than the text area of 930.
  s.clippedWidth = 30;
  s.measuredWidth = 960;
  s.measuredHeight = 250;
  s.fontScale = 1.86f;
  s.fontError = 0.0322580645f;
  s.stretchText = 0;
  s.scaleNotApplied = 1;
  s.textClipped = 1;
  s.ratingMessage = 62;
  // Copied from the rating colours, which must be set before this, since the names in the output
  // are checked against those same colours.
  s.sizeColor = s.RatingYellow;
  s.qualityColor = s.RatingGreen;
  s.bitsPerPixel = 4;
  s.bkgColor = 0x00804020;  // red 0x20, green 0x40, blue 0x80
  s.txtColor = 0x000000FF;
  lstrcpy(s.listFont.lfFaceName, "FixedSys");
  s.renderFont.lfHeight = 30;
  s.renderFont.lfWidth = 15;
  return s;
}

// Going through text lets a test check both a number's value and, with numberText, its exact
// spelling.
Value Info(const AppState& s, unsigned points = 9) {
  return json_reader::Parse(CollectInfo(s, points).Write());
}

}  // namespace

// Keys are compared as ordered lists, so an added, missing or moved key fails here. A new figure
// has to be entered in its place.
TEST(CliInfo, ExactlyTheKeysOfTheFigures) {
  Value v = Info(SampleState());
  using Keys = std::vector<std::string>;
  // The parentheses around Keys{...} are needed: without them the preprocessor takes the commas in
  // the braces as separating macro arguments.
  EXPECT_EQ(v.keys, (Keys{"source", "selected", "logical", "display", "saved", "printed", "page",
                          "layout", "measured", "rating", "font", "fonts", "missing", "settings", "problems"}));
  EXPECT_EQ(v["source"].keys, (Keys{"cols", "rows", "chars"}));
  EXPECT_EQ(v["logical"].keys, (Keys{"width", "height", "width_in", "height_in", "bytes", "dpi"}));
  EXPECT_EQ(v["display"].keys, (Keys{"width", "height", "dpi"}));
  EXPECT_EQ(v["saved"].keys, (Keys{"width", "height", "bytes", "dpi"}));
  EXPECT_EQ(v["printed"].keys, (Keys{"width_in", "height_in", "dpi"}));
  EXPECT_EQ(v["page"].keys, (Keys{"width_in", "text_in", "height_in", "scale", "clipped_in"}));
  EXPECT_EQ(v["layout"].keys, (Keys{"PageWidth", "PageHeight", "LeftMargin", "RightMargin",
                                    "TextAreaWidth", "TextHeight"}));
  EXPECT_EQ(v["measured"].keys, (Keys{"width", "height", "draw_width", "draw_height", "clipped",
                                      "font_error", "stretch", "scale_not_applied",
                                      "text_clipped"}));
  EXPECT_EQ(v["rating"].keys, (Keys{"message", "size", "quality"}));
  EXPECT_EQ(v["font"].keys, (Keys{"face", "matched", "points", "render_height", "render_width"}));
  EXPECT_EQ(v["font"]["matched"].keys, (Keys{"family", "style", "file"}));
  EXPECT_EQ(v["missing"].keys, (Keys{"count", "first"}));
  EXPECT_EQ(v["settings"].keys,
            (Keys{"SizeIgnore", "SizeEnlarge", "SizeReduce", "Pagewidth", "Leftmargin",
                  "Rightmargin", "CompromizeQuality", "MaxFontExtentError", "HorzSize",
                  "VertSize", "BkgColor", "TxtColor", "BitsPerPixel", "xSaveRes", "ySaveRes",
                  "xPrintRes", "yPrintRes"}));
}

TEST(CliInfo, TheWindowsFiguresFromTheState) {
  AppState s = SampleState();
  Value v = Info(s, 9);
  EXPECT_EQ(v["source"]["cols"].number, 80);
  EXPECT_EQ(v["source"]["rows"].number, 500);
  EXPECT_EQ(v["source"]["chars"].number, 40000);
  EXPECT_EQ(v["selected"].number, 20);
  EXPECT_EQ(v["logical"]["width"].number, 640);
  EXPECT_EQ(v["logical"]["height"].number, 300);
  EXPECT_FLOAT_EQ(v["logical"]["width_in"].number, 6.6666665f);
  // 640 x 300 pixels at 4 bits each is 96000 bytes.
  EXPECT_EQ(v["logical"]["bytes"].number, 640.0 * 300 * 4 / 8);
  EXPECT_EQ(v["logical"]["dpi"][1].number, 96);
  EXPECT_EQ(v["display"]["width"].number, 640);
  EXPECT_EQ(v["display"]["dpi"][0].number, 62);
  // A page of 990 pixels at 120 dpi is 8.25 inches wide; printed at 180 dpi, 5.50.
  EXPECT_EQ(v["page"]["width_in"].numberText, "8.25");
  // numberText is compared as a string, so 990 / 180 has to be written as 5.5, with no trailing
  // zero.
  EXPECT_EQ(v["printed"]["width_in"].numberText, "5.5");
  EXPECT_EQ(v["page"]["text_in"].numberText, "8");          // 960 / 120
  EXPECT_EQ(v["page"]["clipped_in"].numberText, "0.25");    // 30 / 120
  // 250 / 120 has no finite decimal form, so it is compared as a float and not by its spelling.
  EXPECT_FLOAT_EQ(v["page"]["height_in"].number, 250.0f / 120.0f);
  EXPECT_EQ(v["page"]["scale"].numberText, "1.86");
  EXPECT_EQ(v["saved"]["width"].number, 990);
  EXPECT_EQ(v["saved"]["bytes"].number, 990.0 * 250 * 4 / 8);
  EXPECT_EQ(v["saved"]["dpi"][0].number, 120);
  EXPECT_EQ(v["layout"]["LeftMargin"].number, 30);
  EXPECT_EQ(v["layout"]["TextAreaWidth"].number, 930);
  EXPECT_EQ(v["measured"]["clipped"].number, 30);
  EXPECT_FLOAT_EQ(v["measured"]["font_error"].number, 0.0322580645f);
  EXPECT_EQ(v["measured"]["scale_not_applied"].number, 1);
  EXPECT_EQ(v["measured"]["text_clipped"].number, 1);
  EXPECT_EQ(v["rating"]["message"].number, 62);
  EXPECT_EQ(v["rating"]["size"].text, "yellow");
  EXPECT_EQ(v["rating"]["quality"].text, "green");
  EXPECT_EQ(v["font"]["face"].text, "FixedSys");
  // The points come from the argument of Info, not from the state.
  EXPECT_EQ(v["font"]["points"].number, 9);
  EXPECT_EQ(v["font"]["render_height"].number, 30);
  EXPECT_EQ(v["font"]["render_width"].number, 15);
  // Colours are written as red, green, blue, while a COLORREF holds red in its lowest byte:
  // 0x00804020 gives 0x20, 0x40, 0x80.
  EXPECT_EQ(v["settings"]["BkgColor"][0].number, 0x20);
  EXPECT_EQ(v["settings"]["BkgColor"][1].number, 0x40);
  EXPECT_EQ(v["settings"]["BkgColor"][2].number, 0x80);
  EXPECT_EQ(v["settings"]["TxtColor"][0].number, 255);
  EXPECT_EQ(v["settings"]["TxtColor"][2].number, 0);
  EXPECT_EQ(v["settings"]["BitsPerPixel"].number, 4);
  EXPECT_EQ(v["settings"]["xPrintRes"].number, 180);
}

// The size is the plain product divided by 8, with no padding of rows and no rounding: one pixel
// of 1 bit is 0.125 bytes. The largest row, 32767 x 32767 at 24 bits, is 3221028867 bytes, more
// than a signed 32-bit integer can hold.
TEST(CliInfo, SavedBytesArePixelsTimesDepth) {
  struct Row {
    int16_t width, height;
    uint16_t depth;
    double bytes;
  } rows[] = {{50, 30, 4, 750}, {50, 30, 24, 4500}, {1, 1, 1, 0.125}, {0, 0, 8, 0},
              {32767, 32767, 24, 32767.0 * 32767 * 3}};
  for (const Row& row : rows) {
    AppState s = SampleState();
    s.layoutResult.PageWidth = row.width;
    s.layoutResult.PageHeight = row.height;
    s.bitsPerPixel = row.depth;
    EXPECT_FLOAT_EQ(Info(s)["saved"]["bytes"].number, static_cast<float>(row.bytes))
        << row.width << "x" << row.height << "x" << row.depth;
  }
}

TEST(CliInfo, TheSelectionHeightCountsAsUnsigned) {
  AppState s = SampleState();
  s.sourceText.selectionHeight = -2;  // a 16-bit product that wrapped: 65534
  Value v = Info(s);
  // Read as signed, the height would show as -2 and the byte count would be negative too; as
  // unsigned it is 65536 - 2.
  EXPECT_EQ(v["logical"]["height"].number, 65534);
  EXPECT_FLOAT_EQ(v["logical"]["bytes"].number, static_cast<float>(640.0 * 65534 * 4 / 8));
}

TEST(CliInfo, RatingColourNames) {
  // Built before the table, because the rows take their colours from this state.
  AppState s = SampleState();
  struct Row {
    COLORREF color;
    const char* name;
  } rows[] = {{s.RatingGreen, "green"}, {s.RatingDarkGreen, "dark green"},
              {s.RatingYellow, "yellow"}, {s.RatingOff, "off"}};
  for (const Row& row : rows) {
    // Both fields get the same colour, so each name is checked for the size and for the quality.
    s.sizeColor = row.color;
    s.qualityColor = row.color;
    Value v = Info(s);
    EXPECT_EQ(v["rating"]["size"].text, row.name);
    EXPECT_EQ(v["rating"]["quality"].text, row.name);
  }
}

// A page of no width has to give a plain "0" for its bytes and inches, and a scale of 1.0 is
// spelled "1".
TEST(CliInfo, NothingSelectedShowsZerosAndScaleOne) {
  AppState s = SampleState();
  s.layoutResult = {0, 0, 0, 0, 0, 250};
  s.drawWidth = s.clippedWidth = 0;
  s.fontScale = 1.0f;
  s.sizeColor = s.qualityColor = s.RatingOff;
  Value v = Info(s);
  EXPECT_EQ(v["saved"]["bytes"].numberText, "0");
  EXPECT_EQ(v["page"]["width_in"].numberText, "0");
  EXPECT_EQ(v["page"]["scale"].numberText, "1");
  EXPECT_EQ(v["rating"]["size"].text, "off");
}
