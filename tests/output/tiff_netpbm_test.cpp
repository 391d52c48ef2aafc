// .tif, .pbm and .ppm files opened by real programs: libtiff's tiffinfo for
// the tags, tiffcp -c none and a reader of uncompressed TIFF written here for
// the pixels, ImageMagick's convert, and netpbm's own readers against the
// BMP of the same image. Each test skips when its program is not installed
// (scripts/install-deps.sh installs them).
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "output/image_formats.h"
#include "output/tiff_format.h"
#include "state/app_state.h"
#include "state/ids.h"
#include "tests/output/image_readers.h"
#include "tests/output/tiff_reader.h"
#include "tests/support/saved_images.h"
#include "tests/support/test_support.h"

using namespace readers;

namespace {

// Full paths, so the program that Installed finds is the one the shell later runs, whatever PATH
// holds.
constexpr const char* kTiffInfo = "/usr/bin/tiffinfo";
constexpr const char* kTiffCp = "/usr/bin/tiffcp";
constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kBmpToPnm = "/usr/bin/bmptopnm";
constexpr const char* kPlain = "/usr/bin/pnmtoplainpnm";
constexpr const char* kPamFile = "/usr/bin/pamfile";

// Asks for execute permission, not just existence: a file that is there but cannot be run counts
// as not installed, and the test skips instead of failing in Tool.
bool Installed(const char* program) { return ::access(program, X_OK) == 0; }

// The resolution the files record unless a test asks for another: a fax's.
constexpr uint16_t kDpiX = 204, kDpiY = 196;

// The compression choice reaches the TIFF writer through the global app, not through an argument
// of SaveFile. It is therefore put back to TIFF_DEFAULT both before and after a test, so a choice
// made in one test cannot change the files of the next, even when an ASSERT leaves the test early.
class TiffAndNetpbm : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    app.tiffCompression = TIFF_DEFAULT;
  }
  void TearDown() override { app.tiffCompression = TIFF_DEFAULT; }
  // A non-zero exit status is recorded with EXPECT, so the caller goes on with whatever output
  // came. That output holds the program's error text when the command itself redirects it with
  // 2>&1.
  std::string Tool(const std::string& command) {
    int status = 0;
    std::string out = readers::Run(command, &status);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
  }
  std::string dir_;
};

TEST_F(TiffAndNetpbm, TiffTagsAndPixelsAtEveryDepth) {
  if (!Installed(kTiffInfo) || !Installed(kTiffCp)) GTEST_SKIP() << "libtiff's tools are not installed";
  for (uint16_t depth : {1, 4, 8, 24}) {
    // At 1 bit these widths leave 7, 3 and 3 unused bits in a row's last byte (13 pixels take 2
    // bytes, 45 take 6); at 4 bits each odd width leaves half a byte unused. A reader that took
    // padding for pixels, or a writer that miscounted row bytes, would show up here.
    for (int16_t width : {1, 13, 45}) {
      SCOPED_TRACE("depth " + std::to_string(depth) + " width " + std::to_string(width));
      Saved s = SaveFile(dir_, OUTPUT_TIFF, width, depth, kDpiX, kDpiY);
      const std::string info = Tool(std::string(kTiffInfo) + " '" + s.path + "' 2>&1");
      // The length 7 is the height SaveFile gives when no row count is passed.
      EXPECT_NE(info.find("Image Width: " + std::to_string(width) + " Image Length: 7"), std::string::npos) << info;
      EXPECT_NE(info.find("Resolution: 204, 196 pixels/inch"), std::string::npos) << info;
      // SetUp left the choice at TIFF_DEFAULT, so this checks what the default resolves to: Group
      // 4 for two-tone images, Deflate for the deeper ones.
      EXPECT_NE(info.find(depth == 1 ? "Compression Scheme: CCITT Group 4" : "Compression Scheme: AdobeDeflate"),
                std::string::npos)
          << info;
      EXPECT_NE(info.find(depth == 1    ? "Photometric Interpretation: min-is-white"
                          : depth == 24 ? "Photometric Interpretation: RGB color"
                                        : "Photometric Interpretation: palette color"),
                std::string::npos)
          << info;
      const std::string plain = s.path + ".none.tif";
      // libtiff undoes the compression here, so DecodeTiff needs no decompressor and the pixels
      // are checked through an independent decoder.
      Tool(std::string(kTiffCp) + " -c none '" + s.path + "' '" + plain + "' 2>&1");
      Image img;
      std::map<int, std::vector<uint32_t>> tags;
      std::string why;
      ASSERT_TRUE(DecodeTiff(testing_support::ReadFile(plain), &img, &tags, &why)) << why;
      ExpectPixels(img, s, "tiffcp -c none");
      // The indexes are the TIFF tag numbers of the horizontal and vertical resolution and, below,
      // of their unit. A tag missing from the file gives an empty vector, which fails the
      // comparison instead of throwing.
      EXPECT_EQ(tags[282], std::vector<uint32_t>{204});
      EXPECT_EQ(tags[283], std::vector<uint32_t>{196});
      EXPECT_EQ(tags[296], std::vector<uint32_t>{2});  // inches
      // ImageMagick is an extra check: without it the libtiff checks above still count, so the
      // test does not skip.
      if (Installed(kConvert)) {
        // The image arrives on standard output, so error text is dropped; mixed in, a warning
        // would corrupt the PPM bytes.
        std::string ppm = Tool(std::string(kConvert) + " '" + s.path + "' -depth 8 ppm:- 2>/dev/null");
        Image fromConvert;
        ASSERT_TRUE(DecodePnm(ppm, &fromConvert, &why)) << why;
        ExpectPixels(fromConvert, s, "convert");
      }
    }
  }
}

TEST_F(TiffAndNetpbm, EveryCompressionReadsBackTheSamePixels) {
  if (!Installed(kTiffInfo) || !Installed(kTiffCp)) GTEST_SKIP() << "libtiff's tools are not installed";
  // Both Group 3 choices expect the same scheme name, since TIFF tells them apart by the options
  // tag, which the fax page test checks.
  struct Case {
    uint16_t choice, depth;
    const char* scheme;
  } cases[] = {
      {TIFF_G4, 1, "CCITT Group 4"},   {TIFF_G3, 1, "CCITT Group 3"}, {TIFF_G3_2D, 1, "CCITT Group 3"},
      {TIFF_DEFLATE, 1, "AdobeDeflate"}, {TIFF_LZW, 8, "LZW"},        {TIFF_NONE, 24, "None"},
      {TIFF_LZW, 1, "LZW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    // Must come before SaveFile, which writes with the choice set at that moment.
    app.tiffCompression = c.choice;
    Saved s = SaveFile(dir_, OUTPUT_TIFF, 45, c.depth, kDpiX, kDpiY);
    const std::string info = Tool(std::string(kTiffInfo) + " '" + s.path + "' 2>&1");
    EXPECT_NE(info.find(std::string("Compression Scheme: ") + c.scheme), std::string::npos) << info;
    const std::string plain = s.path + ".none.tif";
    Tool(std::string(kTiffCp) + " -c none '" + s.path + "' '" + plain + "' 2>&1");
    Image img;
    std::map<int, std::vector<uint32_t>> tags;
    std::string why;
    ASSERT_TRUE(DecodeTiff(testing_support::ReadFile(plain), &img, &tags, &why)) << why;
    ExpectPixels(img, s, "tiffcp -c none");
  }
  // The fax compressions hold bilevel images only.
  EXPECT_EQ(TiffCompressionOf(TIFF_G4, 8), 0);
  // 0 is the answer for a choice that cannot hold the depth.
  EXPECT_EQ(TiffCompressionOf(TIFF_G3, 4), 0);
}

// A fax page: 1728 pixels wide at 204 x 196 dpi, G3 with its T4 options.
TEST_F(TiffAndNetpbm, AFaxPageHasTheFaxTags) {
  if (!Installed(kTiffInfo) || !Installed(kTiffCp)) GTEST_SKIP() << "libtiff's tools are not installed";
  for (uint16_t choice : {TIFF_G3, TIFF_G3_2D}) {
    app.tiffCompression = choice;
    // The last argument asks for 40 rows in place of the usual 7.
    Saved s = SaveFile(dir_, OUTPUT_TIFF, 1728, 1, kDpiX, kDpiY, 40);
    const std::string info = Tool(std::string(kTiffInfo) + " '" + s.path + "' 2>&1");
    EXPECT_NE(info.find("Image Width: 1728 Image Length: 40"), std::string::npos) << info;
    EXPECT_NE(info.find("Compression Scheme: CCITT Group 3"), std::string::npos) << info;
    // The scheme line is the same for both choices; this one shows whether two-dimensional coding
    // was recorded.
    EXPECT_NE(info.find(choice == TIFF_G3_2D ? "Group 3 Options: 2-d encoding" : "Group 3 Options: (0 = 0x0)"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("FillOrder: msb-to-lsb"), std::string::npos) << info;
    EXPECT_NE(info.find("Rows/Strip: 40"), std::string::npos) << info;  // the page in one strip
    const std::string plain = s.path + ".none.tif";
    Tool(std::string(kTiffCp) + " -c none '" + s.path + "' '" + plain + "' 2>&1");
    Image img;
    std::map<int, std::vector<uint32_t>> tags;
    std::string why;
    ASSERT_TRUE(DecodeTiff(testing_support::ReadFile(plain), &img, &tags, &why)) << why;
    ExpectPixels(img, s, "tiffcp -c none");
  }
}

// netpbm reads the .pbm and the .ppm as it reads the .bmp of the same image.
TEST_F(TiffAndNetpbm, NetpbmReadsPbmAndPpmAsItReadsTheBmp) {
  if (!Installed(kBmpToPnm) || !Installed(kPlain) || !Installed(kPamFile)) GTEST_SKIP() << "netpbm is not installed";
  struct Case {
    WORD type;
    uint16_t depth;
    const char* kind;
  } cases[] = {{OUTPUT_PBM, 1, "PBM raw"}, {OUTPUT_PPM, 4, "PPM raw"}, {OUTPUT_PPM, 8, "PPM raw"},
               {OUTPUT_PPM, 24, "PPM raw"}, {OUTPUT_PPM, 1, "PPM raw"}};
  for (const Case& c : cases) {
    // 8 pixels fill a PBM byte exactly, while 13 need a second byte with 3 unused bits. At 24 bits
    // a 13-pixel BMP row is 39 bytes padded to 40, where PPM has no padding.
    for (int16_t width : {1, 8, 13, 45}) {
      SCOPED_TRACE(std::string(c.kind) + " depth " + std::to_string(c.depth) + " width " + std::to_string(width));
      Saved s = SaveFile(dir_, c.type, width, c.depth, kDpiX, kDpiY);
      Saved bmp = SaveFile(dir_, OUTPUT_BMP, width, c.depth, kDpiX, kDpiY);
      const std::string file = Tool(std::string(kPamFile) + " '" + s.path + "'");
      EXPECT_NE(file.find(c.kind), std::string::npos) << file;
      EXPECT_NE(file.find(std::to_string(width) + " by 7"), std::string::npos) << file;
      Image img;
      std::string why;
      ASSERT_TRUE(DecodePnm(testing_support::ReadFile(s.path), &img, &why)) << why;
      ExpectPixels(img, s, "the test's reader");
      // netpbm's plain form of both: the same text (at depth 1 the .ppm is a
      // pixmap and bmptopnm gives a bitmap, so only the pixels are compared).
      if (c.type == OUTPUT_PBM || c.depth != 1) {
        // A pipeline's status is that of its last command, so a failing bmptopnm shows through
        // what pnmtoplainpnm makes of its output.
        EXPECT_EQ(Tool(std::string(kPlain) + " '" + s.path + "'"),
                  Tool(std::string(kBmpToPnm) + " '" + bmp.path + "' 2>/dev/null | " + kPlain));
      }
    }
  }
}

TEST_F(TiffAndNetpbm, TheTableListsTheNewTypes) {
  const ImageFormat* tif = FindImageFormat(OUTPUT_TIFF);
  // ASSERT, because the lines below dereference the pointer.
  ASSERT_NE(tif, nullptr);
  EXPECT_STREQ(tif->filterText, "TIFF Files (*.tif)");
  EXPECT_STREQ(tif->extensions[0], "tif");
  EXPECT_STREQ(tif->extensions[1], "tiff");
  EXPECT_FALSE(tif->onFormatBar);
  for (WORD type : {OUTPUT_PBM, OUTPUT_PPM}) EXPECT_FALSE(FindImageFormat(type)->onFormatBar);
  EXPECT_TRUE(FormatHoldsDepth(OUTPUT_PBM, 1));
  for (uint16_t depth : {4, 8, 24}) {
    EXPECT_FALSE(FormatHoldsDepth(OUTPUT_PBM, depth));
    EXPECT_TRUE(FormatHoldsDepth(OUTPUT_PPM, depth));
    EXPECT_TRUE(FormatHoldsDepth(OUTPUT_TIFF, depth));
  }
}

}  // namespace
