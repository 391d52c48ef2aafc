// The PNG decoder: libpng reads the file from memory one row at a time into
// the picture, which grows only as rows arrive.
#include <png.h>

#include <csetjmp>
#include <algorithm>
#include <cstring>

#include "clipview/picture.h"

namespace clipview {

namespace {

struct Reader {
  const uint8_t* data;
  size_t size, at;
  std::string error;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (count > r->size - r->at) png_error(png, "the data end early");
  std::memcpy(out, r->data + r->at, count);
  r->at += count;
}

void OnError(png_structp png, png_const_charp message) {
  auto* r = static_cast<Reader*>(png_get_error_ptr(png));
  r->error = message ? message : "damaged data";
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace

Decoded DecodePng(const uint8_t* data, size_t size, const Limits& limits) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    Decoded d;
    d.refusal = "it is not a PNG file";
    return d;
  }
  // What the long jump must find as it was: behind a pointer that does not
  // change after setjmp.
  struct State {
    Reader reader;
    Decoded d;
    std::vector<uint32_t> palette;
    int row = 0;
    bool rows = false;
  };
  const auto state = std::make_unique<State>();
  state->reader = Reader{data, size, 8, {}};
  Reader& reader = state->reader;
  // The header's own statement, for the refusal of a size libpng refuses.
  if (size >= 26 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    auto be = [&](size_t at) {
      return (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) | (uint32_t{data[at + 2]} << 8) | data[at + 3];
    };
    state->d.width = static_cast<int>(std::min<uint32_t>(be(16), INT32_MAX));
    state->d.height = static_cast<int>(std::min<uint32_t>(be(20), INT32_MAX));
  }
  if (state->d.width > kLargestSide || state->d.height > kLargestSide) {
    state->d.refusal = "a side is longer than " + std::to_string(kLargestSide) + " pixels";
    return std::move(state->d);
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnError, OnWarning);
  if (!png) {
    state->d.refusal = "memory ran short";
    return std::move(state->d);
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    Decoded& out = state->d;
    out.picture.reset();
    if (state->rows) {
      out.refusal = "its data end or are damaged after " + std::to_string(state->row) + " of its " +
                    std::to_string(out.height) + " rows (" + reader.error + ")";
    } else {
      out.refusal = out.width > kLargestSide || out.height > kLargestSide
                        ? "a side is longer than " + std::to_string(kLargestSide) + " pixels"
                        : "its header is damaged (" + reader.error + ")";
    }
    return std::move(out);
  }
  png_set_read_fn(png, &reader, ReadBytes);
  png_set_sig_bytes(png, 8);
  // Larger sides are refused by libpng before anything is allocated.
  png_set_user_limits(png, kLargestSide, kLargestSide);
  png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_DEFAULT);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  Decoded& d = state->d;
  d.width = static_cast<int>(width);
  d.height = static_cast<int>(height);
  d.bits = depth * png_get_channels(png, info);
  const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

  // How it is kept: palette and grey as indices (with the grey ramp as their
  // palette), the rest as RGB or RGBA bytes.
  int stored = 24;
  std::vector<uint32_t>& palette = state->palette;
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    stored = depth;
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (transparent) png_get_tRNS(png, info, &alpha, &alphas, nullptr);
    for (int i = 0; i < count; ++i) {
      const uint32_t a = i < alphas ? alpha[i] : 0xFF;
      palette.push_back((a << 24) | (uint32_t{entries[i].red} << 16) | (uint32_t{entries[i].green} << 8) |
                        entries[i].blue);
    }
  } else if (colour == PNG_COLOR_TYPE_GRAY) {
    if (depth == 16) png_set_strip_16(png);
    stored = depth == 16 ? 8 : depth;
    const int levels = 1 << stored;
    int clear = -1;
    if (transparent) {
      png_color_16p key = nullptr;
      png_get_tRNS(png, info, nullptr, nullptr, &key);
      if (key) clear = depth == 16 ? key->gray >> 8 : key->gray;
    }
    for (int i = 0; i < levels; ++i) {
      const uint32_t v = static_cast<uint32_t>(i * 255 / (levels - 1));
      palette.push_back((i == clear ? 0u : 0xFF000000u) | (v << 16) | (v << 8) | v);
    }
  } else {
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (transparent) png_set_tRNS_to_alpha(png);
    stored = (colour & PNG_COLOR_MASK_ALPHA) || transparent ? 32 : 24;
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != Picture::RowBytesFor(d.width, stored))
    png_error(png, "an unexpected row layout");
  const uint64_t bytes = static_cast<uint64_t>(Picture::RowBytesFor(d.width, stored)) * d.height;
  if (bytes > limits.largestPicture) {
    png_destroy_read_struct(&png, &info, nullptr);
    d.refusal = "it needs " + std::to_string(bytes >> 20) + " MB and the system has " +
                std::to_string(limits.largestPicture >> 20) + " MB free";
    return std::move(d);
  }
  d.picture = std::make_shared<Picture>();
  Picture* picture = d.picture.get();
  picture->Start(d.width, d.height, stored);
  picture->palette = std::move(palette);

  // Row by row; an interlaced image's passes come back to rows already
  // made, and a row is made when a pass first reaches it.
  state->rows = true;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < d.height; ++y) {
      if (pass == 0) state->row = y;
      while (picture->Rows() <= y)
        if (!picture->AddRow()) png_error(png, "memory ran short");
      png_read_row(png, picture->MutableRow(y), nullptr);
    }
  }
  // Every row is there: what follows them (text, the end chunk) does not
  // matter to the picture.
  png_destroy_read_struct(&png, &info, nullptr);
  return std::move(d);
}

}  // namespace clipview
