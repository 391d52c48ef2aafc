// The saved files opened by real programs: ImageMagick's identify and
// convert (the ones in /usr/bin, not a stand-in earlier on the PATH) and
// netpbm's bmptopnm, pcxtoppm and pngtopnm. Each test skips when its program is not
// installed (scripts/install-deps.sh installs them).
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "state/ids.h"
#include "output/image_formats.h"
#include "tests/output/image_readers.h"
#include "tests/support/saved_images.h"
#include "tests/support/test_support.h"

using namespace readers;

namespace {

constexpr const char* kIdentify = "/usr/bin/identify";
constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kBmpToPnm = "/usr/bin/bmptopnm";
constexpr const char* kPcxToPpm = "/usr/bin/pcxtoppm";
constexpr const char* kPngToPnm = "/usr/bin/pngtopnm";

bool Installed(const char* program) { return ::access(program, X_OK) == 0; }

// The resolution the files record unless a test asks for another.
constexpr uint16_t kDpi = 300;

class ExternalReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string dir_;
};

TEST_F(ExternalReaders, IdentifyReadsEveryDepthWithItsSize) {
  if (!Installed(kIdentify)) GTEST_SKIP() << kIdentify << " is not installed";
  for (WORD type : {OUTPUT_BMP, OUTPUT_PCX}) {
    for (uint16_t depth : {1, 4, 8, 24}) {
      for (int16_t width : {13, 32}) {
        Saved s = SaveFile(dir_, type, width, depth, kDpi, kDpi);
        int status = 0;
        std::string out = readers::Run(std::string(kIdentify) + " -format '%m %w %h %z' '" + s.path + "' 2>&1", &status);
        ASSERT_EQ(status, 0) << out;
        std::ostringstream want;
        // identify gives the bits per channel: 8 for 24-bit images.
        want << (type == OUTPUT_PCX ? "PCX" : "BMP3") << " " << width << " " << s.height << " "
             << (depth == 24 ? 8 : depth);
        EXPECT_EQ(out, want.str()) << s.path;
      }
    }
  }
}

TEST_F(ExternalReaders, ImageMagickReadsTheColoursOfEveryBmpAndColourPcx) {
  if (!Installed(kConvert)) GTEST_SKIP() << kConvert << " is not installed";
  for (WORD type : {OUTPUT_BMP, OUTPUT_PCX}) {
    for (uint16_t depth : {1, 4, 8, 24}) {
      // ImageMagick 6 reads a two-tone PCX with its own black and white and
      // the tones swapped (netpbm's pcxtoppm below reads it as written).
      if (type == OUTPUT_PCX && depth == 1) continue;
      for (int16_t width : {1, 13, 32}) {
        Saved s = SaveFile(dir_, type, width, depth, kDpi, kDpi);
        int status = 0;
        std::string ppm = readers::Run(std::string(kConvert) + " '" + s.path + "' -depth 8 ppm:- 2>/dev/null", &status);
        ASSERT_EQ(status, 0) << s.path;
        Image img;
        std::string why;
        ASSERT_TRUE(DecodePnm(ppm, &img, &why)) << why;
        ExpectPixels(img, s, "convert");
      }
    }
  }
}

TEST_F(ExternalReaders, NetpbmReadsEveryDepthWithItsColours) {
  if (!Installed(kBmpToPnm) || !Installed(kPcxToPpm)) GTEST_SKIP() << "netpbm is not installed";
  for (WORD type : {OUTPUT_BMP, OUTPUT_PCX}) {
    for (uint16_t depth : {1, 4, 8, 24}) {
      for (int16_t width : {1, 2, 13, 32, 45}) {
        Saved s = SaveFile(dir_, type, width, depth, kDpi, kDpi);
        int status = 0;
        std::string tool = type == OUTPUT_PCX ? kPcxToPpm : kBmpToPnm;
        std::string pnm = readers::Run(tool + " '" + s.path + "' 2>/dev/null", &status);
        ASSERT_EQ(status, 0) << tool << " " << s.path;
        Image img;
        std::string why;
        ASSERT_TRUE(DecodePnm(pnm, &img, &why)) << why << " " << s.path;
        ExpectPixels(img, s, tool);
      }
    }
  }
}

TEST_F(ExternalReaders, AWide24BitImageReadsBackWhole) {
  if (!Installed(kBmpToPnm) || !Installed(kPcxToPpm)) GTEST_SKIP() << "netpbm is not installed";
  for (WORD type : {OUTPUT_BMP, OUTPUT_PCX}) {
    Saved s = SaveFile(dir_, type, 11001, 24, kDpi, kDpi);
    int status = 0;
    std::string tool = type == OUTPUT_PCX ? kPcxToPpm : kBmpToPnm;
    std::string pnm = readers::Run(tool + " '" + s.path + "' 2>/dev/null", &status);
    ASSERT_EQ(status, 0) << tool;
    Image img;
    std::string why;
    ASSERT_TRUE(DecodePnm(pnm, &img, &why)) << why;
    ExpectPixels(img, s, tool);
  }
}

// PNG against BMP: netpbm and ImageMagick read the same pixels from the PNG
// as from the BMP of the same image, at every depth.
TEST_F(ExternalReaders, PngGivesTheBmpsPixelsToNetpbmAndImageMagick) {
  if (!Installed(kBmpToPnm) || !Installed(kPngToPnm) || !Installed(kConvert))
    GTEST_SKIP() << "netpbm or ImageMagick is not installed";
  for (uint16_t depth : {1, 4, 8, 24}) {
    for (int16_t width : {1, 13, 45}) {
      Saved bmp = SaveFile(dir_, OUTPUT_BMP, width, depth, kDpi, kDpi);
      Saved png = SaveFile(dir_, OUTPUT_PNG, width, depth, kDpi, kDpi);
      int status = 0;
      Image fromBmp, fromPng, fromConvert;
      std::string why;
      ASSERT_TRUE(DecodePnm(readers::Run(std::string(kBmpToPnm) + " '" + bmp.path + "' 2>/dev/null", &status),
                            &fromBmp, &why)) << why;
      ASSERT_EQ(status, 0);
      ASSERT_TRUE(DecodePnm(readers::Run(std::string(kPngToPnm) + " '" + png.path + "' 2>/dev/null", &status),
                            &fromPng, &why)) << why << " " << png.path;
      ASSERT_EQ(status, 0) << png.path;
      ASSERT_TRUE(DecodePnm(readers::Run(std::string(kConvert) + " '" + png.path + "' -depth 8 ppm:- 2>/dev/null",
                                         &status),
                            &fromConvert, &why)) << why << " " << png.path;
      ASSERT_EQ(status, 0) << png.path;
      ExpectPixels(fromPng, png, "pngtopnm");
      ExpectPixels(fromConvert, png, "convert");
      EXPECT_EQ(fromPng.pixels, fromBmp.pixels) << png.path;
    }
  }
}

// identify: the type, the size, the depth of the palette or the channels,
// and the save resolution in dots per inch.
TEST_F(ExternalReaders, IdentifyReadsThePngsDepthAndResolution) {
  if (!Installed(kIdentify)) GTEST_SKIP() << kIdentify << " is not installed";
  for (uint16_t depth : {1, 4, 8, 24}) {
    Saved s = SaveFile(dir_, OUTPUT_PNG, 21, depth, 300, 150);
    int status = 0;
    std::string out = readers::Run(std::string(kIdentify) +
                                       " -units PixelsPerInch -format '%m %w %h %[png:IHDR.bit_depth] "
                                       "%[png:IHDR.color_type] %[fx:round(resolution.x)] %[fx:round(resolution.y)]' '" + s.path + "' 2>&1",
                                   &status);
    ASSERT_EQ(status, 0) << out;
    std::ostringstream want;
    want << "PNG 21 7 " << (depth == 24 ? 8 : depth) << " " << (depth == 24 ? "2 (Truecolor)" : "3 (Indexed)")
         << " 300 150";
    EXPECT_EQ(out, want.str()) << s.path;
  }
}

}  // namespace
