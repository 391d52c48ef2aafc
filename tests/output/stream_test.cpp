// Save's streaming writer: the file it writes, a band of rows at a time from
// the rendered bitmap, against the whole-image road (PackImage, then
// WriteImageFile) and against the decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "output/bmp_format.h"
#include "output/image_formats.h"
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
// whole-image road. At 1 bit a DIB row is the bitmap row's used bytes, then
// 0xFF to a multiple of 4: the widths give used bytes of every remainder
// mod 4 (1, 7, 33, 131: 1; 9, 16: 2; 17, 24, 2001: 3; 32, 8000: 0), fewer
// used bytes than the bitmap row holds (1, 7, 17, 24, 8001) and as many (9,
// 16, 32, 33, 2001, 8000); the two widest make two bands of 1-bit rows.
TEST_F(StreamTest, TheStreamedFileIsTheFileOfTheWholeImage) {
  struct Size {
    int16_t width, height;
  } sizes[] = {{1, 1},   {7, 3},    {9, 2},      {16, 3},      {17, 4},      {24, 5},     {32, 3},
               {33, 5},  {131, 40}, {2001, 1100}, {8000, 1100}, {8001, 1100}};
  for (const Size& size : sizes) {
    HBITMAP bm = MakeBitmap(size.width, size.height, Strokes);
    ASSERT_NE(bm, 0);
    for (WORD type : {OUTPUT_BMP, OUTPUT_DIB, OUTPUT_PCX}) {
      for (uint16_t depth : {1, 4, 8, 24}) {
        // The large image is there for the band edges: 24 bits make several.
        // The wide ones are there for the bands of 1-bit rows.
        const bool large = size.height > 100;
        if (large && (type == OUTPUT_DIB || (depth != 24 && depth != 1))) continue;
        if (size.width > 4000 && (type != OUTPUT_BMP || depth != 1)) continue;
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
    // At 1 bit as well: memory for the band can run short at every depth.
    for (uint16_t depth : {8, 1}) {
      for (const Case& c : cases) {
        if (c.fault != platform::Fault::Count) platform::SetFault(c.fault, 1);
        EXPECT_EQ(SaveImageFile(type, bm, c.rows, 0, RGB(255, 255, 255), depth, 96, 96, path.c_str()),
                  ResultPair(TITLE_MEMORY, 4))
            << c.what << " depth " << depth;
        platform::ClearFaults();
        EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
      }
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

// A disk that fills at any of the streamed writes of a 1-bit BMP (the file
// header, the information header and colour table, each band of rows), or a
// flush that fails: (11, 17), the old file as it was and nothing beside it.
// Without a fault the same save replaces it.
TEST_F(StreamTest, AWriteCutShortAtAnyBandGives17AndKeepsTheOldFile) {
  // 8001 pixels: rows of 1001 used bytes and 3 of padding, 1044 of them a
  // band: 2100 rows make three bands.
  HBITMAP bm = MakeBitmap(8001, 2100, Strokes);
  ASSERT_NE(bm, 0);
  const std::string path = dir_ + "/old.bmp";
  testing_support::WriteFile(path, "an image saved earlier");
  const int writes = 5;
  for (int step = 0; step <= writes; ++step) {
    SCOPED_TRACE(step);
    if (step < writes)
      platform::SetFaultAfter(platform::Fault::FileWriteShort, step, 1);
    else
      platform::SetFault(platform::Fault::FileCommit, 1);
    EXPECT_EQ(SaveImageFile(OUTPUT_BMP, bm, 2100, 0, RGB(255, 255, 255), 1, 96, 96, path.c_str()),
              ResultPair(TITLE_FILESYSTEM, 17));
    platform::ClearFaults();
    EXPECT_EQ(testing_support::ReadFile(path), "an image saved earlier");
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) files += !e.path().empty();
    EXPECT_EQ(files, 1u) << "no partial or temporary file";
  }
  // One write more than the save makes is never reached.
  platform::SetFaultAfter(platform::Fault::FileWriteShort, writes, 1);
  EXPECT_EQ(SaveImageFile(OUTPUT_BMP, bm, 2100, 0, RGB(255, 255, 255), 1, 96, 96, path.c_str()), kResultOk);
  EXPECT_EQ(testing_support::ReadFile(path).size(), 14u + 48u + 1004u * 2100u);
  DeleteObject(bm);
}
