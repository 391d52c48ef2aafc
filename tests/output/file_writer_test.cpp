// The .bmp/.dib, .pcx and .png writers: the bytes on disk, and every failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "state/ids.h"
#include "output/bmp_format.h"
#include "output/image_formats.h"
#include "platform/test_hooks.h"
#include "tests/output/image_readers.h"
#include "tests/support/test_support.h"

using namespace readers;
using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

constexpr COLORREF kBlue = RGB(10, 20, 230);
constexpr COLORREF kCream = RGB(255, 250, 220);

// Each test works in a folder named after it, so equal file names in different tests do not meet.
// TearDown compares only memory blocks, not GDI objects, so a bitmap left undeleted here goes
// unnoticed.
class FileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    blocks_ = platform::LiveGlobalBlocks();
  }
  void TearDown() override {
    // Disarms what a test that returned early left behind, before the next one starts.
    platform::ClearFaults();
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
  int blocks_ = 0;
};

// Packs a pattern bitmap and writes it; returns the file's bytes.
std::string Save(WORD type, int16_t width, int16_t height, uint16_t depth, const std::string& path,
                 COLORREF text = kBlue, COLORREF background = kCream) {
  HBITMAP bm = MakeBitmap(width, height, Pattern);
  HGLOBAL image = PackImage(type, bm, height, text, background, depth);
  // The packed block holds its own copy of the pixels, so the bitmap can go before the file is
  // written.
  DeleteObject(bm);
  EXPECT_NE(image, 0);
  // ASSERT cannot be used in a function that returns a value, so a failed packing is recorded
  // above and gives an empty string, which the callers' size or content checks then meet.
  if (!image) return {};
  EXPECT_EQ(WriteImageFile(type, image, path.c_str()), kResultOk);
  // The writer leaves the block to its caller, so it is freed here after the write.
  GlobalFree(image);
  return ReadFile(path);
}

TEST_F(FileWriterTest, AOnePixelImageAtOneBitIs66Bytes) {
  std::string f = Save(OUTPUT_BMP, 1, 1, 1, Path("one.bmp"));
  // 14 bytes of file header, 40 of info header, 8 of colour table and one row of 4.
  ASSERT_EQ(f.size(), 66u);
  EXPECT_EQ(f.substr(0, 2), "BM");
  EXPECT_EQ(U32(f, 2), 66u);
  EXPECT_EQ(U16(f, 6), 0u);
  EXPECT_EQ(U16(f, 8), 0u);
  EXPECT_EQ(U32(f, 10), 62u);
}

TEST_F(FileWriterTest, FileHeaderAndRowsAtEveryDepth) {
  struct Case {
    uint16_t depth;
    // Where the rows begin: 14 bytes of file header plus DibHeaderBytes of the depth, such as 14 +
    // 104 = 118 at 4 bits.
    uint32_t rowsAt;
  } cases[] = {{1, 62}, {4, 118}, {8, 1078}, {24, 54}};
  for (const Case& c : cases) {
    for (int16_t width : {1, 2, 9, 24, 33, 50}) {
      const int16_t height = 5;
      // The same name is written each time, so the size check also needs the old file to be cut:
      // the step from depth 8, width 50 to depth 24, width 1 goes from 1338 bytes to 74.
      std::string f = Save(OUTPUT_BMP, width, height, c.depth, Path("f.bmp"));
      ASSERT_FALSE(f.empty());
      EXPECT_EQ(U32(f, 10), c.rowsAt) << c.depth;
      EXPECT_EQ(f.size(), c.rowsAt + DibRowBytes(width, c.depth) * height) << c.depth;
      Image img;
      std::string why;
      ASSERT_TRUE(DecodeBmp(f, &img, &why)) << why << " depth " << c.depth << " width " << width;
      ASSERT_EQ(img.width, width);
      ASSERT_EQ(img.height, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(img.At(x, y), FromColorRef(Pattern(x, y) ? kBlue : kCream))
              << x << "," << y << " depth " << c.depth << " width " << width;
    }
  }
}

TEST_F(FileWriterTest, BmpAndDibFilesAreIdentical) {
  for (uint16_t depth : {1, 4, 8, 24}) {
    std::string bmp = Save(OUTPUT_BMP, 37, 11, depth, Path("same.bmp"));
    std::string dib = Save(OUTPUT_DIB, 37, 11, depth, Path("same.dib"));
    ASSERT_FALSE(bmp.empty());
    // Equal to the last byte, so the type decides nothing about the content of these two.
    EXPECT_EQ(bmp, dib) << depth;
  }
}

TEST_F(FileWriterTest, AWideImageAt24BitsIsWrittenWhole) {
  std::string f = Save(OUTPUT_BMP, 2731, 2, 24, Path("wide.bmp"));
  EXPECT_EQ(f.size(), 54u + 2u * 8196u);
  Image img;
  std::string why;
  ASSERT_TRUE(DecodeBmp(f, &img, &why)) << why;
  // The last pixel of a row, which would be lost if the row length were cut to 16 bits.
  EXPECT_EQ(img.At(2730, 0), FromColorRef(Pattern(2730, 0) ? kBlue : kCream));
}

TEST_F(FileWriterTest, AFileThatCannotBeCreatedGives16AndNoFile) {
  HBITMAP bm = MakeBitmap(10, 10, Pattern);
  for (WORD type : {OUTPUT_BMP, OUTPUT_DIB, OUTPUT_PCX, OUTPUT_PNG}) {
    HGLOBAL image = PackImage(type, bm, 10, 0, 0xFFFFFF, 8);
    ASSERT_NE(image, 0);
    const std::string path = Path("nocreate" + std::to_string(type));
    // The first write meets this fault, the one below is refused by the file system itself; both
    // must give the same result.
    platform::SetFault(platform::Fault::FileCreate, 1);
    EXPECT_EQ(WriteImageFile(type, image, path.c_str()), ResultPair(TITLE_FILESYSTEM, 16));
    EXPECT_FALSE(std::filesystem::exists(path));
    // A folder that does not exist: a real refusal by the file system.
    const std::string missing = Path("no/such/folder/x.bmp");
    EXPECT_EQ(WriteImageFile(type, image, missing.c_str()), ResultPair(TITLE_FILESYSTEM, 16));
    EXPECT_NE(GlobalLock(image), nullptr) << "the writer never frees the block";
    // FALSE says that the lock count is back at 0, so the lock taken just above was the only one.
    EXPECT_EQ(GlobalUnlock(image), FALSE) << "and leaves it unlocked";
    GlobalFree(image);
  }
  DeleteObject(bm);
}

TEST_F(FileWriterTest, AFolderWithoutWritePermissionGives16) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere; the FileCreate fault covers this";
  const std::string locked = Path("locked");
  std::filesystem::create_directory(locked);
  // The owner may list and enter the folder but create nothing in it.
  chmod(locked.c_str(), 0500);
  HBITMAP bm = MakeBitmap(10, 10, Pattern);
  HGLOBAL image = PackImage(OUTPUT_BMP, bm, 10, 0, 0xFFFFFF, 1);
  EXPECT_EQ(WriteImageFile(OUTPUT_BMP, image, (locked + "/x.bmp").c_str()),
            ResultPair(TITLE_FILESYSTEM, 16));
  GlobalFree(image);
  DeleteObject(bm);
  // Write permission is given back so that the folder can be emptied and removed later.
  chmod(locked.c_str(), 0700);
}

// A write that comes up short at each step of each writer: (11, 17), and no
// file is left under the name (an image is written whole or not at all).
TEST_F(FileWriterTest, AShortWriteAtEachStepGives17AndLeavesNoFile) {
  struct Case {
    WORD type;
    uint16_t depth;
    int writes;  // the writer's writes: file header, info header and table, rows
  } cases[] = {{OUTPUT_BMP, 1, 3}, {OUTPUT_DIB, 24, 3}, {OUTPUT_BMP, 8, 3}, {OUTPUT_PCX, 8, 2},
               {OUTPUT_PCX, 24, 2}, {OUTPUT_PNG, 1, 1}, {OUTPUT_PNG, 24, 1}};
  for (const Case& c : cases) {
    HBITMAP bm = MakeBitmap(40, 30, Pattern);
    HGLOBAL image = PackImage(c.type, bm, 30, kBlue, kCream, c.depth);
    DeleteObject(bm);
    ASSERT_NE(image, 0);
    const std::string whole = Path("whole");
    // A full write first shows that the block is good, so each failure below comes from the fault
    // alone.
    ASSERT_EQ(WriteImageFile(c.type, image, whole.c_str()), kResultOk);
    for (int step = 0; step < c.writes; ++step) {
      const std::string path = Path("short" + std::to_string(step));
      // step writes go through and the next one comes up short. For a BMP, step 0 hits the file
      // header, 1 the info header with its table and 2 the rows.
      platform::SetFaultAfter(platform::Fault::FileWriteShort, step, 1);
      EXPECT_EQ(WriteImageFile(c.type, image, path.c_str()), ResultPair(TITLE_FILESYSTEM, 17))
          << "type " << c.type << " step " << step;
      platform::ClearFaults();
      // The lock proves that the block is still valid after the failed write, the unlock that the
      // writer kept no lock of its own.
      ASSERT_NE(GlobalLock(image), nullptr);
      EXPECT_EQ(GlobalUnlock(image), FALSE) << "the block is unlocked on this path too";
      EXPECT_FALSE(std::filesystem::exists(path)) << "no partial file";
    }
    size_t files = 0;
    // Each entry adds 1, as its path is never empty. All cases write to the same name "whole", so
    // the count stays 1 from case to case.
    for (const auto& e : std::filesystem::directory_iterator(dir_)) files += !e.path().empty();
    EXPECT_EQ(files, 1u) << "only the whole file, no temporary one";
    GlobalFree(image);
  }
}

TEST_F(FileWriterTest, AFullDeviceGives17) {
  // /dev/full can be opened, but each write to it fails for lack of space. The result is therefore
  // 17, the failed write, and not 16, the failed creation.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  HBITMAP bm = MakeBitmap(10, 10, Pattern);
  for (WORD type : {OUTPUT_PCX, OUTPUT_PNG}) {
    HGLOBAL image = PackImage(type, bm, 10, 0, 0xFFFFFF, 1);
    EXPECT_EQ(WriteImageFile(type, image, "/dev/full"), ResultPair(TITLE_FILESYSTEM, 17));
    GlobalFree(image);
  }
  DeleteObject(bm);
}

TEST_F(FileWriterTest, AnUnknownFileTypeWritesNothing) {
  HBITMAP bm = MakeBitmap(10, 10, Pattern);
  HGLOBAL image = PackImage(OUTPUT_BMP, bm, 10, 0, 0xFFFFFF, 1);
  const std::string path = Path("unknown");
  EXPECT_EQ(WriteImageFile(0, image, path.c_str()), ResultPair(TITLE_FILESYSTEM, 16));
  EXPECT_EQ(WriteImageFile(4, image, path.c_str()), ResultPair(TITLE_FILESYSTEM, 16));
  EXPECT_EQ(WriteImageFile(5, image, path.c_str()), ResultPair(TITLE_FILESYSTEM, 16));
  EXPECT_FALSE(std::filesystem::exists(path));
  GlobalFree(image);
  DeleteObject(bm);
}

TEST_F(FileWriterTest, AnOverwrittenFileIsTruncated) {
  const std::string path = Path("again.bmp");
  std::string big = Save(OUTPUT_BMP, 200, 50, 24, path);
  std::string small = Save(OUTPUT_BMP, 3, 3, 1, path);
  // 62 bytes up to the rows and three rows of 4. Without truncation the file would keep the 54 +
  // 50 x 600 = 30054 bytes of the first image.
  EXPECT_EQ(small.size(), 62u + 12u);
  EXPECT_LT(small.size(), big.size());
}

}  // namespace
