// Settings files loaded and saved again, compared byte for byte with the
// file the program wrote for them when the expectations were made. The
// files in tests/settings/golden/ are NAME.ini (what the user's file held)
// and NAME.saved.ini (the file after LoadSettings and SaveSettings).
//
// To write the expectations afresh (only when the file the program writes is
// meant to change), run this test with SCRIBEPLOT_WRITE_GOLDEN=1 and review
// the difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "platform/resources_registry.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "state/app_state.h"
#include "tests/support/test_support.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const std::string kGolden = std::string(SCRIBEPLOT_SOURCE_DIR) + "/tests/settings/golden/";

class SettingsGoldenTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    dir_ = TempDir(std::string("settings-golden-") + GetParam());
    const char* old = std::getenv("XDG_CONFIG_HOME");
    oldConfig_ = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    ResetAppState();
    platform::InstallResources(ProgramResources());
    std::strcpy(app.settingsFileName, "scrplot.ini");
    // The main window's rectangle when the file gives none it can use.
    app.templateRect = RECT{40, 30, 520, 390};
  }
  void TearDown() override { ::setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1); }

  std::string dir_, oldConfig_;
};

TEST_P(SettingsGoldenTest, LoadAndSaveWriteTheExpectedFile) {
  const std::string name = GetParam();
  const std::string input = kGolden + name + ".ini";
  const std::string expected = kGolden + name + ".saved.ini";
  ASSERT_TRUE(fs::exists(input)) << input;
  const std::string path = dir_ + "/scribeplot/scrplot.ini";
  fs::create_directories(dir_ + "/scribeplot");
  WriteFile(path, ReadFile(input));

  LoadSettings(app.settingsFileName);
  ASSERT_EQ(SaveSettings(app.settingsFileName), 0u);
  const std::string saved = ReadFile(path);

  if (std::getenv("SCRIBEPLOT_WRITE_GOLDEN")) {
    WriteFile(expected, saved);
    GTEST_SKIP() << "wrote " << expected;
  }
  ASSERT_TRUE(fs::exists(expected)) << expected;
  EXPECT_EQ(saved, ReadFile(expected)) << "the file saved from " << input;

  // What was loaded from the saved file saves as the same file again.
  ResetAppState();
  std::strcpy(app.settingsFileName, "scrplot.ini");
  app.templateRect = RECT{40, 30, 520, 390};
  LoadSettings(app.settingsFileName);
  ASSERT_EQ(SaveSettings(app.settingsFileName), 0u);
  EXPECT_EQ(ReadFile(path), saved) << "a second round of " << input;
}

// empty: no file content at all; unusual: every key at a valid value far from
// its default; nonsense: comments, unknown lines, values no rule accepts,
// CR LF line ends and no line end at the close; letter_case: names and words
// in other letter cases; reordered: our keys in another order, some missing,
// among other sections.
INSTANTIATE_TEST_SUITE_P(Files, SettingsGoldenTest,
                         ::testing::Values("empty", "unusual", "nonsense", "letter_case", "reordered"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
