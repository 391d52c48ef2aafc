// The characters of the text the program passes to the text calls: UTF-8,
// a byte that begins no valid sequence standing for its Windows-1252
// character.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_codec.h"

namespace {

TEST(TextCodec, Utf8WithStrayBytesAsWindows1252) {
  struct Row {
    const char* name;
    std::string bytes;
    std::u32string chars;
  };
  const Row rows[] = {
      {"ascii", "abc", U"abc"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
      {"a lone Windows-1252 byte", "caf\xE9", U"caf\u00E9"},
      {"the code page's high quotes", "\x93q\x94", U"\u201Cq\u201D"},
      {"an unassigned byte is its control character", "\x81", U"\u0081"},
      {"a cut sequence is its bytes", "\xE2\x82", U"\u00E2\u201A"},
      {"an overlong form is its bytes", "\xC0\xAF", U"\u00C0\u00AF"},
      {"a surrogate is its bytes", "\xED\xA0\x80", U"\u00ED\u00A0\u20AC"},
      {"above U+10FFFF is its bytes", "\xF4\x90\x80\x80", U"\u00F4\u0090\u20AC\u20AC"},
      {"a valid sequence after a stray byte", "\xFF\xC3\xA9", U"\u00FF\u00E9"},
      {"control characters stay", std::string("\x01\x1B\x7F\0", 4), std::u32string(U"\u0001\u001B\u007F\0", 4)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(platform::TextChars(r.bytes.data(), r.bytes.size()), r.chars);
    EXPECT_EQ(platform::TextCharCount(r.bytes.data(), r.bytes.size()), r.chars.size());
  }
  // A count that ends inside a sequence does not read past it.
  EXPECT_EQ(platform::TextChars("\xE2\x82\xAC", 2), U"\u00E2\u201A");
}

TEST(TextCodec, ControlCharactersAreC0DeleteAndC1) {
  for (char32_t c : {char32_t{0}, char32_t{0x1F}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x9F}})
    EXPECT_TRUE(platform::IsControlChar(c)) << static_cast<unsigned>(c);
  for (char32_t c : {char32_t{0x20}, char32_t{0x7E}, char32_t{0xA0}, char32_t{0x20AC}, char32_t{0x2500}})
    EXPECT_FALSE(platform::IsControlChar(c)) << static_cast<unsigned>(c);
}

}  // namespace
