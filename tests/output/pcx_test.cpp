// PCX packing: the run-length encoding, the header, the planes, the palette
// block, and the files read back.
#include <gtest/gtest.h>

#include "state/ids.h"
#include "output/pcx_format.h"
#include "output/image_formats.h"
#include "platform/test_hooks.h"
#include "tests/output/image_readers.h"
#include "tests/support/test_support.h"

using namespace readers;

namespace {

// Ink and paper in these tests. Their six channel bytes (0, 160, 30 and 250, 200, 210) all differ,
// so a swapped channel or a swapped colour can't go unnoticed.
constexpr COLORREF kGreen = RGB(0, 160, 30);
constexpr COLORREF kPink = RGB(250, 200, 210);

using Bytes = std::vector<uint8_t>;

// Counts the live global blocks before each test and expects the same number after it, so a test
// must free every block it is handed, including on its failure checks.
class PcxTest : public ::testing::Test {
 protected:
  void SetUp() override { blocks_ = platform::LiveGlobalBlocks(); }
  void TearDown() override {
    // An ASSERT can leave a test before its own cleanup; clearing here keeps an armed fault from
    // reaching the next test.
    platform::ClearFaults();
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_);
  }
  int blocks_ = 0;
};

// Encodes lines and returns the encoded bytes (after the header area).
Bytes Encode(const Bytes& scratch, DWORD lineBytes, int16_t rows, int16_t planes, DWORD header = 128) {
  // Starts at a junk value, so an encoder that leaves the count unset is caught by the size check
  // instead of passing as empty.
  DWORD count = 12345;
  HGLOBAL block = EncodePcxRuns(scratch.data(), lineBytes, rows, planes, &count, header);
  EXPECT_NE(block, 0);
  // EXPECT doesn't end the function, and ASSERT can't be used where a value is returned, so a
  // failed encoding leaves here before its block is touched.
  if (!block) return {};
  EXPECT_GE(GlobalSize(block), header + count);
  BYTE* p = GlobalLock(block);
  Bytes out(p + header, p + header + count);
  // GlobalUnlock returns FALSE when the lock count reaches zero. With just the lock taken above to
  // undo, any other answer means the encoder kept a lock of its own.
  EXPECT_EQ(GlobalUnlock(block), FALSE) << "the block came back unlocked";
  GlobalFree(block);
  return out;
}

// The parentheses select the count-and-value constructor; braces would ask for a list of two
// elements.
Bytes Repeat(size_t n, uint8_t v) { return Bytes(n, v); }
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct RunCase {
  const char* name;
  Bytes line;
  Bytes encoded;
};

TEST_F(PcxTest, RunLengthEncodingOfOneLine) {
  // A run is a byte 0xC0 + n, with n at most 63, followed by the value: 200 = 3 x 63 + 11 gives
  // 0xFF three times and then 0xCB. A lone value of 0xC0 or above would read as such a count, so
  // it needs the prefix 0xC1.
  const RunCase cases[] = {
      {"200 bytes of 0x01: three runs of 63 and one of 11", Repeat(200, 0x01),
       {0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0xCB, 0x01}},
      {"a lone 0xC0 between different neighbours", {0x05, 0xC0, 0x06, 0x07}, {0x05, 0xC1, 0xC0, 0x06, 0x07}},
      {"a lone 0xBF stays itself", {0x05, 0xBF, 0x06, 0x07}, {0x05, 0xBF, 0x06, 0x07}},
      {"a pair below 0xC0 is a run", {0x07, 0x07, 0x01, 0x02}, {0xC2, 0x07, 0x01, 0x02}},
      {"a lone 0xFF", {0xFF, 0x00}, {0xC1, 0xFF, 0x00}},
      {"exactly 63", Repeat(63, 0xAA), {0xFF, 0xAA}},
      {"64: a run of 63 and a lone byte", Repeat(64, 0x10), {0xFF, 0x10, 0x10}},
      {"64 of 0xC5: the lone rest is escaped", Repeat(64, 0xC5), {0xFF, 0xC5, 0xC1, 0xC5}},
      {"a run that ends inside an eight-byte stretch", Join({Repeat(20, 0x11), {0x12, 0x11}}),
       {0xD4, 0x11, 0x12, 0x11}},
      {"62 and a different byte at the end of the line", Join({Repeat(62, 0x00), {0x01}}), {0xFE, 0x00, 0x01}},
  };
  for (const RunCase& c : cases) {
    EXPECT_EQ(Encode(c.line, static_cast<DWORD>(c.line.size()), 1, 1), c.encoded) << c.name;
  }
}

TEST_F(PcxTest, RunsNeverCrossAPlaneOrScanLine) {
  // Depth 24: red 0x00 x L, green 0xFF x L, blue 0xFF x L: three groups.
  EXPECT_EQ(Encode(Join({Repeat(4, 0x00), Repeat(4, 0xFF), Repeat(4, 0xFF)}), 4, 1, 3),
            (Bytes{0xC4, 0x00, 0xC4, 0xFF, 0xC4, 0xFF}));
  // Two scan lines of one plane, all equal: two runs, not one.
  EXPECT_EQ(Encode(Repeat(20, 0x33), 10, 2, 1), (Bytes{0xCA, 0x33, 0xCA, 0x33}));
}

TEST_F(PcxTest, EncodedBytesStartAfterTheHeaderArea) {
  DWORD count = 0;
  Bytes line = {1, 2, 3, 3};
  HGLOBAL block = EncodePcxRuns(line.data(), 4, 1, 1, &count, 10);
  ASSERT_NE(block, 0);
  // The count covers the encoded bytes alone: 4 here, although the data starts at offset 10 of the
  // block.
  EXPECT_EQ(count, 4u);
  BYTE* p = GlobalLock(block);
  EXPECT_EQ(Bytes(p + 10, p + 14), (Bytes{1, 2, 0xC2, 3}));
  GlobalUnlock(block);
  GlobalFree(block);
}

// The block grows as the lines need it; each growth that fails gives 0 and
// frees the block. Only the last reallocation, the trim to the bytes used,
// may fail without harm: the block then keeps its unused room.
TEST_F(PcxTest, EncodingWithoutMemoryGivesZero) {
  // Ten lines of 100 equal bytes. Each line splits into runs of 63 and 37, which take 4 bytes, so
  // the whole encoding is 40 bytes long.
  Bytes lines = Repeat(1000, 7);
  DWORD count = 99;
  const int blocks = platform::LiveGlobalBlocks();
  platform::SetFault(platform::Fault::GlobalAlloc, 1);
  EXPECT_EQ(EncodePcxRuns(lines.data(), 100, 10, 1, &count), 0);
  int growths = 0;
  for (int pass = 0;; ++pass) {
    ASSERT_LT(pass, 10) << "encoding never succeeds";
    // Each pass lets `pass` reallocations through and fails the next one, so the failure moves one
    // step further along the encoding every time round.
    platform::SetFaultAfter(platform::Fault::GlobalReAlloc, pass, 1);
    HGLOBAL block = EncodePcxRuns(lines.data(), 100, 10, 1, &count);
    platform::ClearFaults();
    // Checked after success and failure alike: a refused growth must leave no block behind, a
    // finished encoding exactly one.
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks + (block ? 1 : 0));
    if (block) {
      // Pass `pass` failed the trim, or no reallocation at all: the bytes
      // are whole either way.
      ASSERT_EQ(count, 40u);
      ASSERT_GE(GlobalSize(block), 128u + 40u);
      BYTE* p = GlobalLock(block);
      for (DWORD i = 0; i < 40; i += 4)
        ASSERT_EQ(Bytes(p + 128 + i, p + 132 + i), (Bytes{0xFF, 7, 0xC0 + 37, 7})) << i;
      GlobalUnlock(block);
      GlobalFree(block);
      break;
    }
    ++growths;
  }
  // Without at least one refused growth the loop would have shown only the harmless trim, and the
  // freeing path would go untested.
  EXPECT_GE(growths, 1);
}

// The block grows geometrically: a tall image needs few reallocations, not
// one per scan line, and the block ends exactly as long as its bytes.
TEST_F(PcxTest, TheEncodedBlockGrowsGeometricallyAndEndsTrimmed) {
  const DWORD lineBytes = 64;
  const int16_t rows = 3000;
  Bytes lines(static_cast<size_t>(lineBytes) * rows);
  // Neighbours differ by 7 modulo 251, so no two adjacent bytes are equal and no runs form. Values
  // from 192 to 250 still take two bytes each, which makes the output longer than the input and
  // forces the block to grow.
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = static_cast<BYTE>(i * 7 % 251);  // few runs
  int reallocations = 0;
  // Counts the growths by failing them one at a time. The first pass that returns a block has
  // failed either the trim or nothing, so the trim isn't counted.
  for (int pass = 0;; ++pass) {
    platform::SetFaultAfter(platform::Fault::GlobalReAlloc, pass, 1);
    DWORD count = 0;
    HGLOBAL block = EncodePcxRuns(lines.data(), lineBytes, rows, 1, &count);
    platform::ClearFaults();
    if (block) {
      GlobalFree(block);
      break;
    }
    ++reallocations;
    ASSERT_LT(reallocations, 40) << "more reallocations than a doubling growth makes";
  }
  // Encoded again with no fault set, because the loop's last block may have missed its trim and
  // would then be longer than its bytes.
  DWORD count = 0;
  HGLOBAL block = EncodePcxRuns(lines.data(), lineBytes, rows, 1, &count);
  ASSERT_NE(block, 0);
  EXPECT_GT(count, lineBytes * rows);
  EXPECT_EQ(GlobalSize(block), 128u + count);
  GlobalFree(block);
}

struct LineCase {
  int16_t width;
  uint16_t depth;
  DWORD line;
};

TEST(PcxLineBytesRule, EvenLinesIn32Bits) {
  // The expected value is the bytes of one plane's line, rounded up to even. Width 5 at depth 4 is
  // 20 bits, so 3 bytes, so 4. At depth 24 a plane holds one byte per pixel, so width 7 gives 8,
  // not 24.
  const LineCase cases[] = {
      {1, 1, 2},   {8, 1, 2},     {16, 1, 2},   {17, 1, 4},   {1, 4, 2},    {4, 4, 2},
      {5, 4, 4},   {1, 8, 2},     {5, 8, 6},    {6, 8, 6},    {1, 24, 2},   {7, 24, 8},
      {8, 24, 8},
      // Past 16 bits: width x 8 + 7 wraps at 8192 pixels, width x 4 at 16384.
      {8192, 8, 8192}, {16384, 4, 8192}, {32767, 8, 32768}, {32767, 24, 32768}, {32767, 1, 4096},
  };
  for (const LineCase& c : cases)
    EXPECT_EQ(PcxLineBytes(c.width, c.depth), c.line) << c.width << " at " << c.depth;
  // A depth outside the four known ones counts as one bit per pixel.
  EXPECT_EQ(PcxLineBytes(100, 5), PcxLineBytes(100, 1));
}

// Packs a test bitmap and returns header and data as one string, or an empty one when packing
// fails. The caller has nothing to free.
std::string PackPcxBytes(int16_t width, int16_t height, uint16_t depth,
                         const std::function<bool(int, int)>& ink = Pattern, COLORREF text = kGreen,
                         COLORREF background = kPink) {
  HBITMAP bm = MakeBitmap(width, height, ink);
  HGLOBAL pcx = PackImage(OUTPUT_PCX, bm, height, text, background, depth);
  EXPECT_NE(platform::BitmapOf(bm), nullptr) << "PCX packing never deletes the bitmap";
  DeleteObject(bm);
  EXPECT_NE(pcx, 0);
  if (!pcx) return {};
  // One lock taken and released shows whether the packer left another: only a count that falls to
  // zero makes the unlock return FALSE.
  GlobalLock(pcx);
  EXPECT_EQ(GlobalUnlock(pcx), FALSE) << "the block came back unlocked";
  std::string b = BlockBytes(pcx, GlobalSize(pcx));
  GlobalFree(pcx);
  // The packer stores the length of the data at offset 70. Cutting there drops any room the block
  // has beyond it, so the string ends where the file would.
  return b.substr(0, 128 + U32(b, 70));
}

TEST_F(PcxTest, HeaderAtEveryDepth) {
  struct Case {
    uint16_t depth;
    uint8_t bits, planes;
    uint16_t paletteInfo;
  } cases[] = {{1, 1, 1, 0}, {4, 4, 1, 0}, {8, 8, 1, 1}, {24, 8, 3, 0}};
  for (const Case& c : cases) {
    for (int16_t width : {1, 9, 30, 31}) {
      std::string h = PackPcxBytes(width, 7, c.depth);
      ASSERT_GE(h.size(), 128u);
      EXPECT_EQ(U8(h, 0), 10);
      EXPECT_EQ(U8(h, 1), 5);
      EXPECT_EQ(U8(h, 2), 1);
      EXPECT_EQ(U8(h, 3), c.bits) << c.depth;
      EXPECT_EQ(U16(h, 4), 0u);
      EXPECT_EQ(U16(h, 6), 0u);
      // The header holds the last column and row, not the size: width - 1 here, and 6 for the
      // height of 7 below.
      EXPECT_EQ(U16(h, 8), static_cast<uint32_t>(width - 1));
      EXPECT_EQ(U16(h, 10), 6u);
      EXPECT_EQ(U16(h, 12), 640u);
      EXPECT_EQ(U16(h, 14), 480u);
      // Ink comes first, then paper. The explicit length is needed because the first byte is zero
      // and would otherwise end the literal.
      EXPECT_EQ(h.substr(16, 6), std::string("\x00\xA0\x1E\xFA\xC8\xD2", 6));
      EXPECT_EQ(h.substr(22, 43), std::string(43, '\0'));  // rest of the palette, reserved byte
      EXPECT_EQ(U8(h, 65), c.planes);
      // Bytes per line from the layout table, not from the packer's own rule.
      const uint32_t bytes = c.depth == 1 ? (width + 7) / 8 : c.depth == 4 ? (width + 1) / 2 : width;
      EXPECT_EQ(U16(h, 66), bytes + bytes % 2) << c.depth << " width " << width;
      EXPECT_EQ(U16(h, 68), c.paletteInfo);
      // Starts at 74 because bytes 70 to 73 hold the data length, which changes with the picture.
      EXPECT_EQ(h.substr(74, 54), std::string(54, '\0'));
    }
  }
  // Odd width at depth 24: L = width + 1.
  EXPECT_EQ(U16(PackPcxBytes(31, 2, 24), 66), 32u);
}

TEST_F(PcxTest, PixelsReadBackAtEveryDepthAndWidth) {
  for (uint16_t depth : {1, 4, 8, 24}) {
    // The widths fall on both sides of byte and word ends, and of the longest run. Row 0 of the
    // pattern is all ink, so at depth 8 and width 130 it needs runs of 63, 63 and 4.
    for (int16_t width : {1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 65, 130}) {
      const int16_t height = 9;
      std::string f = PackPcxBytes(width, height, depth);
      Image img;
      std::string why;
      ASSERT_TRUE(DecodePcx(f, &img, &why)) << why << " depth " << depth << " width " << width;
      ASSERT_EQ(img.width, width);
      ASSERT_EQ(img.height, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(img.At(x, y), FromColorRef(Pattern(x, y) ? kGreen : kPink))
              << x << "," << y << " depth " << depth << " width " << width;
    }
  }
}

// MakeBitmap fills the row padding with ones, so a packer that copied the bitmap's whole two-byte
// row would leave 0xFF in the second byte.
TEST_F(PcxTest, UnreachedLineBytesStayZero) {
  // Width 1 at depth 1: L = 2, the second byte of every line is 0.
  std::string f = PackPcxBytes(1, 3, 1, [](int, int y) { return y == 1; });
  PcxLines p;
  std::string why;
  ASSERT_TRUE(DecodePcxLines(f, &p, &why)) << why;
  ASSERT_EQ(p.bytesPerLine, 2);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(p.lines[y * 2 + 1], 0) << y;
  // Only the top bit is a pixel at width 1; the other seven are padding, and their value is left
  // open.
  EXPECT_EQ(p.lines[0] & 0x80, 0x80);  // row 0: paper
  EXPECT_EQ(p.lines[2] & 0x80, 0x00);  // row 1: ink
}

TEST_F(PcxTest, TheDepth8PaletteBlockFollowsTheData) {
  HBITMAP bm = MakeBitmap(50, 20, Pattern);
  HGLOBAL pcx = PackImage(OUTPUT_PCX, bm, 20, kGreen, kPink, 8);
  DeleteObject(bm);
  std::string b = BlockBytes(pcx, GlobalSize(pcx));
  GlobalFree(pcx);
  PcxLines p;
  std::string why;
  ASSERT_TRUE(DecodePcxLines(b, &p, &why)) << why;
  const size_t encoded = p.encodedEnd - 128;
  // The stored length includes the palette block: one marker byte and 256 colours of 3 bytes, 769
  // in all.
  EXPECT_EQ(U32(b, 70), encoded + 769);
  ASSERT_GE(b.size(), 128 + encoded + 769);
  std::string palette = b.substr(p.encodedEnd, 769);
  EXPECT_EQ(palette.substr(0, 7), std::string("\x0C\x00\xA0\x1E\xFA\xC8\xD2", 7));
  // Two colours take 6 bytes; the other 254 entries, 762 bytes, are zero.
  EXPECT_EQ(palette.substr(7), std::string(762, '\0'));
  // At the other depths nothing follows the data.
  for (uint16_t depth : {1, 4, 24}) {
    std::string f = PackPcxBytes(50, 20, depth);
    ASSERT_TRUE(DecodePcxLines(f, &p, &why)) << why;
    // The string was cut at the stored length, so this also shows that the length counts the
    // encoded data and nothing more.
    EXPECT_EQ(p.encodedEnd, f.size()) << depth;
  }
}

TEST_F(PcxTest, Depth24PlanesAreRedGreenBlue) {
  std::string f = PackPcxBytes(3, 1, 24, [](int x, int) { return x == 1; });
  PcxLines p;
  std::string why;
  ASSERT_TRUE(DecodePcxLines(f, &p, &why)) << why;
  ASSERT_EQ(p.bytesPerLine, 4);
  ASSERT_EQ(p.planes, 3);
  // paper, ink, paper, then the padding pixel (paper, from padding bits 1).
  EXPECT_EQ(Bytes(p.lines.begin(), p.lines.begin() + 3), (Bytes{250, 0, 250}));
  // Planes follow one another at steps of the line length, 4, so green starts at 4 and blue at 8.
  // The padding byte that ends each plane isn't compared.
  EXPECT_EQ(Bytes(p.lines.begin() + 4, p.lines.begin() + 7), (Bytes{200, 160, 200}));
  EXPECT_EQ(Bytes(p.lines.begin() + 8, p.lines.begin() + 11), (Bytes{210, 30, 210}));
}

TEST_F(PcxTest, AWideImageAt24BitsIsEncodedWhole) {
  // L x 2 x 3 planes passes 65535 from 10923 pixels on.
  const int16_t width = 11001;
  // Every third pixel is ink, shifted by one from row to row, so a misplaced row or plane changes
  // the colours read back.
  auto ink = [](int x, int y) { return (x * 7 + y) % 3 == 0; };
  std::string f = PackPcxBytes(width, 3, 24, ink);
  Image img;
  std::string why;
  ASSERT_TRUE(DecodePcx(f, &img, &why)) << why;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(img.At(x, y), FromColorRef(ink(x, y) ? kGreen : kPink)) << x << "," << y;
  // And at depth 8, where the line length passes 16 bits' arithmetic.
  f = PackPcxBytes(9000, 2, 8, ink);
  ASSERT_TRUE(DecodePcx(f, &img, &why)) << why;
  EXPECT_EQ(img.width, 9000);
  // The end of the last row is decoded last, so a line cut short or miscounted earlier would show
  // here.
  for (int x = 8990; x < 9000; ++x) EXPECT_EQ(img.At(x, 1), FromColorRef(ink(x, 1) ? kGreen : kPink));
}

TEST_F(PcxTest, AnUnknownDepthGivesTheOneBitImage) {
  // Whole strings are compared, so the header must also say one bit and one plane, not the depth
  // asked for.
  EXPECT_EQ(PackPcxBytes(21, 5, 7), PackPcxBytes(21, 5, 1));
  EXPECT_EQ(PackPcxBytes(21, 5, 0), PackPcxBytes(21, 5, 1));
}

TEST_F(PcxTest, WritePcxFileWritesTheHeaderAndDataLength) {
  std::string dir = testing_support::TempDir("pcx-write");
  for (uint16_t depth : {1, 4, 8, 24}) {
    HBITMAP bm = MakeBitmap(33, 12, Pattern);
    HGLOBAL pcx = PackImage(OUTPUT_PCX, bm, 12, kGreen, kPink, depth);
    DeleteObject(bm);
    // Copied before the block is freed, to compare with the file afterwards.
    std::string block = BlockBytes(pcx, GlobalSize(pcx));
    const std::string path = dir + "/x.pcx";
    ASSERT_EQ(WriteImageFile(OUTPUT_PCX, pcx, path.c_str()), kResultOk);
    GlobalFree(pcx);
    std::string f = testing_support::ReadFile(path);
    EXPECT_EQ(f.size(), 128 + U32(block, 70)) << depth;
    // The file must be the start of the block, unchanged, and stop at the stored length even where
    // the block is longer.
    EXPECT_EQ(f, block.substr(0, f.size()));
  }
}

}  // namespace
