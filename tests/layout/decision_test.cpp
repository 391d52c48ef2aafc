// The layout decision as a function of its inputs: every row of both rating
// tables, the page geometry, the render font size and the 16-bit guard.
// The examples assume a 96-dpi screen, a save resolution of 120 x 120 and a
// limit of 8 %.
#include <gtest/gtest.h>

#include <string>

#include "layout/layout_decision.h"

namespace {

PageSettings PageOff() {
  PageSettings p;
  p.sizeIgnore = SIZE_IGNORE;
  p.maxFontExtentError = 0.08f;
  return p;
}

PageSettings PageOn(int16_t enlarge = ScaleUp, int16_t reduce = ScaleDown) {
  PageSettings p;
  p.sizeIgnore = 0;
  p.sizeEnlarge = enlarge;
  p.sizeReduce = reduce;
  p.pagewidth = 8.25f;
  p.leftmargin = p.rightmargin = 0.25f;
  p.maxFontExtentError = 0.08f;
  return p;
}

LayoutDecision Decide(const PageSettings& page, float saveTextWidth, int16_t measuredWidth,
                      int16_t measuredHeight, int16_t compromize, uint16_t xSaveRes = 120) {
  LayoutInputs in;
  in.selectedCount = 15;
  in.geometry = ComputeGeometry(page, xSaveRes, saveTextWidth);
  in.saveTextWidth = saveTextWidth;
  in.measuredWidth = measuredWidth;
  in.measuredHeight = measuredHeight;
  in.compromizeQuality = compromize;
  in.sizeReduce = page.sizeReduce;
  in.maxFontExtentError = page.maxFontExtentError;
  return DecideLayout(in);
}

struct Expect {
  const char* name;
  bool pageSizing;
  float saveTextWidth;
  int16_t measured;
  int16_t compromize;
  int16_t message;
  Rating size, quality;
  int16_t stretch, scaleNotApplied, clipped;
  int16_t drawWidth, drawHeight;
  int16_t pageWidth, textAreaWidth, clippedWidth;
  float fontScale;
};

}  // namespace

TEST(DecisionTest, RenderFontOfTheListFontAtTheSaveResolution) {
  TEXTMETRIC tm;
  tm.tmHeight = 15;
  tm.tmAveCharWidth = 8;
  RenderSize r = RenderFontSize(tm, 1.0f, 1.25f, 1.25f);
  EXPECT_EQ(r.height, 18);  // 18.75 truncated
  EXPECT_EQ(r.width, 10);
  EXPECT_FALSE(r.tooLarge);
  r = RenderFontSize(tm, 1.86f, 1.25f, 1.25f);
  EXPECT_EQ(r.height, 34);  // 34.875
  EXPECT_EQ(r.width, 18);   // 18.6
  // A tiny scale never asks for a zero (default) or negative size.
  r = RenderFontSize(tm, 0.01f, 1.0f, 1.0f);
  EXPECT_EQ(r.height, 1);
  EXPECT_EQ(r.width, 1);
  r = RenderFontSize(tm, 3000.0f, 1.0f, 1.0f);
  EXPECT_EQ(r.height, 32767);
  EXPECT_TRUE(r.tooLarge);
}

TEST(DecisionTest, PageGeometryAndTheWantedScale) {
  LayoutGeometry g = ComputeGeometry(PageOn(), 120, 500.0f);
  EXPECT_TRUE(g.pageSizing);
  EXPECT_EQ(g.pageWidth, 990);
  EXPECT_EQ(g.leftMargin, 30);
  EXPECT_EQ(g.rightMargin, 30);
  EXPECT_EQ(g.textAreaWidth, 930);
  EXPECT_FLOAT_EQ(g.fontScale, 1.86f);
  EXPECT_FALSE(g.tooLarge);

  struct Row {
    const char* name;
    PageSettings page;
    float saveTextWidth;
    float fontScale;
  } rows[] = {
      {"off", PageOff(), 500.0f, 1.0f},
      {"pad blanks", PageOn(PadBlanks, ScaleDown), 500.0f, 1.0f},
      {"reduce", PageOn(PadBlanks, ScaleDown), 1200.0f, 0.775f},
      {"truncate", PageOn(ScaleUp, Truncate), 1200.0f, 1.0f},
      {"fits already", PageOn(), 930.5f, 1.0f},  // trunc 930 is neither < nor > 930
      {"a fraction short", PageOn(), 929.9f, static_cast<float>(930.0 / 929.9f)},
      {"no text", PageOn(), 0.0f, 1.0f},
      // A width past 16 bits is held, not wrapped into a negative one.
      {"very wide", PageOn(PadBlanks, ScaleDown), 50000.0f, static_cast<float>(930.0 / 50000.0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LayoutGeometry r = ComputeGeometry(row.page, 120, row.saveTextWidth);
    EXPECT_FLOAT_EQ(r.fontScale, row.fontScale);
    EXPECT_FALSE(r.tooLarge);
  }
  LayoutGeometry off = ComputeGeometry(PageOff(), 120, 500.0f);
  EXPECT_FALSE(off.pageSizing);
  EXPECT_EQ(off.leftMargin, 0);
  EXPECT_EQ(off.rightMargin, 0);
}

TEST(DecisionTest, EveryRowOfBothTables) {
  const Rating G = Rating::Green, D = Rating::DarkGreen, Y = Rating::Yellow;
  const Expect rows[] = {
      // Reference saveTextWidth, page sizing off.
      {"475: within, close", false, 500.0f, 475, 0, 51, D, G, 0, 0, 0, 475, 225, 475, 475, 0, 1.0f},
      {"450 compromise: stretch", false, 500.0f, 450, 1, 49, G, Y, 1, 0, 0, 500, 250, 500, 500, 0,
       1.1111111f},
      {"450 no compromise", false, 500.0f, 450, 0, 50, Y, G, 0, 1, 0, 450, 225, 450, 450, 0,
       1.1111111f},
      {"500 exact", false, 500.0f, 500, 0, 52, G, G, 0, 0, 0, 500, 225, 500, 500, 0, 1.0f},
      {"501 one pixel over", false, 500.0f, 501, 0, 51, D, G, 0, 0, 0, 501, 225, 501, 501, 0, 1.0f},
      {"499 one pixel short", false, 500.0f, 499, 1, 51, D, G, 0, 0, 0, 499, 225, 499, 499, 0, 1.0f},
      {"500.6 drawn 501", false, 500.6f, 501, 0, 52, G, G, 0, 0, 0, 501, 225, 501, 501, 0, 1.0f},
      {"500.6 drawn 500", false, 500.6f, 500, 0, 52, G, G, 0, 0, 0, 500, 225, 500, 500, 0, 1.0f},
      // Reference TextAreaWidth 930: page of 990, margins 30, wanted scale 1.86.
      {"900: 30 short", true, 500.0f, 900, 0, 64, D, G, 0, 0, 0, 900, 225, 990, 930, 0, 1.86f},
      {"927: 3 short", true, 500.0f, 927, 1, 64, D, G, 0, 0, 0, 927, 225, 990, 930, 0, 1.86f},
      {"928: 2 short", true, 500.0f, 928, 0, 63, G, G, 0, 0, 0, 928, 225, 990, 930, 0, 1.86f},
      {"929", true, 500.0f, 929, 0, 63, G, G, 0, 0, 0, 929, 225, 990, 930, 0, 1.86f},
      {"930 exact", true, 500.0f, 930, 1, 63, G, G, 0, 0, 0, 930, 225, 990, 930, 0, 1.86f},
      {"960 compromise", true, 500.0f, 960, 1, 61, G, D, 1, 0, 0, 930, 217, 990, 930, 0, 0.96875f},
      {"960 no compromise", true, 500.0f, 960, 0, 62, Y, G, 0, 1, 1, 960, 225, 990, 930, 30,
       0.96875f},
      {"800 compromise", true, 500.0f, 800, 1, 56, G, Y, 1, 0, 0, 930, 261, 990, 930, 0, 1.1625f},
      {"800 no compromise", true, 500.0f, 800, 0, 58, Y, G, 0, 1, 0, 800, 225, 990, 930, 0, 1.1625f},
      {"1100 compromise", true, 500.0f, 1100, 1, 59, G, Y, 1, 0, 0, 930, 190, 990, 930, 0,
       0.84545454f},
      {"1100 no compromise", true, 500.0f, 1100, 0, 60, Y, G, 0, 1, 1, 1100, 225, 990, 930, 170,
       0.84545454f},
  };
  for (const Expect& e : rows) {
    SCOPED_TRACE(e.name);
    LayoutDecision d = Decide(e.pageSizing ? PageOn() : PageOff(), e.saveTextWidth, e.measured, 225,
                              e.compromize);
    EXPECT_TRUE(d.anySelected);
    EXPECT_EQ(d.ratingMessage, e.message);
    EXPECT_EQ(d.size, e.size);
    EXPECT_EQ(d.quality, e.quality);
    EXPECT_EQ(d.stretchText, e.stretch);
    EXPECT_EQ(d.scaleNotApplied, e.scaleNotApplied);
    EXPECT_EQ(d.textClipped, e.clipped);
    EXPECT_EQ(d.drawWidth, e.drawWidth);
    EXPECT_EQ(d.drawHeight, e.drawHeight);
    EXPECT_EQ(d.result.PageWidth, e.pageWidth);
    EXPECT_EQ(d.result.TextAreaWidth, e.textAreaWidth);
    EXPECT_EQ(d.result.PageHeight, e.drawHeight);
    EXPECT_EQ(d.result.TextHeight, e.drawHeight);
    EXPECT_EQ(d.result.LeftMargin, e.pageSizing ? 30 : 0);
    EXPECT_EQ(d.result.RightMargin, e.pageSizing ? 30 : 0);
    EXPECT_EQ(d.clippedWidth, e.clippedWidth);
    EXPECT_FLOAT_EQ(d.fontScale, e.fontScale);
    EXPECT_FALSE(d.tooLarge);
  }
}

TEST(DecisionTest, TheErrorIsAFloatAndTheLimitItselfIsWithin) {
  LayoutDecision d = Decide(PageOff(), 500.0f, 475, 225, 1);
  EXPECT_FLOAT_EQ(d.fontError, 0.05f);
  EXPECT_EQ(d.stretchText, 0);
  d = Decide(PageOn(), 500.0f, 800, 225, 1);
  EXPECT_NEAR(d.fontError, 0.1398f, 0.0001f);

  struct Row {
    float limit;
    float saveTextWidth;
    int16_t measured;
    int16_t message;
  } rows[] = {
      {0.05f, 500.0f, 475, 51},   // exactly 5 % off: within
      {0.05f, 500.0f, 525, 51},
      {0.049f, 500.0f, 475, 50},  // just past the limit
      {0.1f, 500.0f, 450, 51},
      {0.0f, 500.0f, 500, 52},    // no tolerance, exact
      {0.0f, 500.0f, 499, 50},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.limit);
    PageSettings page = PageOff();
    page.maxFontExtentError = row.limit;
    LayoutInputs in;
    in.selectedCount = 1;
    in.geometry = ComputeGeometry(page, 120, row.saveTextWidth);
    in.saveTextWidth = row.saveTextWidth;
    in.measuredWidth = row.measured;
    in.measuredHeight = 16;
    in.maxFontExtentError = row.limit;
    EXPECT_EQ(DecideLayout(in).ratingMessage, row.message);
  }
}

TEST(DecisionTest, PadBlanksAndTruncateRateByTheExactWidthOnThePage) {
  PageSettings page = PageOn(PadBlanks, Truncate);
  LayoutDecision d = Decide(page, 500.0f, 475, 225, 1);
  EXPECT_EQ(d.ratingMessage, 51);
  EXPECT_EQ(d.result.PageWidth, 990);
  EXPECT_EQ(d.result.TextAreaWidth, 930);
  EXPECT_EQ(d.result.LeftMargin, 30);
  EXPECT_EQ(d.drawWidth, 475);
  EXPECT_EQ(d.clippedWidth, 0);

  // Too wide and not to be reduced: cut at the margin as asked, not flagged.
  d = Decide(page, 1000.0f, 1000, 225, 0);
  EXPECT_EQ(d.ratingMessage, 52);
  EXPECT_EQ(d.size, Rating::Green);
  EXPECT_EQ(d.drawWidth, 1000);
  EXPECT_EQ(d.clippedWidth, 70);
  EXPECT_EQ(d.textClipped, 0);
  EXPECT_FLOAT_EQ(d.fontScale, 1.0f);
}

TEST(DecisionTest, EmptyLinesAndNoRoomBetweenTheMarginsDoNotDivideByZero) {
  // Every line empty: saveTextWidth 0.0, nothing measured.
  LayoutDecision d = Decide(PageOn(), 0.0f, 0, 45, 1);
  EXPECT_EQ(d.ratingMessage, 52);
  EXPECT_EQ(d.fontError, 0.0f);
  EXPECT_FLOAT_EQ(d.fontScale, 1.0f);
  EXPECT_EQ(d.drawWidth, 0);
  EXPECT_EQ(d.drawHeight, 45);
  EXPECT_EQ(d.result.PageWidth, 990);

  // A reference of 0 against a measured width: wholly off, but never
  // stretched by an infinite or zero factor.
  d = Decide(PageOff(), 0.0f, 12, 45, 1);
  EXPECT_EQ(d.fontError, 1.0f);
  EXPECT_EQ(d.ratingMessage, 50);
  EXPECT_EQ(d.stretchText, 0);
  EXPECT_FLOAT_EQ(d.fontScale, 1.0f);

  // Margins as wide as the page: no fitting scale is wanted; what is drawn
  // is cut off, against the Reduce setting when reducing was asked for.
  PageSettings page = PageOn();
  page.leftmargin = 4.0f;
  page.rightmargin = 4.25f;
  LayoutGeometry g = ComputeGeometry(page, 120, 500.0f);
  EXPECT_EQ(g.textAreaWidth, 0);
  EXPECT_FLOAT_EQ(g.fontScale, 1.0f);
  d = Decide(page, 500.0f, 500, 225, 1);
  EXPECT_EQ(d.ratingMessage, 52);
  EXPECT_EQ(d.size, Rating::Yellow);
  EXPECT_EQ(d.textClipped, 1);
  EXPECT_EQ(d.clippedWidth, 500);
  EXPECT_EQ(d.result.TextAreaWidth, 0);

  page.rightmargin = 6.0f;  // wider than the page
  d = Decide(page, 500.0f, 500, 225, 0);
  EXPECT_LT(d.result.TextAreaWidth, 0);
  EXPECT_FLOAT_EQ(d.fontScale, 1.0f);
  EXPECT_EQ(d.clippedWidth, 500 - d.result.TextAreaWidth);
}

TEST(DecisionTest, NothingSelected) {
  LayoutInputs in;
  in.selectedCount = 0;
  in.geometry = ComputeGeometry(PageOn(), 120, 500.0f);
  in.saveTextWidth = 500.0f;
  in.measuredWidth = 480;
  in.measuredHeight = 200;
  LayoutDecision d = DecideLayout(in);
  EXPECT_FALSE(d.anySelected);
  EXPECT_EQ(d.ratingMessage, 48);
  EXPECT_EQ(d.size, Rating::Off);
  EXPECT_EQ(d.quality, Rating::Off);
  EXPECT_FLOAT_EQ(d.fontScale, 1.0f);
  EXPECT_EQ(d.result.PageWidth, 0);
  EXPECT_EQ(d.result.PageHeight, 0);
  EXPECT_EQ(d.result.LeftMargin, 0);
  EXPECT_EQ(d.result.RightMargin, 0);
  EXPECT_EQ(d.result.TextAreaWidth, 0);
  EXPECT_EQ(d.drawWidth, 0);
  EXPECT_EQ(d.drawHeight, 0);
  EXPECT_EQ(d.clippedWidth, 0);
  EXPECT_EQ(d.stretchText + d.scaleNotApplied + d.textClipped, 0);
  EXPECT_FALSE(d.tooLarge);
}

TEST(DecisionTest, FiguresPast16BitsAreHeldAndMarkTheLayoutTooLarge) {
  // A page of 8.25 inches at 4800 dpi is 39600 pixels wide.
  LayoutGeometry g = ComputeGeometry(PageOn(), 4800, 500.0f);
  EXPECT_EQ(g.pageWidth, 32767);
  EXPECT_TRUE(g.tooLarge);
  LayoutDecision d = Decide(PageOn(), 500.0f, 900, 225, 0, 4800);
  EXPECT_TRUE(d.tooLarge);
  EXPECT_GT(d.result.PageWidth, 0);

  // A stretched height past 32767.
  d = Decide(PageOff(), 500.0f, 250, 30000, 1);
  EXPECT_EQ(d.stretchText, 1);
  EXPECT_EQ(d.drawHeight, 32767);
  EXPECT_EQ(d.result.PageHeight, 32767);
  EXPECT_TRUE(d.tooLarge);

  // An exact width past 32767 when stretched to it.
  d = Decide(PageOff(), 40000.0f, 30000, 100, 1);
  EXPECT_EQ(d.drawWidth, 32767);
  EXPECT_TRUE(d.tooLarge);

  // The measuring step reports its own overflow.
  LayoutInputs in;
  in.selectedCount = 3;
  in.geometry = ComputeGeometry(PageOff(), 120, 500.0f);
  in.saveTextWidth = 500.0f;
  in.measuredWidth = 500;
  in.measuredHeight = 32767;
  in.tooLarge = true;
  EXPECT_TRUE(DecideLayout(in).tooLarge);

  bool flag = false;
  EXPECT_EQ(TruncPixels(32767.9, flag), 32767);
  EXPECT_FALSE(flag);
  EXPECT_EQ(TruncPixels(-2.7, flag), -2);
  EXPECT_EQ(TruncPixels(32768.0, flag), 32767);
  EXPECT_TRUE(flag);
}

// Past the 16-bit limit every figure is held and the decision says so; the
// real figures are those the image would have, in every placement.
TEST(DecisionTest, HeldFiguresKeepTheirRealSize) {
  struct Row {
    const char* name;
    bool pageSizing;
    float pagewidth;
    uint16_t xSaveRes;
    float saveTextWidth;
    double realWidth, realHeight;  // measured without the limit
    int16_t compromize;
    bool tooLarge;
    double pageWidth, pageHeight, drawWidth, clipped;
  } rows[] = {
      // Too tall: natural size, page sizing off.
      {"too tall", false, 8.25f, 120, 500.0f, 500.0, 65504.0, 0, true, 500, 65504, 500, 0},
      // Too wide a page at 6000 dpi: 8.25" = 49500 pixels, margins 1500 each.
      {"too wide a page", true, 8.25f, 6000, 40000.0f, 40000.0, 750.0, 0, true, 49500, 750,
       40000, 0},
      // A text wider than the page's 46500 pixels between the margins, cut
      // at the right margin: the real cut is 60000 - 46500.
      {"cut past the limit", true, 8.25f, 6000, 60000.0f, 60000.0, 750.0, 0, true, 49500, 750,
       60000, 13500},
      // Stretched onto the margins: the height grows with the scale.
      {"stretched", true, 8.25f, 6000, 23250.0f, 23250.0, 20000.0, 1, true, 49500, 40000,
       46500, 0},
      {"fits", false, 8.25f, 120, 500.0f, 500.0, 300.0, 0, false, 500, 300, 500, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    PageSettings page = r.pageSizing ? PageOn(ScaleUp, Truncate) : PageOff();
    page.pagewidth = r.pagewidth;
    LayoutInputs in;
    in.selectedCount = 15;
    in.geometry = ComputeGeometry(page, r.xSaveRes, r.saveTextWidth);
    in.saveTextWidth = r.saveTextWidth;
    bool held = false;
    in.measuredWidth = TruncPixels(r.realWidth, held);
    in.measuredHeight = TruncPixels(r.realHeight, held);
    in.tooLarge = held;
    in.realMeasuredWidth = r.realWidth;
    in.realMeasuredHeight = r.realHeight;
    in.compromizeQuality = r.compromize;
    in.sizeReduce = page.sizeReduce;
    in.maxFontExtentError = page.maxFontExtentError;
    LayoutDecision d = DecideLayout(in);
    EXPECT_EQ(d.tooLarge, r.tooLarge);
    EXPECT_EQ(d.realPageWidth, r.pageWidth);
    EXPECT_EQ(d.realPageHeight, r.pageHeight);
    EXPECT_EQ(d.realDrawWidth, r.drawWidth);
    EXPECT_EQ(d.realClippedWidth, r.clipped);
    // The 16-bit figures never pass the limit.
    EXPECT_LE(d.result.PageWidth, 32767);
    EXPECT_LE(d.result.PageHeight, 32767);
    if (!r.tooLarge) {
      EXPECT_EQ(d.result.PageWidth, r.pageWidth);
      EXPECT_EQ(d.result.PageHeight, r.pageHeight);
    }
  }
}

// "Wrap lines": the text keeps the font's own size whatever the widths and
// the Enlarge and stretch settings; the figures are the wrapped lines'.
TEST(LayoutDecision, WrappedLinesAreNeverScaledNorStretched) {
  struct Case {
    const char* name;
    int16_t enlarge, compromize;
    float saveTextWidth;
    int16_t unwrapped, wrappedWidth, wrappedHeight;
    Rating size;
    float fontError;
  } cases[] = {
      // 930 pixels between the margins at 120 dpi.
      {"wider text, stretching allowed", ScaleUp, 1, 2000.0f, 1800, 925, 450, Rating::Green, 0.1f},
      {"narrower text and Scale up", ScaleUp, 1, 500.0f, 450, 450, 225, Rating::Green, 0.1f},
      {"exactly the area", PadBlanks, 0, 930.0f, 930, 930, 15, Rating::Green, 0.0f},
      {"a character wider than the area", PadBlanks, 0, 1000.0f, 1000, 1000, 60, Rating::Yellow, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutInputs in;
    in.selectedCount = 15;
    PageSettings page = PageOn(c.enlarge, WrapLines);
    in.geometry = ComputeGeometry(page, 120, c.saveTextWidth);
    EXPECT_EQ(in.geometry.fontScale, 1.0f);
    EXPECT_EQ(in.geometry.wrapWidth, 930);
    in.saveTextWidth = c.saveTextWidth;
    in.unwrappedWidth = c.unwrapped;
    in.measuredWidth = c.wrappedWidth;
    in.measuredHeight = c.wrappedHeight;
    in.compromizeQuality = c.compromize;
    in.sizeReduce = WrapLines;
    in.maxFontExtentError = 0.08f;
    LayoutDecision d = DecideLayout(in);
    EXPECT_EQ(d.fontScale, 1.0f);
    EXPECT_EQ(d.stretchText, 0);
    EXPECT_EQ(d.scaleNotApplied, 0);
    EXPECT_EQ(d.textClipped, 0);
    EXPECT_EQ(d.wrapWidth, 930);
    EXPECT_EQ(d.ratingMessage, 73);
    EXPECT_EQ(d.size, c.size);
    EXPECT_EQ(d.quality, Rating::Green);
    EXPECT_FLOAT_EQ(d.fontError, c.fontError);
    EXPECT_EQ(d.drawWidth, c.wrappedWidth);
    EXPECT_EQ(d.result.PageWidth, 990);
    EXPECT_EQ(d.result.TextAreaWidth, 930);
    EXPECT_EQ(d.result.PageHeight, c.wrappedHeight);
    EXPECT_EQ(d.result.TextHeight, c.wrappedHeight);
    EXPECT_EQ(d.clippedWidth, c.wrappedWidth > 930 ? c.wrappedWidth - 930 : 0);
  }
}

TEST(LayoutDecision, WrapLinesWithoutRoomOrWithoutPageSizingWrapsNothing) {
  PageSettings page = PageOn(ScaleUp, WrapLines);
  page.leftmargin = page.rightmargin = 5.0f;  // margins wider than the page
  EXPECT_EQ(ComputeGeometry(page, 120, 500.0f).wrapWidth, 0);
  PageSettings off = PageOff();
  off.sizeReduce = WrapLines;
  LayoutGeometry g = ComputeGeometry(off, 120, 500.0f);
  EXPECT_EQ(g.wrapWidth, 0);
  EXPECT_FALSE(g.pageSizing);
  // Page sizing off rates as it always did.
  LayoutDecision d = Decide(off, 500.0f, 475, 225, 0);
  EXPECT_EQ(d.ratingMessage, 51);
  EXPECT_EQ(d.wrapWidth, 0);
}
