// The fixture of the process tests: a folder of the test's own (with its own
// configuration folder), a six-line text, and --info read back as JSON.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/cli_process.h"
#include "tests/cli/json_reader.h"
#include "tests/support/test_support.h"

namespace cli_process {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using json_reader::Value;

// Six lines of different lengths, CR LF line ends.
inline const char kSixLines[] =
    "first line\r\n"
    "the second line is the longest of them all\r\n"
    "third\r\n"
    "\r\n"
    "fifth line here\r\n"
    "sixth\r\n";

inline uint32_t Get32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
inline uint16_t Get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

class CliProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = TempDir(std::string("cli-") + info->name());
    config_ = dir_ + "/config";
    std::filesystem::create_directories(config_);
    text_ = WriteFile(dir_ + "/six.txt", kSixLines);
  }

  // Runs with a configuration folder of this test's own.
  Outcome Run(std::vector<std::string> args) {
    return cli_process::Run(args, dir_, {"XDG_CONFIG_HOME=" + config_, "HOME=" + dir_});
  }
  // Starts a run with this test's configuration folder (Finish waits for it).
  Started Start(std::vector<std::string> args, int errFd = -1) {
    return cli_process::Start(args, dir_, {"XDG_CONFIG_HOME=" + config_, "HOME=" + dir_}, errFd);
  }
  // --info with the given options on `text`; the JSON read back.
  Value Info(const std::string& text, std::vector<std::string> options) {
    options.insert(options.begin(), {text, "--info"});
    Outcome o = Run(options);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    return json_reader::Parse(o.out);
  }
  Value Info(std::vector<std::string> options) { return Info(text_, options); }

  std::string dir_, config_, text_;
};

}  // namespace cli_process
