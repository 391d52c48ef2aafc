// Save's streaming writer: the file it writes, a band of rows at a time from
// the rendered bitmap, against the whole-image road (PackImage, then
// WriteImageFile) and against the decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "output/image_files.h"
#include "output/image_packing.h"
#include "output/image_stream.h"
#include "platform/test_hooks.h"
#include "state/ids.h"
#include "tests/output/image_readers.h"
#include "tests/support/test_support.h"

using namespace readers;

namespace {

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::TempDir("stream");
    blocks_ = platform::LiveGlobalBlocks();
  }
  void TearDown() override {
    platform::ClearFaults();
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_) << "a memory block was left allocated";
  }
  std::string dir_;
  int blocks_ = 0;
};

// Text-like ink: strokes and gaps that vary along every row and column.
bool Strokes(int x, int y) { return ((x * 7 + y * 3) % 11 < 3) || (y % 17 == 0 && x % 5 != 0); }

}  // namespace

// Widths that end a byte, a word and a row's padding at every place; heights
// of one row, a few rows and several bands (a band holds 1 MB of packed rows);
// every depth and type. The streamed file is byte for byte the file of the
// whole-image road.
TEST_F(StreamTest, TheStreamedFileIsTheFileOfTheWholeImage) {
  struct Size {
    int16_t width, height;
  } sizes[] = {{1, 1}, {7, 3}, {9, 2}, {33, 5}, {131, 40}, {2001, 1100}};
  for (const Size& size : sizes) {
    HBITMAP bm = MakeBitmap(size.width, size.height, Strokes);
    ASSERT_NE(bm, 0);
    for (WORD type : {OUTPUT_BMP, OUTPUT_DIB, OUTPUT_PCX}) {
      for (uint16_t depth : {1, 4, 8, 24}) {
        // The large image is there for the band edges: 24 bits make several.
        const bool large = size.height > 100;
        if (large && (type == OUTPUT_DIB || (depth != 24 && depth != 1))) continue;
        // All but the last row, as well: rows are counted from the top.
        for (int16_t rows : {size.height, static_cast<int16_t>(size.height > 1 ? size.height - 1 : 1)}) {
          if (large && rows != size.height) continue;
          const COLORREF text = RGB(200, 10, 20), paper = RGB(250, 240, 5);
          HGLOBAL whole = PackImage(type, bm, rows, text, paper, depth);
          ASSERT_NE(whole, 0);
          const std::string wholePath = dir_ + "/whole", streamPath = dir_ + "/stream";
          ASSERT_EQ(WriteImageFile(type, whole, wholePath.c_str()), kResultOk);
          GlobalFree(whole);
          ASSERT_EQ(SaveImageFile(type, bm, rows, text, paper, depth, 300, 300, streamPath.c_str()), kResultOk);
          const std::string a = testing_support::ReadFile(wholePath), b = testing_support::ReadFile(streamPath);
          ASSERT_EQ(a.size(), b.size()) << size.width << "x" << rows << " type " << type << " depth " << depth;
          ASSERT_TRUE(a == b) << size.width << "x" << rows << " type " << type << " depth " << depth;
          // And what a decoder of our own reads from it is the bitmap.
          Image img;
          std::string why;
          ASSERT_TRUE(type == OUTPUT_PCX ? DecodePcx(b, &img, &why) : DecodeBmp(b, &img, &why)) << why;
          ASSERT_EQ(img.width, size.width);
          ASSERT_EQ(img.height, rows);
          for (int y = 0; y < rows; y += std::max(1, rows / 50))
            for (int x = 0; x < size.width; ++x)
              ASSERT_EQ(img.At(x, y), FromColorRef(Strokes(x, y) ? text : paper)) << x << "," << y;
        }
      }
    }
    DeleteObject(bm);
  }
}

// The rendered bitmap is read in place and stays the caller's; a bitmap that
// is not two-tone, rows outside it, or no memory for a band give (6, 4)
// before any file is made; a file that cannot be made gives (11, 16).
TEST_F(StreamTest, FailuresBeforeWritingMakeNoFile) {
  HBITMAP bm = MakeBitmap(40, 10, Strokes);
  const std::string path = dir_ + "/none.bmp";
  struct Case {
    const char* what;
    int16_t rows;
    platform::Fault fault;
  } cases[] = {
      {"rows past the bitmap", 11, platform::Fault::Count},
      {"no rows", 0, platform::Fault::Count},
      {"no memory for the band", 10, platform::Fault::GlobalAlloc},
      {"bits that cannot be read", 10, platform::Fault::GetBitmapBits},
  };
  for (WORD type : {OUTPUT_BMP, OUTPUT_PCX}) {
    for (const Case& c : cases) {
      if (c.fault != platform::Fault::Count) platform::SetFault(c.fault, 1);
      EXPECT_EQ(SaveImageFile(type, bm, c.rows, 0, RGB(255, 255, 255), 8, 96, 96, path.c_str()),
                ResultPair(TITLE_MEMORY, 4))
          << c.what;
      platform::ClearFaults();
      EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    }
    platform::SetFault(platform::Fault::FileCreate, 1);
    EXPECT_EQ(SaveImageFile(type, bm, 10, 0, RGB(255, 255, 255), 8, 96, 96, path.c_str()),
              ResultPair(TITLE_FILESYSTEM, 16));
    platform::ClearFaults();
  }
  EXPECT_EQ(SaveImageFile(99, bm, 10, 0, RGB(255, 255, 255), 8, 96, 96, path.c_str()),
            ResultPair(TITLE_FILESYSTEM, 16));
  EXPECT_NE(platform::BitmapOf(bm), nullptr) << "the bitmap stays the caller's";
  // A colour bitmap is not read.
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HGLOBAL dib = PackDib(bm, 10, 0, RGB(255, 255, 255), 24);
  BYTE* block = GlobalLock(dib);
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = 40;
  header.biHeight = 10;
  header.biPlanes = 1;
  header.biBitCount = 24;
  HBITMAP colour = CreateDIBitmap(display, &header, CBM_INIT, block + 40, block, DIB_RGB_COLORS);
  GlobalUnlock(dib);
  GlobalFree(dib);
  DeleteDC(display);
  ASSERT_NE(colour, 0);
  EXPECT_EQ(SaveImageFile(OUTPUT_BMP, colour, 10, 0, RGB(255, 255, 255), 8, 96, 96, path.c_str()),
            ResultPair(TITLE_MEMORY, 4));
  EXPECT_FALSE(std::filesystem::exists(path));
  DeleteObject(colour);
  DeleteObject(bm);
}
