// The JSON writer of --info, read back by the test's own reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/cli_json.h"
#include "tests/cli/json_reader.h"

// Tests the JSON writer from its smallest values up: floats, then quoted strings, then a nested
// document. Finite floats and the document go through json_reader, a separate reader, so they must
// be valid JSON and not only look right. Non-finite floats and strings are compared with the exact
// text expected.
TEST(CliJson, FloatsReadBackAsTheSameFloat) {
  for (float x : {0.0f, 1.0f, 8.25f, 6.6666665f, 0.08f, 1.1111111f, -3.0f, 1e-7f, 3.4e38f,
                  1.0f / 3.0f, 10.25f, 7.69f}) {
    std::string text = JsonFloat(x);
    json_reader::Value v = json_reader::Parse(text);  // a valid JSON number
    ASSERT_EQ(v.kind, json_reader::Value::Number) << text;
    // strtof and exact equality belong together here: 0.08 read as a double is not equal to 0.08f,
    // though its digits name that float.
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), x) << text;
  }
  EXPECT_EQ(JsonFloat(8.25f), "8.25");    // unrounded, and no digits beyond the float's
  EXPECT_EQ(JsonFloat(0.08f), "0.08");
}

TEST(CliJson, NonFiniteFloatsAreNull) {
  EXPECT_EQ(JsonFloat(std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(JsonFloat(-std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(JsonFloat(std::nanf("")), "null");
}

TEST(CliJson, StringsAreEscapedUtf8StaysAndStrayBytesAreWindows1252) {
  struct Row {
    std::string in, out;
  } rows[] = {
      {"Noto Sans Mono", "\"Noto Sans Mono\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\there\nnl", "\"tab\\there\\nnl\""},
      {std::string("\x01", 1), "\"\\u0001\""},
      {"caf\xE9", "\"caf\xC3\xA9\""},
      {"\x80", "\"\xE2\x82\xAC\""},  // the euro sign
      {"\x93q\x94", "\"\xE2\x80\x9Cq\xE2\x80\x9D\""},
      // UTF-8 is written as it is, not read byte by byte
      {"D\xC3\xA9j\xC3\xA0 Vu", "\"D\xC3\xA9j\xC3\xA0 Vu\""},
      {"\xE6\x96\x87 \xF0\x9F\x98\x80", "\"\xE6\x96\x87 \xF0\x9F\x98\x80\""},
      // bytes that are no UTF-8 are their Windows-1252 characters
      {"end\xC3", "\"end\xC3\x83\""},                               // a cut sequence
      {"\xED\xA0\x80", "\"\xC3\xAD\xC2\xA0\xE2\x82\xAC\""},          // a surrogate
      {"\xC0\xAF", "\"\xC3\x80\xC2\xAF\""},                          // an overlong form
      {"\x81", "\"\xC2\x81\""},                                     // an unassigned byte
  };
  for (const Row& row : rows) {
    EXPECT_EQ(JsonQuote(row.in), row.out) << row.in;
    json_reader::Value v = json_reader::Parse(JsonQuote(row.in));  // valid JSON
    EXPECT_EQ(v.kind, json_reader::Value::String) << row.in;
  }
}

TEST(CliJson, NestedValuesKeepTheirOrderAndKinds) {
  // z stands before a, so a writer that sorted its keys would fail the check of inner's keys
  // below.
  JsonValue::Object inner{{"z", 1}, {"a", JsonValue::Array{JsonValue(1u), JsonValue(2.5f)}}};
  JsonValue doc = JsonValue::Object{{"b", -7},
                                    {"inner", inner},
                                    {"name", "dark green"},
                                    {"flag", true},
                                    {"none", JsonValue()},
                                    {"empty", JsonValue::Object{}}};
  // Both layouts, indent -1 and indent 2, must parse to the same values.
  for (int indent : {-1, 2}) {
    json_reader::Value v = json_reader::Parse(doc.Write(indent));
    ASSERT_EQ(v.kind, json_reader::Value::Object);
    EXPECT_EQ(v.keys, (std::vector<std::string>{"b", "inner", "name", "flag", "none", "empty"}));
    EXPECT_EQ(v["b"].number, -7);
    EXPECT_EQ(v["inner"].keys, (std::vector<std::string>{"z", "a"}));
    EXPECT_EQ(v["inner"]["a"][1].number, 2.5);
    EXPECT_EQ(v["name"].text, "dark green");
    EXPECT_TRUE(v["flag"].boolean);
    EXPECT_EQ(v["none"].kind, json_reader::Value::Null);
    EXPECT_EQ(v["empty"].kind, json_reader::Value::Object);
  }
  // The pretty form gives each top-level member a line of its own.
  std::string pretty = doc.Write(2);
  // The outer object is broken into lines, while inner stays on one, indented by 2.
  EXPECT_NE(pretty.find("\n  \"inner\": {\"z\": 1, \"a\": [1, 2.5]},\n"), std::string::npos) << pretty;
}
