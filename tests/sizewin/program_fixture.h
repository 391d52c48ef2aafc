// The real program on Qt's offscreen platform, for the size window and
// sizing dialog tests: each test starts the platform layer afresh with the
// program's resources, a private settings folder and recorded message boxes,
// and runs start-up as WinMain does up to the message loop.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "app/ids.h"
#include "app/main_window.h"
#include "layout/recompute.h"
#include "platform/resources_registry.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "resources/resources.h"
#include "tests/support/test_support.h"
#include "text/source_text.h"

namespace sizewin {

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Offscreen unless run by hand on a display (ctest sets offscreen).
    if (!std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    config_ = testing_support::TempDir(
        std::string("sizewin-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    StartPlatform();
  }
  void TearDown() override {
    platform::SetDialogBoxHook(nullptr);
    if (app.mainWindow && IsWindow(app.mainWindow)) DestroyWindow(app.mainWindow);
    Pump();
    StopPlatform();
  }
  void StartPlatform() {
    static int argc = 1;
    static char name[] = "scribeplot-test";
    static char* argv[] = {name, nullptr};
    ResetAppState();
    platform::ClearFaults();
    platform::Start(platform::Mode::Desktop, argc, argv);
    platform::InstallResources(ProgramResources());
    platform::RecordMessageBoxes(true, IDOK);
    platform::RecordedMessageBoxes().clear();
  }
  void StopPlatform() {
    platform::ClearFaults();
    platform::RecordMessageBoxes(false);
    ResetAppState();
    platform::Stop();
  }
  // Start-up as WinMain runs it, up to the message loop.
  HWND StartProgram() {
    app.instance = 1;
    HWND window = StartInstance(1, 0);
    if (!window) return 0;
    app.sourceText.listBox = GetDlgItem(window, IDC_LINELIST);
    ResetLineList(app.sourceText);
    MeasureLineList(app.sourceText);
    RecomputeLayout(window, REASON_NEWTEXT, app.sourceText, app.layoutResult);
    return window;
  }
  HWND MainWindow() const { return app.mainWindow; }
  void Pump() { platform::ProcessPendingMessages(); }
  LRESULT Command(WORD id) {
    LRESULT r = SendMessage(app.mainWindow, WM_COMMAND, id, 0);
    Pump();
    return r;
  }
  std::vector<platform::MessageBoxRecord>& Boxes() const { return platform::RecordedMessageBoxes(); }
  std::string SettingsPath() const { return config_ + "/scribeplot/scrplot.ini"; }
  bool SettingsFileExists() const { return std::filesystem::exists(SettingsPath()); }

 private:
  std::string config_;
};

}  // namespace sizewin
