// CreatePngImage on libpng: a whole PNG file built in a movable block.
//
// Supports: palette images of 1, 4 and 8 bits per pixel (PLTE of up to
// 2^bits entries, no transparency), RGB images of 8 bits per channel, the
// pHYs chunk in pixels per metre, rows supplied one at a time by the caller
// (the image is never held whole in PNG's layout).
// Not supported: grey or alpha images, 16-bit channels, interlacing, text
// or time chunks (a file made twice from the same image is the same bytes).
// Memory comes from GlobalAlloc/GlobalReAlloc, so their fault switches make
// the encoding fail as a short memory would.
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

// The block being filled: `used` bytes of it hold the file so far.
struct Output {
  HGLOBAL block = 0;
  DWORD used = 0;
  bool failed = false;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Output*>(png_get_io_ptr(png));
  const uint64_t need = uint64_t{out->used} + length;
  DWORD size = GlobalSize(out->block);
  if (need > size) {
    uint64_t grown = size < 65536 ? 65536 : uint64_t{size} * 2;
    while (grown < need) grown *= 2;
    if (grown > 0xFFFFFFFFull) grown = 0xFFFFFFFFull;
    if (need > grown || !GlobalReAlloc(out->block, static_cast<DWORD>(grown), GMEM_MOVEABLE)) {
      out->failed = true;
      png_error(png, "out of memory");
    }
  }
  BYTE* at = GlobalLock(out->block);
  std::memcpy(at + out->used, data, length);
  GlobalUnlock(out->block);
  out->used = static_cast<DWORD>(need);
}

void FlushNothing(png_structp) {}

// libpng reports through these; its messages are not the program's.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

bool Describable(const PNGINFO& info) {
  if (info.width <= 0 || info.height <= 0) return false;
  switch (info.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
      return info.palette && info.paletteEntries >= 1 && info.paletteEntries <= (1u << info.bitsPerPixel);
    case 24:
      return true;
    default:
      return false;
  }
}

// Everything between the setjmp and a longjmp back to it is libpng's or
// plain data: no object here has a destructor that a jump would skip.
bool Encode(const PNGINFO& info, PNGROWPROC rows, void* context, Output* out, BYTE* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return false;
  png_infop pngInfo = png_create_info_struct(png);
  if (!pngInfo) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &pngInfo);
    return false;
  }
  png_set_write_fn(png, out, WriteBytes, FlushNothing);

  const bool palette = info.bitsPerPixel != 24;
  png_set_IHDR(png, pngInfo, static_cast<png_uint_32>(info.width), static_cast<png_uint_32>(info.height),
               palette ? info.bitsPerPixel : 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) {
    png_color colours[256];
    for (int i = 0; i < info.paletteEntries; ++i)
      colours[i] = {GetRValue(info.palette[i]), GetGValue(info.palette[i]), GetBValue(info.palette[i])};
    png_set_PLTE(png, pngInfo, colours, info.paletteEntries);
  }
  if (info.xPixelsPerMeter && info.yPixelsPerMeter)
    png_set_pHYs(png, pngInfo, info.xPixelsPerMeter, info.yPixelsPerMeter, PNG_RESOLUTION_METER);
  // A text image is mostly rows equal to the row above and long runs of one
  // index or colour. The Up filter turns every pixel equal to the one above
  // into a 0 byte, and zlib's run-length strategy (matches at distance 1
  // only, its level then changes nothing but the header's) packs those runs
  // without searching. Measured on pages of 500 lines at every depth
  // (bench/compare/png_levels.cpp, bench/compare/run.sh): against deflate's
  // level 3 without a filter, 1.5 to 3 times as fast at 1, 4 and 8 bits and
  // about as fast at 24, with smaller files (by 20 % at 1 bit to 50 % at 24
  // bits), smaller even than level 9 at 1 bit.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_strategy(png, Z_RLE);
  png_set_compression_level(png, 1);
  png_write_info(png, pngInfo);

  for (int32_t y = 0; y < info.height; ++y) {
    if (!rows(context, y, row)) {
      png_destroy_write_struct(&png, &pngInfo);
      return false;
    }
    png_write_row(png, row);
  }
  png_write_end(png, pngInfo);
  png_destroy_write_struct(&png, &pngInfo);
  return true;
}

}  // namespace

HGLOBAL CreatePngImage(const PNGINFO* info, PNGROWPROC rows, void* context) {
  if (!info || !rows || !Describable(*info)) return 0;
  const uint64_t rowBytes = (uint64_t{static_cast<uint32_t>(info->width)} * info->bitsPerPixel + 7) / 8;
  std::vector<BYTE> row;
  try {
    row.assign(rowBytes, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }

  Output out;
  out.block = GlobalAlloc(GMEM_MOVEABLE, 65536);
  if (!out.block) return 0;
  if (!Encode(*info, rows, context, &out, row.data()) || out.failed) {
    GlobalFree(out.block);
    return 0;
  }
  // The block holds the file and nothing after it.
  if (!GlobalReAlloc(out.block, out.used, GMEM_MOVEABLE)) {
    GlobalFree(out.block);
    return 0;
  }
  return out.block;
}
