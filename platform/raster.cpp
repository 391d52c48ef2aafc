// The raster code: bitmaps and what is drawn into them.
//
// Supports: CreateBitmap of one plane and one bit per pixel (rows of an even
// number of bytes, bit 1 white, most significant bit leftmost); PatBlt with
// PATCOPY and the context's brush (the stock white brush by default);
// TextOut of UTF-8 text in the selected font's cached glyphs (shaped by
// the font back end when the line needs it, FontFace::Shape), in the
// context's text colour on its background colour (opaque by default) at the
// top left of the character cell; GetBitmapBits; and
// CreateDIBitmap of uncompressed 1, 4, 8, 24 and 32 bit DIBs with RGB colour
// tables into a colour bitmap; GetTextOutRows (ours), the rows a TextOut
// would change. Everything drawn is clipped to the target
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

// Fills a box inside the bitmap. In a two-tone bitmap white is not put
// again in rows known to be white already (text drawn on a freshly filled
// page: each line's cell is white before its background is filled), and a
// white fill across the whole width makes its rows known white.
void FillBox(BitmapObject& bm, const Box& box, COLORREF color) {
  if (box.Empty()) return;
  if (!bm.mono) {
    for (int32_t y = box.top; y < box.bottom; ++y) FillSpan(bm, y, box.left, box.right, color);
    return;
  }
  if (!IsLight(color)) {
    Blackened(bm, box.top, box.bottom);
    for (int32_t y = box.top; y < box.bottom; ++y) FillSpan(bm, y, box.left, box.right, color);
    return;
  }
  // The rows known white, inside the box, are left out.
  int32_t skipFrom = box.bottom, skipTo = box.bottom;
  if (bm.whiteFrom < bm.whiteTo) {
    skipFrom = std::clamp(bm.whiteFrom, box.top, box.bottom);
    skipTo = std::clamp(bm.whiteTo, skipFrom, box.bottom);
  }
  for (int32_t y = box.top; y < skipFrom; ++y) FillSpan(bm, y, box.left, box.right, color);
  for (int32_t y = skipTo; y < box.bottom; ++y) FillSpan(bm, y, box.left, box.right, color);
  if (box.left <= 0 && box.right >= bm.width) Whitened(bm, box.top, box.bottom);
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




// Glyph rows are drawn from copies shifted into place: for a shift of s
// pixels (the pen's column modulo 8), row r's bytes moved right by s bits,
// one byte longer than the glyph's row and rounded up to whole 64-bit
// words, which are combined with the bitmap's bytes as they lie in memory.
int32_t WordsOf(const platform::Glyph& g) { return (g.rowBytes + 8) / 8; }

const std::vector<uint64_t>& ShiftedRowsOf(const platform::Glyph& g, int shift) {
  std::vector<uint64_t>& rows = g.shiftedRows[static_cast<size_t>(shift)];
  if (rows.empty() && g.height > 0 && g.rowBytes > 0) {
    const int32_t words = WordsOf(g);
    rows.resize(static_cast<size_t>(g.height) * words);
    // The row as big-endian words (the glyph's leftmost pixel the highest
    // bit), zero past its end, then shifted right across the words.
    std::vector<uint8_t> row(static_cast<size_t>(words) * 8);
    for (int32_t r = 0; r < g.height; ++r) {
      std::memcpy(row.data(), g.bits.data() + static_cast<size_t>(r) * g.rowBytes, static_cast<size_t>(g.rowBytes));
      std::fill(row.begin() + g.rowBytes, row.end(), 0);
      uint64_t* to = rows.data() + static_cast<size_t>(r) * words;
      uint64_t before = 0;
      for (int32_t c = 0; c < words; ++c) {
        const uint64_t word = LoadBigEndian64(row.data() + 8 * c);
        const uint64_t v = shift ? (word >> shift) | (before << (64 - shift)) : word;
        before = word;
        StoreBigEndian64(reinterpret_cast<uint8_t*>(to + c), v);
      }
    }
  }
  return rows;
}

// Combines rows of shifted ink words with the bitmap's bytes from `to` on,
// row after row `stride` bytes apart. Ink only sets (or only clears) bits.
template <bool InkWhite>
inline void PutInk(uint8_t* at, uint64_t v) {
  uint64_t d;
  std::memcpy(&d, at, 8);
  d = InkWhite ? d | v : d & ~v;
  std::memcpy(at, &d, 8);
}

template <bool InkWhite, int Words>
void BlitShiftedRowsOf(uint8_t* to, size_t stride, const uint64_t* ink, int32_t rows) {
  for (int32_t r = 0; r < rows; ++r, to += stride, ink += Words)
    for (int c = 0; c < Words; ++c) PutInk<InkWhite>(to + 8 * c, ink[c]);
}

template <bool InkWhite>
void BlitShiftedRows(uint8_t* to, size_t stride, const uint64_t* ink, int32_t rows, int32_t words) {
  switch (words) {
    case 1: return BlitShiftedRowsOf<InkWhite, 1>(to, stride, ink, rows);  // the usual glyph
    case 2: return BlitShiftedRowsOf<InkWhite, 2>(to, stride, ink, rows);
    case 3: return BlitShiftedRowsOf<InkWhite, 3>(to, stride, ink, rows);
    case 4: return BlitShiftedRowsOf<InkWhite, 4>(to, stride, ink, rows);
    default:
      for (int32_t r = 0; r < rows; ++r, to += stride, ink += words)
        for (int32_t c = 0; c < words; ++c) PutInk<InkWhite>(to + 8 * c, ink[c]);
  }
}

// Draws rows [r0, r1) of a glyph that lies wholly inside the clip
// horizontally into a two-tone bitmap, from its copy shifted into place.
// Ink sets bits (white ink) or clears them (black ink). The glyph's bits
// past its width are 0, so nothing changes right of the glyph; bytes past
// the row's end are written back unchanged, so only the bitmap's end needs
// a guard: rows whose words would pass it go a byte at a time.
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
  const std::vector<uint64_t>& shifted = ShiftedRowsOf(g, shift);
  const int32_t words = WordsOf(g);
  const size_t reach = static_cast<size_t>(words) * 8;
  int32_t whole = r1;
  while (whole > r0 && startOffset + static_cast<size_t>(whole - 1 - r0) * stride + reach > bm.bits.size()) --whole;
  if (whole > r0) {
    const uint64_t* ink = shifted.data() + static_cast<size_t>(r0) * words;
    if (inkWhite)
      BlitShiftedRows<true>(start, stride, ink, whole - r0, words);
    else
      BlitShiftedRows<false>(start, stride, ink, whole - r0, words);
  }
  const size_t size = bm.bits.size();
  for (int32_t r = std::max(whole, r0); r < r1; ++r) {
    const size_t at = startOffset + static_cast<size_t>(r - r0) * stride;
    const auto* ink = reinterpret_cast<const uint8_t*>(shifted.data() + static_cast<size_t>(r) * words);
    for (size_t k = 0; k < reach && at + k < size; ++k) {
      uint8_t& to = bm.bits[at + k];
      to = inkWhite ? static_cast<uint8_t>(to | ink[k]) : static_cast<uint8_t>(to & ~ink[k]);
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

  // The (UTF-8) line as it is measured: its glyphs from left to right.
  const platform::ShapedLine line = face->Shape(text, count);
  const int32_t width = line.width;
  if (c->bkMode == OPAQUE) {
    Box cell{x, y, int32_t{x} + width, int32_t{y} + face->Metrics().tmHeight};
    FillBox(*bm, Intersect(cell, clip), c->bkColor);
  }

  const COLORREF ink = c->textColor;
  const bool monoInkWhite = IsLight(ink);
  for (const platform::PlacedGlyph& placed : line.glyphs) {
    const platform::Glyph& g = *placed.glyph;
    const int32_t gx = int32_t{x} + placed.x + g.left;
    const int32_t gy = int32_t{y} + g.top + placed.dy;
    if (gx >= clip.right || gx + g.width <= clip.left || gy >= clip.bottom ||
        gy + g.height <= clip.top)
      continue;
    const int32_t r0 = std::max<int32_t>(0, clip.top - gy);
    const int32_t r1 = std::min<int32_t>(g.height, clip.bottom - gy);
    if (bm->mono && !monoInkWhite) Blackened(*bm, gy + r0, gy + r1);
    if (bm->mono && gx >= clip.left && gx + g.width <= clip.right)
      BlitGlyphRows(*bm, g, gx, gy, r0, r1, monoInkWhite);
    else
      PlotGlyphRows(*bm, g, gx, gy, r0, r1, clip, ink, monoInkWhite);
  }
  return TRUE;
}

BOOL GetTextOutRows(HDC dc, const char* text, int16_t count, int32_t* top, int32_t* bottom) {
  DeviceContext* c = platform::DeviceContextOf(dc);
  if (!c || !top || !bottom) return FALSE;
  const platform::FontFace* face = FaceFor(*c);
  if (!face) return FALSE;
  int32_t from = 0, to = face->Metrics().tmHeight;
  if (text && count > 0) {
    for (const platform::PlacedGlyph& placed : face->Shape(text, count).glyphs) {
      const platform::Glyph& g = *placed.glyph;
      if (g.height <= 0) continue;
      from = std::min<int32_t>(from, g.top + placed.dy);
      to = std::max<int32_t>(to, g.top + placed.dy + g.height);
    }
  }
  *top = from;
  *bottom = to;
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
