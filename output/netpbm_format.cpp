/*
 * Turns a rendered two-tone bitmap into a netpbm file image held in one memory block, and writes
 * such a block to disk. Pack builds both kinds, a text header followed directly by rows from the
 * top down, with a flag choosing packed bits or three bytes per pixel. Write checks the block's
 * signature before handing it to the file writer and leaves it allocated, while Save also frees
 * it.
 */
#include "output/netpbm_format.h"

#include <cstdio>
#include <cstring>

#include "output/image_file_out.h"
#include "state/ids.h"

namespace {

// The weights add up to 1000, so luma is brightness times 1000 and needs no division. Grey 128
// gives exactly 128000 and counts as light; pure red gives 76245 and counts as dark.
bool IsDark(COLORREF color) {
  const unsigned luma = 299u * GetRValue(color) + 587u * GetGValue(color) + 114u * GetBValue(color);
  return luma < 128u * 1000u;
}

// A P4 (pixmap false) or P6 file of the request in one block.
HGLOBAL Pack(const ImageRequest& r, bool pixmap) {
  BITMAP bm;
  HGLOBAL copy = CopyBitmapBits(r.bitmap, r.rows, &bm);
  if (!copy) return 0;
  const uint32_t width = static_cast<uint32_t>(bm.bmWidth), rows = static_cast<uint32_t>(r.rows);
  char head[64];
  const int headBytes = pixmap ? std::snprintf(head, sizeof head, "P6\n%u %u\n255\n", width, rows)
                               : std::snprintf(head, sizeof head, "P4\n%u %u\n", width, rows);
  // Bytes of a row that hold pixels; the source rows are bmWidthBytes apart, which may be more, so
  // the two must not be interchanged.
  const size_t used = (width + 7) / 8;
  const size_t rowBytes = pixmap ? static_cast<size_t>(width) * 3 : used;
  const size_t total = static_cast<size_t>(headBytes) + rowBytes * rows;
  if (total > 0xFFFFFFFFu) {
    GlobalFree(copy);
    return 0;
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(total));
  if (!block) {
    GlobalFree(copy);
    return 0;
  }
  BYTE* out = GlobalLock(block);
  const BYTE* bits = GlobalLock(copy);
  std::memcpy(out, head, static_cast<size_t>(headBytes));
  BYTE* at = out + headBytes;
  // Ink is bit 0 of the rendered bitmap, paper bit 1.
  BYTE table[256 * 24];
  if (pixmap) BuildConversionTable(24, r.textColor, r.backgroundColor, true, table);
  const bool inkDark = IsDark(r.textColor), paperDark = IsDark(r.backgroundColor);
  for (uint32_t y = 0; y < rows; ++y) {
    const BYTE* source = bits + static_cast<size_t>(y) * bm.bmWidthBytes;
    if (pixmap) {
      for (uint32_t x = 0; x < width; x += 8) {
        // The last group may be partial: at width 10 the second source byte yields 2 pixels, 6
        // bytes.
        const uint32_t n = width - x < 8 ? width - x : 8;
        std::memcpy(at, &table[static_cast<size_t>(source[x / 8]) * 24], n * 3);
        at += n * 3;
      }
    } else {
      // P4 wants 1 for black, so dark ink inverts the source bits and dark paper takes them as
      // they are. Two dark colours give all ones, two light ones all zeros.
      for (size_t i = 0; i < used; ++i)
        at[i] = static_cast<BYTE>((inkDark ? ~source[i] : 0) | (paperDark ? source[i] : 0));
      // The bits past the width are 0, as netpbm writes them.
      if (width % 8) at[used - 1] &= static_cast<BYTE>(0xFF << (8 - width % 8));
      at += used;
    }
  }
  GlobalUnlock(copy);
  GlobalFree(copy);
  GlobalUnlock(block);
  return block;
}

DWORD Write(HGLOBAL image, const char* path, char kind) {
  const DWORD bytes = GlobalSize(image);
  BYTE* block = GlobalLock(image);
  if (!block) return ResultPair(TITLE_FILESYSTEM, 16);
  if (bytes < 3 || block[0] != 'P' || block[1] != kind || block[2] != '\n') {
    GlobalUnlock(image);
    return ResultPair(TITLE_FILESYSTEM, 16);
  }
  DWORD result = WriteImageBytes(path, block, bytes);
  GlobalUnlock(image);
  return result;
}

DWORD Save(HGLOBAL image, const char* path, char kind) {
  if (!image) return ResultPair(TITLE_MEMORY, 4);
  const DWORD result = Write(image, path, kind);
  GlobalFree(image);
  return result;
}

}  // namespace

HGLOBAL PackPbmImage(const ImageRequest& request) { return Pack(request, false); }
HGLOBAL PackPpmImage(const ImageRequest& request) { return Pack(request, true); }
DWORD WritePbmFile(HGLOBAL image, const char* path) { return Write(image, path, '4'); }
DWORD WritePpmFile(HGLOBAL image, const char* path) { return Write(image, path, '6'); }
DWORD SavePbmFile(const ImageRequest& request, const char* path) {
  return Save(PackPbmImage(request), path, '4');
}
DWORD SavePpmFile(const ImageRequest& request, const char* path) {
  return Save(PackPpmImage(request), path, '6');
}
