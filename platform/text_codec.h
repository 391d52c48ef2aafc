// The program's one text codec: which bytes are UTF-8, the Windows-1252
// table, and decoding both ways. The text calls (TextOut, GetTextExtent,
// list box lines), the Qt back end's texts, the printer list, the text
// loader (text/text_encoding.cpp) and the JSON of --info all go through it.
//
// Text is UTF-8. A byte that does not begin a valid UTF-8 sequence stands
// for its Windows-1252 character, so text of the old single-byte kind still
// shows and draws as it did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Glyph;
class FontFace;

// The Windows-1252 character of a byte; the five unassigned bytes (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) give the control characters of the same number.
char32_t Windows1252CharOf(uint8_t byte);
// The byte of a character in Windows-1252; false for a character the code
// page lacks. The inverse of Windows1252CharOf, so the five unassigned bytes
// come back from their control characters.
bool Windows1252ByteOf(char32_t c, uint8_t* byte);
// The length of a valid UTF-8 sequence of two or more bytes at bytes[pos]
// (count bytes in all): no overlong forms, no surrogates, nothing above
// U+10FFFF. 0 when there is none, as at an ASCII byte.
size_t Utf8SequenceLength(const uint8_t* bytes, size_t count, size_t pos);
// True when bytes[0..count) is valid UTF-8 by the rules above and holds at
// least one byte above 0x7F (pure ASCII reads the same either way).
bool IsUtf8WithNonAscii(const uint8_t* bytes, size_t count);
// Writes the UTF-8 form of a character (at most four bytes) to out; returns
// how many bytes it took. A surrogate or a value above U+10FFFF is written
// as U+FFFD.
int EncodeUtf8Char(char32_t c, char* out);
void AppendUtf8(std::string& out, char32_t c);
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
// A text as UTF-8: its valid sequences as they are, a stray byte as the
// UTF-8 of its Windows-1252 character.
std::string TextToUtf8(const char* text, size_t count);

}  // namespace platform
