// The row packers of the DIB, PCX and PNG formats against the packers they
// replaced. The old packers copied each source byte's converted pixels with
// a length worked out anew for every byte; the new ones copy ready groups of
// a fixed length. The old ones are kept here, unchanged in what they do, as
// the reference: for every depth, every width from 1 to 70 (so every bit
// position of a row's end), a few large widths, source and destination rows
// starting at every byte offset of a word, and random bits, the new packers
// must write the same bytes and no byte more.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "output/bmp_format.h"
#include "output/image_common.h"
#include "output/pcx_format.h"
#include "output/png_format.h"
#include "platform/platform.h"
#include "tests/output/image_readers.h"

namespace {

// ---- the reference: the packers as they were -----------------------------

// The DIB row packer as it was: one memcpy per source byte, of a length
// computed for each byte.
void OldDibPackReference(uint16_t depth, int16_t width, COLORREF text, COLORREF background, const BYTE* src,
                         BYTE* dst) {
  BYTE conversion[256 * 24];
  BuildConversionTable(depth, text, background, false, conversion);
  const DWORD per = BytesPerSourceByte(depth);
  const DWORD used = (static_cast<DWORD>(static_cast<uint16_t>(width)) + 7) / 8;
  const DWORD rowBytes = DibRowBytes(width, depth);
  DWORD at = 0;
  if (depth == 1) {
    at = used < rowBytes ? used : rowBytes;
    std::memcpy(dst, src, at);
  } else {
    for (DWORD s = 0; s < used && at < rowBytes; ++s) {
      DWORD n = rowBytes - at < per ? rowBytes - at : per;
      std::memcpy(dst + at, conversion + src[s] * per, n);
      at += n;
    }
  }
  if (at < rowBytes) std::memset(dst + at, 0xFF, rowBytes - at);
}

// The PCX line packer as it was, with the tables its constructor built.
void OldPcxPackReference(uint16_t depth, int16_t width, COLORREF text, COLORREF background, const BYTE* src,
                         BYTE* lines) {
  const DWORD used = (static_cast<DWORD>(static_cast<uint16_t>(width)) + 7) / 8;
  const DWORD lineBytes = PcxLineBytes(width, depth);
  if (depth == 24) {
    BYTE planeBytes[3][256][8];
    const BYTE component[3][2] = {{GetRValue(text), GetRValue(background)},
                                  {GetGValue(text), GetGValue(background)},
                                  {GetBValue(text), GetBValue(background)}};
    for (int p = 0; p < 3; ++p)
      for (int v = 0; v < 256; ++v)
        for (int b = 0; b < 8; ++b) planeBytes[p][v][b] = component[p][(v >> (7 - b)) & 1];
    BYTE* line = lines;
    for (int p = 0; p < 3; ++p, line += lineBytes) {
      DWORD at = 0;
      for (DWORD s = 0; s < used && at < lineBytes; ++s) {
        DWORD n = lineBytes - at < 8 ? lineBytes - at : 8;
        std::memcpy(line + at, planeBytes[p][src[s]], n);
        at += n;
      }
    }
    return;
  }
  if (depth == 1) {
    std::memcpy(lines, src, used < lineBytes ? used : lineBytes);
    return;
  }
  const DWORD per = depth;  // 4 or 8 bytes for 8 pixels
  BYTE conversion[256 * 8] = {};
  for (int v = 0; v < 256; ++v) {
    BYTE* out = conversion + v * per;
    for (int p = 0; p < 8; ++p) {
      int bit = (v >> (7 - p)) & 1;
      if (depth == 4) out[p / 2] = static_cast<BYTE>(p % 2 ? out[p / 2] | bit : bit << 4);
      if (depth == 8) out[p] = static_cast<BYTE>(bit);
    }
  }
  DWORD at = 0;
  for (DWORD s = 0; s < used && at < lineBytes; ++s) {
    const BYTE* out = conversion + src[s] * per;
    if (lineBytes - at >= per) {
      for (DWORD k = 0; k < per; ++k) lines[at + k] = out[k];
      at += per;
    } else {
      std::memcpy(lines + at, out, lineBytes - at);
      at = lineBytes;
    }
  }
}

// The PNG row filler as it was.
struct OldPngRowsReference {
  const BYTE* bits = nullptr;
  DWORD sourceRowBytes = 0, used = 0, rowBytes = 0;
  uint16_t perSourceByte = 1;
  BYTE conversion[256 * 24] = {};
};
BOOL OldFillPngRowReference(void* context, int32_t y, BYTE* out) {
  const OldPngRowsReference& r = *static_cast<const OldPngRowsReference*>(context);
  const BYTE* src = r.bits + static_cast<uint64_t>(y) * r.sourceRowBytes;
  DWORD at = 0;
  for (DWORD s = 0; s < r.used && at < r.rowBytes; ++s) {
    const DWORD n = r.rowBytes - at < r.perSourceByte ? r.rowBytes - at : r.perSourceByte;
    std::memcpy(out + at, r.conversion + src[s] * r.perSourceByte, n);
    at += n;
  }
  return TRUE;
}

// ---- the cases ---------------------------------------------------------------

constexpr uint16_t kDepths[] = {1, 4, 8, 24};
constexpr COLORREF kText = RGB(10, 20, 200);
constexpr COLORREF kBackground = RGB(250, 240, 5);

std::vector<int16_t> Widths() {
  std::vector<int16_t> widths;
  for (int16_t w = 1; w <= 70; ++w) widths.push_back(w);
  for (int16_t w : {255, 256, 257, 1001, 2731, 4093, 32767}) widths.push_back(w);
  return widths;
}

std::vector<BYTE> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<BYTE> bytes(n);
  for (BYTE& b : bytes) b = static_cast<BYTE>(random());
  // Runs of paper and of ink, as text has, besides the noise.
  for (size_t i = 0; i + 8 <= n; i += 37) std::memset(bytes.data() + i, (i / 37) % 2 ? 0xFF : 0x00, 8);
  return bytes;
}

// Guard bytes around each output row: a packer that writes past its row or
// before it changes them.
constexpr size_t kGuard = 32;
constexpr BYTE kGuardByte = 0xA5;

std::string Where(uint16_t depth, int16_t width, size_t srcOffset, size_t dstOffset) {
  return "depth " + std::to_string(depth) + ", width " + std::to_string(width) + ", source at +" +
         std::to_string(srcOffset) + ", row at +" + std::to_string(dstOffset);
}

TEST(RowPackers, DibRowsAreTheOldPackersBytes) {
  for (uint16_t depth : kDepths)
    for (int16_t width : Widths()) {
      const DibRowPacker packer(width, depth, kText, kBackground);
      const DWORD rowBytes = DibRowBytes(width, depth);
      ASSERT_EQ(packer.RowBytes(), rowBytes);
      const DWORD sourceBytes = (static_cast<DWORD>(width) + 7) / 8;
      const size_t offsets = width <= 70 ? 8 : 2;
      for (size_t so = 0; so < offsets; ++so)
        for (size_t d = 0; d < offsets; ++d) {
          const size_t dstOffset = (so + d) % 8;
          const std::vector<BYTE> source = RandomBytes(so + sourceBytes + 8, width * 131u + depth * 7u + so);
          std::vector<BYTE> expected(rowBytes + 2 * kGuard + 8, kGuardByte), got = expected;
          OldDibPackReference(depth, width, kText, kBackground, source.data() + so,
                              expected.data() + kGuard + dstOffset);
          packer.Pack(source.data() + so, got.data() + kGuard + dstOffset);
          ASSERT_EQ(got, expected) << Where(depth, width, so, dstOffset);
        }
    }
}

TEST(RowPackers, PcxLinesAreTheOldPackersBytes) {
  for (uint16_t depth : kDepths)
    for (int16_t width : Widths()) {
      const PcxLinePacker packer(width, depth, kText, kBackground);
      const DWORD lineBytes = PcxLineBytes(width, depth);
      ASSERT_EQ(packer.LineBytes(), lineBytes);
      const size_t scanBytes = size_t{lineBytes} * packer.Planes();
      const DWORD sourceBytes = (static_cast<DWORD>(width) + 7) / 8;
      const size_t offsets = width <= 70 ? 8 : 2;
      for (size_t so = 0; so < offsets; ++so)
        for (size_t d = 0; d < offsets; ++d) {
          const size_t dstOffset = (so + d) % 8;
          const std::vector<BYTE> source = RandomBytes(so + sourceBytes + 8, width * 17u + depth + so * 3u);
          // The lines start zeroed, as both of their writers give them; the
          // guards show any byte written past them.
          std::vector<BYTE> expected(scanBytes + 2 * kGuard + 8, kGuardByte);
          std::memset(expected.data() + kGuard + dstOffset, 0, scanBytes);
          std::vector<BYTE> got = expected;
          OldPcxPackReference(depth, width, kText, kBackground, source.data() + so,
                              expected.data() + kGuard + dstOffset);
          packer.Pack(source.data() + so, got.data() + kGuard + dstOffset);
          ASSERT_EQ(got, expected) << Where(depth, width, so, dstOffset);
        }
    }
}

// The PNG's rows go through libpng: the file PackPng makes from a bitmap must
// be the bytes of the file the same encoder makes from the old row filler.
// The bitmap's padding bits are random too, since the last byte of a row
// carries them into the PNG row.
TEST(RowPackers, PngFilesAreTheOldRowFillersBytes) {
  for (uint16_t depth : kDepths)
    for (int16_t width : {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 33, 63, 64, 65, 70, 1001}) {
      const int16_t rows = 9;
      const int16_t bitmapRowBytes = static_cast<int16_t>(((width + 15) / 16) * 2);
      const std::vector<BYTE> bits = RandomBytes(static_cast<size_t>(bitmapRowBytes) * rows, width + depth);
      HBITMAP bitmap = CreateBitmap(width, rows, 1, 1, bits.data());
      ASSERT_TRUE(bitmap);
      HGLOBAL made = PackPng(bitmap, rows, kText, kBackground, depth, 300, 150);
      ASSERT_TRUE(made) << Where(depth, width, 0, 0);

      auto* old = new OldPngRowsReference;
      old->bits = bits.data();
      old->sourceRowBytes = static_cast<DWORD>(bitmapRowBytes);
      old->used = (static_cast<DWORD>(width) + 7) / 8;
      old->rowBytes = (static_cast<DWORD>(width) * depth + 7) / 8;
      old->perSourceByte = depth;
      BuildConversionTable(depth, kText, kBackground, true, old->conversion);
      COLORREF palette[256] = {kText, kBackground};
      PNGINFO info;
      info.width = width;
      info.height = rows;
      info.bitsPerPixel = depth;
      if (depth != 24) {
        info.palette = palette;
        info.paletteEntries = static_cast<uint16_t>(1u << depth);
      }
      info.xPixelsPerMeter = PixelsPerMeter(300);
      info.yPixelsPerMeter = PixelsPerMeter(150);
      HGLOBAL reference = CreatePngImage(&info, OldFillPngRowReference, old);
      delete old;
      ASSERT_TRUE(reference);

      EXPECT_EQ(readers::BlockBytes(made, GlobalSize(made)), readers::BlockBytes(reference, GlobalSize(reference)))
          << Where(depth, width, 0, 0);
      GlobalFree(made);
      GlobalFree(reference);
      DeleteObject(bitmap);
    }
}

}  // namespace
