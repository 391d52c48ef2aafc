// --info on faces and texts outside ASCII: the output is valid JSON with
// every string as written, "face" is the family asked for and "matched" the
// face fontconfig gave for it, checked against fc-match.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/cli/cli_fixture.h"

using cli_process::CliProcess;
using cli_process::Outcome;
using cli_process::WriteFile;
using json_reader::Value;

namespace {

// What a shell command printed on its standard output.
std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// A font file starts with the tag of its kind: TrueType, OpenType, a
// TrueType collection.
bool IsFontFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char tag[4] = {};
  if (!in.read(tag, 4)) return false;
  const std::string t(tag, 4);
  return t == std::string("\0\1\0\0", 4) || t == "OTTO" || t == "ttcf" || t == "true";
}

// One line of UTF-8 text: Latin, CJK and a character past U+FFFF (9
// characters in 18 bytes).
const char kText[] = "D\xC3\xA9j\xC3\xA0 \xE6\x96\x87\xE5\xAD\x97 \xF0\x9F\x98\x80\n";

}  // namespace

TEST_F(CliProcess, InfoWritesFacesAsWrittenAndTheFaceFontconfigMatched) {
  if (!std::filesystem::exists("/usr/bin/fc-match")) GTEST_SKIP() << "no /usr/bin/fc-match";
  const std::string text = WriteFile(dir_ + "/t\xC3\xA9xt.txt", kText);
  struct Row {
    const char* name;
    std::string face;
    std::vector<std::string> options;
    std::string pattern;  // what fc-match is asked for the same font
    const char* package;  // the package that installs the face, if it must be installed
  };
  const Row rows[] = {
      // A face installed under a name in Chinese, its second family name.
      {"an installed face named in UTF-8", "\xE6\x96\x87\xE6\xB3\x89\xE9\xA9\xBF\xE5\xBE\xAE\xE7\xB1\xB3\xE9\xBB\x91",
       {}, "\xE6\x96\x87\xE6\xB3\x89\xE9\xA9\xBF\xE5\xBE\xAE\xE7\xB1\xB3\xE9\xBB\x91", "fonts-wqy-microhei"},
      {"a style of an installed face", "DejaVu Serif", {"--weight", "700", "--italic"},
       "DejaVu Serif:weight=bold:slant=italic", "fonts-dejavu-core"},
      // Not installed: the program keeps to the fixed pitch of its list font.
      {"a face that is not installed", "D\xC3\xA9j\xC3\xA0 Vu", {}, "D\xC3\xA9j\xC3\xA0 Vu:spacing=mono", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.package && CommandOutput("/usr/bin/fc-list ':family=" + r.face + "' file").empty()) {
      ADD_FAILURE() << r.package << " is not installed (scripts/install-deps.sh lists it)";
      continue;
    }
    const std::string expected =
        CommandOutput("/usr/bin/fc-match -f '%{family[0]}\\n%{style[0]}\\n%{file}' '" + r.pattern + "'");
    std::vector<std::string> args = {text, "--info", "--no-settings", "--font", r.face};
    args.insert(args.end(), r.options.begin(), r.options.end());
    Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;

    // Valid JSON to a reader that checks UTF-8, and to ours.
    const std::string json = WriteFile(dir_ + "/info.json", o.out);
    EXPECT_EQ(std::system(("python3 -m json.tool '" + json + "' > /dev/null").c_str()), 0) << o.out;
    Value v = json_reader::Parse(o.out);
    // The face as written: the same bytes, not each byte taken for a character.
    EXPECT_NE(o.out.find("\"face\": \"" + r.face + "\""), std::string::npos) << o.out;
    EXPECT_EQ(v["font"]["face"].text, r.face);
    // The text's figures count its characters, not its bytes.
    EXPECT_EQ(v["source"]["chars"].number, 9);
    EXPECT_EQ(v["source"]["cols"].number, 9);

    const Value& m = v["font"]["matched"];
    EXPECT_EQ(m.keys, (std::vector<std::string>{"family", "style", "file"}));
    EXPECT_EQ(m["family"].text + "\n" + m["style"].text + "\n" + m["file"].text, expected);
    EXPECT_TRUE(std::filesystem::is_regular_file(m["file"].text)) << m["file"].text;
    EXPECT_TRUE(IsFontFile(m["file"].text)) << m["file"].text;
  }
}

// "fonts" says which font drew how many of the selection's characters (the
// chosen face first, then the font its CJK characters were borrowed from,
// one that has them) and "missing" the characters no installed font has.
TEST_F(CliProcess, InfoCountsTheFontsThatDrewTheTextAndWhatNoFontHas) {
  // "ab", two CJK characters, U+10FFFD (private use, in no font) twice.
  const std::string text =
      WriteFile(dir_ + "/fonts.txt", "ab\xE6\xBC\xA2\xE5\xAD\x97\xF4\x8F\xBF\xBD\nz\xF4\x8F\xBF\xBD\n");
  Outcome o = Run({text, "--info", "--no-settings", "--font", "DejaVu Sans Mono"});
  ASSERT_EQ(o.status, 0) << o.err;
  Value v = json_reader::Parse(o.out);
  const Value& fonts = v["fonts"];
  ASSERT_EQ(fonts.items.size(), 2u) << o.out;
  EXPECT_EQ(fonts.items[0].keys, (std::vector<std::string>{"family", "style", "file", "chars"}));
  EXPECT_EQ(fonts.items[0]["family"].text, "DejaVu Sans Mono");
  EXPECT_EQ(fonts.items[0]["chars"].number, 3);
  EXPECT_EQ(fonts.items[1]["chars"].number, 2);
  const std::string borrowed = fonts.items[1]["file"].text;
  EXPECT_NE(CommandOutput("/usr/bin/fc-list ':charset=6f22 5b57' file").find(borrowed + ":"), std::string::npos)
      << borrowed;
  EXPECT_EQ(v["missing"]["count"].number, 2);
  ASSERT_EQ(v["missing"]["first"].items.size(), 1u);
  EXPECT_EQ(v["missing"]["first"].items[0].text, "U+10FFFD");
}
