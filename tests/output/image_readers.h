// Independent readers for the image tests: BMP, PCX and PNM decoders written
// from the file formats (not from the program's writers), a two-tone bitmap
// maker, and small helpers to count what is left allocated.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/platform.h"

namespace platform {
int LiveGlobalBlocks();
}

namespace readers {

// Pixels as 0xRRGGBB, rows top-down.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline uint32_t U16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
}
inline uint32_t U32(const std::string& b, size_t at) {
  return U16(b, at) | (U16(b, at + 2) << 16);
}
inline uint8_t U8(const std::string& b, size_t at) { return static_cast<uint8_t>(b[at]); }

inline uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return (uint32_t{r} << 16) | (g << 8) | b; }
// A COLORREF (0x00BBGGRR) as 0xRRGGBB.
inline uint32_t FromColorRef(COLORREF c) { return Rgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A BMP file (uncompressed, 1/4/8/24 bits, bottom-up). Returns false with a
// reason on anything malformed.
inline bool DecodeBmp(const std::string& f, Image* out, std::string* why) {
  auto fail = [&](const std::string& s) { *why = s; return false; };
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return fail("no BM header");
  if (U32(f, 2) != f.size()) return fail("file size field " + std::to_string(U32(f, 2)) +
                                         " but file has " + std::to_string(f.size()));
  uint32_t offset = U32(f, 10);
  if (U32(f, 14) != 40) return fail("info header size");
  int32_t w = static_cast<int32_t>(U32(f, 18)), h = static_cast<int32_t>(U32(f, 22));
  uint32_t bpp = U16(f, 28);
  if (U16(f, 26) != 1 || U32(f, 30) != 0) return fail("planes/compression");
  if (w <= 0 || h <= 0) return fail("size");
  uint32_t used = U32(f, 46);
  uint32_t entries = bpp <= 8 ? (used ? used : 1u << bpp) : 0;
  std::vector<uint32_t> table(entries);
  for (uint32_t i = 0; i < entries; ++i)
    table[i] = Rgb(U8(f, 54 + 4 * i + 2), U8(f, 54 + 4 * i + 1), U8(f, 54 + 4 * i));
  if (offset != 54 + 4 * entries) return fail("pixel offset " + std::to_string(offset));
  size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  if (offset + stride * h != f.size()) return fail("pixel data length");
  out->width = w;
  out->height = h;
  out->pixels.assign(static_cast<size_t>(w) * h, 0);
  for (int32_t r = 0; r < h; ++r) {
    size_t row = offset + stride * (h - 1 - r);
    for (int32_t x = 0; x < w; ++x) {
      uint32_t c = 0;
      switch (bpp) {
        case 1: c = table.at((U8(f, row + x / 8) >> (7 - x % 8)) & 1); break;
        case 4: c = table.at((U8(f, row + x / 2) >> (x % 2 ? 0 : 4)) & 15); break;
        case 8: c = table.at(U8(f, row + x)); break;
        case 24: c = Rgb(U8(f, row + 3 * x + 2), U8(f, row + 3 * x + 1), U8(f, row + 3 * x)); break;
        default: return fail("depth");
      }
      out->pixels[static_cast<size_t>(r) * w + x] = c;
    }
  }
  return true;
}

// The decoded scan lines of a PCX file: rows x planes x bytesPerLine bytes.
struct PcxLines {
  int width = 0, height = 0, planes = 0, bitsPerPixel = 0, bytesPerLine = 0;
  std::vector<uint8_t> lines;
  size_t encodedEnd = 0;  // file offset just past the encoded data
};

inline bool DecodePcxLines(const std::string& f, PcxLines* out, std::string* why) {
  auto fail = [&](const std::string& s) { *why = s; return false; };
  if (f.size() < 128 || U8(f, 0) != 10 || U8(f, 2) != 1) return fail("not a run-length PCX");
  out->bitsPerPixel = U8(f, 3);
  out->width = static_cast<int>(U16(f, 8)) - static_cast<int>(U16(f, 4)) + 1;
  out->height = static_cast<int>(U16(f, 10)) - static_cast<int>(U16(f, 6)) + 1;
  out->planes = U8(f, 65);
  out->bytesPerLine = static_cast<int>(U16(f, 66));
  size_t total = static_cast<size_t>(out->height) * out->planes * out->bytesPerLine;
  out->lines.clear();
  out->lines.reserve(total);
  size_t at = 128;
  // Runs never cross a plane line: decode line by line and insist on it.
  for (size_t line = 0; line < static_cast<size_t>(out->height) * out->planes; ++line) {
    size_t got = 0;
    while (got < static_cast<size_t>(out->bytesPerLine)) {
      if (at >= f.size()) return fail("data ends early");
      uint8_t b = U8(f, at++);
      size_t n = 1;
      if (b >= 0xC0) {
        n = b & 0x3F;
        if (at >= f.size()) return fail("run without value");
        b = U8(f, at++);
      }
      if (got + n > static_cast<size_t>(out->bytesPerLine))
        return fail("run crosses a line at line " + std::to_string(line));
      out->lines.insert(out->lines.end(), n, b);
      got += n;
    }
  }
  out->encodedEnd = at;
  return true;
}

// A PCX file to colours: 1 plane of 1, 4 or 8 bits (header palette, or the
// 256-colour block at the end for 8 bits) or 3 planes of 8 bits.
inline bool DecodePcx(const std::string& f, Image* out, std::string* why) {
  PcxLines p;
  if (!DecodePcxLines(f, &p, why)) return false;
  out->width = p.width;
  out->height = p.height;
  out->pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
  std::vector<uint32_t> palette(256, 0);
  for (int i = 0; i < 16; ++i) palette[i] = Rgb(U8(f, 16 + 3 * i), U8(f, 17 + 3 * i), U8(f, 18 + 3 * i));
  if (p.planes == 1 && p.bitsPerPixel == 8) {
    if (f.size() != p.encodedEnd + 769 || U8(f, p.encodedEnd) != 0x0C) {
      *why = "no 769-byte palette block after the data";
      return false;
    }
    for (int i = 0; i < 256; ++i)
      palette[i] = Rgb(U8(f, p.encodedEnd + 1 + 3 * i), U8(f, p.encodedEnd + 2 + 3 * i),
                       U8(f, p.encodedEnd + 3 + 3 * i));
  } else if (f.size() != p.encodedEnd) {
    *why = "bytes after the data";
    return false;
  }
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* line = p.lines.data() + static_cast<size_t>(y) * p.planes * p.bytesPerLine;
      uint32_t c = 0;
      if (p.planes == 3 && p.bitsPerPixel == 8) {
        c = Rgb(line[x], line[p.bytesPerLine + x], line[2 * p.bytesPerLine + x]);
      } else if (p.planes == 1 && p.bitsPerPixel == 1) {
        c = palette[(line[x / 8] >> (7 - x % 8)) & 1];
      } else if (p.planes == 1 && p.bitsPerPixel == 4) {
        c = palette[(line[x / 2] >> (x % 2 ? 0 : 4)) & 15];
      } else if (p.planes == 1 && p.bitsPerPixel == 8) {
        c = palette[line[x]];
      } else {
        *why = "unexpected planes/bits";
        return false;
      }
      out->pixels[static_cast<size_t>(y) * p.width + x] = c;
    }
  }
  return true;
}

// A binary PBM (P4), PGM (P5) or PPM (P6) image of maxval 255 or 1.
inline bool DecodePnm(const std::string& f, Image* out, std::string* why) {
  size_t at = 0;
  auto token = [&]() {
    while (at < f.size() && (isspace(static_cast<unsigned char>(f[at])) || f[at] == '#')) {
      if (f[at] == '#')
        while (at < f.size() && f[at] != '\n') ++at;
      else
        ++at;
    }
    size_t s = at;
    while (at < f.size() && !isspace(static_cast<unsigned char>(f[at]))) ++at;
    return f.substr(s, at - s);
  };
  std::string magic = token();
  if (magic != "P4" && magic != "P5" && magic != "P6") {
    *why = "not binary PNM: " + magic.substr(0, 2);
    return false;
  }
  out->width = std::stoi(token());
  out->height = std::stoi(token());
  int maxval = magic == "P4" ? 1 : std::stoi(token());
  ++at;  // the single white space before the raster
  out->pixels.assign(static_cast<size_t>(out->width) * out->height, 0);
  size_t rowBytes = magic == "P4" ? (out->width + 7) / 8 : out->width * (magic == "P6" ? 3 : 1);
  if (f.size() < at + rowBytes * out->height) {
    *why = "short raster";
    return false;
  }
  for (int y = 0; y < out->height; ++y) {
    const char* row = f.data() + at + rowBytes * y;
    for (int x = 0; x < out->width; ++x) {
      uint32_t c;
      if (magic == "P4") {
        c = ((static_cast<uint8_t>(row[x / 8]) >> (7 - x % 8)) & 1) ? 0x000000 : 0xFFFFFF;
      } else {
        auto scale = [&](uint8_t v) { return static_cast<uint8_t>(v * 255 / maxval); };
        if (magic == "P5") {
          uint8_t v = scale(static_cast<uint8_t>(row[x]));
          c = Rgb(v, v, v);
        } else {
          c = Rgb(scale(static_cast<uint8_t>(row[3 * x])), scale(static_cast<uint8_t>(row[3 * x + 1])),
                  scale(static_cast<uint8_t>(row[3 * x + 2])));
        }
      }
      out->pixels[static_cast<size_t>(y) * out->width + x] = c;
    }
  }
  return true;
}

// Output of a command (stdout only) and its exit status.
inline std::string Run(const std::string& command, int* status) {
  std::string result;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    *status = -1;
    return result;
  }
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) result.append(buffer, n);
  int rc = pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return result;
}

// A two-tone bitmap whose ink(x, y) pixels are black (bit 0), the rest white.
// The row padding bits are set to padBit.
inline HBITMAP MakeBitmap(int16_t width, int16_t height, const std::function<bool(int, int)>& ink,
                          int padBit = 1) {
  int16_t rowBytes = static_cast<int16_t>(((width + 15) / 16) * 2);
  std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * height, padBit ? 0xFF : 0x00);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t& b = bits[static_cast<size_t>(y) * rowBytes + x / 8];
      uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
      if (ink(x, y))
        b &= static_cast<uint8_t>(~mask);
      else
        b |= mask;
    }
  return CreateBitmap(width, height, 1, 1, bits.data());
}

// A pattern with ink of every kind of neighbourhood: a diagonal, a frame and
// a checker patch.
inline bool Pattern(int x, int y) {
  return x == y || x == 0 || y == 0 || ((x / 2 + y / 3) % 2 == 0 && x > 3);
}

// GDI objects alive (bitmaps, fonts, brushes, regions).
inline int LiveGdiObjects() {
  int n = 0;
  for (uint32_t h = 1; h < 0xFF00; ++h)
    if (platform::GdiObjectOf(static_cast<HGDIOBJ>(h))) ++n;
  return n;
}

inline std::string BlockBytes(HGLOBAL block, size_t count) {
  BYTE* p = GlobalLock(block);
  std::string s(reinterpret_cast<const char*>(p), count);
  GlobalUnlock(block);
  return s;
}

}  // namespace readers
