// Fuzz target: the image builders (DIB, PCX, PNG and the display bitmap)
// with random sizes, depths, colours, row counts and bits.
//
// A two-tone bitmap is made from the input's bits (padding bits included),
// packed by PackImage, written by WriteImageFile and read back by the tests'
// own decoders: every pixel must be the text colour where the bitmap has ink
// and the background colour elsewhere, at the depth asked for (any depth but
// 1, 4, 8 and 24 is built as 1). Row counts outside the bitmap must give no
// image. Every block and object is freed again.
//
// Input: width (16 bits), height (8 bits), depth, type, rows mode, text and
// background colours (3 bytes each), two resolutions (16 bits each), then
// the bits, repeated as needed.
#include <string>
#include <vector>

#include "output/image_common.h"
#include "output/image_formats.h"
#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "state/ids.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/output/image_readers.h"
#include "tests/output/png_reader.h"

namespace {

constexpr uint16_t kDepths[] = {1, 4, 8, 24, 1, 4, 8, 24, 0, 2, 3, 16, 32, 65535};
constexpr size_t kMaxPixels = 1u << 18;

uint32_t Expected(const std::vector<uint8_t>& bits, int rowBytes, int x, int y, COLORREF text,
                  COLORREF background) {
  bool paper = (bits[static_cast<size_t>(y) * rowBytes + x / 8] >> (7 - x % 8)) & 1;
  return readers::FromColorRef(paper ? background : text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzzing::Check;
  fuzzing::StartPlatform();
  fuzzing::Bytes in(data, size);
  int width = 1 + in.U16() % 32767;
  const int height = 1 + in.U8() % 64;
  if (static_cast<size_t>(width) * height > kMaxPixels) width = static_cast<int>(kMaxPixels / height);
  const uint16_t depth = kDepths[in.U8() % (sizeof kDepths / sizeof kDepths[0])];
  // Types 0 to 4, and 8, which is no type (5 to 7 are TIFF and netpbm, read
  // back by their own tests).
  const WORD pick = static_cast<WORD>(in.U8() % 6);
  const WORD type = pick == 5 ? WORD{8} : pick;
  const uint8_t rowsMode = in.U8();
  int rows = height;
  bool rowsValid = true;
  switch (rowsMode % 8) {
    case 0: rows = 1 + (rowsMode >> 3) % height; break;  // fewer rows, from the top
    case 1: rows = 0; rowsValid = false; break;
    case 2: rows = height + 1; rowsValid = false; break;
    case 3: rows = -1; rowsValid = false; break;
    default: break;
  }
  const COLORREF text = RGB(in.U8(), in.U8(), in.U8());
  const COLORREF background = RGB(in.U8(), in.U8(), in.U8());
  const uint16_t xRes = in.U16(), yRes = in.U16();
  std::string_view pattern = in.Rest();
  if (pattern.empty()) pattern = "\x5A";

  const int rowBytes = ((width + 15) / 16) * 2;
  std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * height);
  for (size_t k = 0; k < bits.size(); ++k) bits[k] = static_cast<uint8_t>(pattern[k % pattern.size()]);

  const platform::HandleCounts before = platform::CurrentHandleCounts();
  HBITMAP bitmap = CreateBitmap(static_cast<int16_t>(width), static_cast<int16_t>(height), 1, 1, bits.data());
  Check(bitmap != 0, "the bitmap is made");
  HANDLE image = PackImage(type, bitmap, static_cast<int16_t>(rows), text, background, depth, xRes, yRes);
  const std::string where = "width " + std::to_string(width) + ", rows " + std::to_string(rows) +
                            ", depth " + std::to_string(depth) + ", type " + std::to_string(type);
  if (type > OUTPUT_PNG || !rowsValid) {
    Check(image == 0, "no image for a type or row count that is none: " + where);
    if (type != OUTPUT_DISPLAY) DeleteObject(bitmap);
    fuzzing::CheckBaseline(before, "after a refused image");
    return 0;
  }
  Check(image != 0, "an image is built: " + where);
  const uint16_t built = ImageDepth(depth);

  readers::Image decoded;
  std::string why;
  if (type == OUTPUT_DISPLAY) {
    platform::BitmapObject* shown = platform::BitmapOf(static_cast<HBITMAP>(image));
    Check(shown != nullptr, "the display bitmap is a bitmap");
    Check(shown->width == width && shown->height == rows, "the display bitmap's size: " + where);
    Check(platform::BitmapOf(bitmap) == nullptr, "the rendered bitmap is deleted for the display type");
    decoded.width = shown->width;
    decoded.height = shown->height;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < width; ++x) {
        COLORREF c = shown->mono ? (((shown->bits[static_cast<size_t>(y) * shown->widthBytes + x / 8] >> (7 - x % 8)) & 1)
                                        ? 0x00FFFFFF : 0)
                                 : shown->pixels[static_cast<size_t>(y) * shown->width + x];
        decoded.pixels.push_back(readers::FromColorRef(c));
      }
    DeleteObject(static_cast<HGDIOBJ>(image));
  } else {
    const std::string path = fuzzing::ScratchFolder() + "/image";
    DWORD written = WriteImageFile(type, static_cast<HGLOBAL>(image), path.c_str());
    Check(written == kResultOk, "the image is written: " + where);
    const std::string file = fuzzing::ReadWholeFile(path);
    bool ok = false;
    if (type == OUTPUT_BMP || type == OUTPUT_DIB) {
      ok = readers::DecodeBmp(file, &decoded, &why);
      Check(!ok || readers::U16(file, 28) == built, "the BMP's depth: " + where);
    } else if (type == OUTPUT_PCX) {
      ok = readers::DecodePcx(file, &decoded, &why);
      if (ok) {
        const int bitsPerPlane = readers::U8(file, 3), planes = readers::U8(file, 65);
        Check(built == 24 ? (planes == 3 && bitsPerPlane == 8) : (planes == 1 && bitsPerPlane == built),
              "the PCX's depth: " + where);
        Check(readers::U32(file, 70) + 128 == file.size(), "the PCX's data length: " + where);
      }
    } else {
      readers::PngFile png;
      ok = readers::DecodePng(file, &png, &why);
      decoded = png.image;
      Check(!ok || png.hasPhys == (xRes != 0 && yRes != 0), "the PNG's resolution chunk: " + where);
    }
    Check(ok, "the file reads back (" + why + "): " + where);
    GlobalFree(static_cast<HGLOBAL>(image));
    Check(platform::BitmapOf(bitmap) != nullptr, "the rendered bitmap stays the caller's");
    DeleteObject(bitmap);
  }

  Check(decoded.width == width && decoded.height == rows, "the image's size: " + where);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x)
      if (decoded.At(x, y) != Expected(bits, rowBytes, x, y, text, background))
        fuzzing::Fail("pixel " + std::to_string(x) + ", " + std::to_string(y) + ": " + where);
  fuzzing::CheckBaseline(before, "after an image");
  return 0;
}
