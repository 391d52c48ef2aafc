// The characters of the text the program passes to the text calls: UTF-8,
// a byte that begins no valid sequence standing for its Windows-1252
// character.
#include <gtest/gtest.h>

#include <algorithm>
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

// The cases where the program's copies of the codec once disagreed: each row
// says whether the bytes are UTF-8 (the test the loader and the captions
// make) and what they become as UTF-8 text (the JSON writer, the Qt texts).
TEST(TextCodec, OneCheckOfUtf8AndOneDecodingForEveryUser) {
  struct Row {
    const char* name;
    std::string bytes;
    bool utf8;
    std::string asUtf8;
  };
  const Row rows[] = {
      {"pure ASCII is not taken for UTF-8", "plain", false, "plain"},
      {"two bytes", "caf\xC3\xA9", true, "caf\xC3\xA9"},
      {"three bytes", "\xE2\x82\xAC", true, "\xE2\x82\xAC"},
      {"four bytes", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"the last character", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
      {"overlong two bytes", "\xC1\xBF", false, "\xC3\x81\xC2\xBF"},
      {"overlong three bytes", "\xE0\x9F\xBF", false, "\xC3\xA0\xC5\xB8\xC2\xBF"},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false, "\xC3\xB0\xC2\x8F\xC2\xBF\xC2\xBF"},
      {"a high surrogate", "\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"a low surrogate", "\xED\xBF\xBF", false, "\xC3\xAD\xC2\xBF\xC2\xBF"},
      {"the last before the surrogates", "\xED\x9F\xBF", true, "\xED\x9F\xBF"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
      {"a lead byte past F4", "\xF5\x80\x80\x80", false, "\xC3\xB5\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
      {"two bytes cut at the end", "end\xC3", false, "end\xC3\x83"},
      {"four bytes cut after three", "\xF0\x9F\x98", false, "\xC3\xB0\xC5\xB8\xCB\x9C"},
      {"a cut sequence before ASCII", "\xE2\x82x", false, "\xC3\xA2\xE2\x80\x9Ax"},
      {"a lone continuation byte", "\xA9", false, "\xC2\xA9"},
      {"the five unassigned bytes", "\x81\x8D\x8F\x90\x9D", false,
       "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"valid UTF-8 then a stray byte", "\xC3\xA9\xE9", false, "\xC3\xA9\xC3\xA9"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto* bytes = reinterpret_cast<const uint8_t*>(r.bytes.data());
    EXPECT_EQ(platform::IsUtf8WithNonAscii(bytes, r.bytes.size()), r.utf8);
    EXPECT_EQ(platform::TextToUtf8(r.bytes.data(), r.bytes.size()), r.asUtf8);
    // Whatever came in, what goes out is valid UTF-8 (or ASCII) and reads
    // back as the same characters.
    const std::string out = platform::TextToUtf8(r.bytes.data(), r.bytes.size());
    const bool ascii = std::all_of(out.begin(), out.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    EXPECT_TRUE(ascii || platform::IsUtf8WithNonAscii(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
    EXPECT_EQ(platform::TextChars(out.data(), out.size()), platform::TextChars(r.bytes.data(), r.bytes.size()));
  }
}

TEST(TextCodec, Windows1252BothWays) {
  // Every byte comes back from its character, the five unassigned ones too.
  for (int b = 0; b < 256; ++b) {
    uint8_t back = 0;
    ASSERT_TRUE(platform::Windows1252ByteOf(platform::Windows1252CharOf(static_cast<uint8_t>(b)), &back)) << b;
    EXPECT_EQ(back, b);
  }
  struct Row {
    uint8_t byte;
    char32_t c;
  };
  for (Row r : {Row{0x80, 0x20AC}, Row{0x81, 0x0081}, Row{0x82, 0x201A}, Row{0x8D, 0x008D},
                Row{0x8F, 0x008F}, Row{0x90, 0x0090}, Row{0x9D, 0x009D}, Row{0x9F, 0x0178},
                Row{0xA0, 0x00A0}, Row{0xFF, 0x00FF}})
    EXPECT_EQ(platform::Windows1252CharOf(r.byte), r.c) << int{r.byte};
  // Characters the code page lacks: C1 controls it gives to other
  // characters, U+FFFD, and everything past U+00FF it does not list.
  for (char32_t c : {char32_t{0x80}, char32_t{0x82}, char32_t{0x9F}, char32_t{0xFFFD},
                     char32_t{0x0100}, char32_t{0x03A9}, char32_t{0x1F600}}) {
    uint8_t byte = 0;
    EXPECT_FALSE(platform::Windows1252ByteOf(c, &byte)) << static_cast<unsigned>(c);
  }
}

TEST(TextCodec, EncodesEveryLengthAndNeverASurrogate) {
  struct Row {
    char32_t c;
    std::string bytes;
  };
  const Row rows[] = {{0x41, "A"},
                      {0x7F, "\x7F"},
                      {0x80, "\xC2\x80"},
                      {0x7FF, "\xDF\xBF"},
                      {0x800, "\xE0\xA0\x80"},
                      {0xFFFF, "\xEF\xBF\xBF"},
                      {0x10000, "\xF0\x90\x80\x80"},
                      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
                      {0xD800, "\xEF\xBF\xBD"},  // not a character: U+FFFD
                      {0x110000, "\xEF\xBF\xBD"}};
  for (const Row& r : rows) {
    std::string out;
    platform::AppendUtf8(out, r.c);
    EXPECT_EQ(out, r.bytes) << static_cast<unsigned>(r.c);
  }
}

}  // namespace
