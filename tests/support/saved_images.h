// The image tests' own files: the test pattern packed and saved by the
// program's writers, and the check that a reader gave back the pattern.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "output/image_formats.h"
#include "state/ids.h"
#include "tests/output/image_readers.h"

namespace readers {

// A packed image of the pattern, black on white, ready for WriteImageFile;
// freed by the test.
inline HGLOBAL Packed(WORD type, int16_t width, int16_t height, uint16_t depth) {
  HBITMAP bm = MakeBitmap(width, height, Pattern);
  HGLOBAL image = PackImage(type, bm, height, RGB(0, 0, 0), RGB(255, 255, 255), depth);
  DeleteObject(bm);
  return image;
}

// A saved file of the pattern and what it must show.
struct Saved {
  std::string path;
  int16_t width, height;
  uint16_t depth;
  COLORREF text, background;
};

inline const char* ExtensionOf(WORD type) {
  switch (type) {
    case OUTPUT_PCX: return ".pcx";
    case OUTPUT_PNG: return ".png";
    case OUTPUT_TIFF: return ".tif";
    case OUTPUT_PBM: return ".pbm";
    case OUTPUT_PPM: return ".ppm";
    default: return ".bmp";
  }
}

// Saves the pattern at one depth and width into dir ("w<width>d<depth>" and
// the type's extension), recording the resolution given; at depth 1 the
// colours are black and white, as the colour dialog makes them.
inline Saved SaveFile(const std::string& dir, WORD type, int16_t width, uint16_t depth, uint16_t xDpi,
                      uint16_t yDpi, int16_t height = 7) {
  Saved s{dir + "/w" + std::to_string(width) + "d" + std::to_string(depth) + ExtensionOf(type),
          width,
          height,
          depth,
          depth == 1 ? RGB(0, 0, 0) : RGB(190, 20, 40),
          depth == 1 ? RGB(255, 255, 255) : RGB(240, 230, 140)};
  HBITMAP bm = MakeBitmap(width, s.height, Pattern);
  HGLOBAL image = PackImage(type, bm, s.height, s.text, s.background, depth, xDpi, yDpi);
  DeleteObject(bm);
  EXPECT_NE(image, 0);
  EXPECT_EQ(WriteImageFile(type, image, s.path.c_str()), kResultOk);
  GlobalFree(image);
  return s;
}

// The image a reader made of a saved file shows the pattern in its colours,
// pixel for pixel.
inline void ExpectPixels(const Image& img, const Saved& s, const std::string& reader) {
  ASSERT_EQ(img.width, s.width) << reader << " " << s.path;
  ASSERT_EQ(img.height, s.height) << reader << " " << s.path;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      ASSERT_EQ(img.At(x, y), FromColorRef(Pattern(x, y) ? s.text : s.background))
          << reader << " pixel " << x << "," << y << " of " << s.path;
}

}  // namespace readers
