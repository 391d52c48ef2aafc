// The raster code: bitmaps and what is drawn into them.
//
// Supports: CreateBitmap of one plane and one bit per pixel (rows of an even
// number of bytes, bit 1 white, most significant bit leftmost); PatBlt with
// PATCOPY and the context's brush (the stock white brush by default);
// TextOut of UTF-8 text in the selected font's cached glyphs, in the
// context's text colour on its background colour (opaque by default) at the
// top left of the character cell; GetBitmapBits; and
// CreateDIBitmap of uncompressed 1, 4, 8, 24 and 32 bit DIBs with RGB colour
// tables into a colour bitmap. Everything drawn is clipped to the target
// bitmap and to the context's clipping rectangle.
// StretchBlt and BitBlt are raster_stretch.cpp's (their BMI2 kernels
// raster_bmi2.cpp's).
// Colour meets monochrome as the old display drivers did it: a colour drawn
// into a two-tone bitmap becomes white when it is light (luminance of half
// or more) and black otherwise; a two-tone source copied into colour takes
// the destination's text colour for black and its background colour for
// white; a colour source copied into two tones gives white where it equals
// the source context's background colour and black elsewhere.
// Does not support: other raster operations, mirroring by negative extents,
// pattern brushes, palette-index DIBs, compressed DIBs.
// A bitmap larger than the memory the system has available is refused (0),
// as the old system refused one it had no memory for.
// PeekBitmapBits (ours) reads a two-tone bitmap's bits in place.
// Fault switches: CreateBitmap, CreateDIBitmap, GetBitmapBits (also for
// PeekBitmapBits).
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/raster_internal.h"
#include "platform/hook_points.h"
#include "platform/text_codec.h"

namespace {

using platform::BitmapObject;
using platform::DeviceContext;
using namespace platform::raster;

bool FitsInMemory(uint64_t bytes) { return bytes <= GetFreeSpace(0); }

// Makes bm a colour bitmap of width x height pixels (neither below 0), all
// of them fill. False when it does not fit in memory.
bool MakeColourBitmap(int32_t width, int32_t height, COLORREF fill, BitmapObject& bm) {
  if (!FitsInMemory(static_cast<uint64_t>(width) * height * sizeof(COLORREF))) return false;
  bm.width = static_cast<int16_t>(width);
  bm.height = static_cast<int16_t>(height);
  bm.widthBytes = static_cast<int16_t>(std::min<int32_t>(width * 4, 0x7FFE));
  bm.mono = false;
  try {
    bm.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Fills [x0, x1) of row y.
void FillSpan(BitmapObject& bm, int32_t y, int32_t x0, int32_t x1, COLORREF color) {
  if (x0 >= x1) return;
  if (!bm.mono) {
    std::fill(bm.pixels.begin() + static_cast<size_t>(y) * bm.width + x0,
              bm.pixels.begin() + static_cast<size_t>(y) * bm.width + x1, color);
    return;
  }
  const bool white = IsLight(color);
  BYTE* row = bm.bits.data() + static_cast<size_t>(y) * bm.widthBytes;
  while (x0 < x1 && (x0 & 7)) SetMonoBit(bm, x0++, y, white);
  while (x0 < x1 && (x1 & 7)) SetMonoBit(bm, --x1, y, white);
  if (x0 < x1) std::memset(row + (x0 >> 3), white ? 0xFF : 0x00, static_cast<size_t>((x1 - x0) >> 3));
}

void FillBox(BitmapObject& bm, const Box& box, COLORREF color) {
  for (int32_t y = box.top; y < box.bottom; ++y) FillSpan(bm, y, box.left, box.right, color);
}

int16_t MonoRowBytes(int32_t width) { return static_cast<int16_t>(((width + 15) / 16) * 2); }

// The face of the context's font, opened on first use; null when the font
// back end has none to give.
const platform::FontFace* FaceFor(const DeviceContext& dc) {
  platform::FontObject* font = platform::FontOf(dc.font);
  if (!font) font = platform::FontOf(GetStockObject(SYSTEM_FONT));
  if (!font) return nullptr;
  if (!font->face) font->face = platform::OpenFontFace(font->logFont);
  return font->face.get();
}




// Glyph rows are drawn in pieces of 56 pixels (7 bytes), each shifted by up
// to 7 pixels inside one 64-bit word.
constexpr int32_t kPieceBytes = 7;

int32_t PiecesOf(const platform::Glyph& g) { return (g.rowBytes + kPieceBytes - 1) / kPieceBytes; }

// The glyph's rows as pieces: piece c of row r (bytes 7c to 7c + 6 of the
// row) in the high 56 bits of word r x pieces + c.
const std::vector<uint64_t>& WideRowsOf(const platform::Glyph& g) {
  if (g.wideRows.empty() && g.height > 0 && g.rowBytes > 0) {
    const int32_t pieces = PiecesOf(g);
    g.wideRows.resize(static_cast<size_t>(g.height) * pieces);
    for (int32_t r = 0; r < g.height; ++r) {
      const uint8_t* from = g.bits.data() + static_cast<size_t>(r) * g.rowBytes;
      for (int32_t c = 0; c < pieces; ++c) {
        uint64_t v = 0;
        for (int32_t k = 0; k < kPieceBytes && c * kPieceBytes + k < g.rowBytes; ++k)
          v |= uint64_t{from[c * kPieceBytes + k]} << (56 - 8 * k);
        g.wideRows[static_cast<size_t>(r) * pieces + c] = v;
      }
    }
  }
  return g.wideRows;
}

// Combines rows of ink pieces, each shifted right by `shift` pixels, with
// the eight bitmap bytes from piece c's first byte of each row. The eight
// bytes of neighbouring pieces overlap by one; ink only sets (or only
// clears) bits, so the order does not matter.
template <bool InkWhite>
void BlitWideRows(uint8_t* to, size_t stride, const uint64_t* ink, int32_t rows, int32_t pieces, int shift) {
  if (pieces == 1) {  // the usual glyph: one word a row
    for (int32_t r = 0; r < rows; ++r) {
      uint8_t* const row = to + static_cast<size_t>(r) * stride;
      const uint64_t d = LoadBigEndian64(row);
      const uint64_t v = ink[r] >> shift;
      StoreBigEndian64(row, InkWhite ? d | v : d & ~v);
    }
    return;
  }
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* const row = to + static_cast<size_t>(r) * stride;
    const uint64_t* const rowInk = ink + static_cast<size_t>(r) * pieces;
    for (int32_t c = 0; c < pieces; ++c) {
      uint8_t* at = row + c * kPieceBytes;
      const uint64_t d = LoadBigEndian64(at);
      const uint64_t v = rowInk[c] >> shift;
      StoreBigEndian64(at, InkWhite ? d | v : d & ~v);
    }
  }
}

// Draws rows [r0, r1) of a glyph that lies wholly inside the clip
// horizontally into a two-tone bitmap: each glyph row is shifted into place
// a 56-pixel piece at a time and combined with the bitmap bytes it covers.
// Ink sets bits (white ink) or clears them (black ink). The glyph's bits
// past its width are 0, so nothing changes right of the glyph; bytes past
// the row's end are written back unchanged, so only the bitmap's end needs
// a guard: rows whose last eight bytes would pass it go a byte at a time.
void BlitGlyphRows(BitmapObject& bm, const platform::Glyph& g, int32_t gx, int32_t gy, int32_t r0,
                   int32_t r1, bool inkWhite) {
  if (g.rowBytes <= 0 || r0 >= r1) return;
  const int shift = gx & 7;
  const size_t stride = static_cast<size_t>(bm.widthBytes);
  // Rows are addressed from row r0, the first drawn: the clip keeps it and
  // column gx inside the bitmap, while the glyph's own top row may lie above
  // it (and an address there does not exist).
  const size_t startOffset = static_cast<size_t>(gy + r0) * stride + static_cast<size_t>(gx >> 3);
  uint8_t* const start = bm.bits.data() + startOffset;
  const std::vector<uint64_t>& wide = WideRowsOf(g);
  const int32_t pieces = PiecesOf(g);
  const size_t reach = static_cast<size_t>(pieces - 1) * kPieceBytes + 8;
  int32_t whole = r1;
  while (whole > r0 && startOffset + static_cast<size_t>(whole - 1 - r0) * stride + reach > bm.bits.size()) --whole;
  if (whole > r0) {
    const uint64_t* ink = wide.data() + static_cast<size_t>(r0) * pieces;
    if (inkWhite)
      BlitWideRows<true>(start, stride, ink, whole - r0, pieces, shift);
    else
      BlitWideRows<false>(start, stride, ink, whole - r0, pieces, shift);
  }
  const size_t size = bm.bits.size();
  for (int32_t r = std::max(whole, r0); r < r1; ++r) {
    for (int32_t c = 0; c < pieces; ++c) {
      const size_t at = startOffset + static_cast<size_t>(r - r0) * stride + static_cast<size_t>(c) * kPieceBytes;
      const uint64_t ink = wide[static_cast<size_t>(r) * pieces + c] >> shift;
      for (size_t k = 0; k < 8 && at + k < size; ++k) {
        uint8_t& to = bm.bits[at + k];
        const uint8_t b = static_cast<uint8_t>(ink >> (56 - 8 * k));
        to = inkWhite ? static_cast<uint8_t>(to | b) : static_cast<uint8_t>(to & ~b);
      }
    }
  }
}

// Draws rows [r0, r1) of a glyph pixel by pixel, each cut to the clip: for
// a glyph that meets the clip's left or right edge, and for colour bitmaps.
void PlotGlyphRows(BitmapObject& bm, const platform::Glyph& g, int32_t gx, int32_t gy, int32_t r0,
                   int32_t r1, const Box& clip, COLORREF ink, bool monoInkWhite) {
  for (int32_t r = r0; r < r1; ++r) {
    const int32_t py = gy + r;
    const uint8_t* row = g.bits.data() + static_cast<size_t>(r) * g.rowBytes;
    for (int32_t k = 0; k < g.rowBytes; ++k) {
      uint8_t v = row[k];
      if (!v) continue;
      for (int32_t b = 0; b < 8; ++b) {
        if (!((v >> (7 - b)) & 1)) continue;
        const int32_t col = k * 8 + b;
        if (col >= g.width) break;
        const int32_t px = gx + col;
        if (px < clip.left || px >= clip.right) continue;
        if (bm.mono)
          SetMonoBit(bm, px, py, monoInkWhite);
        else
          bm.pixels[static_cast<size_t>(py) * bm.width + px] = ink;
      }
    }
  }
}

}  // namespace


HBITMAP CreateBitmap(int16_t width, int16_t height, UINT planes, UINT bitsPerPixel,
                     const void* bits) {
  if (platform::FaultHit(platform::Fault::CreateBitmap)) return 0;
  if (width < 0 || height < 0 || planes != 1 || bitsPerPixel != 1) return 0;
  BitmapObject bm;
  bm.width = width;
  bm.height = height;
  bm.widthBytes = MonoRowBytes(width);
  bm.mono = true;
  const size_t bytes = static_cast<size_t>(bm.widthBytes) * static_cast<size_t>(height);
  if (!FitsInMemory(bytes)) return 0;
  try {
    bm.bits.resize(bytes);  // zero, untouched until drawn
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (bits && bytes) std::memcpy(bm.bits.data(), bits, bytes);
  return platform::NewGdiObject(std::move(bm));
}

LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* bits) {
  if (platform::FaultHit(platform::Fault::GetBitmapBits)) return 0;
  BitmapObject* bm = platform::BitmapOf(bitmap);
  if (!bm || !bits || bytes <= 0) return 0;
  if (bm->mono) {
    size_t n = std::min(static_cast<size_t>(bytes), bm->bits.size());
    std::memcpy(bits, bm->bits.data(), n);
    return static_cast<LONG>(n);
  }
  // Colour: each pixel as four bytes, 0x00BBGGRR little-endian.
  size_t n = std::min(static_cast<size_t>(bytes), bm->pixels.size() * 4);
  BYTE* out = static_cast<BYTE*>(bits);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<BYTE>(bm->pixels[i / 4] >> (8 * (i % 4)));
  return static_cast<LONG>(n);
}

const BYTE* PeekBitmapBits(HBITMAP bitmap) {
  if (platform::FaultHit(platform::Fault::GetBitmapBits)) return nullptr;
  BitmapObject* bm = platform::BitmapOf(bitmap);
  if (!bm || !bm->mono || bm->bits.empty()) return nullptr;
  return bm->bits.data();
}

BOOL PatBlt(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, DWORD rop) {
  DeviceContext* c = platform::DeviceContextOf(dc);
  if (!c || rop != PATCOPY) return FALSE;
  BitmapObject* bm = platform::TargetOf(*c);
  if (!bm) return TRUE;  // nothing to draw on
  platform::BrushObject* brush = platform::BrushOf(c->brush ? c->brush : GetStockObject(WHITE_BRUSH));
  if (!brush || brush->null) return TRUE;
  Box box{x, y, int32_t{x} + width, int32_t{y} + height};
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.top > box.bottom) std::swap(box.top, box.bottom);
  FillBox(*bm, Intersect(box, DrawableBox(*c, *bm)), brush->color);
  return TRUE;
}

BOOL TextOut(HDC dc, int16_t x, int16_t y, const char* text, int16_t count) {
  DeviceContext* c = platform::DeviceContextOf(dc);
  if (!c || !text || count < 0) return FALSE;
  const platform::FontFace* face = FaceFor(*c);
  if (!face) return FALSE;
  BitmapObject* bm = platform::TargetOf(*c);
  if (!bm) return TRUE;
  const Box clip = DrawableBox(*c, *bm);
  if (clip.Empty() || count == 0) return TRUE;

  // One glyph per character of the (UTF-8) text.
  const std::vector<const platform::Glyph*> glyphs = platform::GlyphRun(*face, text, count);
  int32_t width = 0;
  for (const platform::Glyph* g : glyphs) width += g->advance;
  if (c->bkMode == OPAQUE) {
    Box cell{x, y, int32_t{x} + width, int32_t{y} + face->Metrics().tmHeight};
    FillBox(*bm, Intersect(cell, clip), c->bkColor);
  }

  const COLORREF ink = c->textColor;
  const bool monoInkWhite = IsLight(ink);
  int32_t pen = x;
  for (const platform::Glyph* glyph : glyphs) {
    const platform::Glyph& g = *glyph;
    const int32_t gx = pen + g.left;
    const int32_t gy = int32_t{y} + g.top;
    pen += g.advance;
    if (gx >= clip.right || gx + g.width <= clip.left || gy >= clip.bottom ||
        gy + g.height <= clip.top)
      continue;
    const int32_t r0 = std::max<int32_t>(0, clip.top - gy);
    const int32_t r1 = std::min<int32_t>(g.height, clip.bottom - gy);
    if (bm->mono && gx >= clip.left && gx + g.width <= clip.right)
      BlitGlyphRows(*bm, g, gx, gy, r0, r1, monoInkWhite);
    else
      PlotGlyphRows(*bm, g, gx, gy, r0, r1, clip, ink, monoInkWhite);
  }
  return TRUE;
}

HBITMAP CreateBitmapIndirect(const BITMAP* description) {
  if (!description) return 0;
  if (description->bmBitsPixel == 1 && description->bmPlanes == 1)
    return CreateBitmap(description->bmWidth, description->bmHeight, 1, 1, nullptr);
  if (platform::FaultHit(platform::Fault::CreateBitmap)) return 0;
  const int32_t width = description->bmWidth, height = description->bmHeight;
  if (width < 0 || height < 0) return 0;
  BitmapObject bm;
  if (!MakeColourBitmap(width, height, 0x00FFFFFF, bm)) return 0;
  return platform::NewGdiObject(std::move(bm));
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const void* info, UINT usage) {
  if (platform::FaultHit(platform::Fault::CreateDIBitmap)) return 0;
  if (!header || usage != DIB_RGB_COLORS || header->biCompression != 0) return 0;
  const int64_t width = header->biWidth;
  const int64_t height = header->biHeight < 0 ? -int64_t{header->biHeight} : header->biHeight;
  const uint16_t depth = header->biBitCount;
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return 0;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) return 0;
  BitmapObject bm;
  if (!MakeColourBitmap(static_cast<int32_t>(width), static_cast<int32_t>(height), 0, bm)) return 0;

  if ((init & CBM_INIT) && bits) {
    // The colour table follows the information header in the info block.
    COLORREF table[256] = {};
    int entries = 0;
    if (depth <= 8) {
      if (!info) return 0;
      const BYTE* p = static_cast<const BYTE*>(info);
      DWORD infoSize = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
      entries = header->biClrUsed ? static_cast<int>(std::min<DWORD>(header->biClrUsed, 256)) : 1 << depth;
      const BYTE* rgb = p + infoSize;
      for (int i = 0; i < entries; ++i) table[i] = RGB(rgb[4 * i + 2], rgb[4 * i + 1], rgb[4 * i]);
    }
    const size_t rowBytes = static_cast<size_t>(((width * depth + 31) / 32) * 4);
    const BYTE* rows = static_cast<const BYTE*>(bits);
    const bool bottomUp = header->biHeight > 0;
    for (int64_t r = 0; r < height; ++r) {
      const BYTE* row = rows + static_cast<size_t>(r) * rowBytes;
      COLORREF* to = bm.pixels.data() + static_cast<size_t>(bottomUp ? height - 1 - r : r) * width;
      for (int64_t x = 0; x < width; ++x) {
        COLORREF c = 0;
        switch (depth) {
          case 1: c = table[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
          case 4: c = table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]; break;
          case 8: c = table[row[x]]; break;
          case 24: c = RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
          case 32: c = RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
        }
        to[x] = c;
      }
    }
  }
  return platform::NewGdiObject(std::move(bm));
}
