// Packing the rendered two-tone bitmap into a DIB at the chosen depth and
// colours, and the display bitmap and PCX image made from it.
#include "output/image_packing.h"

#include <cstring>

#include "state/ids.h"
#include "output/image_files.h"
#include "output/png_files.h"

namespace {

// What one depth means for a DIB: the bytes one source byte (8 pixels)
// becomes, and the entries of the colour table.
struct DibDepth {
  // The lookup key. DibDepthOf compares it exactly, so callers pass a depth through ImageDepth
  // first.
  uint16_t depth;
  // Eight pixels of `depth` bits fill `depth` bytes, so this equals the depth: 8 x 4 bits is 4
  // bytes.
  uint16_t bytesPerSourceByte;
  uint16_t tableEntries;
};
constexpr DibDepth kDibDepths[] = {{1, 1, 2}, {4, 4, 16}, {8, 8, 256}, {24, 24, 0}};

// An unlisted depth gets the two-tone entry, the same fallback ImageDepth makes.
const DibDepth& DibDepthOf(uint16_t depth) {
  for (const DibDepth& d : kDibDepths)
    if (d.depth == depth) return d;
  return kDibDepths[0];
}

}  // namespace

// Expands each possible source byte once, so that packing a row is a copy per 8 pixels. `table`
// needs 256 x depth bytes, 6144 at depth 24. At depth 4, source byte 0xA0 (pixels 1,0,1,0,0,0,0,0)
// becomes 10 10 00 00.
void BuildConversionTable(uint16_t depth, COLORREF text, COLORREF background, bool redFirst, BYTE* table) {
  for (int v = 0; v < 256; ++v) {
    BYTE* out = table + v * DibDepthOf(depth).bytesPerSourceByte;
    for (int p = 0; p < 8; ++p) {
      // The leftmost pixel is the highest bit.
      int bit = (v >> (7 - p)) & 1;
      switch (depth) {
        case 1:
          out[0] = static_cast<BYTE>(v);
          break;
        case 4:
          // The even pixel assigns the whole byte and the odd one ORs into its low half, so the
          // table need not start zeroed, but the pixels must be taken in order.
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

// Rounds up to whole bytes, then to a multiple of 4 as DIB rows require: width 10 at depth 4 is 40
// bits, 5 bytes, stored as 8.
DWORD DibRowBytes(int16_t width, uint16_t depth) {
  DWORD bits = static_cast<DWORD>(static_cast<uint16_t>(width)) * ImageDepth(depth);
  return (((bits + 7) >> 3) + 3) & ~DWORD{3};
}

// 48 bytes at depth 1, 104 at 4, 1064 at 8 and 40 at 24, which has no colour table.
DWORD DibHeaderBytes(uint16_t depth) { return 40 + 4 * DWORD{DibDepthOf(ImageDepth(depth)).tableEntries}; }

DWORD DibImageBytes(int16_t width, int16_t rows, uint16_t depth) {
  return DibRowBytes(width, depth) * static_cast<uint16_t>(rows);
}

// On success the caller owns the returned unlocked block and must free it; `info` is filled only
// then.
HGLOBAL CopyBitmapBits(HBITMAP bitmap, int16_t rows, BITMAP* info) {
  BITMAP bm;
  if (GetObject(bitmap, sizeof bm, &bm) == 0) return 0;
  if (bm.bmWidth <= 0 || bm.bmHeight <= 0 || bm.bmWidthBytes <= 0) return 0;
  if (bm.bmPlanes != 1 || bm.bmBitsPixel != 1) return 0;  // only two-tone bitmaps are packed
  // Rows are counted from the top and must lie inside the bitmap; anything
  // else would read past the copy of its bits.
  if (rows <= 0 || rows > bm.bmHeight) return 0;
  // Copies the full height even when fewer rows are wanted; PackDib finds its rows by offset from
  // the top.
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

void FillDibHeader(BYTE* block, int16_t width, int16_t rows, uint16_t requestedDepth, COLORREF textColor,
                   COLORREF backgroundColor) {
  const uint16_t depth = ImageDepth(requestedDepth);
  const DibDepth& layout = DibDepthOf(depth);
  std::memset(block, 0, DibHeaderBytes(depth));
  Put32LE(block + 0, 40);
  Put32LE(block + 4, static_cast<uint32_t>(static_cast<int32_t>(width)));
  // A positive height declares the rows bottom-up, the order PackDib stores them in.
  Put32LE(block + 8, static_cast<uint32_t>(static_cast<int32_t>(rows)));
  Put16LE(block + 12, 1);
  Put16LE(block + 14, depth);
  Put32LE(block + 16, 0);
  // Zero is allowed for an uncompressed DIB; WriteBmpFile then works the size out from width,
  // height and depth.
  Put32LE(block + 20, 0);
  Put32LE(block + 24, 0);
  Put32LE(block + 28, 0);
  Put32LE(block + 32, layout.tableEntries);
  Put32LE(block + 36, 2);
  if (layout.tableEntries) {
    BYTE* table = block + 40;  // blue, green, red, 0; entries past 1 stay 0
    // Entry 0 is the text colour and entry 1 the background, matching the bit values that the
    // conversion table writes as indexes.
    table[0] = GetBValue(textColor);
    table[1] = GetGValue(textColor);
    table[2] = GetRValue(textColor);
    table[4] = GetBValue(backgroundColor);
    table[5] = GetGValue(backgroundColor);
    table[6] = GetRValue(backgroundColor);
  }
}

// `per_` and `rowBytes_` are computed from `depth_`, so the class must declare `depth_` before
// them. `used_` counts source bytes holding pixels: 2 for width 10.
DibRowPacker::DibRowPacker(int16_t width, uint16_t requestedDepth, COLORREF textColor,
                           COLORREF backgroundColor)
    : depth_(ImageDepth(requestedDepth)),
      per_(DibDepthOf(depth_).bytesPerSourceByte),
      used_((static_cast<DWORD>(static_cast<uint16_t>(width)) + 7) / 8),
      rowBytes_(DibRowBytes(width, depth_)) {
  // Blue goes first, the byte order of 24-bit DIB pixels.
  BuildConversionTable(depth_, textColor, backgroundColor, false, conversion_);
}

void DibRowPacker::Pack(const BYTE* src, BYTE* dst) const {
  DWORD at = 0;
  if (depth_ == 1) {
    at = used_ < rowBytes_ ? used_ : rowBytes_;
    std::memcpy(dst, src, at);
  } else {
    // Converted output that would run past the row is dropped.
    for (DWORD s = 0; s < used_ && at < rowBytes_; ++s) {
      // Width 10 at depth 24 has 32-byte rows: the first source byte gives 24 bytes, the second
      // only 8 of its 24.
      DWORD n = rowBytes_ - at < per_ ? rowBytes_ - at : per_;
      std::memcpy(dst + at, conversion_ + src[s] * per_, n);
      at += n;
    }
  }
  // Only depth 1 can leave room here, since the other depths convert whole groups of 8 pixels and
  // reach the row's end. Width 10 gives 2 copied bytes and 2 of 0xFF.
  if (at < rowBytes_) std::memset(dst + at, 0xFF, rowBytes_ - at);
}

// Returns one unlocked block, header, colour table and rows, that the caller frees; 0 on failure.
// `bitmap` is not deleted.
HGLOBAL PackDib(HBITMAP bitmap, int16_t rows, COLORREF textColor, COLORREF backgroundColor,
                uint16_t requestedDepth) {
  const uint16_t depth = ImageDepth(requestedDepth);

  BITMAP bm;
  HGLOBAL copy = CopyBitmapBits(bitmap, rows, &bm);
  if (!copy) return 0;

  const DWORD headerBytes = DibHeaderBytes(depth);
  const DWORD rowBytes = DibRowBytes(bm.bmWidth, depth);
  const DWORD imageBytes = DibImageBytes(bm.bmWidth, rows, depth);
  HGLOBAL dib = GlobalAlloc(GHND, headerBytes + imageBytes);
  if (!dib) {
    GlobalFree(copy);
    return 0;
  }

  BYTE* block = GlobalLock(dib);
  FillDibHeader(block, bm.bmWidth, rows, depth, textColor, backgroundColor);
  // Built once before the loop, because the constructor fills the whole conversion table.
  const DibRowPacker packer(bm.bmWidth, depth, textColor, backgroundColor);
  const BYTE* bits = GlobalLock(copy);
  for (DWORD d = 0; d < static_cast<DWORD>(rows); ++d) {
    // The bottom line of the text is the first row in memory.
    const BYTE* src = bits + static_cast<DWORD>(rows - 1 - d) * static_cast<DWORD>(bm.bmWidthBytes);
    packer.Pack(src, block + headerBytes + d * rowBytes);
  }
  GlobalUnlock(copy);
  GlobalFree(copy);
  GlobalUnlock(dib);
  return dib;
}

// The result's kind depends on the type: a bitmap handle for OUTPUT_DISPLAY, a memory block for
// BMP and DIB. The resolutions matter only to PNG.
HANDLE PackImage(WORD outputType, HBITMAP bitmap, int16_t rows, COLORREF textColor,
                 COLORREF backgroundColor, uint16_t depth, uint16_t xResolution,
                 uint16_t yResolution) {
  switch (outputType) {
    case OUTPUT_DISPLAY: {
      HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
      HBITMAP result = 0;
      HGLOBAL dib = PackDib(bitmap, rows, textColor, backgroundColor, depth);
      if (dib) {
        BYTE* block = GlobalLock(dib);
        BITMAPINFOHEADER header;
        header.biSize = Get32LE(block + 0);
        header.biWidth = static_cast<LONG>(Get32LE(block + 4));
        header.biHeight = static_cast<LONG>(Get32LE(block + 8));
        header.biPlanes = static_cast<WORD>(Get16LE(block + 12));
        header.biBitCount = static_cast<WORD>(Get16LE(block + 14));
        header.biCompression = Get32LE(block + 16);
        header.biSizeImage = Get32LE(block + 20);
        header.biClrUsed = Get32LE(block + 32);
        header.biClrImportant = Get32LE(block + 36);
        // The packed block doubles as the BITMAPINFO, since its colour table directly follows the
        // 40-byte header; the pixels start after that table.
        result = CreateDIBitmap(display, &header, CBM_INIT,
                                block + DibHeaderBytes(header.biBitCount), block, DIB_RGB_COLORS);
        // The new bitmap holds its own pixels, so the DIB can go.
        GlobalUnlock(dib);
        GlobalFree(dib);
      }
      if (display) DeleteDC(display);
      // This case uses up the caller's bitmap, even when packing failed and the result is 0. The
      // BMP and DIB cases leave it alone.
      DeleteObject(bitmap);
      return result;
    }
    case OUTPUT_BMP:
    case OUTPUT_DIB:
      return PackDib(bitmap, rows, textColor, backgroundColor, depth);
    case OUTPUT_PCX:
      return PackPcx(bitmap, rows, textColor, backgroundColor, depth);
    case OUTPUT_PNG:
      return PackPng(bitmap, rows, textColor, backgroundColor, depth, xResolution, yResolution);
    default:
      return 0;
  }
}
