// scribeplot-render with several text files in one run: each image and each
// message is what a run of its own gives, a file that fails does not stop the
// others, and the exit status tells the worst; names that would collide, or
// a pattern that names one image for all, are refused before anything is
// written.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/cli_fixture.h"

using namespace testing_support;
using cli_process::CliProcess;
using cli_process::Outcome;
using json_reader::Value;

namespace {

// Every line of `err` after "scribeplot-render: FILE: ".
std::string Led(const std::string& err, const std::string& file) {
  std::string out;
  for (size_t at = 0; at < err.size();) {
    size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    out += "scribeplot-render: " + file + ": " + err.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return out;
}

}  // namespace

TEST_F(CliProcess, ABatchGivesWhatSingleRunsGiveFileByFile) {
  std::filesystem::create_directories(dir_ + "/folder.txt");
  struct Row {
    std::string text;  // as given on the command line
    int alone;         // the status of a run of its own
  };
  const std::vector<Row> rows = {
      {text_, 0},                                                                // six lines
      {dir_ + "/missing.txt", 1},                                                // no such file
      {WriteFile(dir_ + "/big.txt", std::string(70000, 'x')), 1},                // too large
      {dir_ + "/folder.txt", 1},                                                 // a folder
      {WriteFile(dir_ + "/empty.txt", ""), 1},                                   // nothing to select
      {WriteFile(dir_ + "/one.txt", "just one line, after six of them\r\n"), 0},  // after a failure
      {WriteFile(dir_ + "/utf8.txt", "gr\xC3\xBC\xC3\x9F dich\r\nzweite\r\n"), 0},
  };
  const std::vector<std::string> options = {"--no-settings", "--dpi", "200", "--depth", "4"};
  std::string expectedErr;
  std::vector<std::string> expectedImages;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> args = options;
    const std::string alone = dir_ + "/alone-" + std::to_string(i) + ".pcx";
    args.insert(args.end(), {rows[i].text, "-o", alone});
    Outcome o = Run(args);
    ASSERT_EQ(o.status, rows[i].alone) << rows[i].text << o.err;
    if (!o.err.empty()) expectedErr += Led(o.err.substr(0, o.err.size() - 1), rows[i].text);
    expectedImages.push_back(rows[i].alone == 0 ? ReadFile(alone) : "");
  }
  ASSERT_NE(expectedErr, "");

  std::vector<std::string> args = options;
  for (const Row& row : rows) args.push_back(row.text);
  args.insert(args.end(), {"-o", dir_ + "/batch/{n}.pcx"});
  std::filesystem::create_directories(dir_ + "/batch");
  Outcome batch = Run(args);
  EXPECT_EQ(batch.status, 1);
  EXPECT_EQ(batch.err, expectedErr);
  EXPECT_EQ(batch.out, "");
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string image = dir_ + "/batch/" + std::to_string(i + 1) + ".pcx";
    EXPECT_EQ(std::filesystem::exists(image), rows[i].alone == 0) << rows[i].text;
    if (rows[i].alone == 0) {
      EXPECT_EQ(ReadFile(image), expectedImages[i]) << rows[i].text;
    }
  }

  // Into a folder, by name, with the type of --format: the good ones alone
  // succeed, and a folder that is missing is made.
  Outcome named = Run({"--no-settings", "--dpi", "200", "--depth", "4", "--format", "pcx", text_,
                       dir_ + "/one.txt", dir_ + "/utf8.txt", "-o", dir_ + "/named/"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(ReadFile(dir_ + "/named/six.pcx"), expectedImages[0]);
  EXPECT_EQ(ReadFile(dir_ + "/named/one.pcx"), expectedImages[5]);
  EXPECT_EQ(ReadFile(dir_ + "/named/utf8.pcx"), expectedImages[6]);
}

TEST_F(CliProcess, ABatchStatusIsThreeWhenRequireStoppedOneAndNoneFailed) {
  const std::string wide = WriteFile(dir_ + "/wide.txt", std::string(200, 'w') + "\r\n");
  // At 300 dpi the size is yellow; a page setup that scales the wide text
  // differs: whatever each gets, the batch's gate judges each alone.
  const std::vector<std::string> gate = {"--no-settings", "--dpi", "300", "--require", "size=green"};
  std::vector<int> alone;
  for (const std::string& text : {text_, wide}) {
    std::vector<std::string> args = gate;
    args.insert(args.end(), {text, "--info"});
    alone.push_back(Run(args).status);
  }
  std::vector<std::string> args = gate;
  args.insert(args.end(), {text_, wide, "-o", dir_ + "/out/"});
  Outcome batch = Run(args);
  EXPECT_EQ(batch.status, 3) << batch.err;
  EXPECT_EQ(alone, (std::vector<int>{3, 3}));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out/six.png"));
  EXPECT_NE(batch.err.find("scribeplot-render: " + text_ + ": the size rating is yellow"), std::string::npos)
      << batch.err;

  // A failure outranks a stop.
  args = gate;
  args.insert(args.end(), {text_, dir_ + "/missing.txt", "-o", dir_ + "/out/"});
  EXPECT_EQ(Run(args).status, 1);
}

TEST_F(CliProcess, ABatchThatWouldWriteOneNameTwiceIsRefusedBeforeWriting) {
  std::filesystem::create_directories(dir_ + "/a");
  std::filesystem::create_directories(dir_ + "/out");
  const std::string first = WriteFile(dir_ + "/six.bmp.txt", cli_process::kSixLines);
  const std::string second = WriteFile(dir_ + "/a/six.txt", cli_process::kSixLines);
  struct Row {
    std::vector<std::string> args;
    const char* says;
  };
  const Row rows[] = {
      {{text_, second, "-o", dir_ + "/out"}, "would both be written to"},       // six.png twice
      {{text_, first, "-o", dir_ + "/out/{name}.bmp"}, ""},                    // six and six.bmp: no clash
      {{text_, second, "-o", dir_ + "/out/{name}.bmp"}, "would both be written to"},
      {{text_, second, "-o", dir_ + "/out/x.bmp"}, "a pattern holding {name} or {n}"},
      {{text_, second, "-o", "-"}, "standard output"},
      {{"-", text_, "-", "--info"}, "standard input ('-') may be given once"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = {"--no-settings"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    Outcome o = Run(args);
    if (*row.says == 0) {
      EXPECT_EQ(o.status, 0) << o.err;
      continue;
    }
    EXPECT_EQ(o.status, 2) << row.says;
    EXPECT_NE(o.err.find(row.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out/six.png"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out/x.bmp"));
}

TEST_F(CliProcess, InfoOnSeveralFilesIsOneObjectALineNamingItsFile) {
  const std::string other = WriteFile(dir_ + "/other.txt", "a\r\nbb\r\nccc\r\n");
  Outcome o = Run({"--no-settings", text_, dir_ + "/missing.txt", other, "--info"});
  EXPECT_EQ(o.status, 1);
  std::vector<std::string> lines;
  for (size_t at = 0; at < o.out.size();) {
    size_t end = o.out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(o.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 2u) << o.out;
  const std::vector<std::string> files = {text_, other};
  for (size_t i = 0; i < 2; ++i) {
    Value line = json_reader::Parse(lines[i]);
    EXPECT_EQ(line.keys.front(), "file");
    EXPECT_EQ(line["file"].text, files[i]);
    Value alone = Info(files[i], {"--no-settings"});
    EXPECT_EQ(line["source"]["rows"].number, alone["source"]["rows"].number);
    EXPECT_EQ(line["saved"]["width"].number, alone["saved"]["width"].number);
    EXPECT_EQ(line.keys.size(), alone.keys.size() + 1);
  }
  EXPECT_NE(o.err.find("scribeplot-render: " + dir_ + "/missing.txt: File System:"), std::string::npos);
}
