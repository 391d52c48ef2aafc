// PNG files: the same pixels as the BMP of the same image at every depth,
// the BMP's colour table as the palette, the save resolution in pHYs, read
// back by the tests' own PNG reader; and every failure on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "output/png_format.h"
#include "output/image_formats.h"
#include "platform/test_hooks.h"
#include "state/ids.h"
#include "tests/output/image_readers.h"
#include "tests/output/png_reader.h"
#include "tests/support/test_support.h"

using namespace readers;
using testing_support::ReadFile;

namespace {

// Ink and paper colours. The three components differ within each colour, so a channel swapped on
// the way to the palette or the pixels changes the result.
constexpr COLORREF kRed = RGB(190, 20, 40);
constexpr COLORREF kKhaki = RGB(240, 230, 140);

// SetUp counts the live memory blocks and GDI objects, and TearDown expects the same counts again.
// Each test must therefore free whatever it makes, on the refused paths as well.
class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    blocks_ = platform::LiveGlobalBlocks();
    objects_ = LiveGdiObjects();
  }
  void TearDown() override {
    // Faults go first: one still set when an assertion ends a test early would otherwise reach the
    // next test.
    platform::ClearFaults();
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_) << "a memory block was left";
    EXPECT_EQ(LiveGdiObjects(), objects_) << "a bitmap was left";
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Packs the pattern as `type` and writes it; the file's bytes.
  std::string Save(WORD type, int16_t width, int16_t height, uint16_t depth, const std::string& name,
                   uint16_t xDpi = 300, uint16_t yDpi = 300, COLORREF text = kRed,
                   COLORREF background = kKhaki) {
    HBITMAP bm = MakeBitmap(width, height, Pattern, /*padBit=*/1);
    HGLOBAL image = PackImage(type, bm, height, text, background, depth, xDpi, yDpi);
    // The bitmap goes before the file is written, so the packed image has to stand without it.
    DeleteObject(bm);
    EXPECT_NE(image, 0);
    // An empty string lets the caller's decode step report the failure, and the writer is not
    // handed a null block.
    if (!image) return {};
    EXPECT_EQ(WriteImageFile(type, image, Path(name).c_str()), kResultOk);
    GlobalFree(image);
    return ReadFile(Path(name));
  }

  std::string dir_;
  int blocks_ = 0, objects_ = 0;
};

TEST_F(PngTest, EveryDepthHoldsTheBmpsPixelsAndColourTable) {
  for (uint16_t depth : {1, 4, 8, 24}) {
    // Widths on both sides of the 8 pixels a source byte holds, and odd ones that end a 4-bit row
    // in mid-byte. At width 13 and 4 bits the PNG row takes 7 bytes and the BMP row 8, because BMP
    // rows are padded to four bytes.
    for (int16_t width : {1, 2, 7, 8, 9, 13, 32, 45}) {
      SCOPED_TRACE("depth " + std::to_string(depth) + " width " + std::to_string(width));
      const std::string bmp = Save(OUTPUT_BMP, width, 11, depth, "a.bmp");
      const std::string png = Save(OUTPUT_PNG, width, 11, depth, "a.png");
      Image fromBmp;
      PngFile fromPng;
      std::string why;
      ASSERT_TRUE(DecodeBmp(bmp, &fromBmp, &why)) << why;
      ASSERT_TRUE(DecodePng(png, &fromPng, &why)) << why;
      ASSERT_EQ(fromPng.image.width, width);
      ASSERT_EQ(fromPng.image.height, 11);
      // Decoded pixels are compared, not raw rows, since the two formats pad their rows
      // differently.
      EXPECT_EQ(fromPng.image.pixels, fromBmp.pixels);
      if (depth == 24) {
        // Colour type 2 is truecolour, and PNG counts depth per channel: 24 bits a pixel is bit
        // depth 8. Type 3, below, is indexed, where the bit depth is that of the index.
        EXPECT_EQ(fromPng.colorType, 2);
        EXPECT_EQ(fromPng.bitDepth, 8);
        EXPECT_TRUE(fromPng.palette.empty());
        EXPECT_EQ(std::count(fromPng.chunks.begin(), fromPng.chunks.end(), "PLTE"), 0);
      } else {
        EXPECT_EQ(fromPng.colorType, 3);
        EXPECT_EQ(fromPng.bitDepth, depth);
        // The BMP's table: 2^depth entries, text, background, then black.
        ASSERT_EQ(fromPng.palette.size(), 1u << depth);
        // The table starts at byte 54, after the 14-byte file header and the 40-byte info header.
        // Entries are four bytes, stored blue, green, red, unused, so red is read at +2: for entry
        // 1, byte 60.
        for (size_t i = 0; i < fromPng.palette.size(); ++i)
          EXPECT_EQ(fromPng.palette[i], Rgb(U8(bmp, 54 + 4 * i + 2), U8(bmp, 54 + 4 * i + 1), U8(bmp, 54 + 4 * i)))
              << "entry " << i;
        // Ink is index 0 and paper index 1, as in the BMP.
        for (int y = 0; y < 11; ++y)
          for (int x = 0; x < width; ++x)
            ASSERT_EQ(fromPng.indices[static_cast<size_t>(y) * width + x], Pattern(x, y) ? 0 : 1) << x << "," << y;
      }
    }
  }
}

// Dots per inch divided by 0.0254 and rounded to nearest: 96 gives 3779.53, so 3780, and 300 gives
// 11811.02, so 11811. The last case takes the largest 16-bit value. Three of the cases have
// unequal axes, so x and y exchanged would show.
TEST_F(PngTest, TheSaveResolutionIsRecordedInPixelsPerMetre) {
  struct Case {
    uint16_t xDpi, yDpi;
    uint32_t xPpm, yPpm;
  } cases[] = {{96, 96, 3780, 3780}, {300, 150, 11811, 5906}, {72, 600, 2835, 23622},
               {1, 65535, 39, 2580118}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.xDpi) + " x " + std::to_string(c.yDpi));
    EXPECT_EQ(PixelsPerMeter(c.xDpi), c.xPpm);
    PngFile f;
    std::string why;
    ASSERT_TRUE(DecodePng(Save(OUTPUT_PNG, 20, 5, 4, "r.png", c.xDpi, c.yDpi), &f, &why)) << why;
    ASSERT_TRUE(f.hasPhys);
    EXPECT_EQ(f.unit, 1) << "the metre";
    EXPECT_EQ(f.xPixelsPerUnit, c.xPpm);
    EXPECT_EQ(f.yPixelsPerUnit, c.yPpm);
  }
  // Without a resolution the file says none.
  PngFile f;
  std::string why;
  ASSERT_TRUE(DecodePng(Save(OUTPUT_PNG, 20, 5, 1, "none.png", 0, 0), &f, &why)) << why;
  EXPECT_FALSE(f.hasPhys);
}

TEST_F(PngTest, ChunksComeInTheirOrderAndTheFileEndsAtIend) {
  PngFile f;
  std::string why;
  // Depth 8 with the default 300 dpi makes a file with both a palette and a resolution, hence at
  // least five chunks: IHDR, PLTE, pHYs, IDAT and IEND.
  ASSERT_TRUE(DecodePng(Save(OUTPUT_PNG, 30, 9, 8, "o.png"), &f, &why)) << why;
  ASSERT_GE(f.chunks.size(), 5u);
  EXPECT_EQ(f.chunks.front(), "IHDR");
  EXPECT_EQ(f.chunks.back(), "IEND");
  // A missing chunk gets the position one past the last, so an absent PLTE or pHYs fails the
  // comparisons below too.
  auto pos = [&f](const char* t) { return std::find(f.chunks.begin(), f.chunks.end(), t) - f.chunks.begin(); };
  EXPECT_LT(pos("PLTE"), pos("IDAT"));
  EXPECT_LT(pos("pHYs"), pos("IDAT"));
}

// At 24 bits a row of 11001 pixels is 33003 bytes, more than a signed 16-bit count holds; at 4
// bits it is 5501 bytes, the last one half used. The tall case has 5000 rows of one byte. Pixels
// are checked against the pattern itself, not against a BMP.
TEST_F(PngTest, AWideAndATallImageReadBackWhole) {
  struct Case {
    int16_t width, height;
    uint16_t depth;
  } cases[] = {{11001, 3, 24}, {11001, 3, 4}, {3, 5000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    PngFile f;
    std::string why;
    ASSERT_TRUE(DecodePng(Save(OUTPUT_PNG, c.width, c.height, c.depth, "big.png"), &f, &why)) << why;
    ASSERT_EQ(f.image.width, c.width);
    ASSERT_EQ(f.image.height, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(f.image.At(x, y), FromColorRef(Pattern(x, y) ? kRed : kKhaki)) << x << "," << y;
  }
}

TEST_F(PngTest, ADepthOutsideTheListIsBuiltAsOneBit) {
  PngFile f;
  std::string why;
  // Depth 7 is not refused: the image comes out as a two-colour indexed file.
  ASSERT_TRUE(DecodePng(Save(OUTPUT_PNG, 12, 4, 7, "odd.png"), &f, &why)) << why;
  EXPECT_EQ(f.colorType, 3);
  EXPECT_EQ(f.bitDepth, 1);
}

// Each allocation on the way, and the bits that cannot be read: 0, nothing
// left behind, the rendered bitmap still the caller's.
TEST_F(PngTest, NoMemoryOrUnreadableBitsGiveZeroAndLeaveNothing) {
  struct Case {
    platform::Fault fault;
    // How many calls succeed before the fault strikes: pass 1 of GlobalAlloc lets the copy of the
    // bits through and fails the file's block.
    int pass;
  } cases[] = {
      {platform::Fault::GlobalAlloc, 0},    // the copy of the bits
      {platform::Fault::GlobalAlloc, 1},    // the file's block
      {platform::Fault::GlobalReAlloc, 0},  // the block growing while rows are written
      {platform::Fault::GlobalReAlloc, 1},
      {platform::Fault::GetBitmapBits, 0},
  };
  for (const Case& c : cases) {
    for (uint16_t depth : {1, 24}) {
      // Noise that deflate cannot shrink, so that the file outgrows its first block.
      HBITMAP bm = MakeBitmap(2000, 400, [](int x, int y) { return ((x * 7919 + y * 104729) ^ (x * y)) % 3 == 0; });
      platform::SetFaultAfter(c.fault, c.pass, -1);
      HANDLE image = PackImage(OUTPUT_PNG, bm, 400, kRed, kKhaki, depth, 300, 300);
      // Cleared before the checks, so that they and the cleanup run without faults.
      platform::ClearFaults();
      EXPECT_EQ(image, 0) << "fault " << static_cast<int>(c.fault) << " pass " << c.pass << " depth " << depth;
      if (image) GlobalFree(image);
      BITMAP info;
      EXPECT_NE(GetObject(bm, sizeof info, &info), 0) << "the bitmap stays the caller's";
      // With the bitmap gone, anything PackImage left behind shows in TearDown's counts.
      DeleteObject(bm);
    }
  }
}

TEST_F(PngTest, ABitmapThatCannotBeReadGivesZero) {
  HBITMAP bm = MakeBitmap(10, 10, Pattern);
  // The row count must lie between 1 and the bitmap's height, here 10; 0 and 11 are the nearest
  // values outside.
  EXPECT_EQ(PackImage(OUTPUT_PNG, bm, 0, kRed, kKhaki, 8, 96, 96), 0) << "no rows";
  EXPECT_EQ(PackImage(OUTPUT_PNG, bm, 11, kRed, kKhaki, 8, 96, 96), 0) << "more rows than the bitmap";
  DeleteObject(bm);
  // The stale handle is passed on purpose, with a valid row count, so only the deleted bitmap can
  // be the reason for the 0.
  EXPECT_EQ(PackImage(OUTPUT_PNG, bm, 10, kRed, kKhaki, 8, 96, 96), 0) << "a deleted bitmap";
}

// The type passed to the writer does not settle what the block holds. A DIB block given as a PNG
// is refused with result 16, and no file appears under the name.
TEST_F(PngTest, TheWriterRefusesABlockThatHoldsNoPngFile) {
  HBITMAP bm = MakeBitmap(10, 10, Pattern);
  HGLOBAL dib = PackImage(OUTPUT_BMP, bm, 10, kRed, kKhaki, 8);
  DeleteObject(bm);
  ASSERT_NE(dib, 0);
  EXPECT_EQ(WriteImageFile(OUTPUT_PNG, dib, Path("dib.png").c_str()), ResultPair(TITLE_FILESYSTEM, 16));
  EXPECT_FALSE(std::filesystem::exists(Path("dib.png")));
  GlobalFree(dib);
  // Four zeroed bytes are fewer than the 8-byte PNG signature, so the block's size matters here as
  // well as its content.
  HGLOBAL tiny = GlobalAlloc(GHND, 4);
  EXPECT_EQ(WriteImageFile(OUTPUT_PNG, tiny, Path("tiny.png").c_str()), ResultPair(TITLE_FILESYSTEM, 16));
  EXPECT_FALSE(std::filesystem::exists(Path("tiny.png")));
  GlobalFree(tiny);
}

TEST_F(PngTest, TheBlockHoldsExactlyTheFile) {
  HBITMAP bm = MakeBitmap(50, 20, Pattern);
  HGLOBAL png = PackImage(OUTPUT_PNG, bm, 20, kRed, kKhaki, 24, 120, 120);
  DeleteObject(bm);
  ASSERT_NE(png, 0);
  // The whole block is taken by its GlobalSize, so spare room left at its end would count as part
  // of the file.
  const std::string bytes = BlockBytes(png, GlobalSize(png));
  EXPECT_EQ(GlobalUnlock(png), FALSE) << "returned unlocked";
  PngFile f;
  std::string why;
  EXPECT_TRUE(DecodePng(bytes, &f, &why)) << why;  // also: nothing after IEND
  ASSERT_EQ(WriteImageFile(OUTPUT_PNG, png, Path("x.png").c_str()), kResultOk);
  // The writer adds and drops nothing: the file on disk is the block byte for byte.
  EXPECT_EQ(ReadFile(Path("x.png")), bytes);
  GlobalFree(png);
}

}  // namespace
