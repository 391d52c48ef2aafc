// The characters of program text: UTF-8, with stray bytes as Windows-1252.
#include "platform/text_codec.h"

#include "platform/gdi_internal.h"

namespace platform {
namespace {

// Indexed by byte minus 0x80: 0x80 gives U+20AC and 0x9F gives U+0178. Both directions read this
// one table, which keeps them inverse.
constexpr char32_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// Needs pos < count, since the lead byte is read before any length check.
size_t Utf8SequenceLength(const uint8_t* text, size_t count, size_t pos) {
  const uint8_t b = text[pos];
  size_t length;
  uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII. A
  // continuation byte in lead position ends in the 0 below as well.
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
  // The length test comes first so that text[pos + 1] is not read past the end. E2 82 at the end
  // of a text has two bytes where three are needed, so it gives 0.
  if (count - pos < length || text[pos + 1] < low || text[pos + 1] > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if ((text[pos + k] & 0xC0) != 0x80) return 0;
  return length;
}

char32_t Windows1252CharOf(uint8_t byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh1252[byte - 0x80] : char32_t{byte};
}

bool Windows1252ByteOf(char32_t c, uint8_t* byte) {
  // U+0080 passes neither this test nor the table search, so it gives false; *byte is then left
  // untouched.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    *byte = static_cast<uint8_t>(c);
    return true;
  }
  for (uint8_t i = 0; i < 32; ++i) {
    if (kHigh1252[i] == c) {
      *byte = static_cast<uint8_t>(0x80 + i);
      return true;
    }
  }
  return false;
}

bool IsUtf8WithNonAscii(const uint8_t* bytes, size_t count) {
  bool high = false;
  for (size_t pos = 0; pos < count;) {
    if (bytes[pos] < 0x80) {
      ++pos;
      continue;
    }
    size_t length = Utf8SequenceLength(bytes, count, pos);
    if (length == 0) return false;
    high = true;
    pos += length;
  }
  return high;
}

int EncodeUtf8Char(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  // Checked only here because surrogates lie above the one- and two-byte ranges. The replacement
  // then takes the three-byte branch and becomes EF BF BD.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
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

void AppendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(EncodeUtf8Char(c, bytes)));
}

bool IsControlChar(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

char32_t NextNonAsciiChar(const char* text, size_t count, size_t& pos) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const uint8_t b = bytes[pos];
  size_t length = Utf8SequenceLength(bytes, count, pos);
  // Only one byte is consumed, so decoding resumes at the very next one and the callers' loops
  // still advance: E9 74 gives U+00E9, then 't'.
  if (length == 0) {
    ++pos;
    return Windows1252CharOf(b);
  }
  // Indexed by sequence length, 2 to 4 here. For E2 82 AC the lead leaves 0x2, then the loop makes
  // 0x82 and 0x20AC.
  static constexpr uint8_t kLeadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t c = b & kLeadMask[length];
  for (size_t k = 1; k < length; ++k) c = (c << 6) | (bytes[pos + k] & 0x3F);
  pos += length;
  return c;
}

std::u32string TextChars(const char* text, size_t count) {
  std::u32string chars;
  if (!text) return chars;
  // An upper bound, as each character takes at least one byte.
  chars.reserve(count);
  for (size_t pos = 0; pos < count;) chars += NextTextChar(text, count, pos);
  return chars;
}

size_t TextCharCount(const char* text, size_t count) {
  size_t chars = 0;
  if (!text) return chars;
  for (size_t pos = 0; pos < count; ++chars) NextTextChar(text, count, pos);
  return chars;
}

std::string TextToUtf8(const char* text, size_t count) {
  std::string out;
  if (!text) return out;
  // Only a starting size: a stray 0x80 grows to three bytes, E2 82 AC.
  out.reserve(count);
  for (size_t pos = 0; pos < count;) AppendUtf8(out, NextTextChar(text, count, pos));
  return out;
}

}  // namespace platform
