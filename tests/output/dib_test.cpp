// Packing the rendered bitmap into a DIB and a display bitmap.
#include <gtest/gtest.h>

#include "state/ids.h"
#include "output/image_common.h"
#include "output/bmp_format.h"
#include "output/image_formats.h"
#include "platform/test_hooks.h"
#include "tests/output/image_readers.h"

using namespace readers;

namespace {

// The three channels of each colour differ, so swapped red and blue or a wrong table order shows
// in the byte comparisons: kRed is stored as 14 0A C8 and kYellow as 05 F0 FA, blue first.
constexpr COLORREF kRed = RGB(200, 10, 20);
constexpr COLORREF kYellow = RGB(250, 240, 5);

// Leak check shared by the tests: the counts taken in SetUp must be reached again in TearDown. The
// fixture frees nothing itself, so each test has to free its DIB blocks and delete its bitmaps. An
// ASSERT that returns early skips that clean-up and brings a leak message along with the real
// failure.
class DibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    blocks_ = platform::LiveGlobalBlocks();
    objects_ = LiveGdiObjects();
  }
  void TearDown() override {
    // A test that returned early may leave a fault armed; it is cleared here so that it cannot
    // reach the next test.
    platform::ClearFaults();
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_) << "a memory block was left allocated";
    EXPECT_EQ(LiveGdiObjects(), objects_) << "a GDI object was left alive";
  }
  int blocks_ = 0, objects_ = 0;
};

// The DIB block as a BMP file, built here independently of the writer.
std::string AsBmpFile(HGLOBAL dib) {
  std::string block = BlockBytes(dib, GlobalSize(dib));
  // The colour count at offset 32 of the block is 0 at 24 bits, so the offset of the rows comes
  // out as 54 there, and as 14 + 40 + 4 x 256 = 1078 at 8 bits.
  uint32_t entries = U32(block, 32);
  // Starts as zeros, which leaves the reserved bytes 6 to 9 at the 0 the format wants.
  std::string head(14, '\0');
  head[0] = 'B';
  head[1] = 'M';
  // Writes the lowest byte first, as BMP requires, whatever the byte order of the host.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) head[at + i] = static_cast<char>(v >> (8 * i));
  };
  put32(2, static_cast<uint32_t>(14 + block.size()));
  put32(10, 14 + 40 + 4 * entries);
  return head + block;
}

// rowBytes is the width times the depth in bits, rounded up to whole 32-bit units: 33 pixels at 1
// bit take two units, 8 bytes, and 9 at 8 bits are 72 bits, three units, 12 bytes.
struct SizeCase {
  int16_t width;
  uint16_t depth;
  DWORD rowBytes;
};

TEST(DibSizeRules, RowHeaderAndImageBytes) {
  const SizeCase cases[] = {
      {1, 1, 4},    {32, 1, 4},   {33, 1, 8},    {1, 4, 4},     {9, 4, 8},
      {9, 8, 12},   {4, 8, 4},    {1, 24, 4},    {8, 24, 24},   {3, 24, 12},
      // 2731 x 24 + 7 passes 65535: in 16 bits the row would be 4 bytes.
      {2731, 24, 8196}, {32767, 24, 98304}, {32767, 8, 32768}, {32767, 1, 4096},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(DibRowBytes(c.width, c.depth), c.rowBytes) << c.width << " at " << c.depth;
    EXPECT_EQ(DibImageBytes(c.width, 1000, c.depth), c.rowBytes * 1000u) << c.width;
  }
  // 3,221,127,168 bytes: past the signed 32-bit range but still within an unsigned one, so the
  // product must be formed as a DWORD.
  EXPECT_EQ(DibImageBytes(32767, 32767, 24), 98304u * 32767u);
  // 40 bytes of header plus 4 for each of the 2^depth colours: 40 + 8, 40 + 64, 40 + 1024. At 24
  // bits there is no table.
  EXPECT_EQ(DibHeaderBytes(1), 48u);
  EXPECT_EQ(DibHeaderBytes(4), 104u);
  EXPECT_EQ(DibHeaderBytes(8), 1064u);
  EXPECT_EQ(DibHeaderBytes(24), 40u);
}

TEST(DibSizeRules, AnUnknownDepthIsBuiltAsOneBit) {
  for (uint16_t depth : {0, 2, 3, 5, 16, 32, 65535}) {
    EXPECT_EQ(ImageDepth(depth), 1) << depth;
    EXPECT_EQ(DibHeaderBytes(depth), 48u) << depth;
    // 40 pixels at one bit round up to 64 bits, 8 bytes. Taken at its word, a depth of 32 would
    // give 160.
    EXPECT_EQ(DibRowBytes(40, depth), 8u) << depth;
  }
  for (uint16_t depth : {1, 4, 8, 24}) EXPECT_EQ(ImageDepth(depth), depth);
}

TEST_F(DibTest, HeaderAndColourTableAtEveryDepth) {
  // One bitmap serves all four depths, so PackDib must leave it alive and unchanged.
  HBITMAP bm = MakeBitmap(13, 5, Pattern);
  for (uint16_t depth : {1, 4, 8, 24}) {
    HGLOBAL dib = PackDib(bm, 5, kRed, kYellow, depth);
    ASSERT_NE(dib, 0) << depth;
    const DWORD header = DibHeaderBytes(depth);
    // Rows of 13 pixels take 4, 8, 16 and 40 bytes at the four depths; at 8 bits the block is 1064
    // + 5 x 16 = 1144 bytes.
    ASSERT_EQ(GlobalSize(dib), header + DibRowBytes(13, depth) * 5) << depth;
    std::string b = BlockBytes(dib, GlobalSize(dib));
    EXPECT_EQ(U32(b, 0), 40u);
    EXPECT_EQ(U32(b, 4), 13u);
    // The height is stored as a positive number, which in a DIB means that the bottom row comes
    // first.
    EXPECT_EQ(U32(b, 8), 5u);
    EXPECT_EQ(U16(b, 12), 1u);
    EXPECT_EQ(U16(b, 14), depth);
    // Compression, image size and the two resolutions. The size may be 0 because the rows are not
    // compressed.
    for (size_t at : {16, 20, 24, 28}) EXPECT_EQ(U32(b, at), 0u) << at;
    EXPECT_EQ(U32(b, 32), depth == 24 ? 0u : 1u << depth);
    // Two important colours at every depth, even at 24 bits, where the table has no entries.
    EXPECT_EQ(U32(b, 36), 2u);
    if (depth < 24) {
      // blue, green, red, 0: text first, then background, then zeros.
      EXPECT_EQ(b.substr(40, 8), std::string("\x14\x0A\xC8\x00\x05\xF0\xFA\x00", 8));
      // The unused rest of the table: 14 entries at depth 4, 254 at depth 8. At depth 1 the header
      // ends at 48 and two empty strings are compared.
      EXPECT_EQ(b.substr(48, header - 48), std::string(header - 48, '\0'));
    }
    // The block came back unlocked: after one lock of ours, one unlock
    // leaves no lock behind.
    ASSERT_NE(GlobalLock(dib), nullptr);
    EXPECT_EQ(GlobalUnlock(dib), FALSE);
    GlobalFree(dib);
  }
  DeleteObject(bm);
}

TEST_F(DibTest, PixelsReadBackInTheChosenColoursAtEveryDepthAndWidth) {
  // The widths lie on and around byte, 16-bit and 32-bit borders, where the padding of the source
  // row and of the DIB row changes.
  for (int16_t width : {1, 2, 7, 8, 9, 16, 17, 31, 33, 64, 101}) {
    const int16_t height = 6;
    HBITMAP bm = MakeBitmap(width, height, Pattern);
    for (uint16_t depth : {1, 4, 8, 24}) {
      HGLOBAL dib = PackDib(bm, height, kRed, kYellow, depth);
      ASSERT_NE(dib, 0);
      Image img;
      std::string why;
      ASSERT_TRUE(DecodeBmp(AsBmpFile(dib), &img, &why)) << why << " width " << width << " depth " << depth;
      // The size is asserted before the loops because they index the decoded image with the
      // expected width and height.
      ASSERT_EQ(img.width, width);
      ASSERT_EQ(img.height, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(img.At(x, y), FromColorRef(Pattern(x, y) ? kRed : kYellow))
              << "pixel " << x << "," << y << " width " << width << " depth " << depth;
      GlobalFree(dib);
    }
    DeleteObject(bm);
  }
}

TEST_F(DibTest, RowsOfTheEdgeCases) {
  // Width 1 at depth 1: the source byte, then three 0xFF bytes.
  {
    // The last argument sets the padding bits of the source rows, which these cases need fixed
    // because the padding can turn up in the packed rows.
    HBITMAP bm = MakeBitmap(1, 2, [](int, int y) { return y == 0; }, 0);
    HGLOBAL dib = PackDib(bm, 2, 0, 0xFFFFFF, 1);
    std::string b = BlockBytes(dib, GlobalSize(dib));
    ASSERT_EQ(b.size(), 48u + 8u);
    // Bottom row first: row 1 (white pixel, padding bits 0) then row 0 (ink).
    EXPECT_EQ(b.substr(48), std::string("\x80\xFF\xFF\xFF\x00\xFF\xFF\xFF", 8));
    EXPECT_EQ(U32(b, 32), 2u);
    GlobalFree(dib);
    DeleteObject(bm);
  }
  // Width 9 at depth 8: 12-byte rows, the last 3 from the padding bits.
  {
    HBITMAP bm = MakeBitmap(9, 1, [](int x, int) { return x % 2 == 0; }, 0);
    HGLOBAL dib = PackDib(bm, 1, 0, 0xFFFFFF, 8);
    std::string b = BlockBytes(dib, GlobalSize(dib));
    ASSERT_EQ(b.size(), 1064u + 12u);
    // Ink is index 0 and paper index 1, so the nine pixels alternate from 0. The source row is 16
    // bits wide, and its zero padding bits come out as three more bytes of index 0.
    EXPECT_EQ(b.substr(1064), std::string("\x00\x01\x00\x01\x00\x01\x00\x01\x00\x00\x00\x00", 12));
    GlobalFree(dib);
    DeleteObject(bm);
  }
  // Width 8 at depth 24: 24-byte rows; the first row is the bottom one and
  // starts with the blue, green, red of the bottom left pixel.
  {
    // Ink only at the bottom left, so a block stored top row first would begin with the paper
    // colour.
    HBITMAP bm = MakeBitmap(8, 3, [](int x, int y) { return x == 0 && y == 2; });
    HGLOBAL dib = PackDib(bm, 3, kRed, kYellow, 24);
    std::string b = BlockBytes(dib, GlobalSize(dib));
    ASSERT_EQ(b.size(), 40u + 3 * 24u);
    EXPECT_EQ(U32(b, 32), 0u);
    EXPECT_EQ(U32(b, 36), 2u);
    EXPECT_EQ(b.substr(40, 6), std::string("\x14\x0A\xC8\x05\xF0\xFA", 6));
    EXPECT_EQ(b.substr(40 + 24, 3), std::string("\x05\xF0\xFA", 3));  // the row above: paper
    GlobalFree(dib);
    DeleteObject(bm);
  }
  // Width 1 at depth 24: blue, green, red, then the blue of the first
  // padding pixel; nothing past the row or the block.
  {
    HBITMAP bm = MakeBitmap(1, 2, [](int, int) { return true; }, 1);
    HGLOBAL dib = PackDib(bm, 2, kRed, kYellow, 24);
    ASSERT_EQ(GlobalSize(dib), 40u + 8u);
    std::string b = BlockBytes(dib, GlobalSize(dib));
    // Each row is 3 bytes of pixel and 1 of filler. The padding bits are 1, paper, so the filler
    // is the 05 with which kYellow begins.
    EXPECT_EQ(b.substr(40), std::string("\x14\x0A\xC8\x05\x14\x0A\xC8\x05", 8));
    GlobalFree(dib);
    DeleteObject(bm);
  }
  // Depth 4: rows are 4 x used bytes, nibbles 0 or 1, no 0xFF padding.
  {
    HBITMAP bm = MakeBitmap(8, 1, [](int x, int) { return x < 3; }, 1);
    HGLOBAL dib = PackDib(bm, 1, 0, 0xFFFFFF, 4);
    std::string b = BlockBytes(dib, GlobalSize(dib));
    ASSERT_EQ(b.size(), 104u + 4u);
    // The left pixel of each pair is the high nibble: three ink and five paper pixels are 0,0 0,1
    // 1,1 1,1. Eight pixels fill the 4 bytes exactly.
    EXPECT_EQ(b.substr(104), std::string("\x00\x01\x11\x11", 4));
    GlobalFree(dib);
    DeleteObject(bm);
  }
}

TEST_F(DibTest, AWideImageAt24BitsIsPackedWhole) {
  // 2731 x 24 bits: the row length no longer fits 16 bits.
  const int16_t width = 2731;
  HBITMAP bm = MakeBitmap(width, 3, [](int x, int y) { return (x + y) % 5 == 0; });
  HGLOBAL dib = PackDib(bm, 3, kRed, kYellow, 24);
  ASSERT_NE(dib, 0);
  // 2731 x 3 = 8193 bytes of pixels, rounded up to 8196 for each row.
  EXPECT_EQ(GlobalSize(dib), 40u + 3u * 8196u);
  Image img;
  std::string why;
  ASSERT_TRUE(DecodeBmp(AsBmpFile(dib), &img, &why)) << why;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(img.At(x, y), FromColorRef((x + y) % 5 == 0 ? kRed : kYellow)) << x << "," << y;
  GlobalFree(dib);
  DeleteObject(bm);
}

TEST_F(DibTest, AnUnknownDepthGivesTheSameImageAsOneBit) {
  HBITMAP bm = MakeBitmap(19, 4, Pattern);
  HGLOBAL one = PackDib(bm, 4, kRed, kYellow, 1);
  for (uint16_t depth : {0, 2, 5, 16, 32}) {
    HGLOBAL odd = PackDib(bm, 4, kRed, kYellow, depth);
    ASSERT_NE(odd, 0) << depth;
    // The whole blocks are compared, so the header must also state one bit and not the depth that
    // was asked for.
    EXPECT_EQ(BlockBytes(odd, GlobalSize(odd)), BlockBytes(one, GlobalSize(one))) << depth;
    GlobalFree(odd);
  }
  GlobalFree(one);
  DeleteObject(bm);
}

TEST_F(DibTest, FewerRowsThanTheBitmapTakesTheTopRows) {
  // Ink only in the second row from the top: taking the bottom two rows would give an all-white
  // image, and a wrong row order would swap the two results below.
  HBITMAP bm = MakeBitmap(8, 10, [](int, int y) { return y == 1; });
  HGLOBAL dib = PackDib(bm, 2, 0, 0xFFFFFF, 8);
  Image img;
  std::string why;
  ASSERT_TRUE(DecodeBmp(AsBmpFile(dib), &img, &why)) << why;
  ASSERT_EQ(img.height, 2);
  EXPECT_EQ(img.At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(img.At(0, 1), 0x000000u);
  GlobalFree(dib);
  DeleteObject(bm);
}

TEST_F(DibTest, NothingIsBuiltFromAnEmptyOrUnreadableBitmap) {
  HBITMAP empty = CreateBitmap(10, 0, 1, 1, nullptr);
  HBITMAP narrow = CreateBitmap(0, 10, 1, 1, nullptr);
  HBITMAP good = MakeBitmap(10, 4, Pattern);
  ASSERT_NE(empty, 0);
  for (WORD type : {OUTPUT_BMP, OUTPUT_DIB, OUTPUT_PCX, OUTPUT_PNG}) {
    EXPECT_EQ(PackImage(type, empty, 0, 0, 0xFFFFFF, 8), 0) << type;
    EXPECT_EQ(PackImage(type, narrow, 10, 0, 0xFFFFFF, 8), 0) << type;
    EXPECT_EQ(PackImage(type, 0x1234, 10, 0, 0xFFFFFF, 8), 0) << type;  // no such bitmap
    EXPECT_EQ(PackImage(type, good, 5, 0, 0xFFFFFF, 8), 0) << "more rows than the bitmap";
    EXPECT_EQ(PackImage(type, good, 0, 0, 0xFFFFFF, 8), 0) << "no rows";
  }
  EXPECT_EQ(PackImage(OUTPUT_DISPLAY, empty, 0, 0, 0xFFFFFF, 8), 0);
  // For this reason empty is not deleted at the end of the test, while narrow and good are.
  EXPECT_EQ(platform::BitmapOf(empty), nullptr) << "type 0 deletes the bitmap also when it fails";
  DeleteObject(narrow);
  EXPECT_EQ(PackImage(8, good, 4, 0, 0xFFFFFF, 8), 0);  // 4 is PNG, 5 to 7 TIFF and netpbm
  EXPECT_EQ(PackImage(0xFFFF, good, 4, 0, 0xFFFFFF, 8), 0);
  EXPECT_NE(platform::BitmapOf(good), nullptr);
  DeleteObject(good);
}

// Every allocation, reallocation and read of a packing fails in turn: each
// gives 0, frees every block made so far, and keeps the ownership rule for
// the rendered bitmap (type 0 deletes it, the others never do).
TEST_F(DibTest, EachFailureOnTheWayGivesZeroAndFreesWhatWasMade) {
  const platform::Fault faults[] = {platform::Fault::GlobalAlloc, platform::Fault::GlobalReAlloc,
                                    platform::Fault::GetBitmapBits, platform::Fault::CreateDIBitmap};
  for (platform::Fault fault : faults) {
    for (WORD type : {OUTPUT_DISPLAY, OUTPUT_BMP, OUTPUT_DIB, OUTPUT_PCX, OUTPUT_PNG}) {
      for (uint16_t depth : {1, 4, 8, 24}) {
        int failures = 0;
        // pass is the number of calls let through before the fault. The loop goes on until packing
        // succeeds, so the failing call moves one step further each time and failures ends as the
        // number of such calls a packing makes.
        for (int pass = 0;; ++pass) {
          // Rendered anew on each pass, since the display type deletes its bitmap even when it
          // fails.
          HBITMAP bm = MakeBitmap(20, 7, Pattern);
          const int blocks = platform::LiveGlobalBlocks();
          platform::SetFaultAfter(fault, pass, -1);
          HANDLE image = PackImage(type, bm, 7, kRed, kYellow, depth);
          // Cleared before the checks, so that neither they nor the clean-up can meet the fault.
          platform::ClearFaults();
          EXPECT_EQ(platform::BitmapOf(bm) != nullptr, type != OUTPUT_DISPLAY)
              << "ownership of the rendered bitmap, type " << type;
          if (type != OUTPUT_DISPLAY) DeleteObject(bm);
          // A result means the fault lay beyond the last call of its kind. The display type
          // returns a bitmap and the others a memory block, so each is released in its own way.
          if (image) {
            if (type == OUTPUT_DISPLAY)
              DeleteObject(image);
            else
              GlobalFree(image);
            break;
          }
          ++failures;
          EXPECT_EQ(platform::LiveGlobalBlocks(), blocks)
              << "fault " << static_cast<int>(fault) << " after " << pass << " type " << type
              << " depth " << depth;
          // Ends the loop if packing gives 0 for a reason other than the fault; without the limit
          // it would run for ever.
          ASSERT_LT(pass, 10) << "packing never succeeds";
        }
        // Each switch meets at least one call on the way, except those of
        // calls the type does not make.
        bool meets = fault == platform::Fault::GlobalAlloc || fault == platform::Fault::GetBitmapBits ||
                     (fault == platform::Fault::GlobalReAlloc && (type == OUTPUT_PCX || type == OUTPUT_PNG)) ||
                     (fault == platform::Fault::CreateDIBitmap && type == OUTPUT_DISPLAY);
        // Checked in both directions: a BMP never calls CreateDIBitmap, so its pass 0 must succeed
        // and failures stay 0.
        EXPECT_EQ(failures > 0, meets) << "fault " << static_cast<int>(fault) << " type " << type;
      }
    }
  }
}

TEST_F(DibTest, TheDisplayBitmapHoldsTheImageInTheChosenColours) {
  for (uint16_t depth : {1, 4, 8, 24}) {
    HBITMAP bm = MakeBitmap(21, 9, Pattern);
    HBITMAP shown = PackImage(OUTPUT_DISPLAY, bm, 9, kRed, kYellow, depth);
    ASSERT_NE(shown, 0);
    EXPECT_EQ(platform::BitmapOf(bm), nullptr) << "the rendered bitmap was deleted";
    BITMAP info;
    ASSERT_EQ(GetObject(shown, sizeof info, &info), static_cast<int16_t>(sizeof info));
    EXPECT_EQ(info.bmWidth, 21);
    EXPECT_EQ(info.bmHeight, 9);
    std::vector<BYTE> px(21 * 9 * 4);
    // All 756 bytes must come back, which also shows that the display bitmap has four bytes per
    // pixel.
    ASSERT_EQ(GetBitmapBits(shown, static_cast<LONG>(px.size()), px.data()), static_cast<LONG>(px.size()));
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 21; ++x) {
        // Rows follow each other without padding, 21 x 4 = 84 bytes apart, top row first.
        const BYTE* p = &px[(y * 21 + x) * 4];
        COLORREF c = RGB(p[0], p[1], p[2]);
        ASSERT_EQ(c, Pattern(x, y) ? kRed : kYellow) << x << "," << y << " depth " << depth;
      }
    DeleteObject(shown);
  }
}

}  // namespace
