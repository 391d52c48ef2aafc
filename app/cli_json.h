// A small JSON writer for scribeplot-render --info: values built in order,
// written as text. Reals are 32-bit floats written with the fewest digits
// that read back as the same float; a non-finite real is written as null.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = std::vector<std::pair<std::string, JsonValue>>;  // keys in insertion order

  JsonValue() : value_(nullptr) {}
  JsonValue(int64_t n) : value_(n) {}
  JsonValue(int n) : value_(int64_t{n}) {}
  JsonValue(unsigned n) : value_(int64_t{n}) {}
  JsonValue(float x) : value_(x) {}
  JsonValue(double x) = delete;  // say which precision: the figures are 32-bit floats
  JsonValue(bool b) : value_(b) {}
  JsonValue(std::string text) : value_(std::move(text)) {}
  JsonValue(const char* text) : value_(std::string(text)) {}
  JsonValue(Array items) : value_(std::move(items)) {}
  JsonValue(Object members) : value_(std::move(members)) {}

  // Compact form when indent < 0; otherwise the outermost object puts each
  // member on a line of its own, indented by `indent` spaces, and everything
  // inside it stays on that member's line.
  std::string Write(int indent = 2) const;

 private:
  void WriteTo(std::string& out, int indent, int level) const;
  std::variant<std::nullptr_t, bool, int64_t, float, std::string, Array, Object> value_;
};

// The text of a string as a JSON string literal, quotes included. The text
// is read as the program reads all text (platform/text_codec.h): UTF-8 is
// written as it is, a stray byte as the UTF-8 of its Windows-1252 character.
std::string JsonQuote(const std::string& text);
// A float as a JSON number (shortest round-trip form), or null.
std::string JsonFloat(float value);
