// The viewer's own image decoders (BMP, PCX, PNG) and the picture they make.
//
// No Qt here: the clipboard's bytes may come from any program, so every size
// the file states is checked against the data before memory is taken for it.
// A picture keeps the file's depth (1, 2, 4 and 8 bits stay palette indices,
// 24 bits RGB, 32 bits RGBA) and grows row by row, in bands of about a
// megabyte, as the data prove its rows: a file whose data end early is
// refused there, having cost at most the rows it really holds (a BMP's and
// a PCX's data are measured first and cost nothing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace clipview {

// No side of an image the viewer shows is longer (the program's own largest).
inline constexpr int kLargestSide = 32767;

class Picture {
 public:
  // An empty picture of this size and depth (1, 2, 4, 8, 24 or 32 bits per
  // pixel), holding no rows yet. False for a size or depth outside those.
  bool Start(int width, int height, int bits);
  // Adds the next row (zero-filled) and returns it; nullptr when memory ran
  // short or the picture has all its rows.
  uint8_t* AddRow();

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Bits() const { return bits_; }
  int Rows() const { return rows_; }  // rows added so far, from the top
  size_t RowBytes() const { return rowBytes_; }
  // Row y (0 at the top), y < Rows().
  const uint8_t* Row(int y) const { return bands_[y / bandRows_].get() + rowBytes_ * (y % bandRows_); }
  uint8_t* MutableRow(int y) { return bands_[y / bandRows_].get() + rowBytes_ * (y % bandRows_); }
  // The bytes the rows take.
  uint64_t Bytes() const { return static_cast<uint64_t>(rowBytes_) * height_; }

  // Colours of the palette indices, 0xAARRGGBB; an index past its end is
  // opaque black.
  std::vector<uint32_t> palette;

  // Pixel (x, y) as 0xAARRGGBB.
  uint32_t Pixel(int x, int y) const;
  // The palette index of pixel (x, y) at 1 to 8 bits.
  int Index(int x, int y) const;

  // The row length at a depth.
  static size_t RowBytesFor(int width, int bits) { return (static_cast<size_t>(width) * bits + 7) / 8; }

 private:
  int width_ = 0, height_ = 0, bits_ = 0, rows_ = 0, bandRows_ = 1;
  size_t rowBytes_ = 0;
  std::vector<std::unique_ptr<uint8_t[]>> bands_;
};

struct Limits {
  // The most bytes a decoded picture may take (the memory the system has
  // free, in the viewer).
  uint64_t largestPicture = UINT64_MAX;
};

struct Decoded {
  std::shared_ptr<Picture> picture;  // the image; null when refused
  // What the file says, as far as it was read (0 where it did not say).
  int width = 0, height = 0, bits = 0;
  // Why it cannot be shown, for the user ("its data end after 12 of its
  // 400 rows"); empty when it is shown.
  std::string refusal;
};

// A .bmp file's bytes (a DIB behind its 14-byte file header): 1, 4, 8, 16, 24
// and 32 bits per pixel, uncompressed or with bit fields; 16 and 32 bits
// become 24-bit RGB.
Decoded DecodeBmp(const uint8_t* data, size_t size, const Limits& limits = {});
// A .pcx file's bytes: run-length encoded, 1, 4 or 8 bits in one plane, four
// 1-bit planes (16 colours) or three 8-bit planes (RGB). The runs are
// counted before any row is made, so a file that states more rows than its
// data hold costs nothing.
Decoded DecodePcx(const uint8_t* data, size_t size, const Limits& limits = {});
// A .png file's bytes, through libpng one row at a time: palette and grey
// images stay palette indices (16-bit grey becomes 8), RGB 24 bits, any
// with transparency RGBA.
Decoded DecodePng(const uint8_t* data, size_t size, const Limits& limits = {});

// "16384 x 16384 pixels, 24 bits per pixel, 768 MB" (the size in memory at
// that depth), as far as the decoder learnt it.
std::string DescribeSize(const Decoded& decoded);

}  // namespace clipview
