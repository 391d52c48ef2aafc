// Page widths and margins given in pixels: the inches stored for N pixels
// give exactly N through the layout's own geometry, are the smallest such
// value of their decimals, and survive the settings file's text form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "layout/layout_decision.h"
#include "settings/settings.h"
#include "state/page_pixels.h"

namespace {

struct PixelCase {
  uint16_t pixels, dpi;
  int decimals;  // of the stored value
};

// Receipt and label printers (203 dpi), a 300-dpi label, a fax line (204
// dpi), and resolutions from 1000 dpi on, where three decimals cannot always
// tell neighbouring pixels apart. 32.767 inches is 32766.99 pixels at 1000
// dpi in float arithmetic, and 0.005 inches 5.99999 at 1200 (still three
// decimals: 0.005 itself gives 5).
const PixelCase kCases[] = {
    {576, 203, 3},     {384, 203, 3},   {832, 203, 3},   {1248, 300, 3},  {1728, 204, 3},
    {1, 203, 3},       {0, 203, 3},     {32767, 1000, 4}, {5, 1200, 3},   {1201, 1200, 3},
    {1, 2400, 4},      {3, 2400, 4},    {4801, 4800, 4}, {39, 65535, 4},  {1, 65535, 5},
    {7, 65535, 5},     {32767, 65535, 3}, {1, 96, 3},
};

TEST(PagePixels, StoredInchesGiveExactlyThePixelsThroughTheGeometry) {
  for (const PixelCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.pixels) + "px at " + std::to_string(c.dpi) + " dpi");
    int decimals = 0;
    std::optional<float> inches = InchesOfPixels(c.pixels, c.dpi, &decimals);
    ASSERT_TRUE(inches.has_value());
    EXPECT_EQ(decimals, c.decimals);
    // The page width and both margins as the layout computes them.
    PageSettings page;
    page.sizeIgnore = 0;
    page.pagewidth = *inches;
    page.leftmargin = *inches;
    page.rightmargin = 0.0f;
    LayoutGeometry g = ComputeGeometry(page, c.dpi, 100.0f);
    EXPECT_EQ(g.pageWidth, c.pixels);
    EXPECT_EQ(g.leftMargin, c.pixels);
    // The smallest of its decimals: one step less is a pixel short.
    const double step = std::pow(10.0, -decimals);
    const double k = std::round(*inches / step);
    EXPECT_EQ(*inches, static_cast<float>(k * step)) << "not a value of " << decimals << " decimals";
    if (c.pixels > 0) {
      page.pagewidth = static_cast<float>((k - 1) * step);
      EXPECT_LT(ComputeGeometry(page, c.dpi, 100.0f).pageWidth, c.pixels);
    }
    // The settings file's text of that many decimals reads back as the same
    // float, and the value is recognised as the pixel count's.
    char text[32];
    FormatSettingReal(*inches, text, decimals);
    EXPECT_EQ(ParseSettingReal(text), *inches) << text;
    int seen = 0;
    EXPECT_EQ(PixelsOfStoredInches(*inches, c.dpi, &seen), std::optional<uint16_t>(c.pixels));
    EXPECT_EQ(seen, decimals);
  }
}

TEST(PagePixels, TheOldRuleLosesAPixelWhereTheStoredValueDoesNot) {
  // 384 pixels at 203 dpi shown with two decimals is 1.89 inches: 383 pixels.
  bool held = false;
  EXPECT_EQ(PagePixels(203, 1.89f, held), 383);
  EXPECT_EQ(PagePixels(203, *InchesOfPixels(384, 203), held), 384);
  // 576/203 inches is 575.99... pixels, truncated to 575.
  EXPECT_EQ(PagePixels(203, static_cast<float>(576.0 / 203.0), held), 575);
  EXPECT_EQ(PagePixels(203, *InchesOfPixels(576, 203), held), 576);
}

TEST(PagePixels, OnlyTheStoredValueStandsForPixels) {
  const float stored = *InchesOfPixels(384, 203);
  EXPECT_FALSE(PixelsOfStoredInches(stored + 0.001f, 203));  // also 384 px, but not the smallest
  EXPECT_FALSE(PixelsOfStoredInches(1.89f, 203));
  EXPECT_FALSE(InchesOfPixels(10, 0));
  EXPECT_FALSE(InchesOfPixels(32768, 203));
}

TEST(PagePixels, ReadingAPixelCount) {
  struct Case {
    const char* text;
    std::optional<uint16_t> pixels;
  } cases[] = {
      {"576px", 576}, {" 384 px ", 384}, {"0px", 0}, {"32767px", 32767}, {"32768px", std::nullopt},
      {"1.5px", std::nullopt}, {"px", std::nullopt}, {"576", std::nullopt}, {"576pxx", std::nullopt},
      {"-3px", std::nullopt}, {"576PX", std::nullopt}, {"", std::nullopt}, {"1728px", 1728},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePixelLength(c.text), c.pixels) << c.text;
}

}  // namespace
