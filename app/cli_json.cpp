/*
 * Writes a JsonValue tree as JSON text. Write starts an empty string and WriteTo walks the tree
 * depth first, appending to that one string and handing strings to JsonQuote and floats to
 * JsonFloat. A negative indent gives the compact form without spaces.
 */
#include "app/cli_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/text_codec.h"

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  const size_t count = text.size();
  for (size_t pos = 0; pos < count;) {
    // Moves pos past the character it decodes; the loop has no other step.
    const char32_t c = platform::NextTextChar(text.data(), count, pos);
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
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          platform::AppendUtf8(out, c);
        }
    }
  }
  return out + "\"";
}

std::string JsonFloat(float value) {
  // JSON has no infinity or NaN, so both become null.
  if (!std::isfinite(value)) return "null";
  char buffer[32];
  // Gives the shortest text that reads back as the same float, so 0.1f is "0.1". No null is
  // written, hence the string built from the range.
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
    // Returning here keeps a spread empty object from being broken over two lines.
    if (members->empty()) {
      out += "{}";
      return;
    }
    // Only the outer object is spread over lines; inner objects stay on one.
    bool spread = indent >= 0 && level == 0;
    out += '{';
    for (size_t i = 0; i < members->size(); ++i) {
      if (i) out += ',';
      // With indent 2, an outer object's members each start a line after two spaces; an inner one
      // reads {"a": 1, "b": 2}.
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
