#include "text/text_encoding.h"

namespace {

// Windows-1252 for 0x80..0x9F.
constexpr char32_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The length of the valid sequence at bytes[pos], 0 when there is none.
size_t SequenceLength(const uint8_t* bytes, size_t count, size_t pos) {
  const uint8_t b = bytes[pos];
  if (b < 0x80) return 1;
  size_t length;
  uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;   // overlong
    if (b == 0xED) high = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;   // overlong
    if (b == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (count - pos < length) return 0;
  if (bytes[pos + 1] < low || bytes[pos + 1] > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if ((bytes[pos + k] & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

bool IsUtf8Text(const uint8_t* bytes, size_t count) {
  bool high = false;
  for (size_t pos = 0; pos < count;) {
    if (bytes[pos] < 0x80) {
      ++pos;
      continue;
    }
    size_t length = SequenceLength(bytes, count, pos);
    if (length == 0) return false;
    if (length > 1) high = true;
    pos += length;
  }
  return high;
}

char32_t Windows1252Char(uint8_t byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh1252[byte - 0x80] : char32_t{byte};
}

char32_t NextUtf8Char(const uint8_t* bytes, size_t count, size_t& pos) {
  size_t length = SequenceLength(bytes, count, pos);
  if (length <= 1) return bytes[pos++];  // ASCII (or, for a text not checked, the byte alone)
  static constexpr uint8_t kLeadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t c = bytes[pos] & kLeadMask[length];
  for (size_t k = 1; k < length; ++k) c = (c << 6) | (bytes[pos + k] & 0x3F);
  pos += length;
  return c;
}

int EncodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}
