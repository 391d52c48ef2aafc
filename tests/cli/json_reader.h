// A small JSON reader for the tests, written apart from the program's writer
// so that what --info prints is checked by someone else's reading of it.
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace json_reader {

// Reads a JSON text in one pass into a tree of Values and throws std::runtime_error at the first
// thing it does not accept. Parse makes a Reader, whose ReadDocument calls ReadValue, which calls
// itself for the items of arrays and the members of objects. The methods share one position in the
// text that moves forward only. In the result, `kind` tells which of the other fields were filled,
// and the rest keep their defaults.
struct Value {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  double number = 0.0;
  std::string numberText;  // the number as written
  std::string text;
  std::vector<Value> items;
  // The map below sorts its keys, so the written order has to be kept apart for tests that compare
  // it.
  std::vector<std::string> keys;  // in the order written
  std::map<std::string, Value> members;

  // A missing key throws instead of adding an empty member as std::map would, so a misspelt key
  // cannot pass as a zero.
  const Value& operator[](const std::string& key) const {
    auto it = members.find(key);
    if (kind != Object || it == members.end()) throw std::runtime_error("no member " + key);
    return it->second;
  }
  // A literal 0 as index picks this overload, since an integer conversion ranks before building a
  // string from a null pointer.
  const Value& operator[](size_t index) const {
    if (kind != Array || index >= items.size()) throw std::runtime_error("no item");
    return items[index];
  }
  // Gives false for a Value that is not an object, because its members are empty.
  bool Has(const std::string& key) const { return members.count(key) != 0; }
};

class Reader {
 public:
  // The text is kept by reference and must outlive the Reader.
  explicit Reader(const std::string& text) : s_(text) {}
  // Blanks may follow the value, but anything else is an error, so `{} x` is refused.
  Value ReadDocument() {
    Value v = ReadValue();
    SkipBlanks();
    if (at_ != s_.size()) Fail("text after the value");
    return v;
  }

 private:
  // The offset reported is where reading stopped, which can be just past the offending character.
  [[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("JSON: " + what + " at " + std::to_string(at_));
  }
  void SkipBlanks() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
  }
  // Blanks are skipped even when `c` does not follow, so the position can move on a false result.
  bool Take(char c) {
    SkipBlanks();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected ") + c);
  }
  // The first character decides the kind. What is no bracket, quote or known word is tried as a
  // number, so stray characters end as "bad value".
  Value ReadValue() {
    SkipBlanks();
    if (at_ >= s_.size()) Fail("unexpected end");
    char c = s_[at_];
    Value v;
    if (c == '{') {
      ++at_;
      v.kind = Value::Object;
      // The loop below needs at least one member, so an empty object leaves here. After a comma a
      // key is required, and `{"a":1,}` fails.
      if (Take('}')) return v;
      do {
        SkipBlanks();
        std::string key = ReadString();
        Expect(':');
        // Without this check the map would keep the later value while `keys` listed the name
        // twice.
        if (v.members.count(key)) Fail("duplicate key " + key);
        v.keys.push_back(key);
        v.members[key] = ReadValue();
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++at_;
      v.kind = Value::Array;
      if (Take(']')) return v;
      do v.items.push_back(ReadValue());
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      v.kind = Value::String;
      v.text = ReadString();
    } else if (s_.compare(at_, 4, "true") == 0) {
      // Only the four letters are looked at. In `truex` the x is left over, and the caller fails
      // on it.
      at_ += 4;
      v.kind = Value::Bool;
      v.boolean = true;
    } else if (s_.compare(at_, 5, "false") == 0) {
      at_ += 5;
      v.kind = Value::Bool;
    } else if (s_.compare(at_, 4, "null") == 0) {
      at_ += 4;
    } else {
      // JSON's number grammar: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
      size_t start = at_;
      if (s_[at_] == '-') ++at_;
      if (at_ < s_.size() && s_[at_] == '0') {
        // A leading zero stands alone: in `012` the number ends after 0, and the caller fails on
        // the 1.
        ++at_;
      } else {
        if (at_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[at_]))) Fail("bad value");
        while (at_ < s_.size() && isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
      }
      if (at_ < s_.size() && s_[at_] == '.') {
        ++at_;
        if (at_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[at_]))) Fail("bad fraction");
        while (at_ < s_.size() && isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
      }
      if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
        ++at_;
        if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
        if (at_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[at_]))) Fail("bad exponent");
        while (at_ < s_.size() && isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
      }
      v.kind = Value::Number;
      // The exact characters are kept because 8 and 8.0 give the same double.
      v.numberText = s_.substr(start, at_ - start);
      v.number = std::strtod(v.numberText.c_str(), nullptr);
    }
    return v;
  }
  // Serves keys and values alike. It skips no blanks itself, so the caller must already stand on
  // the opening quote.
  std::string ReadString() {
    if (at_ >= s_.size() || s_[at_] != '"') Fail("expected a string");
    ++at_;
    std::string out;
    for (;;) {
      if (at_ >= s_.size()) Fail("unterminated string");
      // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and mistaken for control
      // characters below.
      unsigned char c = static_cast<unsigned char>(s_[at_++]);
      if (c == '"') break;
      if (c < 0x20) Fail("control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= s_.size()) Fail("bad escape");
      char e = s_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (at_ + 4 > s_.size()) Fail("bad \\u");
          unsigned code = std::stoul(s_.substr(at_, 4), nullptr, 16);
          at_ += 4;
          if (code >= 0x80) Fail("test reader takes \\u only below 0x80");
          out += static_cast<char>(code);
          break;
        }
        default: Fail("bad escape");
      }
    }
    return out;
  }
  const std::string& s_;
  size_t at_ = 0;
};

// The Reader lasts only for this expression, while the returned Value owns copies of its strings
// and does not refer to `text`.
inline Value Parse(const std::string& text) { return Reader(text).ReadDocument(); }

}  // namespace json_reader
