// An independent PNG reader for the tests, written from the file format:
// the signature, every chunk's length and CRC, IHDR, PLTE, pHYs, the IDAT
// stream (inflated with zlib, the only borrowed part), the five row filters
// and the bit packing of palette and RGB images. It never uses libpng, so a
// fault in the way the program drives libpng cannot hide behind it.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/output/image_readers.h"

namespace readers {

// What DecodePng finds in a file. The vectors are appended to and not cleared, so each call needs
// a fresh object.
struct PngFile {
  Image image;                   // the pixels as colours
  int bitDepth = 0, colorType = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB
  std::vector<uint8_t> indices;   // palette images: the index of every pixel
  bool hasPhys = false;
  uint32_t xPixelsPerUnit = 0, yPixelsPerUnit = 0;
  // Stays -1 when the file has no pHYs chunk.
  int unit = -1;                  // 1: the metre
  std::vector<std::string> chunks;  // the chunk types in file order
};

// PNG stores numbers with the high byte first. Each byte is widened to unsigned before the shift,
// as 0x80 or more shifted by 24 would not fit an int. DecodePng checks the length before it reads.
inline uint32_t U32BE(const std::string& b, size_t at) {
  return (uint32_t{U8(b, at)} << 24) | (uint32_t{U8(b, at + 1)} << 16) | (uint32_t{U8(b, at + 2)} << 8) |
         U8(b, at + 3);
}

// Returns the neighbour closest to a + b - c, with ties going to a, then b, as the filter demands.
// For a = 10, b = 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and b is returned.
inline int Paeth(int a, int b, int c) {
  int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Works in four steps: walk the chunks, inflate the joined IDAT data, undo the row filters, turn
// the samples into colours. On failure it returns false with the reason in why, and out may be
// partly filled.
inline bool DecodePng(const std::string& f, PngFile* out, std::string* why) {
  auto fail = [&](const std::string& s) { *why = s; return false; };
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (f.size() < 8 || f.compare(0, 8, kSignature, 8) != 0) return fail("no PNG signature");
  size_t at = 8;
  uint32_t width = 0, height = 0;
  std::string idat;
  bool ended = false;
  while (!ended) {
    // 12 is the length, type and CRC at 4 bytes each, the least a chunk can take.
    if (at + 12 > f.size()) return fail("a chunk runs past the end of the file");
    const uint32_t length = U32BE(f, at);
    const std::string type = f.substr(at + 4, 4);
    // Summed in 64 bits, so a huge length cannot wrap round and pass the check.
    if (at + 12 + uint64_t{length} > f.size()) return fail("chunk " + type + " runs past the end");
    const std::string data = f.substr(at + 8, length);
    // The CRC covers the type and the data but not the length field, hence the start at at + 4 and
    // the 4 extra bytes.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(f.data() + at + 4), length + 4);
    if (crc != U32BE(f, at + 8 + length)) return fail("bad CRC in " + type);
    out->chunks.push_back(type);
    if (type == "IHDR") {
      if (length != 13) return fail("IHDR length");
      width = U32BE(data, 0);
      height = U32BE(data, 4);
      out->bitDepth = U8(data, 8);
      out->colorType = U8(data, 9);
      // Interlaced files are refused, so the code below can take the rows as stored one after
      // another from the top.
      if (U8(data, 10) != 0 || U8(data, 11) != 0 || U8(data, 12) != 0)
        return fail("compression, filter or interlace method");
    } else if (type == "PLTE") {
      if (length % 3 != 0) return fail("PLTE length");
      for (uint32_t i = 0; i < length; i += 3) out->palette.push_back(Rgb(U8(data, i), U8(data, i + 1), U8(data, i + 2)));
    } else if (type == "pHYs") {
      if (length != 9) return fail("pHYs length");
      out->hasPhys = true;
      out->xPixelsPerUnit = U32BE(data, 0);
      out->yPixelsPerUnit = U32BE(data, 4);
      out->unit = U8(data, 8);
    } else if (type == "IDAT") {
      // The IDAT chunks form one zlib stream that may be split at any byte, so they are joined
      // before inflating.
      idat += data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (at != f.size()) return fail("bytes after IEND");
  if (out->chunks.empty() || out->chunks.front() != "IHDR") return fail("IHDR is not first");
  if (width == 0 || height == 0) return fail("size");

  int channels = 0;
  if (out->colorType == 3) {
    channels = 1;
    if (out->palette.empty() || out->palette.size() > (1u << out->bitDepth)) return fail("palette size");
  } else if (out->colorType == 2) {
    channels = 3;
    if (out->bitDepth != 8) return fail("RGB depth");
  } else {
    return fail("colour type " + std::to_string(out->colorType));
  }
  const size_t bitsPerPixel = static_cast<size_t>(channels) * out->bitDepth;
  // Rounded up to whole bytes: 9 pixels of 1 bit take 2.
  const size_t rowBytes = (width * bitsPerPixel + 7) / 8;
  // At least 1, so packed pixels are filtered against the byte before; RGB gives 3.
  const size_t bpp = (bitsPerPixel + 7) / 8;  // the filters' byte distance

  // Each row has one filter byte in front.
  std::vector<uint8_t> raw((rowBytes + 1) * height);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return fail("inflateInit");
  z.next_in = reinterpret_cast<Bytef*>(idat.data());
  z.avail_in = static_cast<uInt>(idat.size());
  z.next_out = raw.data();
  z.avail_out = static_cast<uInt>(raw.size());
  // The buffer fits the expected rows exactly, so a longer stream cannot reach Z_STREAM_END, and a
  // shorter one is caught by the count of bytes produced.
  int rc = inflate(&z, Z_FINISH);
  const size_t produced = raw.size() - z.avail_out;
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return fail("the image data do not inflate to whole rows (" + std::to_string(rc) + ")");
  if (produced != raw.size()) return fail("the image data are short");

  // The row of zeros serves as the row above the first one.
  std::vector<uint8_t> rows(rowBytes * height), zero(rowBytes, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t filter = raw[y * (rowBytes + 1)];
    const uint8_t* in = &raw[y * (rowBytes + 1) + 1];
    uint8_t* cur = &rows[y * rowBytes];
    const uint8_t* prev = y ? &rows[(y - 1) * rowBytes] : zero.data();
    for (size_t i = 0; i < rowBytes; ++i) {
      // Left, above and upper left, taken from rows already restored and not from the filtered
      // input; outside the image they are 0.
      const int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      int v = in[i];
      switch (filter) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += b; break;
        // The sum is made in int, so it keeps its ninth bit before it is halved.
        case 3: v += (a + b) / 2; break;
        case 4: v += Paeth(a, b, c); break;
        default: return fail("filter type " + std::to_string(filter));
      }
      cur[i] = static_cast<uint8_t>(v);
    }
  }

  out->image.width = static_cast<int>(width);
  out->image.height = static_cast<int>(height);
  out->image.pixels.assign(static_cast<size_t>(width) * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = &rows[y * rowBytes];
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t colour;
      if (channels == 3) {
        colour = Rgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
      } else {
        const int d = out->bitDepth;
        const size_t bit = static_cast<size_t>(x) * d;
        // The leftmost pixel is in the high bits. At depth 4, x = 1 starts at bit 4 and is shifted
        // by 0, giving the low half of the byte; x = 0 is shifted by 4.
        const unsigned index = (row[bit / 8] >> (8 - d - bit % 8)) & ((1u << d) - 1);
        if (index >= out->palette.size()) return fail("index past the palette");
        out->indices.push_back(static_cast<uint8_t>(index));
        colour = out->palette[index];
      }
      out->image.pixels[static_cast<size_t>(y) * width + x] = colour;
    }
  }
  return true;
}

}  // namespace readers
