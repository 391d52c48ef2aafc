// A fixture for tests that drive the real main window.
//
// Each test gets a fresh program: SetUp starts the platform layer on Qt's
// offscreen platform (Desktop mode; QT_QPA_PLATFORM=offscreen unless the
// environment names another) with the program's resources, as the program
// starts it (StartProgramPlatform), records
// message boxes instead of showing them and points the settings folder
// ($XDG_CONFIG_HOME) at an empty folder of this test process. TearDown
// destroys the main window (and with it its child windows), puts AppState
// back to its start values, clears every fault switch and dialog hook, and
// stops the platform layer.
//
//   class MyTest : public testing_support::AppFixture {};
//   TEST_F(MyTest, AboutShowsItsText) {
//     StartProgram();                  // as WinMain, up to the message loop
//     Command(CMD_ABOUT);              // WM_COMMAND, then posted messages run
//     ASSERT_EQ(Boxes().size(), 1u);
//     EXPECT_EQ(Boxes()[0].caption, "About Scribeplot");
//   }
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "platform/test_hooks.h"

namespace testing_support {

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The program's own start-up (StartProgram, main_window.h), as WinMain
  // runs it up to but not including the message loop: StartInstance, the
  // line list into SourceText, ResetLineList, MeasureLineList and
  // RecomputeLayout(1044). Returns the main window, or 0
  // when start-up ended (its message boxes are then in Boxes()). Set fault
  // switches before calling it to reach the start-up failures.
  HWND StartProgram(HINSTANCE previousInstance = 0);

  // The main window (0 before StartProgram or after it is gone).
  HWND MainWindow() const { return app.mainWindow; }
  HWND Control(int16_t id) const;
  std::string ControlText(int16_t id) const;  // GetDlgItemText of the main window

  // Runs posted and pending messages until none are left.
  void Pump();
  // Sends WM_COMMAND with the id (lParam 0: as from the menu) to the main
  // window, then pumps.
  LRESULT Command(WORD id, LPARAM lParam = 0);
  // Sends any message to the main window, then pumps.
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // Puts lines into the line list (LB_INSERTSTRING at the end) and sets
  // lineCount as a load would: "a text is loaded".
  void LoadLines(std::initializer_list<const char*> lines);

  // Message boxes shown since the test began (or since ClearBoxes).
  std::vector<platform::MessageBoxRecord>& Boxes() const;
  void ClearBoxes();

  // The settings file of this test ($XDG_CONFIG_HOME/scribeplot/scrplot.ini)
  // and whether it exists.
  std::string SettingsPath() const;
  bool SettingsFileExists() const;
};

}  // namespace testing_support
