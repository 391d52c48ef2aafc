// scribeplot-render tells why a file, a folder or a device failed: the
// message's title and text on one line, as before, then a line of its own
// "PATH: REASON" on standard error, for the same table of cases the
// desktop program is tested with (tests/app/failure_reasons_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/cli_report.h"
#include "platform/platform.h"
#include "platform/resources_registry.h"
#include "resources/resources.h"
#include "tests/cli/cli_process.h"
#include "tests/support/failure_cases.h"
#include "tests/support/test_support.h"

namespace {

// The catalogue's text, read from the program's own resources.
std::string CatalogueText(int message) {
  platform::InstallResources(ProgramResources());
  const char* text = LoadCatalogueText(0, static_cast<UINT>(message));
  return text ? text : "";
}

TEST(CliFailureReasons, EachFailurePrintsItsMessageAndTheReasonLine) {
  const std::vector<failure_cases::Case> cases = failure_cases::Cases();
  for (size_t k = 0; k < cases.size(); ++k) {
    const failure_cases::Case& c = cases[k];
    SCOPED_TRACE(c.name);
    if (c.desktopOnly) continue;  // scribeplot-render waits for a FIFO's reader
    const std::string dir = testing_support::TempDir("reasons-cli-" + std::to_string(k));
    const failure_cases::Made made = c.make(dir);
    if (!made.skip.empty()) {
      std::printf("  [ skipped ] %s: %s\n", c.name, made.skip.c_str());
      failure_cases::Unmount(dir);
      continue;
    }
    std::string text = dir + "/source.txt";
    std::string image = dir + "/out.bmp";
    if (c.action == failure_cases::Action::Save) {
      std::string lines;
      for (int i = 0; i < 12; ++i) lines += "Line " + std::to_string(i) + " of the text to save |||\n";
      testing_support::WriteFile(text, lines);
      image = made.path;
    } else {
      text = made.path;
    }
    const cli_process::Outcome o = cli_process::Run(
        {text, "-o", image, "--no-settings", "--depth", "24", "--dpi", "300"}, dir);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, std::string(c.title) + ": " + JoinMessageLines(CatalogueText(c.message)) + "\n" +
                         made.path + ": " + c.reason + "\n");
    EXPECT_EQ(o.out, "");
    if (c.leftBehind && !*c.leftBehind) {
      EXPECT_FALSE(std::filesystem::exists(made.path));
    }
    if (c.leftBehind && *c.leftBehind) {
      EXPECT_EQ(testing_support::ReadFile(made.path), c.leftBehind);
    }
    failure_cases::Unmount(dir);
  }
}

}  // namespace
