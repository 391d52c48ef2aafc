// The raster calls on two-tone and colour bitmaps: CreateBitmap,
// GetBitmapBits, PatBlt, TextOut (on the real DejaVu fonts), StretchBlt and
// CreateDIBitmap, with clipping and the fault switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"

namespace {

// A two-tone bitmap read back as pixels: true is white.
struct Mono {
  int width = 0, height = 0, rowBytes = 0;
  std::vector<uint8_t> bits;
  bool White(int x, int y) const { return (bits[y * rowBytes + x / 8] >> (7 - x % 8)) & 1; }
  int Black() const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += !White(x, y);
    return n;
  }
};

Mono Read(HBITMAP bm) {
  BITMAP info;
  EXPECT_EQ(GetObject(bm, sizeof info, &info), static_cast<int16_t>(sizeof info));
  Mono m{info.bmWidth, info.bmHeight, info.bmWidthBytes, {}};
  m.bits.resize(static_cast<size_t>(info.bmWidthBytes) * info.bmHeight);
  if (!m.bits.empty()) {
    EXPECT_EQ(GetBitmapBits(bm, static_cast<LONG>(m.bits.size()), m.bits.data()),
              static_cast<LONG>(m.bits.size()));
  }
  return m;
}

HBITMAP MakeMono(int16_t w, int16_t h, const std::function<bool(int, int)>& black) {
  int16_t rowBytes = static_cast<int16_t>(((w + 15) / 16) * 2);
  std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * h, 0xFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (black(x, y)) bits[y * rowBytes + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  return CreateBitmap(w, h, 1, 1, bits.data());
}

// A memory context with a bitmap selected; puts everything back and frees
// the context (not the bitmap).
class Canvas {
 public:
  explicit Canvas(HBITMAP bm) : bm_(bm), dc_(CreateCompatibleDC(0)) { old_ = SelectObject(dc_, bm_); }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HBITMAP bm_;
  HDC dc_;
  HGDIOBJ old_;
};

LOGFONT Mono20() {
  LOGFONT lf{};
  lf.lfHeight = 20;
  lf.lfPitchAndFamily = FIXED_PITCH;
  std::strcpy(lf.lfFaceName, "DejaVu Sans Mono");
  return lf;
}

class RasterTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::ClearFaults(); }
};

TEST_F(RasterTest, BitmapsHaveEvenRowsAndKeepTheirBits) {
  struct Case {
    int16_t width;
    int16_t rowBytes;
  } cases[] = {{1, 2}, {8, 2}, {16, 2}, {17, 4}, {33, 6}, {1000, 126}, {32767, 4096}};
  for (const Case& c : cases) {
    HBITMAP bm = CreateBitmap(c.width, 3, 1, 1, nullptr);
    ASSERT_NE(bm, 0) << c.width;
    BITMAP info;
    ASSERT_EQ(GetObject(bm, sizeof info, &info), static_cast<int16_t>(sizeof info));
    EXPECT_EQ(info.bmWidth, c.width);
    EXPECT_EQ(info.bmHeight, 3);
    EXPECT_EQ(info.bmWidthBytes, c.rowBytes) << c.width;
    EXPECT_EQ(info.bmPlanes, 1);
    EXPECT_EQ(info.bmBitsPixel, 1);
    DeleteObject(bm);
  }
  const uint8_t bits[] = {0x12, 0x34, 0x56, 0x78};
  HBITMAP bm = CreateBitmap(9, 2, 1, 1, bits);
  uint8_t back[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(GetBitmapBits(bm, 6, back), 4);  // no more than the bitmap holds
  EXPECT_EQ(std::memcmp(back, bits, 4), 0);
  EXPECT_EQ(back[4], 0xEE);
  EXPECT_EQ(GetBitmapBits(bm, 3, back), 3);
  platform::SetFault(platform::Fault::GetBitmapBits, 1);
  EXPECT_EQ(GetBitmapBits(bm, 4, back), 0);
  EXPECT_EQ(GetBitmapBits(bm, 4, back), 4);
  DeleteObject(bm);
}

TEST_F(RasterTest, BitmapsThatCannotBeMade) {
  platform::SetFault(platform::Fault::CreateBitmap, 1);
  EXPECT_EQ(CreateBitmap(10, 10, 1, 1, nullptr), 0);
  HBITMAP ok = CreateBitmap(10, 10, 1, 1, nullptr);
  EXPECT_NE(ok, 0);
  DeleteObject(ok);
  EXPECT_EQ(CreateBitmap(-1, 10, 1, 1, nullptr), 0);
  EXPECT_EQ(CreateBitmap(10, 10, 3, 1, nullptr), 0);
  EXPECT_EQ(CreateBitmap(10, 10, 1, 8, nullptr), 0);
  // Zero-sized bitmaps exist and say so.
  HBITMAP empty = CreateBitmap(0, 5, 1, 1, nullptr);
  ASSERT_NE(empty, 0);
  BITMAP info;
  GetObject(empty, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 0);
  DeleteObject(empty);
}

TEST_F(RasterTest, PatBltFillsWithTheBrushInsideTheClip) {
  HBITMAP bm = CreateBitmap(40, 10, 1, 1, nullptr);
  EXPECT_EQ(Read(bm).Black(), 400) << "a new bitmap starts black";
  {
    Canvas c(bm);
    EXPECT_TRUE(PatBlt(c.dc(), 0, 0, 40, 10, PATCOPY));  // the default brush: white
    EXPECT_EQ(Read(bm).Black(), 0);
    SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(PatBlt(c.dc(), 3, 2, 10, 5, PATCOPY));
    Mono m = Read(bm);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(m.White(x, y), !(x >= 3 && x < 13 && y >= 2 && y < 7)) << x << "," << y;
    // Clipped by the region and the bitmap's edges.
    HRGN clip = CreateRectRgn(20, 0, 29, 10);
    SelectClipRgn(c.dc(), clip);
    EXPECT_TRUE(PatBlt(c.dc(), -100, -100, 1000, 1000, PATCOPY));
    m = Read(bm);
    for (int x = 15; x < 40; ++x) EXPECT_EQ(m.White(x, 5), !(x >= 20 && x < 29)) << x;
    DeleteObject(clip);
    EXPECT_FALSE(PatBlt(c.dc(), 0, 0, 5, 5, SRCCOPY));
  }
  DeleteObject(bm);
}

// An opaque TextOut fills its cell white over whatever was drawn there
// since the page was filled white, by any means; white put again where the
// page is known white is left out, so each of these must make it unknown.
// The text is blanks: the cell's fill alone is seen.
TEST_F(RasterTest, AnOpaqueCellIsWhiteOverWhateverWasDrawnSinceThePageWasFilled) {
  LOGFONT lf = Mono20();
  HFONT font = CreateFontIndirect(&lf);
  ASSERT_NE(font, 0);
  const int cell = platform::FontOf(font)->face->Metrics().tmHeight;
  const int16_t w = 96, h = static_cast<int16_t>(3 * cell), cellTop = static_cast<int16_t>(cell / 2);
  HBITMAP black = MakeMono(w, h, [](int, int) { return true; });
  struct Case {
    const char* name;
    std::function<void(HDC)> draw;  // black into rows of the cell
  } cases[] = {
      {"a black brush", [&](HDC dc) {
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         PatBlt(dc, 0, static_cast<int16_t>(cellTop + 2), w, 3, PATCOPY);
         SelectObject(dc, GetStockObject(WHITE_BRUSH));
       }},
      {"FillRect", [&](HDC dc) {
         RECT r{10, static_cast<int16_t>(cellTop + 1), 50, static_cast<int16_t>(cellTop + cell - 1)};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       }},
      {"BitBlt", [&](HDC dc) {
         HDC from = CreateCompatibleDC(dc);
         HGDIOBJ old = SelectObject(from, black);
         BitBlt(dc, 5, static_cast<int16_t>(cellTop + 4), 60, 6, from, 0, 0, SRCCOPY);
         SelectObject(from, old);
         DeleteDC(from);
       }},
      {"text above, reaching into the cell", [&](HDC dc) {
         SetBkMode(dc, TRANSPARENT);
         TextOut(dc, 0, static_cast<int16_t>(cellTop - cell + cell / 3), "gjy|", 4);
         SetBkMode(dc, OPAQUE);
       }},
      {"a white fill of part of the width after the black", [&](HDC dc) {
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         PatBlt(dc, 0, 0, w, h, PATCOPY);
         SelectObject(dc, GetStockObject(WHITE_BRUSH));
         PatBlt(dc, 0, 0, static_cast<int16_t>(w / 2), h, PATCOPY);
       }},
  };
  const std::string blanks(5, ' ');
  int cellRight = 0;
  for (char ch : blanks) cellRight += platform::FontOf(font)->face->GlyphOf(static_cast<uint8_t>(ch)).advance;
  ASSERT_LT(cellRight, w);
  for (const Case& k : cases) {
    HBITMAP bm = CreateBitmap(w, h, 1, 1, nullptr);
    Mono before;
    {
      Canvas c(bm);
      HGDIOBJ old = SelectObject(c.dc(), font);
      PatBlt(c.dc(), 0, 0, w, h, PATCOPY);
      k.draw(c.dc());
      before = Read(bm);
      ASSERT_GT(before.Black(), 0) << k.name;
      ASSERT_TRUE(TextOut(c.dc(), 0, cellTop, blanks.data(), static_cast<int16_t>(blanks.size())));
      SelectObject(c.dc(), old);
    }
    Mono m = Read(bm);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inCell = x < cellRight && y >= cellTop && y < cellTop + cell;
        ASSERT_EQ(m.White(x, y), inCell || before.White(x, y)) << k.name << ": pixel " << x << "," << y;
      }
    DeleteObject(bm);
  }
  DeleteObject(black);
  DeleteObject(font);
}

// GetTextOutRows bounds what TextOut changes: the cell, and glyphs that
// reach past it (marks stacked under a descender), exactly to their
// outermost ink.
TEST_F(RasterTest, GetTextOutRowsHoldsEveryRowTextOutChanges) {
  LOGFONT lf = Mono20();
  HFONT font = CreateFontIndirect(&lf);
  ASSERT_NE(font, 0);
  const int cell = platform::FontOf(font)->face->Metrics().tmHeight;
  struct Case {
    const char* name;
    std::string text;
    int above, below;  // -1: the ink stays inside the cell on that side; 1: it leaves it
  } cases[] = {
      {"plain letters", "Hg|", -1, -1},
      {"marks stacked below", "g\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96", -1, 1},
  };
  const int16_t w = 120, h = static_cast<int16_t>(5 * cell), y = static_cast<int16_t>(2 * cell);
  for (const Case& k : cases) {
    HBITMAP bm = CreateBitmap(w, h, 1, 1, nullptr);
    int32_t top = 99, bottom = -99;
    {
      Canvas c(bm);
      HGDIOBJ old = SelectObject(c.dc(), font);
      PatBlt(c.dc(), 0, 0, w, h, PATCOPY);
      SetBkMode(c.dc(), TRANSPARENT);
      const int16_t n = static_cast<int16_t>(k.text.size());
      ASSERT_TRUE(GetTextOutRows(c.dc(), k.text.data(), n, &top, &bottom));
      ASSERT_TRUE(TextOut(c.dc(), 4, y, k.text.data(), n));
      SelectObject(c.dc(), old);
    }
    EXPECT_LE(top, 0) << k.name;
    EXPECT_GE(bottom, cell) << k.name;
    Mono m = Read(bm);
    int first = h, last = -1;
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px)
        if (!m.White(px, py)) {
          first = std::min(first, py);
          last = std::max(last, py);
        }
    ASSERT_GE(last, 0) << k.name;
    EXPECT_GE(first, y + top) << k.name;
    EXPECT_LT(last, y + bottom) << k.name;
    if (k.above > 0) {
      EXPECT_EQ(first, y + top) << k.name << ": the top is the highest ink";
      EXPECT_LT(first, y) << k.name << ": the marks rise above the cell";
    } else {
      EXPECT_EQ(top, 0) << k.name;
    }
    if (k.below > 0) {
      EXPECT_EQ(last, y + bottom - 1) << k.name << ": the bottom is the lowest ink";
      EXPECT_GE(last, y + cell) << k.name << ": the marks reach below the cell";
    } else {
      EXPECT_EQ(bottom, cell) << k.name;
    }
    DeleteObject(bm);
  }
  int32_t top = 0, bottom = 0;
  EXPECT_FALSE(GetTextOutRows(0, "x", 1, &top, &bottom));
  DeleteObject(font);
}

TEST_F(RasterTest, TextOutDrawsTheGlyphsAtTheTopLeftOfTheCellOnOpaqueWhite) {
  LOGFONT lf = Mono20();
  HFONT font = CreateFontIndirect(&lf);
  ASSERT_NE(font, 0);
  const platform::FontFace& face = *platform::FontOf(font)->face;
  const TEXTMETRIC& tm = face.Metrics();
  const std::string text = "Hg|";
  HBITMAP bm = CreateBitmap(120, 40, 1, 1, nullptr);  // black to start with
  {
    Canvas c(bm);
    HGDIOBJ oldFont = SelectObject(c.dc(), font);
    ASSERT_TRUE(TextOut(c.dc(), 7, 5, text.data(), static_cast<int16_t>(text.size())));
    SelectObject(c.dc(), oldFont);
  }
  // Expected: black outside the cell; inside it white except the glyphs'
  // ink, each placed at its left/top offset from its pen position.
  std::vector<std::vector<bool>> ink(40, std::vector<bool>(120, false));
  int pen = 7;
  for (char ch : text) {
    const platform::Glyph& g = face.GlyphOf(static_cast<uint8_t>(ch));
    for (int r = 0; r < g.height; ++r)
      for (int col = 0; col < g.width; ++col)
        if ((g.bits[r * g.rowBytes + col / 8] >> (7 - col % 8)) & 1) ink[5 + g.top + r][pen + g.left + col] = true;
    pen += g.advance;
  }
  ASSERT_EQ(pen - 7, LOWORD(face.GlyphOf('H').advance * 3));
  Mono m = Read(bm);
  int inkPixels = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      bool inCell = x >= 7 && x < pen && y >= 5 && y < 5 + tm.tmHeight;
      bool black = !inCell || ink[y][x];
      inkPixels += inCell && ink[y][x];
      ASSERT_EQ(m.White(x, y), !black) << x << "," << y;
    }
  EXPECT_GT(inkPixels, 50);
  DeleteObject(bm);
  DeleteObject(font);
}

// The cell's geometry seen only in the drawn pixels and the font's metrics:
// letters stand on the baseline tmAscent rows below the y given, descenders
// reach below it, and nothing leaves the cell's rows.
TEST_F(RasterTest, TextOutPutsTheBaselineTmAscentBelowTheTopOfTheCell) {
  LOGFONT lf = Mono20();
  HFONT font = CreateFontIndirect(&lf);
  ASSERT_NE(font, 0);
  const TEXTMETRIC tm = platform::FontOf(font)->face->Metrics();
  ASSERT_GT(tm.tmAscent, 0);
  ASSERT_GT(tm.tmHeight, tm.tmAscent);
  struct Ink {
    int top = 1 << 30, bottom = -1, left = 1 << 30;
  };
  auto inkOf = [&](const char* text, int16_t x, int16_t y) {
    HBITMAP bm = CreateBitmap(200, 80, 1, 1, nullptr);
    {
      Canvas c(bm);
      PatBlt(c.dc(), 0, 0, 200, 80, PATCOPY);
      HGDIOBJ old = SelectObject(c.dc(), font);
      TextOut(c.dc(), x, y, text, static_cast<int16_t>(std::strlen(text)));
      SelectObject(c.dc(), old);
    }
    Mono m = Read(bm);
    DeleteObject(bm);
    Ink ink;
    for (int yy = 0; yy < m.height; ++yy)
      for (int xx = 0; xx < m.width; ++xx)
        if (!m.White(xx, yy)) {
          ink.top = std::min(ink.top, yy);
          ink.bottom = std::max(ink.bottom, yy);
          ink.left = std::min(ink.left, xx);
        }
    return ink;
  };
  for (int16_t y : {0, 9, 30}) {
    const Ink flat = inkOf("HEIT", 11, y);
    ASSERT_GE(flat.bottom, 0) << "nothing drawn";
    EXPECT_EQ(flat.bottom, y + tm.tmAscent - 1) << "capitals stand on the baseline";
    EXPECT_GE(flat.top, y) << "nothing above the cell";
    EXPECT_LT(flat.top, y + tm.tmAscent - tm.tmAscent / 2) << "capitals are more than half the ascent tall";
    EXPECT_GE(flat.left, 11) << "nothing left of the pen";
    const Ink deep = inkOf("gjpqy", 11, y);
    EXPECT_GT(deep.bottom, y + tm.tmAscent - 1) << "descenders reach below the baseline";
    EXPECT_LT(deep.bottom, y + tm.tmHeight) << "and stay in the cell";
  }
  DeleteObject(font);
}

TEST_F(RasterTest, TextOutIsCutExactlyAtTheClipRectangle) {
  LOGFONT lf = Mono20();
  HFONT font = CreateFontIndirect(&lf);
  const std::string text = "WWWWWWWWWW";
  auto draw = [&](const RECT* clip) {
    HBITMAP bm = CreateBitmap(200, 30, 1, 1, nullptr);
    Canvas c(bm);
    PatBlt(c.dc(), 0, 0, 200, 30, PATCOPY);
    HGDIOBJ old = SelectObject(c.dc(), font);
    HRGN region = 0;
    if (clip) {
      region = CreateRectRgn(clip->left, clip->top, clip->right, clip->bottom);
      SelectClipRgn(c.dc(), region);
    }
    TextOut(c.dc(), 10, 2, text.data(), static_cast<int16_t>(text.size()));
    SelectObject(c.dc(), old);
    if (region) DeleteObject(region);
    Mono m = Read(bm);
    DeleteObject(bm);
    return m;
  };
  Mono whole = draw(nullptr);
  RECT clip{23, 0, 61, 30};
  Mono cut = draw(&clip);
  int kept = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 200; ++x) {
      bool inside = x >= clip.left && x < clip.right;
      ASSERT_EQ(cut.White(x, y), inside ? whole.White(x, y) : true) << x << "," << y;
      kept += inside && !whole.White(x, y);
    }
  EXPECT_GT(kept, 0);
  // Ink reaches both cut columns in the unclipped drawing, so the cut is real.
  bool atLeft = false, atRight = false;
  for (int y = 0; y < 30; ++y) {
    atLeft |= !whole.White(clip.left - 1, y) || !whole.White(clip.left, y);
    atRight |= !whole.White(clip.right, y) || !whole.White(clip.right - 1, y);
  }
  EXPECT_TRUE(atLeft && atRight);
  DeleteObject(font);
}

// Every glyph lands exactly where its bits say, whatever its offset inside a
// byte, in black ink and in white, combined with a background it must leave
// alone: glyphs narrower and wider than a 64-bit word, ending at the
// bitmap's last column and row, starting above the bitmap's top row, and cut
// by a clipping rectangle.
TEST_F(RasterTest, TextOutCombinesEachGlyphWithTheBitmapAtEveryBitOffset) {
  struct Case {
    const char* name;
    int16_t fontHeight;
    bool clipped;
    int16_t top;  // where the text's cell starts
  };
  const Case cases[] = {{"small", 20, false, 3},          {"wide glyphs", 150, false, 3},
                        {"small, clipped", 20, true, 3},  {"wide, clipped", 150, true, 3},
                        {"small, above the top", 20, false, -9}, {"wide, above the top", 150, false, -40}};
  const std::string text = "W|gM";
  for (const Case& k : cases) {
    LOGFONT lf = Mono20();
    lf.lfHeight = k.fontHeight;
    HFONT font = CreateFontIndirect(&lf);
    ASSERT_NE(font, 0);
    const platform::FontFace& face = *platform::FontOf(font)->face;
    const int cell = face.Metrics().tmHeight;
    int widest = 0, advances = 0;
    for (char ch : text) {
      widest = std::max<int>(widest, face.GlyphOf(static_cast<uint8_t>(ch)).width);
      advances += face.GlyphOf(static_cast<uint8_t>(ch)).advance;
    }
    if (k.fontHeight > 100) { ASSERT_GT(widest, 64) << "the wide case needs a glyph wider than a word"; }
    for (bool whiteInk : {false, true}) {
      for (int16_t x = 0; x < 16; ++x) {
        // The bitmap ends where the text does: its last column and row.
        const int16_t w = static_cast<int16_t>(x + advances), h = static_cast<int16_t>(cell + 3);
        const int16_t y = k.top;
        auto background = [](int px, int py) { return (px * 7 + py * 3) % 5 == 0; };
        HBITMAP bm = MakeMono(w, h, background);
        ASSERT_NE(bm, 0);
        RECT clip{static_cast<int16_t>(x + 5), 4, static_cast<int16_t>(w - 9), static_cast<int16_t>(h - 2)};
        {
          Canvas c(bm);
          HGDIOBJ old = SelectObject(c.dc(), font);
          HRGN region = k.clipped ? CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom) : 0;
          if (region) SelectClipRgn(c.dc(), region);
          SetBkMode(c.dc(), TRANSPARENT);
          SetTextColor(c.dc(), whiteInk ? RGB(255, 255, 255) : RGB(0, 0, 0));
          ASSERT_TRUE(TextOut(c.dc(), x, y, text.data(), static_cast<int16_t>(text.size())));
          SelectObject(c.dc(), old);
          if (region) DeleteObject(region);
        }
        // Expected: the background, and the ink wherever a glyph bit falls
        // inside the bitmap (and the clip).
        std::vector<int> expected(static_cast<size_t>(w) * h);
        for (int py = 0; py < h; ++py)
          for (int px = 0; px < w; ++px) expected[py * w + px] = background(px, py) ? 0 : 1;
        int pen = x, inked = 0;
        for (char ch : text) {
          const platform::Glyph& g = face.GlyphOf(static_cast<uint8_t>(ch));
          for (int r = 0; r < g.height; ++r)
            for (int col = 0; col < g.width; ++col) {
              if (!((g.bits[r * g.rowBytes + col / 8] >> (7 - col % 8)) & 1)) continue;
              const int px = pen + g.left + col, py = y + g.top + r;
              if (px < 0 || py < 0 || px >= w || py >= h) continue;
              if (k.clipped && (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom))
                continue;
              expected[py * w + px] = whiteInk ? 1 : 0;
              ++inked;
            }
          pen += g.advance;
        }
        ASSERT_GT(inked, 30);
        Mono m = Read(bm);
        for (int py = 0; py < h; ++py)
          for (int px = 0; px < w; ++px)
            ASSERT_EQ(m.White(px, py), expected[py * w + px] == 1)
                << k.name << (whiteInk ? ", white ink" : ", black ink") << ", x " << x << ": pixel " << px
                << "," << py;
        DeleteObject(bm);
      }
    }
    DeleteObject(font);
  }
}

TEST_F(RasterTest, TextOutInColourAndTransparent) {
  LOGFONT lf = Mono20();
  HFONT font = CreateFontIndirect(&lf);
  // A colour surface from a DIB of one blue pixel row.
  BITMAPINFOHEADER h;
  h.biWidth = 60;
  h.biHeight = -30;
  h.biBitCount = 24;
  std::vector<BYTE> rows(((60 * 24 + 31) / 32) * 4 * 30);
  for (size_t i = 0; i + 2 < rows.size(); i += 3) rows[i] = 0xFF;  // blue
  std::vector<BYTE> info(40, 0);
  info[0] = 40;
  HBITMAP surface = CreateDIBitmap(0, &h, CBM_INIT, rows.data(), info.data(), DIB_RGB_COLORS);
  ASSERT_NE(surface, 0);
  {
    Canvas c(surface);
    SelectObject(c.dc(), font);
    SetTextColor(c.dc(), RGB(255, 0, 0));
    SetBkMode(c.dc(), TRANSPARENT);
    TextOut(c.dc(), 2, 2, "M", 1);
  }
  platform::BitmapObject* b = platform::BitmapOf(surface);
  int red = 0, blue = 0, other = 0;
  for (COLORREF px : b->pixels) {
    if (px == RGB(255, 0, 0)) ++red;
    else if (px == RGB(0, 0, 255)) ++blue;
    else ++other;
  }
  EXPECT_GT(red, 20);
  EXPECT_EQ(other, 0) << "transparent: nothing but the ink changes";
  DeleteObject(surface);
  DeleteObject(font);
}

// The stretched picture, by the black-wins rule computed here directly.
TEST_F(RasterTest, StretchBltKeepsThinStrokesWhenShrinking) {
  // One-pixel vertical and horizontal lines and a single dot.
  auto black = [](int x, int y) { return x == 13 || y == 17 || (x == 40 && y == 3); };
  HBITMAP from = MakeMono(50, 30, black);
  struct Case {
    int16_t w, h;
  } sizes[] = {{10, 7}, {25, 15}, {49, 29}, {3, 3}, {1, 1}};
  for (const Case& s : sizes) {
    HBITMAP to = CreateBitmap(s.w, s.h, 1, 1, nullptr);
    {
      Canvas a(from), b(to);
      ASSERT_TRUE(StretchBlt(b.dc(), 0, 0, s.w, s.h, a.dc(), 0, 0, 50, 30, SRCCOPY));
    }
    Mono m = Read(to);
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        // Destination pixel (x, y) covers source columns [x*50/w, (x+1)*50/w).
        bool any = false;
        for (int sy = y * 30 / s.h; sy < (y + 1) * 30 / s.h; ++sy)
          for (int sx = x * 50 / s.w; sx < (x + 1) * 50 / s.w; ++sx) any |= black(sx, sy);
        ASSERT_EQ(m.White(x, y), !any) << x << "," << y << " at " << s.w << "x" << s.h;
      }
    // Every stroke survives: a black column, a black row, the dot.
    // The destination pixel that covers source position p of m on n.
    auto cover = [](int p, int m, int n) {
      int d = 0;
      while ((d + 1) * m / n <= p) ++d;
      return d;
    };
    int columnBlack = 0, rowBlack = 0;
    for (int y = 0; y < s.h; ++y) columnBlack += !m.White(cover(13, 50, s.w), y);
    for (int x = 0; x < s.w; ++x) rowBlack += !m.White(x, cover(17, 30, s.h));
    EXPECT_EQ(columnBlack, s.h);
    EXPECT_EQ(rowBlack, s.w);
    EXPECT_FALSE(m.White(cover(40, 50, s.w), cover(3, 30, s.h)));
    DeleteObject(to);
  }
  DeleteObject(from);
}

TEST_F(RasterTest, StretchBltEnlargesByRepeatingAndCopiesOneToOne) {
  auto black = [](int x, int y) { return (x * 3 + y * 5) % 7 < 2; };
  HBITMAP from = MakeMono(21, 9, black);
  HBITMAP same = CreateBitmap(21, 9, 1, 1, nullptr);
  HBITMAP big = CreateBitmap(63, 18, 1, 1, nullptr);
  {
    Canvas a(from), b(same), c(big);
    ASSERT_TRUE(StretchBlt(b.dc(), 0, 0, 21, 9, a.dc(), 0, 0, 21, 9, SRCCOPY));
    ASSERT_TRUE(StretchBlt(c.dc(), 0, 0, 63, 18, a.dc(), 0, 0, 21, 9, SRCCOPY));
  }
  Mono s = Read(same), g = Read(big);
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 63; ++x) {
      if (x < 21 && y < 9) { ASSERT_EQ(s.White(x, y), !black(x, y)) << x << "," << y; }
      ASSERT_EQ(g.White(x, y), !black(x / 3, y / 2)) << x << "," << y;
    }
  // A part of the source, from an offset.
  HBITMAP part = CreateBitmap(20, 8, 1, 1, nullptr);
  {
    Canvas a(from), b(part);
    ASSERT_TRUE(StretchBlt(b.dc(), 0, 0, 20, 8, a.dc(), 5, 2, 10, 4, SRCCOPY));
  }
  Mono p = Read(part);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(p.White(x, y), !black(5 + x / 2, 2 + y / 2)) << x << "," << y;
  DeleteObject(part);
  DeleteObject(from);
  DeleteObject(same);
  DeleteObject(big);
}

TEST_F(RasterTest, StretchBltIsClippedAndPlaced) {
  HBITMAP from = MakeMono(10, 10, [](int, int) { return true; });
  HBITMAP to = CreateBitmap(40, 20, 1, 1, nullptr);
  {
    Canvas a(from), b(to);
    PatBlt(b.dc(), 0, 0, 40, 20, PATCOPY);
    HRGN clip = CreateRectRgn(0, 0, 25, 20);
    SelectClipRgn(b.dc(), clip);
    ASSERT_TRUE(StretchBlt(b.dc(), 5, 2, 30, 10, a.dc(), 0, 0, 10, 10, SRCCOPY));
    DeleteObject(clip);
  }
  Mono m = Read(to);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(m.White(x, y), !(x >= 5 && x < 25 && y >= 2 && y < 12)) << x << "," << y;
  DeleteObject(from);
  DeleteObject(to);
}

// Two tones onto two tones, against the rule computed here pixel by pixel:
// destination column i of n takes source columns [i*m/n, (i+1)*m/n) (at
// least one), rows alike; BLACKONWHITE keeps black, WHITEONBLACK keeps
// white, COLORONCOLOR takes the first. Sizes around the natural one (the
// usual case) and far from it, odd offsets, a source part, a clip that
// starts and ends inside bytes, and a destination whose other pixels must
// stay as they were.
TEST_F(RasterTest, StretchBltTwoToneMatchesTheRuleAtEverySize) {
  uint32_t seed = 7;
  auto random = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  // A source of text-like strokes: runs of black in white.
  const int16_t sw = 301, sh = 37;
  std::vector<bool> ink(static_cast<size_t>(sw) * sh);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw;) {
      const int run = 1 + static_cast<int>(random() % 9);
      const bool black = random() % 3 == 0;
      for (int k = 0; k < run && x < sw; ++k, ++x) ink[static_cast<size_t>(y) * sw + x] = black;
    }
  HBITMAP from = MakeMono(sw, sh, [&](int x, int y) { return ink[static_cast<size_t>(y) * sw + x]; });
  struct Case {
    int16_t x, y, w, h;             // destination rectangle
    int16_t fx, fy, fw, fh;         // source rectangle
    int16_t clipLeft, clipRight;    // 0, 0: no clip
  };
  const Case cases[] = {
      {0, 0, 301, 37, 0, 0, 301, 37, 0, 0},       // one to one
      {3, 1, 298, 36, 0, 0, 301, 37, 0, 0},       // 99 %
      {0, 0, 310, 38, 0, 0, 301, 37, 0, 0},       // 103 %
      {5, 2, 352, 43, 0, 0, 301, 37, 0, 0},       // 117 %
      {0, 0, 271, 33, 0, 0, 301, 37, 0, 0},       // 90 %
      {1, 0, 150, 18, 0, 0, 301, 37, 0, 0},       // half
      {0, 3, 97, 11, 0, 0, 301, 37, 0, 0},        // a third: spans of 3 and 4
      {7, 0, 602, 74, 0, 0, 301, 37, 0, 0},       // twice
      {2, 2, 333, 40, 11, 3, 250, 30, 0, 0},      // a part of the source
      {9, 1, 330, 40, 0, 0, 301, 37, 13, 299},    // clipped inside bytes
      {0, 0, 300, 36, 0, 0, 301, 37, 70, 71},     // a clip one column wide
      {4, 1, 60, 7, 0, 0, 301, 37, 0, 0},         // a fifth: a word from five windows
      {6, 1, 262, 32, 0, 0, 301, 37, 67, 201},    // 87 %, clipped inside words
      {3, 2, 190, 22, 40, 9, 230, 26, 0, 0},      // a part of the source, shrunk
      {3, 0, 500, 45, 20, 5, 50, 5, 0, 0},        // ten times a part: runs too long to gather
      {0, 0, 200, 20, 7, 0, 25, 20, 0, 0},        // eight times across, as tall
  };
  // With the processor's bit gather instructions where it has them, and
  // without: the two ways of putting a word together must agree with the rule.
  const bool gathers = platform::GathersBitsWithInstructions();
  struct Restore {
    ~Restore() { platform::UseBitGatherInstructions(true); }
  } restore;
  for (bool instructions : {true, false}) {
    if (instructions && !gathers) continue;
    platform::UseBitGatherInstructions(instructions);
    for (int16_t mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR}) {
      for (const Case& k : cases) {
        const int16_t dw = static_cast<int16_t>(k.x + k.w + 11), dh = static_cast<int16_t>(k.y + k.h + 2);
        auto before = [](int x, int y) { return (x + 2 * y) % 3 == 0; };
        HBITMAP to = MakeMono(dw, dh, before);
        {
          Canvas a(from), b(to);
          SetStretchBltMode(b.dc(), mode);
          HRGN clip = k.clipRight ? CreateRectRgn(k.clipLeft, 0, k.clipRight, dh) : 0;
          if (clip) SelectClipRgn(b.dc(), clip);
          ASSERT_TRUE(StretchBlt(b.dc(), k.x, k.y, k.w, k.h, a.dc(), k.fx, k.fy, k.fw, k.fh, SRCCOPY));
          if (clip) DeleteObject(clip);
        }
        Mono m = Read(to);
        auto span = [](int i, int n, int from, int extent, int* first, int* last) {
          *first = from + i * extent / n;
          *last = from + (i + 1) * extent / n;
          if (*last <= *first) *last = *first + 1;
        };
        for (int y = 0; y < dh; ++y)
          for (int x = 0; x < dw; ++x) {
            bool inside = x >= k.x && x < k.x + k.w && y >= k.y && y < k.y + k.h;
            if (k.clipRight) inside = inside && x >= k.clipLeft && x < k.clipRight;
            bool black = before(x, y);
            if (inside) {
              int c0, c1, r0, r1;
              span(x - k.x, k.w, k.fx, k.fw, &c0, &c1);
              span(y - k.y, k.h, k.fy, k.fh, &r0, &r1);
              if (mode == COLORONCOLOR) c1 = c0 + 1, r1 = r0 + 1;
              bool anyBlack = false, allBlack = true;
              for (int sy = r0; sy < r1; ++sy)
                for (int sx = c0; sx < c1; ++sx) {
                  const bool b = ink[static_cast<size_t>(sy) * sw + sx];
                  anyBlack |= b;
                  allBlack &= b;
                }
              black = mode == WHITEONBLACK ? allBlack : anyBlack;
            }
            ASSERT_EQ(m.White(x, y), !black) << "mode " << mode << ", " << k.w << "x" << k.h << " from " << k.fw
                                             << "x" << k.fh << ": pixel " << x << "," << y
                                             << (instructions ? ", bit gather instructions" : ", shifts and masks");
          }
        DeleteObject(to);
      }
    }
  }
  DeleteObject(from);
}

TEST_F(RasterTest, TheOtherStretchModesDropOrKeepWhite) {
  auto black = [](int x, int) { return x == 1; };  // one black column of four
  HBITMAP from = MakeMono(4, 1, black);
  for (int16_t mode : {WHITEONBLACK, COLORONCOLOR}) {
    HBITMAP to = CreateBitmap(1, 1, 1, 1, nullptr);
    {
      Canvas a(from), b(to);
      SetStretchBltMode(b.dc(), mode);
      StretchBlt(b.dc(), 0, 0, 1, 1, a.dc(), 0, 0, 4, 1, SRCCOPY);
    }
    EXPECT_TRUE(Read(to).White(0, 0)) << mode;  // the black column is lost
    DeleteObject(to);
  }
  DeleteObject(from);
}

TEST_F(RasterTest, CreateDIBitmapHoldsTheImageInTheTableColours) {
  // A 3 x 2 image at each depth: row 0 (top) = index 0,1,0; row 1 = 1,1,0.
  const COLORREF c0 = RGB(10, 200, 30), c1 = RGB(250, 5, 128);
  std::vector<BYTE> info(40 + 256 * 4, 0);
  info[0] = 40;
  info[40] = GetBValue(c0), info[41] = GetGValue(c0), info[42] = GetRValue(c0);
  info[44] = GetBValue(c1), info[45] = GetGValue(c1), info[46] = GetRValue(c1);
  struct Case {
    WORD depth;
    std::vector<BYTE> bottomUpRows;  // each row padded to 4 bytes
  } cases[] = {
      {1, {0xC0, 0, 0, 0, 0x40, 0, 0, 0}},
      {4, {0x11, 0x00, 0, 0, 0x01, 0x00, 0, 0}},
      {8, {1, 1, 0, 0, 0, 1, 0, 0}},
      {24, {}},
  };
  auto colourOf = [&](int i) { return i ? c1 : c0; };
  const int index[2][3] = {{0, 1, 0}, {1, 1, 0}};
  for (Case& c : cases) {
    if (c.depth == 24) {
      for (int r : {1, 0}) {
        for (int x = 0; x < 3; ++x) {
          COLORREF col = colourOf(index[r][x]);
          c.bottomUpRows.insert(c.bottomUpRows.end(), {GetBValue(col), GetGValue(col), GetRValue(col)});
        }
        c.bottomUpRows.insert(c.bottomUpRows.end(), 3, 0);  // 9 bytes padded to 12
      }
    }
    BITMAPINFOHEADER h;
    h.biWidth = 3;
    h.biHeight = 2;
    h.biBitCount = c.depth;
    h.biClrUsed = c.depth == 24 ? 0 : 1u << c.depth;
    HBITMAP bm = CreateDIBitmap(0, &h, CBM_INIT, c.bottomUpRows.data(), info.data(), DIB_RGB_COLORS);
    ASSERT_NE(bm, 0) << c.depth;
    std::vector<BYTE> px(3 * 2 * 4);
    ASSERT_EQ(GetBitmapBits(bm, static_cast<LONG>(px.size()), px.data()), 24);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const BYTE* p = &px[(y * 3 + x) * 4];
        EXPECT_EQ(RGB(p[0], p[1], p[2]), colourOf(index[y][x])) << x << "," << y << " depth " << c.depth;
      }
    DeleteObject(bm);
  }
  BITMAPINFOHEADER h;
  h.biWidth = 3;
  h.biHeight = 2;
  h.biBitCount = 8;
  BYTE rows[8] = {};
  platform::SetFault(platform::Fault::CreateDIBitmap, 1);
  EXPECT_EQ(CreateDIBitmap(0, &h, CBM_INIT, rows, info.data(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(CreateDIBitmap(0, &h, CBM_INIT, rows, info.data(), 1), 0) << "palette indices";
  h.biCompression = 1;
  EXPECT_EQ(CreateDIBitmap(0, &h, CBM_INIT, rows, info.data(), DIB_RGB_COLORS), 0) << "compressed";
}

TEST_F(RasterTest, StretchBltBetweenTwoToneAndColour) {
  HBITMAP mono = MakeMono(4, 1, [](int x, int) { return x < 2; });
  BITMAPINFOHEADER h;
  h.biWidth = 4;
  h.biHeight = 1;
  h.biBitCount = 24;
  BYTE rows[12] = {};
  std::vector<BYTE> info(40, 0);
  info[0] = 40;
  HBITMAP colour = CreateDIBitmap(0, &h, CBM_INIT, rows, info.data(), DIB_RGB_COLORS);
  {
    Canvas a(mono), b(colour);
    SetTextColor(b.dc(), RGB(1, 2, 3));
    SetBkColor(b.dc(), RGB(200, 100, 50));
    ASSERT_TRUE(StretchBlt(b.dc(), 0, 0, 4, 1, a.dc(), 0, 0, 4, 1, SRCCOPY));
  }
  const std::vector<COLORREF>& px = platform::BitmapOf(colour)->pixels;
  EXPECT_EQ(px, (std::vector<COLORREF>{RGB(1, 2, 3), RGB(1, 2, 3), RGB(200, 100, 50), RGB(200, 100, 50)}));
  // Back into two tones: the source's background colour becomes white.
  HBITMAP back = CreateBitmap(4, 1, 1, 1, nullptr);
  {
    Canvas a(colour), b(back);
    SetBkColor(a.dc(), RGB(200, 100, 50));
    ASSERT_TRUE(StretchBlt(b.dc(), 0, 0, 4, 1, a.dc(), 0, 0, 4, 1, SRCCOPY));
  }
  Mono m = Read(back);
  EXPECT_FALSE(m.White(0, 0));
  EXPECT_FALSE(m.White(1, 0));
  EXPECT_TRUE(m.White(2, 0));
  EXPECT_TRUE(m.White(3, 0));
  DeleteObject(mono);
  DeleteObject(colour);
  DeleteObject(back);
}

}  // namespace
