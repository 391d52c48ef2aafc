// How the PNG writer's deflate settings trade time for size on a real page:
// the pixels of a two-tone BMP made by scribeplot-render, encoded by libpng
// at each depth (1, 4, 8 palette bits, 24-bit RGB, the rows the PNG writer
// makes) at each deflate level, row filter and zlib strategy. The settings
// the writer uses (platform/png_image.cpp) were chosen from this table.
//
//   scribeplot-png-levels IMAGE.bmp [REPS [DEPTHS]]
//       REPS encodings of each (default 5) at each of DEPTHS (default
//       "1,4,8,24"); prints milliseconds (median) and bytes. Level 9 only
//       with the none and up filters (it takes seconds a page).
//
// bench/compare/README says how to make the pages.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/image_common.h"

namespace {

struct Page {
  int32_t width = 0, height = 0;
  DWORD rowBytes = 0;     // of the two-tone rows, top row first
  std::vector<BYTE> bits;
};

uint32_t U32(const std::vector<char>& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

bool ReadBmp(const char* path, Page* page) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (f.size() < 62 || f[0] != 'B' || f[1] != 'M' || (static_cast<uint8_t>(f[28]) != 1)) return false;
  page->width = static_cast<int32_t>(U32(f, 18));
  page->height = static_cast<int32_t>(U32(f, 22));
  const uint32_t offset = U32(f, 10);
  page->rowBytes = ((static_cast<DWORD>(page->width) + 31) / 32) * 4;
  if (f.size() < offset + uint64_t{page->rowBytes} * page->height) return false;
  page->bits.resize(size_t{page->rowBytes} * page->height);
  // Bottom-up in the file; the palette's entry 0 is the text, as bit 0 is.
  for (int32_t y = 0; y < page->height; ++y)
    std::memcpy(page->bits.data() + size_t{page->rowBytes} * y,
                f.data() + offset + size_t{page->rowBytes} * (page->height - 1 - y), page->rowBytes);
  return true;
}

struct Sink {
  size_t bytes = 0;
};
void Count(png_structp png, png_bytep, png_size_t n) { static_cast<Sink*>(png_get_io_ptr(png))->bytes += n; }
void NoFlush(png_structp) {}

// One encoding; returns the file's bytes.
size_t Encode(const Page& page, uint16_t depth, int level, int filters, int strategy, const BYTE* table) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Sink sink;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &sink, Count, NoFlush);
  const bool palette = depth != 24;
  png_set_IHDR(png, info, page.width, page.height, palette ? depth : 8,
               palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) {
    png_color colours[256] = {{0, 0, 0}, {255, 255, 255}};
    png_set_PLTE(png, info, colours, 1 << depth);
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  png_set_compression_level(png, level);
  png_set_compression_strategy(png, strategy);
  png_write_info(png, info);
  const DWORD used = (static_cast<DWORD>(page.width) + 7) / 8;
  const DWORD outBytes = (static_cast<DWORD>(page.width) * depth + 7) / 8;
  std::vector<BYTE> row(outBytes + 24);
  for (int32_t y = 0; y < page.height; ++y) {
    const BYTE* src = page.bits.data() + size_t{page.rowBytes} * y;
    DWORD at = 0;
    for (DWORD s = 0; s < used && at < outBytes; ++s) {
      const DWORD n = std::min<DWORD>(depth, outBytes - at);
      std::memcpy(row.data() + at, table + src[s] * depth, n);
      at += n;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return sink.bytes;
}

}  // namespace

int main(int argc, char** argv) {
  Page page;
  if (argc < 2 || !ReadBmp(argv[1], &page)) {
    std::fprintf(stderr, "usage: scribeplot-png-levels IMAGE.bmp [REPS] (a 1-bit BMP)\n");
    return 2;
  }
  const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string depths = argc > 3 ? std::string(",") + argv[3] + "," : ",1,4,8,24,";
  struct Filter {
    const char* name;
    int value;
  };
  const Filter filters[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB}, {"up", PNG_FILTER_UP},
                            {"paeth", PNG_FILTER_PAETH}, {"all", PNG_ALL_FILTERS}};
  struct Strategy {
    const char* name;
    int value;
  };
  const Strategy strategies[] = {{"default", Z_DEFAULT_STRATEGY}, {"rle", Z_RLE}};
  std::printf("%d x %d pixels\n%5s %-8s %-6s %5s %10s %12s\n", page.width, page.height, "depth", "strategy",
              "filter", "level", "ms", "bytes");
  for (uint16_t depth : {1, 4, 8, 24}) {
    if (depths.find("," + std::to_string(depth) + ",") == std::string::npos) continue;
    BYTE table[256 * 24];
    BuildConversionTable(depth, RGB(0, 0, 0), RGB(255, 255, 255), true, table);
    for (const Strategy& s : strategies)
      for (const Filter& f : filters)
        for (int level : {1, 2, 3, 4, 6, 9}) {
          // Z_RLE finds runs only: its levels are the same search.
          if (s.value == Z_RLE && level != 1) continue;
          if (level == 9 && f.value != PNG_FILTER_NONE && f.value != PNG_FILTER_UP) continue;
          std::vector<double> ms;
          size_t bytes = 0;
          for (int r = 0; r < reps; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            bytes = Encode(page, depth, level, f.value, s.value, table);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
          }
          std::sort(ms.begin(), ms.end());
          std::printf("%5d %-8s %-6s %5d %10.2f %12zu\n", depth, s.name, f.name, level, ms[ms.size() / 2], bytes);
          std::fflush(stdout);
        }
  }
  return 0;
}
