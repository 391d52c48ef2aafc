/*
 * Turns a tree of JsonValue nodes into JSON text. Write starts with an empty string and WriteTo
 * appends to it, calling itself for array items and object members with the level raised by one.
 * Strings and keys go through JsonQuote, which recodes Windows-1252 bytes as UTF-8, and floats go
 * through JsonFloat.
 */
#include "app/cli_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Windows-1252 characters 0x80..0x9F; the five unassigned bytes keep their
// own code points.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes one to three bytes, which covers code points up to 0xFFFF and so the whole table above.
// 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  // The unsigned type matters: as signed char, bytes from 0x80 up would be negative and fall into
  // the control character branch.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else if (c < 0x80) {
          out += static_cast<char>(c);
        } else if (c < 0xA0) {
          AppendUtf8(out, kCp1252High[c - 0x80]);
        } else {
          // From 0xA0 up, Windows-1252 bytes equal their Unicode code points.
          AppendUtf8(out, c);
        }
    }
  }
  return out + "\"";
}

std::string JsonFloat(float value) {
  if (!std::isfinite(value)) return "null";
  char buffer[32];
  // The float overload keeps 0.1f as 0.1; widened to double it would print many more digits.
  // to_chars adds no terminator, so the text is built from the two pointers.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "null";
  std::string text(buffer, end);
  // to_chars may give "1e+20"; JSON takes that, but not "inf" or a bare ".5".
  return text;
}

std::string JsonValue::Write(int indent) const {
  std::string out;
  WriteTo(out, indent, 0);
  return out;
}

void JsonValue::WriteTo(std::string& out, int indent, int level) const {
  if (std::holds_alternative<std::nullptr_t>(value_)) {
    out += "null";
  } else if (const bool* b = std::get_if<bool>(&value_)) {
    out += *b ? "true" : "false";
  } else if (const int64_t* n = std::get_if<int64_t>(&value_)) {
    out += std::to_string(*n);
  } else if (const float* x = std::get_if<float>(&value_)) {
    out += JsonFloat(*x);
  } else if (const std::string* s = std::get_if<std::string>(&value_)) {
    out += JsonQuote(*s);
  } else if (const Array* items = std::get_if<Array>(&value_)) {
    out += '[';
    for (size_t i = 0; i < items->size(); ++i) {
      if (i) out += indent < 0 ? "," : ", ";
      (*items)[i].WriteTo(out, indent, level + 1);
    }
    out += ']';
  } else if (const Object* members = std::get_if<Object>(&value_)) {
    // Handled first so that an empty outer object gets no line break between its braces.
    if (members->empty()) {
      out += "{}";
      return;
    }
    // Only the outer object is spread over lines; inner objects stay on one.
    bool spread = indent >= 0 && level == 0;
    out += '{';
    for (size_t i = 0; i < members->size(); ++i) {
      if (i) out += ',';
      // When spread, the first member starts on a new line too; otherwise a space is put only
      // after a comma.
      if (spread) {
        out += '\n';
        out.append(static_cast<size_t>(indent), ' ');
      } else if (i && indent >= 0) {
        out += ' ';
      }
      out += JsonQuote((*members)[i].first);
      out += indent < 0 ? ":" : ": ";
      (*members)[i].second.WriteTo(out, indent, level + 1);
    }
    if (spread) out += '\n';
    out += '}';
  }
}
