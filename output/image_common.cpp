// What every image format uses: depths, conversion tables, reading the
// rendered bitmap and the bands of a streaming writer.
#include "output/image_common.h"

#include <algorithm>

namespace {

// What one depth means: the bytes one source byte (8 pixels) becomes, and
// the entries of the colour table.
struct ImageDepthLayout {
  uint16_t depth;
  uint16_t bytesPerSourceByte;
  uint16_t tableEntries;
};
constexpr ImageDepthLayout kImageDepths[] = {{1, 1, 2}, {4, 4, 16}, {8, 8, 256}, {24, 24, 0}};

const ImageDepthLayout& DepthLayoutOf(uint16_t depth) {
  for (const ImageDepthLayout& d : kImageDepths)
    if (d.depth == depth) return d;
  return kImageDepths[0];
}

}  // namespace

uint16_t BytesPerSourceByte(uint16_t depth) { return DepthLayoutOf(depth).bytesPerSourceByte; }

uint16_t ColorTableEntries(uint16_t depth) { return DepthLayoutOf(depth).tableEntries; }

void BuildConversionTable(uint16_t depth, COLORREF text, COLORREF background, bool redFirst, BYTE* table) {
  for (int v = 0; v < 256; ++v) {
    BYTE* out = table + v * BytesPerSourceByte(depth);
    for (int p = 0; p < 8; ++p) {
      int bit = (v >> (7 - p)) & 1;
      switch (depth) {
        case 1:
          out[0] = static_cast<BYTE>(v);
          break;
        case 4:
          if (p % 2 == 0)
            out[p / 2] = static_cast<BYTE>(bit << 4);
          else
            out[p / 2] |= static_cast<BYTE>(bit);
          break;
        case 8:
          out[p] = static_cast<BYTE>(bit);
          break;
        case 24: {
          COLORREF c = bit ? background : text;
          out[3 * p + 0] = redFirst ? GetRValue(c) : GetBValue(c);
          out[3 * p + 1] = GetGValue(c);
          out[3 * p + 2] = redFirst ? GetBValue(c) : GetRValue(c);
          break;
        }
      }
    }
  }
}

uint16_t ImageDepth(uint16_t depth) {
  return (depth == 1 || depth == 4 || depth == 8 || depth == 24) ? depth : 1;
}

HGLOBAL CopyBitmapBits(HBITMAP bitmap, int16_t rows, BITMAP* info) {
  BITMAP bm;
  if (GetObject(bitmap, sizeof bm, &bm) == 0) return 0;
  if (bm.bmWidth <= 0 || bm.bmHeight <= 0 || bm.bmWidthBytes <= 0) return 0;
  if (bm.bmPlanes != 1 || bm.bmBitsPixel != 1) return 0;  // only two-tone bitmaps are packed
  // Rows are counted from the top and must lie inside the bitmap; anything
  // else would read past the copy of its bits.
  if (rows <= 0 || rows > bm.bmHeight) return 0;
  LONG bytes = static_cast<LONG>(bm.bmWidthBytes) * bm.bmHeight;
  HGLOBAL copy = GlobalAlloc(GHND, static_cast<DWORD>(bytes));
  if (!copy) return 0;
  BYTE* p = GlobalLock(copy);
  LONG got = GetBitmapBits(bitmap, bytes, p);
  GlobalUnlock(copy);
  if (got == 0) {
    GlobalFree(copy);
    return 0;
  }
  *info = bm;
  return copy;
}

const BYTE* BitmapRows(HBITMAP bitmap, int16_t rows, BITMAP* info) {
  BITMAP bm;
  if (GetObject(bitmap, sizeof bm, &bm) == 0) return nullptr;
  if (bm.bmWidth <= 0 || bm.bmHeight <= 0 || bm.bmWidthBytes <= 0) return nullptr;
  if (bm.bmPlanes != 1 || bm.bmBitsPixel != 1) return nullptr;
  if (rows <= 0 || rows > bm.bmHeight) return nullptr;
  const BYTE* bits = PeekBitmapBits(bitmap);
  if (bits) *info = bm;
  return bits;
}

HBITMAP CopyBitmapRows(HBITMAP bitmap, int32_t top, int16_t rows) {
  BITMAP bm;
  if (top < 0 || rows <= 0) return 0;
  const BYTE* bits = BitmapRows(bitmap, rows, &bm);
  if (!bits || int64_t{top} + rows > bm.bmHeight) return 0;
  // A bitmap of the same width has rows as many bytes apart.
  return CreateBitmap(static_cast<int16_t>(bm.bmWidth), rows, 1, 1,
                      bits + static_cast<size_t>(top) * static_cast<size_t>(bm.bmWidthBytes));
}

HGLOBAL BandBuffer(DWORD rowBytes, DWORD extra, int16_t rows, DWORD* bandRows, BYTE** data) {
  *bandRows = std::clamp<DWORD>(kImageBandBytes / std::max<DWORD>(rowBytes, 1), 1, static_cast<DWORD>(rows));
  const uint64_t bytes = uint64_t{*bandRows} * rowBytes + extra;
  HGLOBAL block = bytes > 0xFFFFFFFFull ? 0 : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(bytes));
  *data = block ? GlobalLock(block) : nullptr;
  return block;
}

void FreeBand(HGLOBAL block) {
  GlobalUnlock(block);
  GlobalFree(block);
}
