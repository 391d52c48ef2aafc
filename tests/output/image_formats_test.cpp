// The table of image formats, row by row: every format writes the bitmap at
// every depth it holds, Save's file is the file of its block, and the save
// list and the file-type rule know every extension of it. (What Copy puts on
// the clipboard for each button of the format bar: tests/clipboard.)
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "output/image_formats.h"
#include "platform/file_dialog_rules.h"
#include "platform/test_hooks.h"
#include "state/ids.h"
#include "tests/output/image_readers.h"
#include "tests/output/png_reader.h"
#include "tests/output/tiff_reader.h"
#include "tests/support/test_support.h"
#include "text/file_dialogs.h"

using namespace readers;

namespace {

// The tests' own reader of each format, by its first extension. A format
// added to the table needs one here: its test fails until it has one.
using Reader = std::function<bool(const std::string& file, Image* image, std::string* why)>;
const std::map<std::string, Reader>& Readers() {
  static const std::map<std::string, Reader> readers = {
      {"bmp", DecodeBmp},
      {"dib", DecodeBmp},
      {"pcx", DecodePcx},
      {"png",
       [](const std::string& file, Image* image, std::string* why) {
         PngFile png;
         if (!DecodePng(file, &png, why)) return false;
         *image = png.image;
         return true;
       }},
      {"tif", DecodeTiffThroughTiffcp},
      {"pbm", DecodePnm},
      {"ppm", DecodePnm},
  };
  return readers;
}

// The formats whose depth 1 is bilevel: a colour darker than middle grey is
// black, any other white (the colour dialog makes the colours black and
// white at depth 1 anyway).
bool BilevelAtDepth1(const std::string& extension) { return extension == "tif" || extension == "pbm"; }
COLORREF AsBilevel(COLORREF c) {
  const unsigned luma = 299u * GetRValue(c) + 587u * GetGValue(c) + 114u * GetBValue(c);
  return luma < 128000u ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

std::vector<uint16_t> DepthsOf(const ImageFormat& format) {
  std::vector<uint16_t> depths;
  for (uint16_t d : {1, 4, 8, 24})
    if (format.depths & DepthBit(d)) depths.push_back(d);
  return depths;
}

class ImageFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::TempDir("formats");
    blocks_ = platform::LiveGlobalBlocks();
  }
  void TearDown() override { EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_) << "a memory block was left allocated"; }
  std::string dir_;
  int blocks_ = 0;
};

}  // namespace

// Every row packs, writes and saves the bitmap through its own entry points:
// the file its writer makes of its block is the file Save makes, and the
// tests' reader of the row's extension reads the bitmap back from it in the
// two colours, at every depth the row holds. A row wired to another
// format's entry points, or to a writer that loses rows, fails here.
TEST_F(ImageFormatsTest, EveryFormatWritesTheBitmapAtEveryDepthItHolds) {
  const int16_t width = 19, height = 7;  // a width that ends inside a byte and a word
  HBITMAP bitmap = MakeBitmap(width, height, Pattern);
  ASSERT_NE(bitmap, 0);
  const COLORREF text = RGB(170, 20, 40), paper = RGB(240, 250, 10);
  for (const ImageFormat& format : ImageFormats()) {
    const std::string extension = format.extensions[0];
    SCOPED_TRACE("." + extension);
    auto reader = Readers().find(extension);
    ASSERT_NE(reader, Readers().end()) << "no reader for ." << extension << " in this test";
    ASSERT_FALSE(DepthsOf(format).empty());
    for (uint16_t depth : DepthsOf(format)) {
      SCOPED_TRACE("depth " + std::to_string(depth));
      const HANDLE block = PackImage(format.type, bitmap, height, text, paper, depth, 300, 300);
      ASSERT_NE(block, 0);
      const std::string written = dir_ + "/written." + extension, saved = dir_ + "/saved." + extension;
      EXPECT_EQ(WriteImageFile(format.type, block, written.c_str()), kResultOk);
      GlobalFree(block);
      EXPECT_EQ(SaveImageFile(format.type, bitmap, height, text, paper, depth, 300, 300, saved.c_str()),
                kResultOk);
      const std::string file = testing_support::ReadFile(saved);
      EXPECT_TRUE(testing_support::ReadFile(written) == file) << "Save's file is not the written block's";

      Image image;
      std::string why;
      ASSERT_TRUE(reader->second(file, &image, &why)) << why;
      ASSERT_EQ(image.width, width);
      ASSERT_EQ(image.height, height);
      const bool bilevel = depth == 1 && BilevelAtDepth1(extension);
      const COLORREF ink = bilevel ? AsBilevel(text) : text, background = bilevel ? AsBilevel(paper) : paper;
      int wrong = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          if (image.At(x, y) != FromColorRef(Pattern(x, y) ? ink : background)) ++wrong;
      EXPECT_EQ(wrong, 0) << "pixels that are not the bitmap's";
    }
  }
  DeleteObject(bitmap);
}

// A type outside the table packs, writes and saves nothing.
TEST_F(ImageFormatsTest, ATypeOutsideTheTableMakesNothing) {
  HBITMAP bitmap = MakeBitmap(8, 2, Pattern);
  const WORD outside = static_cast<WORD>(ImageFormats().size() + 1);
  EXPECT_EQ(FindImageFormat(outside), nullptr);
  EXPECT_EQ(PackImage(outside, bitmap, 2, 0, RGB(255, 255, 255), 1), 0);
  const std::string path = dir_ + "/outside";
  EXPECT_EQ(SaveImageFile(outside, bitmap, 2, 0, RGB(255, 255, 255), 1, 0, 0, path.c_str()),
            ResultPair(TITLE_FILESYSTEM, 16));
  EXPECT_FALSE(std::filesystem::exists(path));
  DeleteObject(bitmap);
}

// The save list is the table's: each of its pairs is a row in order, the
// type the rule gives for every extension of a row (in any case) is the
// row's, and a name typed without an extension under a row's filter gets its
// first one. A settings file keeps the filter as its place in the list, so
// the places of the four first formats never change.
TEST(ImageFormats, TheSaveListAndTheFileTypeRuleAreTheTables) {
  std::vector<std::string> strings;
  for (const char* p = kSaveFilters; *p; p += std::strlen(p) + 1) strings.emplace_back(p);
  const auto formats = ImageFormats();
  ASSERT_EQ(strings.size(), 2 * formats.size());
  ASSERT_EQ(kSaveFileTypeCount, static_cast<int16_t>(formats.size()));
  EXPECT_STREQ(kSaveDefaultExtension, "bmp");

  for (size_t k = 0; k < formats.size(); ++k) {
    const ImageFormat& format = formats[k];
    SCOPED_TRACE(format.filterText);
    EXPECT_EQ(strings[2 * k], format.filterText);
    EXPECT_EQ(kSaveFileTypes[k + 1], format.type);

    OPENFILENAME save;
    SetupFileDialog(1, save, kSaveFilters, kSaveDefaultExtension);
    save.nFilterIndex = static_cast<DWORD>(k + 1);
    EXPECT_EQ(platform::SaveNameExtension(save), format.extensions[0]);
    for (int e = 0; e < ImageFormat::kMaxExtensions && format.extensions[e]; ++e) {
      for (bool upper : {false, true}) {
        std::string name = std::string("/tmp/picture.") + format.extensions[e];
        if (upper)
          for (size_t i = name.size() - std::strlen(format.extensions[e]); i < name.size(); ++i)
            name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
        std::vector<char> buffer(PATH_BUFFER, 0);
        save.lpstrFile = buffer.data();
        save.nFilterIndex = 1;  // the type follows the name, not the filter
        platform::FillFileDialogResult(save, name);
        EXPECT_EQ(FileTypeOf(save, buffer.data(), kSaveFileTypes, kSaveFileTypeCount), format.type) << name;
      }
    }
  }
  const char* const kKeptPlaces[] = {"bmp", "dib", "pcx", "png"};
  for (int k = 0; k < 4; ++k) EXPECT_STREQ(formats[k].extensions[0], kKeptPlaces[k]) << "place " << k + 1;
}
