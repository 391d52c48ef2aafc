// PNG files: packing the rendered bitmap through the platform's PNG encoder.
#include "output/png_format.h"

#include <cstring>
#include <new>

#include "output/image_file_out.h"
#include "output/pixel_groups.h"
#include "state/ids.h"

namespace {

// The copied bits of the rendered bitmap and the conversion of one of its
// source bytes (8 pixels) into the bytes of a PNG row.
struct PngRows {
  const BYTE* bits = nullptr;
  DWORD sourceRowBytes = 0;  // the bitmap's own row length
  DWORD used = 0;            // source bytes of a row that carry pixels
  DWORD rowBytes = 0;        // bytes of a PNG row
  uint16_t perSourceByte = 1;
  BYTE conversion[256 * 24] = {};
};

// One row of the image, top row first. What the last source byte gives past
// the row's end is dropped; the bits past the width in the row's last byte
// come from the bitmap's padding and carry no meaning.
BOOL FillPngRow(void* context, int32_t y, BYTE* out) {
  const PngRows& r = *static_cast<const PngRows*>(context);
  const BYTE* src = r.bits + static_cast<uint64_t>(y) * r.sourceRowBytes;
  CopyPixelGroups(r.conversion, r.perSourceByte, src, r.used, r.rowBytes, out);
  return TRUE;
}

}  // namespace

uint32_t PixelsPerMeter(uint16_t dotsPerInch) {
  return static_cast<uint32_t>((dotsPerInch * 10000ull + 127) / 254);
}

HGLOBAL PackPng(HBITMAP bitmap, int16_t rows, COLORREF textColor, COLORREF backgroundColor,
                uint16_t requestedDepth, uint16_t xResolution, uint16_t yResolution) {
  const uint16_t depth = ImageDepth(requestedDepth);
  BITMAP bm;
  HGLOBAL copy = CopyBitmapBits(bitmap, rows, &bm);
  if (!copy) return 0;

  // The BMP's colour table: text, background, then black.
  COLORREF palette[256] = {textColor, backgroundColor};
  PNGINFO info;
  info.width = bm.bmWidth;
  info.height = rows;
  info.bitsPerPixel = depth;
  if (depth != 24) {
    info.palette = palette;
    info.paletteEntries = static_cast<uint16_t>(1u << depth);
  }
  if (xResolution && yResolution) {
    info.xPixelsPerMeter = PixelsPerMeter(xResolution);
    info.yPixelsPerMeter = PixelsPerMeter(yResolution);
  }

  auto* r = new (std::nothrow) PngRows;
  if (!r) {
    GlobalFree(copy);
    return 0;
  }
  r->bits = GlobalLock(copy);
  r->sourceRowBytes = static_cast<DWORD>(bm.bmWidthBytes);
  r->used = (static_cast<DWORD>(bm.bmWidth) + 7) / 8;
  r->rowBytes = (static_cast<DWORD>(bm.bmWidth) * depth + 7) / 8;
  r->perSourceByte = depth;  // 1, 4, 8 or 24 bytes for 8 pixels
  // Index 0 for ink, 1 for paper, as in the BMP; at 24 bits the colours
  // themselves, red first.
  BuildConversionTable(depth, textColor, backgroundColor, true, r->conversion);

  HGLOBAL png = CreatePngImage(&info, FillPngRow, r);
  delete r;
  GlobalUnlock(copy);
  GlobalFree(copy);
  return png;
}

DWORD WritePngFile(HGLOBAL png, const char* path) {
  static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const DWORD bytes = GlobalSize(png);
  BYTE* block = GlobalLock(png);
  if (!block) return ResultPair(TITLE_FILESYSTEM, 16);
  // A block that does not hold a PNG file is never written.
  if (bytes < sizeof kSignature || std::memcmp(block, kSignature, sizeof kSignature) != 0) {
    GlobalUnlock(png);
    return ResultPair(TITLE_FILESYSTEM, 16);
  }
  DWORD result = WriteImageBytes(path, block, bytes);
  GlobalUnlock(png);
  return result;
}

HGLOBAL PackPngImage(const ImageRequest& r) {
  return PackPng(r.bitmap, r.rows, r.textColor, r.backgroundColor, r.depth, r.xResolution, r.yResolution);
}

DWORD SavePngFile(const ImageRequest& request, const char* path) {
  HGLOBAL image = PackPngImage(request);
  if (!image) return ResultPair(TITLE_MEMORY, 4);
  const DWORD result = WritePngFile(image, path);
  GlobalFree(image);
  return result;
}
