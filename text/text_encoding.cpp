#include "text/text_encoding.h"

#include "platform/text_codec.h"

// The codec is the platform layer's (platform/text_codec.h): files are read
// by the same rules as the text of its text calls.

bool IsUtf8Text(const uint8_t* bytes, size_t count) {
  return platform::IsUtf8WithNonAscii(bytes, count);
}

char32_t Windows1252Char(uint8_t byte) {
  return platform::Windows1252CharOf(byte);
}

char32_t NextUtf8Char(const uint8_t* bytes, size_t count, size_t& pos) {
  // ASCII (or, for a text not checked, the byte alone)
  if (platform::Utf8SequenceLength(bytes, count, pos) == 0) return bytes[pos++];
  return platform::NextNonAsciiChar(reinterpret_cast<const char*>(bytes), count, pos);
}

int EncodeUtf8(char32_t c, char* out) { return platform::EncodeUtf8Char(c, out); }
