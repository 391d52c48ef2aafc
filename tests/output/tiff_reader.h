// A reader of uncompressed TIFF for the tests, written apart from the
// program's writer (which is libtiff): files are first made uncompressed by
// libtiff's own tiffcp -c none.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/output/image_readers.h"

namespace readers {

// An uncompressed little-endian TIFF (as tiffcp -c none writes it): bilevel
// (min-is-white or min-is-black), palette of 4 or 8 bits, or 8-bit RGB, in
// strips. Also gives the tags it read, by number.
inline bool DecodeTiff(const std::string& f, Image* out, std::map<int, std::vector<uint32_t>>* tags, std::string* why) {
  if (f.size() < 8 || f.compare(0, 4, std::string("II*\0", 4)) != 0) return *why = "not a little-endian TIFF", false;
  const uint32_t ifd = U32(f, 4);
  const uint32_t count = U16(f, ifd);
  auto value = [&](uint32_t type, size_t at) -> uint32_t {
    return type == 3 ? U16(f, at) : type == 4 ? U32(f, at) : type == 1 ? U8(f, at) : 0;
  };
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = ifd + 2 + 12 * i;
    const int tag = static_cast<int>(U16(f, e));
    const uint32_t type = U16(f, e + 2), n = U32(f, e + 4);
    const size_t size = type == 3 ? 2 : type == 5 ? 8 : type == 1 ? 1 : 4;
    const size_t at = n * size <= 4 ? e + 8 : U32(f, e + 8);
    std::vector<uint32_t>& v = (*tags)[tag];
    for (uint32_t k = 0; k < n; ++k) {
      if (type == 5) {  // a rational: kept as its whole part
        const uint32_t den = U32(f, at + 8 * k + 4);
        v.push_back(den ? U32(f, at + 8 * k) / den : 0);
      } else {
        v.push_back(value(type, at + size * k));
      }
    }
  }
  auto one = [&](int tag, uint32_t fallback) { return tags->count(tag) ? (*tags)[tag][0] : fallback; };
  if (one(259, 1) != 1) return *why = "compressed", false;
  out->width = static_cast<int>(one(256, 0));
  out->height = static_cast<int>(one(257, 0));
  const uint32_t bits = one(258, 1), samples = one(277, 1), photometric = one(262, 0);
  const uint32_t rowsPerStrip = one(278, out->height);
  const size_t rowBytes = (static_cast<size_t>(out->width) * bits * samples + 7) / 8;
  out->pixels.assign(static_cast<size_t>(out->width) * out->height, 0);
  const std::vector<uint32_t>& offsets = (*tags)[273];
  for (int y = 0; y < out->height; ++y) {
    const size_t strip = y / rowsPerStrip;
    if (strip >= offsets.size()) return *why = "missing strip", false;
    const size_t row = offsets[strip] + (y % rowsPerStrip) * rowBytes;
    if (row + rowBytes > f.size()) return *why = "short strip", false;
    for (int x = 0; x < out->width; ++x) {
      uint32_t pixel = 0;
      if (samples == 3) {
        pixel = Rgb(U8(f, row + 3 * x), U8(f, row + 3 * x + 1), U8(f, row + 3 * x + 2));
      } else {
        const uint32_t index = (U8(f, row + x * bits / 8) >> (8 - bits - (x * bits) % 8)) & ((1u << bits) - 1);
        if (photometric == 3) {
          const std::vector<uint32_t>& map = (*tags)[320];
          const size_t n = size_t{1} << bits;
          pixel = Rgb(static_cast<uint8_t>(map[index] >> 8), static_cast<uint8_t>(map[n + index] >> 8),
                      static_cast<uint8_t>(map[2 * n + index] >> 8));
        } else {
          const bool black = photometric == 0 ? index == 1 : index == 0;
          pixel = black ? 0 : Rgb(255, 255, 255);
        }
      }
      out->pixels[static_cast<size_t>(y) * out->width + x] = pixel;
    }
  }
  return true;
}


// A TIFF file of any compression, through tiffcp -c none (in /usr/bin) and
// DecodeTiff; false (with why) when tiffcp is missing or fails.
inline bool DecodeTiffThroughTiffcp(const std::string& file, Image* out, std::string* why) {
  char in[] = "/tmp/scribeplot-tiff-XXXXXX";
  int fd = ::mkstemp(in);
  if (fd < 0) return *why = "no temporary file", false;
  bool written = ::write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size());
  ::close(fd);
  const std::string plain = std::string(in) + ".none.tif";
  int status = 0;
  if (written) Run(std::string("/usr/bin/tiffcp -c none '") + in + "' '" + plain + "' 2>&1", &status);
  std::string bytes;
  if (written && status == 0) {
    FILE* f = std::fopen(plain.c_str(), "rb");
    if (f) {
      char buffer[65536];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
      std::fclose(f);
    }
  }
  std::remove(in);
  std::remove(plain.c_str());
  if (!written || status != 0 || bytes.empty()) return *why = "tiffcp -c none failed", false;
  std::map<int, std::vector<uint32_t>> tags;
  return DecodeTiff(bytes, out, &tags, why);
}

}  // namespace readers
