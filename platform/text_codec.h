// Inside the platform layer: the characters of the text the program passes
// to the text calls (TextOut, GetTextExtent, list box lines).
//
// That text is UTF-8. A byte that does not begin a valid UTF-8 sequence
// stands for its Windows-1252 character, so text of the old single-byte
// kind still shows and draws as it did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Glyph;
class FontFace;

// The Windows-1252 character of a byte; the five unassigned bytes give the
// control characters of the same number. (Text files are read by the same
// rules: text/text_encoding.cpp.)
char32_t Windows1252CharOf(uint8_t byte);
// The length of a valid UTF-8 sequence of two or more bytes at bytes[pos]
// (count bytes in all): no overlong forms, no surrogates, nothing above
// U+10FFFF. 0 when there is none, as at an ASCII byte.
size_t Utf8SequenceLength(const uint8_t* bytes, size_t count, size_t pos);
// Characters drawn as the font's default glyph: the control characters
// (U+0000..U+001F, U+007F..U+009F).
bool IsControlChar(char32_t c);
// The character at text[pos] (count bytes in all); pos moves past it.
char32_t NextNonAsciiChar(const char* text, size_t count, size_t& pos);
inline char32_t NextTextChar(const char* text, size_t count, size_t& pos) {
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) {
    ++pos;
    return b;
  }
  return NextNonAsciiChar(text, count, pos);
}
// Every character of a text, in order; how many there are.
std::u32string TextChars(const char* text, size_t count);
size_t TextCharCount(const char* text, size_t count);
// The glyphs a face draws for a text, one per character.
std::vector<const Glyph*> GlyphRun(const FontFace& face, const char* text, int count);

}  // namespace platform
