// Images the program cannot make, from the command line: --info lists the
// messages Save would show ("problems"), -o refuses with the same message
// and writes nothing; no figure is negative or held without a problem.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/cli/cli_fixture.h"

using namespace testing_support;
using cli_process::CliProcess;
using cli_process::Outcome;
using json_reader::Value;

namespace {

// Every number of the figures a window shows (the settings' own values
// excepted: those are what the user asked for).
void ForEachFigure(const Value& v, const std::string& at,
                   const std::function<void(const std::string&, double)>& visit) {
  if (v.kind == Value::Number) visit(at, v.number);
  if (v.kind == Value::Array)
    for (size_t i = 0; i < v.items.size(); ++i) ForEachFigure(v.items[i], at + "[]", visit);
  if (v.kind == Value::Object)
    for (const std::string& key : v.keys)
      if (key != "settings" && key != "problems") ForEachFigure(v[key], at + "." + key, visit);
}

std::string Titles(const Value& problems) {
  std::string titles;
  for (const Value& p : problems.items) titles += (titles.empty() ? "" : ", ") + p["title"].text;
  return titles;
}

// The text as the failure line joins it: lines separated by one blank.
std::string Joined(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// 2000 lines of text, for an image too tall at any depth.
class CliProblems : public CliProcess {
 protected:
  void SetUp() override {
    CliProcess::SetUp();
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "line " + std::to_string(i) + " of a long listing\r\n";
    tall_ = WriteFile(dir_ + "/tall.txt", many);
  }
  std::string tall_;
};

TEST_F(CliProblems, EachImageThatCannotBeMadeIsListedAndRefused) {
  const std::string noSettings = "--no-settings";
  struct Row {
    const char* name;
    bool tall;
    std::vector<std::string> options;
    std::string titles;          // of --info's problems, in order
    std::string refusalStart;    // what -o prints first on standard error
  } rows[] = {
      {"a good image", false, {"--page-sizing", "on"}, "", ""},
      {"margins 2 and 2 on a page of 4", false,
       {"--page-sizing", "on", "--page-width", "4", "--margins", "2,2", "--dpi", "300"},
       "Page Setup", "Page Setup: The Page Setup leaves no room for the text:"},
      {"page width -1", false, {"--page-sizing", "on", "--page-width", "-1"}, "Page Setup",
       "Page Setup: "},
      {"page width 0", false, {"--page-sizing", "on", "--page-width", "0"}, "Page Setup",
       "Page Setup: "},
      {"margins wider than the page", false,
       {"--page-sizing", "on", "--page-width", "3", "--margins", "2,2"}, "Page Setup",
       "Page Setup: "},
      {"a negative margin", false, {"--page-sizing", "on", "--margins", "-1,0.25"}, "Page Setup",
       "Page Setup: "},
      {"too tall by its lines at depth 1", true,
       {"--page-sizing", "off", "--font-size", "12", "--depth", "1"}, "Image Too Large",
       "Image Too Large: The image would be "},
      {"too tall by its lines at depth 24", true,
       {"--page-sizing", "off", "--font-size", "12", "--depth", "24"}, "Image Too Large",
       "Image Too Large: The image would be "},
      {"too wide by the resolution at depth 1", false,
       {"--page-sizing", "on", "--dpi", "6000", "--depth", "1"}, "Image Too Large",
       "Image Too Large: The image would be 49500 x "},
      {"too wide by the resolution at depth 24", false,
       {"--page-sizing", "on", "--dpi", "6000", "--depth", "24"}, "Image Too Large",
       "Image Too Large: The image would be 49500 x "},
      {"red on dark blue at depth 1: white on white", false,
       {"--depth", "1", "--text-color", "200,0,0", "--background", "0,0,96"}, "Blank Image",
       "Blank Image: The text and the background have the same colour:"},
      {"the same colour at depth 24", false,
       {"--depth", "24", "--text-color", "10,20,30", "--background", "10,20,30"}, "Blank Image",
       "Blank Image: "},
      {"no room and blank at once", false,
       {"--page-sizing", "on", "--page-width", "0", "--depth", "1", "--text-color", "9,9,9"},
       "Page Setup, Blank Image", "Page Setup: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string& text = row.tall ? tall_ : text_;
    std::vector<std::string> options = row.options;
    options.push_back(noSettings);
    Value info = Info(text, options);
    const Value& problems = info["problems"];
    ASSERT_EQ(problems.kind, Value::Array);
    EXPECT_EQ(Titles(problems), row.titles);
    for (const Value& p : problems.items) EXPECT_FALSE(p["text"].text.empty());

    // No figure negative or held at the limit without a problem listed.
    if (problems.items.empty()) {
      ForEachFigure(info, "", [](const std::string& at, double number) {
        EXPECT_GE(number, 0.0) << at;
        EXPECT_LT(number, 32767.0 * 32767.0 * 3.0) << at;
        if (at.find(".width") != std::string::npos || at.find(".height") != std::string::npos ||
            at.find("Page") != std::string::npos) {
          EXPECT_NE(number, 32767.0) << at;
        }
      });
    }

    // Save refuses with the first problem's message, and writes nothing.
    const std::string image = dir_ + "/out.bmp";
    std::filesystem::remove(image);
    std::vector<std::string> save = {text, "-o", image};
    save.insert(save.end(), options.begin(), options.end());
    Outcome o = Run(save);
    if (row.titles.empty()) {
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_TRUE(std::filesystem::exists(image));
      continue;
    }
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.substr(0, row.refusalStart.size()), row.refusalStart) << o.err;
    EXPECT_EQ(o.err, problems[0]["title"].text + ": " + Joined(problems[0]["text"].text) + "\n")
        << "the same message as --info lists first";
    EXPECT_EQ(o.err.find("Memory"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(image));
  }
}

// The height held at 32767 is what the tool reports for a text too tall;
// the problem names the size it would really have.
TEST_F(CliProblems, ATextTooTallNamesItsRealHeight) {
  Value info = Info(tall_, {"--no-settings", "--page-sizing", "off", "--font-size", "12"});
  EXPECT_EQ(info["saved"]["height"].number, 32767.0);
  const std::string text = info["problems"][0]["text"].text;
  // 2000 lines of a font of more than 16 pixels: more than 32767.
  const size_t by = text.find(" x ");
  ASSERT_NE(by, std::string::npos) << text;
  const double height = std::strtod(text.c_str() + by + 3, nullptr);
  EXPECT_GT(height, 32767.0) << text;
  EXPECT_EQ(info["rating"]["size"].text, "red");
}

TEST_F(CliProblems, NothingSelectedListsTheSelectionNotice) {
  std::string empty = WriteFile(dir_ + "/empty.txt", "");
  Value info = Info(empty, {"--no-settings"});
  ASSERT_EQ(info["problems"].items.size(), 1u);
  EXPECT_EQ(info["problems"][0]["title"].text, "Notice");
  EXPECT_EQ(info["problems"][0]["text"].text,
            "This choice has no effect unless Scribeplot\ncontains Selected Text.");
}

// Margins that together pass the page width get through the settings file's
// reading rules (each is above 0); a page width of 0 or less does not (it
// becomes 8.25).
TEST_F(CliProblems, ASettingsFileWithMarginsWiderThanThePageIsRefused) {
  const std::string ini = WriteFile(dir_ + "/wide.ini",
                                    "[PageSizeDlg]\nSizeIgnore=FALSE\nPagewidth=4.000\n"
                                    "Leftmargin=3.000\nRightmargin=2.000\n");
  Value info = Info({"--settings", ini});
  EXPECT_EQ(Titles(info["problems"]), "Page Setup");
  EXPECT_LT(info["layout"]["TextAreaWidth"].number, 0.0);
  Outcome o = Run({text_, "-o", dir_ + "/x.pcx", "--settings", ini});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err.substr(0, 12), "Page Setup: ");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/x.pcx"));

  const std::string zero = WriteFile(dir_ + "/zero.ini",
                                     "[PageSizeDlg]\nSizeIgnore=FALSE\nPagewidth=0\n");
  Value fine = Info({"--settings", zero});
  EXPECT_EQ(fine["problems"].items.size(), 0u);
  EXPECT_EQ(fine["settings"]["Pagewidth"].number, 8.25);
}

// A settings file that cannot be read is a usage error naming it, not a run
// with the values of a first start.
TEST_F(CliProblems, AnUnreadableSettingsFileIsAUsageError) {
  // /proc/self/mem is a regular file that opens and fails on the first read.
  std::vector<std::string> unreadable = {"/proc/self/mem"};
  if (geteuid() != 0) {
    const std::string locked = WriteFile(dir_ + "/locked.ini", "[ColorDlg]\nBitsPerPixel=24\n");
    chmod(locked.c_str(), 0);
    unreadable.push_back(locked);
  }
  for (const std::string& path : unreadable) {
    SCOPED_TRACE(path);
    Outcome o = Run({text_, "--info", "--settings", path});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("the settings file '" + path + "' cannot be read"), std::string::npos)
        << o.err;
    EXPECT_EQ(o.out, "");
  }
}
