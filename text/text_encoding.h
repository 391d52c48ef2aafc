// How a text file's bytes become characters.
//
// A text that is valid UTF-8 and holds a byte above 0x7F is read as UTF-8;
// any other text is read byte by byte as Windows-1252. Either way the line
// list holds its lines as UTF-8, so one text spelled in either encoding
// gives the same lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// True when bytes[0..count) is valid UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF) and holds at least one byte above
// 0x7F. A pure ASCII text is not UTF-8 here: it reads the same either way.
bool IsUtf8Text(const uint8_t* bytes, size_t count);

// The character of a Windows-1252 byte. The five bytes the code page leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) give the control characters of
// the same number, which are drawn as the font's default glyph.
char32_t Windows1252Char(uint8_t byte);

// Decodes the UTF-8 sequence at bytes[pos] of a text IsUtf8Text accepted
// and moves pos past it.
char32_t NextUtf8Char(const uint8_t* bytes, size_t count, size_t& pos);

// Writes the UTF-8 form of a character (at most four bytes) to out; returns
// how many bytes it took.
int EncodeUtf8(char32_t c, char* out);

// The UTF-8 byte-order mark, dropped from the start of a UTF-8 text.
constexpr uint8_t kUtf8Bom[3] = {0xEF, 0xBB, 0xBF};
