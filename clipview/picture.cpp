// The picture the decoders fill, and the BMP and PCX decoders.
#include "clipview/picture.h"

#include <algorithm>
#include <new>

namespace clipview {

namespace {

constexpr size_t kBandBytes = size_t{1} << 20;

uint32_t U16(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | (U16(p + 2) << 16); }
uint32_t Opaque(uint8_t r, uint8_t g, uint8_t b) {
  return 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

std::string Rows(int done, int height) {
  return "its data end after " + std::to_string(done) + " of its " + std::to_string(height) + " rows";
}

// The checks every decoder makes on the stated size before it takes memory.
bool SizeRefused(Decoded* d) {
  if (d->width <= 0 || d->height <= 0) {
    d->refusal = "it states no size";
    return true;
  }
  if (d->width > kLargestSide || d->height > kLargestSide) {
    d->refusal = "a side is longer than " + std::to_string(kLargestSide) + " pixels";
    return true;
  }
  return false;
}

bool MemoryRefused(Decoded* d, int storedBits, const Limits& limits) {
  const uint64_t bytes = static_cast<uint64_t>(Picture::RowBytesFor(d->width, storedBits)) * d->height;
  if (bytes > limits.largestPicture) {
    d->refusal = "it needs " + std::to_string(bytes >> 20) + " MB and the system has " +
                 std::to_string(limits.largestPicture >> 20) + " MB free";
    return true;
  }
  return false;
}

Decoded Refuse(Decoded d, std::string why) {
  d.picture.reset();
  d.refusal = std::move(why);
  return d;
}

// A channel of a 16- or 32-bit BMP pixel under its mask, scaled to 8 bits.
struct Channel {
  int shift = 0, bits = 0;
  explicit Channel(uint32_t mask) {
    if (!mask) return;
    while (!(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    while (mask & 1) {
      mask >>= 1;
      ++bits;
    }
  }
  uint8_t Of(uint32_t pixel) const {
    if (!bits) return 0;
    const uint32_t most = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const uint32_t v = (pixel >> shift) & most;
    return static_cast<uint8_t>(bits >= 8 ? v >> (bits - 8) : (v * 255 + most / 2) / most);
  }
};

}  // namespace

bool Picture::Start(int width, int height, int bits) {
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return false;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  width_ = width;
  height_ = height;
  bits_ = bits;
  rows_ = 0;
  rowBytes_ = RowBytesFor(width, bits);
  bandRows_ = static_cast<int>(std::clamp<size_t>(kBandBytes / rowBytes_, 1, static_cast<size_t>(height)));
  bands_.clear();
  return true;
}

uint8_t* Picture::AddRow() {
  if (rows_ >= height_) return nullptr;
  if (rows_ % bandRows_ == 0) {
    const size_t rows = std::min(bandRows_, height_ - rows_);
    uint8_t* band = new (std::nothrow) uint8_t[rows * rowBytes_]();
    if (!band) return nullptr;
    bands_.emplace_back(band);
  }
  return MutableRow(rows_++);
}

int Picture::Index(int x, int y) const {
  const uint8_t* row = Row(y);
  switch (bits_) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    case 8: return row[x];
    default: return 0;
  }
}

uint32_t Picture::Pixel(int x, int y) const {
  if (bits_ <= 8) {
    const size_t i = static_cast<size_t>(Index(x, y));
    return i < palette.size() ? palette[i] : 0xFF000000u;
  }
  const uint8_t* p = Row(y) + static_cast<size_t>(x) * (bits_ / 8);
  return (bits_ == 32 ? uint32_t{p[3]} << 24 : 0xFF000000u) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

std::string DescribeSize(const Decoded& d) {
  if (d.width <= 0 || d.height <= 0) return "of no stated size";
  std::string s = std::to_string(d.width) + " x " + std::to_string(d.height) + " pixels";
  if (d.bits <= 0) return s;
  s += d.bits == 1 ? ", 1 bit per pixel" : ", " + std::to_string(d.bits) + " bits per pixel";
  const int stored = d.picture ? d.picture->Bits() : (d.bits <= 8 ? d.bits : d.bits == 32 ? 32 : 24);
  const uint64_t bytes = static_cast<uint64_t>(Picture::RowBytesFor(d.width, stored)) * d.height;
  if (bytes >= (uint64_t{1} << 20)) s += ", " + std::to_string(bytes >> 20) + " MB";
  else s += ", " + std::to_string((bytes + 1023) >> 10) + " KB";
  return s;
}

// BMP: a 14-byte file header, an information header of 12 (OS/2), 40, 52,
// 56, 108 or 124 bytes, the colour table (or, for bit fields behind a 40-byte
// header, three masks), and the rows from the bottom, each a multiple of
// four bytes long (top-down when the height is negative).
Decoded DecodeBmp(const uint8_t* data, size_t size, const Limits& limits) {
  Decoded d;
  if (size < 26 || data[0] != 'B' || data[1] != 'M') return Refuse(d, "it is not a BMP file");
  const uint32_t offset = U32(data + 10), headerBytes = U32(data + 14);
  if (headerBytes != 12 && headerBytes < 40) return Refuse(d, "its header is of an unknown kind");
  if (size < 14 + static_cast<uint64_t>(headerBytes)) return Refuse(d, "its header is cut short");
  const uint8_t* h = data + 14;
  const bool core = headerBytes == 12;
  int64_t width = core ? U16(h + 4) : static_cast<int32_t>(U32(h + 4));
  int64_t height = core ? U16(h + 6) : static_cast<int32_t>(U32(h + 8));
  const uint32_t planes = U16(h + (core ? 8 : 12)), bits = U16(h + (core ? 10 : 14));
  const uint32_t compression = core ? 0 : U32(h + 16);
  const bool topDown = height < 0;
  if (topDown) height = -height;
  d.width = static_cast<int>(std::min<int64_t>(width, INT32_MAX));
  d.height = static_cast<int>(std::min<int64_t>(height, INT32_MAX));
  d.bits = static_cast<int>(bits);
  if (planes != 1) return Refuse(d, "it has " + std::to_string(planes) + " planes");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Refuse(d, "its depth of " + std::to_string(bits) + " bits is not one the viewer reads");
  const bool fields = compression == 3 || compression == 6;
  if (compression == 1 || compression == 2)
    return Refuse(d, "it is run-length compressed, which the viewer does not read");
  if (compression != 0 && !(fields && (bits == 16 || bits == 32)))
    return Refuse(d, "its compression (" + std::to_string(compression) + ") is not one the viewer reads");
  if (SizeRefused(&d)) return d;

  // The colours, or the masks of the channels.
  const size_t tableAt = 14 + static_cast<size_t>(headerBytes);
  std::vector<uint32_t> palette;
  uint32_t masks[3] = {bits == 16 ? 0x7C00u : 0xFF0000u, bits == 16 ? 0x03E0u : 0xFF00u, bits == 16 ? 0x1Fu : 0xFFu};
  if (bits <= 8) {
    uint32_t entries = core ? 0 : U32(h + 32);
    if (entries == 0 || entries > (1u << bits)) entries = 1u << bits;
    const size_t entryBytes = core ? 3 : 4;
    if (size < tableAt + entries * entryBytes) return Refuse(d, "its colour table is cut short");
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* e = data + tableAt + i * entryBytes;
      palette.push_back(Opaque(e[2], e[1], e[0]));
    }
  } else if (fields) {
    const uint8_t* m = headerBytes >= 52 ? h + 40 : data + tableAt;
    if (size < static_cast<size_t>(m - data) + 12) return Refuse(d, "its colour masks are cut short");
    for (int i = 0; i < 3; ++i) masks[i] = U32(m + 4 * i);
  }

  const size_t fileRow = ((static_cast<size_t>(d.width) * bits + 31) / 32) * 4;
  if (offset >= size) return Refuse(d, Rows(0, d.height));
  // Only the rows that are there are taken: the whole height when the data
  // hold it, else the refusal names how far they go.
  const size_t present = (size - offset) / fileRow;
  if (present < static_cast<size_t>(d.height)) return Refuse(d, Rows(static_cast<int>(present), d.height));
  const int stored = bits <= 8 ? static_cast<int>(bits) : 24;
  if (MemoryRefused(&d, stored, limits)) return d;

  auto picture = std::make_shared<Picture>();
  picture->Start(d.width, d.height, stored);
  picture->palette = std::move(palette);
  for (int y = 0; y < d.height; ++y)
    if (!picture->AddRow()) return Refuse(d, "memory ran short after " + std::to_string(y) + " rows");
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  const size_t used = Picture::RowBytesFor(d.width, stored);
  for (int i = 0; i < d.height; ++i) {
    const uint8_t* in = data + offset + fileRow * i;
    uint8_t* out = picture->MutableRow(topDown ? i : d.height - 1 - i);
    if (bits <= 8) {
      std::copy(in, in + used, out);
    } else if (bits == 24) {
      for (int x = 0; x < d.width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    } else {
      const size_t step = bits / 8;
      for (int x = 0; x < d.width; ++x, in += step, out += 3) {
        const uint32_t v = bits == 16 ? U16(in) : U32(in);
        if (!fields) {
          out[0] = bits == 16 ? red.Of(v) : in[2];
          out[1] = bits == 16 ? green.Of(v) : in[1];
          out[2] = bits == 16 ? blue.Of(v) : in[0];
        } else {
          out[0] = red.Of(v);
          out[1] = green.Of(v);
          out[2] = blue.Of(v);
        }
      }
    }
  }
  d.picture = std::move(picture);
  return d;
}

// PCX: a 128-byte header, then for every scan line from the top each plane's
// line of bytes-per-line bytes, run-length encoded (a byte of 0xC0 and above
// repeats the next byte its low six bits' times; a run may go on into the
// next line), then at 8 bits in one plane 0x0C and 256 colours at the end.
// The rows are made only once the data are known to hold them all.
Decoded DecodePcx(const uint8_t* data, size_t size, const Limits& limits) {
  Decoded d;
  if (size < 128 || data[0] != 10) return Refuse(d, "it is not a PCX file");
  if (data[2] != 1) return Refuse(d, "it is not run-length encoded");
  const int bits = data[3], planes = data[65];
  const int64_t width = static_cast<int64_t>(U16(data + 8)) - U16(data + 4) + 1;
  const int64_t height = static_cast<int64_t>(U16(data + 10)) - U16(data + 6) + 1;
  const size_t lineBytes = U16(data + 66);
  d.width = static_cast<int>(width);
  d.height = static_cast<int>(height);
  d.bits = bits * planes;
  // The layouts read: one plane of 1, 4 or 8 bits, 16 colours as four 1-bit
  // planes, RGB as three 8-bit planes.
  const bool indexed = planes == 1 && (bits == 1 || bits == 4 || bits == 8);
  const bool sixteen = planes == 4 && bits == 1, rgb = planes == 3 && bits == 8;
  if (!indexed && !sixteen && !rgb)
    return Refuse(d, std::to_string(planes) + " planes of " + std::to_string(bits) +
                         " bits is not a layout the viewer reads");
  if (SizeRefused(&d)) return d;
  if (lineBytes * 8 < static_cast<size_t>(d.width) * bits) return Refuse(d, "its lines are shorter than its width");
  const int stored = rgb ? 24 : d.bits;

  std::vector<uint32_t> palette;
  size_t end = size;
  if (bits == 8 && planes == 1) {
    if (size < 128 + 769 || data[size - 769] != 0x0C) return Refuse(d, "its 256-colour table is missing");
    end = size - 769;
    for (int i = 0; i < 256; ++i) {
      const uint8_t* e = data + end + 1 + 3 * i;
      palette.push_back(Opaque(e[0], e[1], e[2]));
    }
  } else if (!rgb) {
    for (int i = 0; i < 16; ++i) palette.push_back(Opaque(data[16 + 3 * i], data[17 + 3 * i], data[18 + 3 * i]));
  }
  if (MemoryRefused(&d, stored, limits)) return d;

  // First the runs are counted, storing nothing: a file whose data end
  // before its last row is refused there without a row taken (runs of 63
  // bytes in two make 8 MB of data state 260 MB of pixels).
  const uint64_t lineTotal = static_cast<uint64_t>(lineBytes) * planes;
  {
    const uint64_t total = lineTotal * d.height;
    uint64_t decoded = 0;
    for (size_t at = 128; at < end && decoded < total;) {
      const uint8_t b = data[at++];
      if (b < 0xC0) {
        ++decoded;
      } else if (at < end) {
        decoded += b & 0x3F;
        ++at;
      }
    }
    if (decoded < total) return Refuse(d, Rows(static_cast<int>(decoded / lineTotal), d.height));
  }

  auto picture = std::make_shared<Picture>();
  picture->Start(d.width, d.height, stored);
  picture->palette = std::move(palette);
  std::vector<uint8_t> line(lineBytes * planes);
  size_t at = 128, run = 0;
  uint8_t value = 0;
  const size_t used = Picture::RowBytesFor(d.width, bits);
  for (int y = 0; y < d.height; ++y) {
    for (size_t filled = 0; filled < line.size();) {
      if (run == 0) {
        if (at >= end) return Refuse(d, Rows(y, d.height));
        value = data[at++];
        run = 1;
        if (value >= 0xC0) {
          if (at >= end) return Refuse(d, Rows(y, d.height));
          run = value & 0x3F;
          value = data[at++];
        }
      }
      const size_t n = std::min(run, line.size() - filled);
      std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(filled), n, value);
      filled += n;
      run -= n;
    }
    uint8_t* out = picture->AddRow();
    if (!out) return Refuse(d, "memory ran short after " + std::to_string(y) + " rows");
    if (indexed) {
      std::copy_n(line.begin(), used, out);
    } else if (rgb) {
      for (int x = 0; x < d.width; ++x) {
        out[3 * x] = line[x];
        out[3 * x + 1] = line[lineBytes + x];
        out[3 * x + 2] = line[2 * lineBytes + x];
      }
    } else {
      for (int x = 0; x < d.width; ++x) {
        int index = 0;
        for (int p = 0; p < 4; ++p) index |= ((line[p * lineBytes + x / 8] >> (7 - x % 8)) & 1) << p;
        out[x / 2] |= static_cast<uint8_t>(index << ((x & 1) ? 0 : 4));
      }
    }
  }
  d.picture = std::move(picture);
  return d;
}

}  // namespace clipview
