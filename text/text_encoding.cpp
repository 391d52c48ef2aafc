#include "text/text_encoding.h"

#include "platform/text_codec.h"

// Which sequences are valid UTF-8, and the Windows-1252 characters, come from
// the platform layer, which reads the text of its text calls by the same rules.

bool IsUtf8Text(const uint8_t* bytes, size_t count) {
  bool high = false;
  for (size_t pos = 0; pos < count;) {
    if (bytes[pos] < 0x80) {
      ++pos;
      continue;
    }
    size_t length = platform::Utf8SequenceLength(bytes, count, pos);
    if (length == 0) return false;
    high = true;
    pos += length;
  }
  return high;
}

char32_t Windows1252Char(uint8_t byte) {
  return platform::Windows1252CharOf(byte);
}

char32_t NextUtf8Char(const uint8_t* bytes, size_t count, size_t& pos) {
  size_t length = platform::Utf8SequenceLength(bytes, count, pos);
  if (length == 0) return bytes[pos++];  // ASCII (or, for a text not checked, the byte alone)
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
