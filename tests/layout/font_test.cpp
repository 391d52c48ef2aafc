// The font back end on the real DejaVu fonts: matching and fallback, metrics,
// extents, independent width and height, two-tone glyphs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"

namespace {

LOGFONT Font(const char* face, int16_t height, int16_t width = 0, BYTE pitch = DEFAULT_PITCH,
             int16_t weight = FW_NORMAL, BYTE italic = 0) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfPitchAndFamily = pitch;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// A memory context with a font made from a LOGFONT selected; frees both.
class WithFont {
 public:
  explicit WithFont(const LOGFONT& lf) {
    font_ = CreateFontIndirect(&lf);
    dc_ = CreateCompatibleDC(0);
    if (font_) SelectObject(dc_, font_);
  }
  ~WithFont() {
    DeleteDC(dc_);
    if (font_) DeleteObject(font_);
  }
  HFONT font() const { return font_; }
  HDC dc() const { return dc_; }
  TEXTMETRIC Metrics() const {
    TEXTMETRIC tm;
    EXPECT_TRUE(GetTextMetrics(dc_, &tm));
    return tm;
  }
  int Width(const std::string& s) const {
    return LOWORD(GetTextExtent(dc_, s.data(), static_cast<int16_t>(s.size())));
  }
  const platform::FontFace& Face() const { return *platform::FontOf(font_)->face; }

 private:
  HFONT font_ = 0;
  HDC dc_ = 0;
};

// DejaVu Sans Mono: every advance is 1233 font units of a 2048-unit em.
constexpr double kMonoAdvance = 1233.0 / 2048.0;

int InkCount(const platform::Glyph& g) {
  int n = 0;
  for (uint8_t b : g.bits) n += __builtin_popcount(b);
  return n;
}

}  // namespace

TEST(FontTest, MetricsAndExtentsOfAKnownTextAtTwoSizes) {
  const std::string text = "Hello, world";
  struct Row {
    int16_t lfHeight;
  } rows[] = {{-12}, {-36}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lfHeight);
    WithFont f(Font("DejaVu Sans Mono", row.lfHeight, 0, FIXED_PITCH));
    ASSERT_NE(f.font(), 0);
    EXPECT_EQ(f.Face().Family(), "DejaVu Sans Mono");
    TEXTMETRIC tm = f.Metrics();
    const int em = -row.lfHeight;
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, em);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // The cell is about 1.16 em (DejaVu's ascent + descent are 2384 units).
    EXPECT_NEAR(tm.tmHeight, em * 2384.0 / 2048.0, 1.0);
    EXPECT_NEAR(tm.tmAveCharWidth, em * kMonoAdvance, 1.0);
    EXPECT_EQ(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(tm.tmPitchAndFamily & 0x01, 0) << "fixed pitch";
    DWORD extent = GetTextExtent(f.dc(), text.data(), static_cast<int16_t>(text.size()));
    EXPECT_EQ(LOWORD(extent), 12 * tm.tmAveCharWidth);
    EXPECT_EQ(HIWORD(extent), tm.tmHeight);
  }
}

TEST(FontTest, ProportionalExtentIsTheSumOfTheGlyphAdvances) {
  WithFont small(Font("DejaVu Sans", -12, 0, VARIABLE_PITCH));
  WithFont large(Font("DejaVu Sans", -48, 0, VARIABLE_PITCH));
  EXPECT_EQ(small.Face().Family(), "DejaVu Sans");
  EXPECT_EQ(small.Metrics().tmPitchAndFamily & 0x01, 1) << "variable pitch";
  EXPECT_LT(small.Width("iiii"), small.Width("WWWW"));
  const std::string text = "Quality \x80 5";
  int sum = 0;
  for (char c : text) sum += small.Face().GlyphOf(static_cast<uint8_t>(c)).advance;
  EXPECT_EQ(small.Width(text), sum);
  EXPECT_EQ(small.Width(text), small.Width("Quality ") + small.Width("\x80 5"));
  double ratio = static_cast<double>(large.Width(text)) / small.Width(text);
  EXPECT_GT(ratio, 3.5);
  EXPECT_LT(ratio, 4.5);
}

TEST(FontTest, PositiveHeightIsTheCellHeight) {
  for (int16_t cell : {12, 15, 18, 40}) {
    SCOPED_TRACE(cell);
    WithFont f(Font("DejaVu Sans Mono", cell, 0, FIXED_PITCH));
    TEXTMETRIC tm = f.Metrics();
    EXPECT_EQ(tm.tmHeight, cell);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, cell);
    EXPECT_GT(tm.tmInternalLeading, 0);
  }
}

TEST(FontTest, WidthIsHonouredIndependentlyOfTheHeight) {
  WithFont natural(Font("DejaVu Sans Mono", 18, 0, FIXED_PITCH));
  WithFont ten(Font("DejaVu Sans Mono", 18, 10, FIXED_PITCH));
  WithFont wide(Font("DejaVu Sans Mono", 18, 20, FIXED_PITCH));
  TEXTMETRIC tmTen = ten.Metrics(), tmWide = wide.Metrics();
  EXPECT_EQ(tmTen.tmHeight, 18);
  EXPECT_EQ(tmWide.tmHeight, 18);
  EXPECT_EQ(tmTen.tmAveCharWidth, 10);
  EXPECT_EQ(tmWide.tmAveCharWidth, 20);
  EXPECT_EQ(ten.Width("abcdefghij"), 100);
  EXPECT_EQ(wide.Width("abcdefghij"), 200);
  EXPECT_NE(natural.Metrics().tmAveCharWidth, 20);
  // The glyphs themselves get wider, not only the advances.
  EXPECT_GT(wide.Face().GlyphOf('m').width, ten.Face().GlyphOf('m').width + 5);

  // A proportional face: the average follows the width asked for.
  WithFont sans(Font("DejaVu Sans", 18, 12, VARIABLE_PITCH));
  EXPECT_NEAR(sans.Metrics().tmAveCharWidth, 12, 1);
  EXPECT_EQ(sans.Metrics().tmHeight, 18);
}

TEST(FontTest, FixedSysFallsBackToAMonospaceFace) {
  WithFont f(Font("FixedSys", 12, 0, FIXED_PITCH));
  ASSERT_NE(f.font(), 0);
  EXPECT_NE(f.Face().Family(), "FixedSys");
  EXPECT_FALSE(f.Face().Family().empty());
  EXPECT_EQ(f.Width("iiiiiiii"), f.Width("WWWWWWWW"));
  EXPECT_EQ(f.Width("iiiiiiii"), 8 * f.Metrics().tmAveCharWidth);
  EXPECT_EQ(f.Metrics().tmHeight, 12);
  EXPECT_EQ(f.Metrics().tmPitchAndFamily & 0x01, 0);

  // A variable-pitch face that is not installed stays proportional.
  WithFont p(Font("No Such Face Here", 12, 0, VARIABLE_PITCH));
  EXPECT_LT(p.Width("iiiiiiii"), p.Width("WWWWWWWW"));
}

TEST(FontTest, WeightAndSlantPickTheStyledFaces) {
  WithFont regular(Font("DejaVu Sans Mono", 20, 0, FIXED_PITCH));
  WithFont bold(Font("DejaVu Sans Mono", 20, 0, FIXED_PITCH, FW_BOLD));
  WithFont italic(Font("DejaVu Sans Mono", 20, 0, FIXED_PITCH, FW_NORMAL, 1));
  EXPECT_EQ(regular.Metrics().tmWeight, FW_NORMAL);
  EXPECT_EQ(regular.Metrics().tmItalic, 0);
  EXPECT_EQ(bold.Metrics().tmWeight, FW_BOLD);
  EXPECT_EQ(italic.Metrics().tmItalic, 1);
  EXPECT_GT(InkCount(bold.Face().GlyphOf('H')), InkCount(regular.Face().GlyphOf('H')));
}

TEST(FontTest, GlyphsAreTwoToneAndPlacedInTheCell) {
  WithFont f(Font("DejaVu Sans Mono", 32, 0, FIXED_PITCH));
  TEXTMETRIC tm = f.Metrics();
  const platform::Glyph& bar = f.Face().GlyphOf('|');
  const platform::Glyph& underscore = f.Face().GlyphOf('_');
  const platform::Glyph& h = f.Face().GlyphOf('H');
  ASSERT_GT(h.width, 0);
  EXPECT_EQ(h.rowBytes, (h.width + 7) / 8);
  EXPECT_EQ(h.bits.size(), static_cast<size_t>(h.rowBytes * h.height));
  EXPECT_EQ(h.advance, tm.tmAveCharWidth);
  // 'H' stands on the baseline: its bottom row is the last row above the descent.
  EXPECT_EQ(h.top + h.height, tm.tmAscent);
  EXPECT_GE(h.left, 0);
  EXPECT_LE(h.left + h.width, h.advance);
  // The underscore lies below the baseline, inside the cell.
  EXPECT_GE(underscore.top, tm.tmAscent);
  EXPECT_LE(underscore.top + underscore.height, tm.tmHeight);
  EXPECT_GT(bar.height, h.height);
  // Both outer columns of 'H' are solid ink from top to bottom.
  for (int row = 0; row < h.height; ++row) {
    EXPECT_TRUE(h.bits[row * h.rowBytes] & 0x80) << row;
    int last = h.width - 1;
    EXPECT_TRUE(h.bits[row * h.rowBytes + last / 8] & (0x80 >> (last % 8))) << row;
  }
  // Nothing past the width in the last byte of a row.
  int extra = h.rowBytes * 8 - h.width;
  for (int row = 0; extra > 0 && row < h.height; ++row)
    EXPECT_EQ(h.bits[row * h.rowBytes + h.rowBytes - 1] & ((1 << extra) - 1), 0);
  EXPECT_EQ(InkCount(f.Face().GlyphOf(' ')), 0);
}

TEST(FontTest, HighBytesAreWindows1252AndControlBytesTheDefaultGlyph) {
  WithFont f(Font("DejaVu Sans", 24, 0, VARIABLE_PITCH));
  const platform::FontFace& face = f.Face();
  const platform::Glyph& notdef = face.GlyphOf(0x01);
  ASSERT_GT(InkCount(notdef), 0);
  auto same = [](const platform::Glyph& a, const platform::Glyph& b) {
    return a.width == b.width && a.height == b.height && a.bits == b.bits;
  };
  EXPECT_TRUE(same(face.GlyphOf(0x1B), notdef));
  EXPECT_TRUE(same(face.GlyphOf(0x81), notdef));   // no character in the code page
  EXPECT_FALSE(same(face.GlyphOf(0x80), notdef));  // the euro sign
  EXPECT_FALSE(same(face.GlyphOf(0xE9), notdef));  // e acute
  EXPECT_FALSE(same(face.GlyphOf(0x80), face.GlyphOf(0xE9)));
  // The euro sign is as wide as a digit in DejaVu Sans (1303 units).
  EXPECT_EQ(face.GlyphOf(0x80).advance, face.GlyphOf('0').advance);
}

TEST(FontTest, EqualLogFontsShareOneFaceAndGetObjectGivesTheLogFontBack) {
  LOGFONT lf = Font("DejaVu Serif", -17, 0, VARIABLE_PITCH);
  HFONT a = CreateFontIndirect(&lf);
  HFONT b = CreateFontIndirect(&lf);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(platform::FontOf(a)->face.get(), platform::FontOf(b)->face.get());
  LOGFONT back{};
  EXPECT_EQ(GetObject(a, sizeof(LOGFONT), &back), static_cast<int16_t>(sizeof(LOGFONT)));
  EXPECT_EQ(std::memcmp(&back, &lf, sizeof(LOGFONT)), 0);
  DeleteObject(a);
  DeleteObject(b);
}

TEST(FontTest, ExtremeSizesNeverFail) {
  for (int16_t height : {0, 1, -1, -32768, 32767}) {
    for (int16_t width : {0, 1, -5, 32767}) {
      SCOPED_TRACE(std::to_string(height) + " x " + std::to_string(width));
      WithFont f(Font("DejaVu Sans Mono", height, width, FIXED_PITCH));
      ASSERT_NE(f.font(), 0);
      TEXTMETRIC tm = f.Metrics();
      EXPECT_GT(tm.tmHeight, 0);
      EXPECT_GT(tm.tmAveCharWidth, 0);
      EXPECT_GE(f.Width("ab"), 0);
    }
  }
}

TEST(FontTest, ExtentSaturatesInsteadOfWrapping) {
  WithFont f(Font("DejaVu Sans Mono", 2000, 0, FIXED_PITCH));
  std::string line(255, 'W');
  int advance = f.Metrics().tmAveCharWidth;
  ASSERT_GT(255 * advance, 0xFFFF);
  EXPECT_EQ(f.Width(line), 0xFFFF);
}

TEST(FontTest, CreateFontFaultGivesNoFont) {
  LOGFONT lf = Font("DejaVu Sans", 12);
  platform::SetFault(platform::Fault::CreateFont, 1);
  EXPECT_EQ(CreateFontIndirect(&lf), 0);
  HFONT next = CreateFontIndirect(&lf);
  EXPECT_NE(next, 0);
  DeleteObject(next);
  platform::ClearFaults();
}

TEST(FontTest, SystemFontIsUsedWhenNoneIsSelected) {
  HDC dc = CreateCompatibleDC(0);
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  EXPECT_GT(LOWORD(GetTextExtent(dc, "abc", 3)), 0);
  DeleteDC(dc);
}

TEST(FontTest, AFixedPitchFaceGetsTheAverageWidthAskedFor) {
  // FixedSys falls back to a face whose OS/2 average differs from its
  // advance; the advance is what must match.
  for (const char* face : {"DejaVu Sans Mono", "FixedSys"}) {
    for (int16_t width : {5, 8, 10, 29, 31, 64}) {
      SCOPED_TRACE(std::string(face) + " " + std::to_string(width));
      WithFont f(Font(face, 75, width, FIXED_PITCH));
      EXPECT_EQ(f.Metrics().tmAveCharWidth, width);
      EXPECT_EQ(f.Metrics().tmHeight, 75);
      EXPECT_EQ(f.Width(std::string(80, 'W')), 80 * width);
    }
  }
}

namespace {

// Glyphs and metrics of one font, read in an order that interleaves another
// size of the same file between its requests.
bool SameGlyph(const platform::Glyph& a, const platform::Glyph& b) {
  return a.width == b.width && a.height == b.height && a.left == b.left && a.top == b.top &&
         a.advance == b.advance && a.bits == b.bits;
}

}  // namespace

// Sizes of one face share one opened file, and so do requests that match
// the same file: each must still draw and measure at its own size, whatever
// size the other asked for last. The reference is the same face asked for by
// its name without blanks (which fontconfig matches to the same file), its
// glyphs, extents and metrics taken before any other size is drawn.
TEST(FontSharing, EachSizeOfASharedFileKeepsItsOwnGlyphsAndMetrics) {
  const std::pair<const char*, const char*> families[] = {{"DejaVu Sans Mono", "DejaVuSansMono"},
                                                          {"DejaVu Serif", "DejaVuSerif"}};
  for (const auto& [family, sameFace] : families) {
    const std::string text = "Wg|x@";
    WithFont alone(Font(sameFace, 20));
    ASSERT_EQ(alone.Face().Family(), family);
    std::vector<platform::Glyph> glyphs;
    std::vector<int> widths;
    for (char c : text) glyphs.push_back(alone.Face().GlyphOf(static_cast<uint8_t>(c)));
    for (size_t n = 1; n <= text.size(); ++n) widths.push_back(alone.Width(text.substr(0, n)));
    const TEXTMETRIC b = alone.Metrics();

    WithFont small(Font(family, 20));
    WithFont large(Font(family, 61));
    WithFont wide(Font(family, 20, 17));
    ASSERT_EQ(small.Face().Family(), family);
    // Interleaved: the large size, then the small one, then the wide one, a
    // glyph at a time; then extents in the same interleaving.
    for (size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<uint8_t>(text[i]);
      const platform::Glyph& big = large.Face().GlyphOf(byte);
      const platform::Glyph& got = small.Face().GlyphOf(byte);
      wide.Face().GlyphOf(byte);
      EXPECT_GT(big.height, got.height) << family << " '" << text[i] << "'";
      EXPECT_TRUE(SameGlyph(got, glyphs[i])) << family << " '" << text[i] << "'";
    }
    for (size_t n = 1; n <= text.size(); ++n) {
      const std::string part = text.substr(0, n);
      EXPECT_GT(large.Width(part), small.Width(part));
      EXPECT_EQ(small.Width(part), widths[n - 1]) << family << " \"" << part << "\"";
      EXPECT_GT(wide.Width(part), small.Width(part)) << family;
    }
    const TEXTMETRIC a = small.Metrics();
    EXPECT_EQ(a.tmHeight, b.tmHeight);
    EXPECT_EQ(a.tmAscent, b.tmAscent);
    EXPECT_EQ(a.tmAveCharWidth, b.tmAveCharWidth);
    EXPECT_EQ(a.tmExternalLeading, b.tmExternalLeading);
  }
}

// Requests that differ but match the same file (a face that is not
// installed falling back to the monospace one, the family by other
// spellings) open it once: the process maps the font file once, as
// /proc/self/maps shows.
TEST(FontSharing, RequestsThatMatchOneFileOpenItOnce) {
  const LOGFONT requests[] = {Font("DejaVu Sans Mono", 20), Font("dejavu sans mono", 33, 0, FIXED_PITCH),
                              Font("DejaVuSansMono", 9), Font("FixedSys", 12, 0, FIXED_PITCH)};
  std::vector<std::unique_ptr<WithFont>> fonts;
  for (const LOGFONT& lf : requests) {
    fonts.push_back(std::make_unique<WithFont>(lf));
    EXPECT_GT(fonts.back()->Width("Wg"), 0);
    // FixedSys takes the system's monospace face, which may be another one.
    if (std::string(lf.lfFaceName) != "FixedSys") { ASSERT_EQ(fonts.back()->Face().Family(), "DejaVu Sans Mono"); }
  }
  auto mappings = [] {
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);) n += line.find("/DejaVuSansMono.ttf") != std::string::npos;
    return n;
  };
  const int mapped = mappings();
  if (mapped == 0) GTEST_SKIP() << "FreeType reads the font file instead of mapping it";
  EXPECT_EQ(mapped, 1);
}

// Advances are loaded when first needed: a width asked for before any glyph
// was drawn is the sum of the advances the drawn glyphs then carry.
TEST(FontSharing, AnExtentMeasuredBeforeDrawingMatchesTheGlyphsAdvances) {
  for (const char* family : {"DejaVu Sans Mono", "DejaVu Sans"}) {
    WithFont f(Font(family, 33, 0, DEFAULT_PITCH, FW_BOLD));
    // Letters, a character beyond U+00FF (an em dash, UTF-8) and a stray
    // byte (Windows-1252).
    const std::string text = "Quartz glyph \xe2\x80\x94 caf\xe9!";
    const int width = f.Width(text);
    int sum = 0;
    for (char c : std::string("Quartz glyph ")) sum += f.Face().CharGlyph(static_cast<uint8_t>(c)).advance;
    sum += f.Face().CharGlyph(U'\u2014').advance;
    for (char c : std::string(" caf")) sum += f.Face().CharGlyph(static_cast<uint8_t>(c)).advance;
    sum += f.Face().CharGlyph(U'\u00e9').advance + f.Face().CharGlyph(U'!').advance;
    EXPECT_EQ(width, sum) << family;
    EXPECT_GT(width, 0);
  }
}

namespace {

bool Ink(const platform::Glyph& g, int x, int y) {
  return x >= 0 && y >= 0 && x < g.width && y < g.height &&
         (g.bits[static_cast<size_t>(y) * g.rowBytes + x / 8] & (0x80 >> (x % 8)));
}

// Text is UTF-8: Greek letters and box-drawing characters get the face's own
// glyphs, not the default glyph; a character the face lacks and the control
// characters (C0 and C1) get the default glyph.
TEST(FontTest, CharactersBeyondWindows1252HaveTheFacesOwnGlyphs) {
  WithFont f(Font("DejaVu Sans Mono", 32, 0, FIXED_PITCH));
  const platform::FontFace& face = f.Face();
  const platform::Glyph& notdef = face.GlyphOf(0x01);
  auto same = [](const platform::Glyph& a, const platform::Glyph& b) {
    return a.width == b.width && a.height == b.height && a.left == b.left && a.bits == b.bits;
  };
  const char32_t greek[] = {U'\u03B1', U'\u03B2', U'\u03B3', U'\u03A9', U'\u03C0'};
  for (char32_t c : greek) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_FALSE(same(face.CharGlyph(c), notdef));
    EXPECT_GT(InkCount(face.CharGlyph(c)), 0);
  }
  EXPECT_FALSE(same(face.CharGlyph(U'\u03A9'), face.CharGlyph(U'O')));
  EXPECT_FALSE(same(face.CharGlyph(U'\u03B1'), face.CharGlyph(U'a')));
  for (char32_t c : {char32_t{0x00}, char32_t{0x0C}, char32_t{0x1B}, char32_t{0x7F}, char32_t{0x80},
                     char32_t{0x85}, char32_t{0x9F}, char32_t{0x4E00} /* no CJK in DejaVu */}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_TRUE(same(face.CharGlyph(c), notdef));
  }

  // The box-drawing lines have their real shapes: the horizontal one spans
  // the whole advance on some row, the vertical one the whole cell height
  // in some column; the default glyph (an outlined box) does neither.
  const int advance = face.CharGlyph(U'\u2500').advance;
  const int cell = f.Metrics().tmHeight;
  auto spansRow = [&](const platform::Glyph& g) {
    for (int y = 0; y < g.height; ++y) {
      bool full = true;
      for (int x = 0; x < advance && full; ++x) full = Ink(g, x - g.left, y);
      if (full) {
        for (int y2 = 0; y2 < g.height; ++y2)  // a line: no ink far above or below it
          for (int x = 0; x < g.width; ++x)
            if (Ink(g, x, y2) && std::abs(y2 - y) > 4) return false;
        return true;
      }
    }
    return false;
  };
  auto spansColumn = [&](const platform::Glyph& g) {
    for (int x = 0; x < g.width; ++x) {
      bool full = true;
      for (int y = 0; y < cell && full; ++y) full = Ink(g, x, y - g.top);
      if (full) return true;
    }
    return false;
  };
  EXPECT_TRUE(spansRow(face.CharGlyph(U'\u2500')));     // ─
  EXPECT_TRUE(spansColumn(face.CharGlyph(U'\u2502')));  // │
  EXPECT_FALSE(spansRow(notdef));
  EXPECT_FALSE(spansColumn(notdef));
  EXPECT_FALSE(spansRow(face.CharGlyph(U'\u2502')));

  // Measured as characters: two bytes of UTF-8 are one advance, a stray
  // byte is its Windows-1252 character.
  EXPECT_EQ(f.Width("\xCE\xB1\xCE\xB2\xCE\xB3"), 3 * face.CharGlyph(U'a').advance);
  EXPECT_EQ(f.Width("\xE2\x94\x80\xE2\x94\x80"), 2 * advance);
  EXPECT_EQ(f.Width("caf\xE9"), f.Width("caf\xC3\xA9"));
  EXPECT_EQ(f.Width("\x80"), f.Width("\xE2\x82\xAC"));
}

// TextOut draws each character of UTF-8 text once, with its own glyph, one
// advance after the other.
TEST(FontTest, TextOutDrawsUtf8AsItsCharacters) {
  WithFont f(Font("DejaVu Sans Mono", 24, 0, FIXED_PITCH));
  const int16_t cell = f.Metrics().tmHeight;
  const int16_t advance = f.Face().CharGlyph(U'x').advance;
  const int16_t width = static_cast<int16_t>(advance * 6);
  // Draws pieces of text at the given pens into one bitmap; its bits.
  auto draw = [&](std::vector<std::pair<int16_t, std::string>> pieces) {
    HBITMAP bitmap = CreateBitmap(width, cell, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(f.dc(), bitmap);
    PatBlt(f.dc(), 0, 0, width, cell, PATCOPY);
    SetBkMode(f.dc(), TRANSPARENT);
    for (const auto& [x, text] : pieces) TextOut(f.dc(), x, 0, text.data(), static_cast<int16_t>(text.size()));
    SelectObject(f.dc(), old);
    std::vector<uint8_t> bits(static_cast<size_t>((width + 15) / 16 * 2) * cell);
    GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
    DeleteObject(bitmap);
    return bits;
  };
  const std::string alpha = "\xCE\xB1", beta = "\xCE\xB2", box = "\xE2\x94\x8C";
  std::vector<uint8_t> together = draw({{0, alpha + beta + box}});
  EXPECT_EQ(together, draw({{0, alpha}, {advance, beta}, {static_cast<int16_t>(2 * advance), box}}));
  EXPECT_NE(together, draw({}));
  EXPECT_NE(together, draw({{0, "\x01\x01\x01"}}));  // not the default glyph
  // A cut sequence is no character of its own: its bytes are Windows-1252.
  EXPECT_EQ(draw({{0, "\xE2\x94"}}), draw({{0, "\xC3\xA2\xE2\x80\x9D"}}));
}

}  // namespace
