// Start-up and its failures, each reached through a fault switch of the
// platform layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "state/ids.h"
#include "app/main_window.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Runs start-up through StartProgram, StartInstance or WinMain, mostly with a platform fault set
// beforehand, and then reads the message boxes, the returned handle and the global app state. Some
// failures end start-up with one box and a zero result, while a size window class that cannot be
// registered is reported and start-up goes on. Faults must be set before the start call. The last
// test lets the message loop run and ends it from a timer.
class StartupTest : public testing_support::AppFixture {};

TEST_F(StartupTest, LoadsTheFourNames) {
  ASSERT_NE(StartProgram(), 0);
  EXPECT_STREQ(app.programName, "Scribeplot");
  EXPECT_STREQ(app.settingsFileName, "scrplot.ini");
  EXPECT_STREQ(app.helpFileName, "scrplot.hlp");
  EXPECT_STREQ(app.clipboardViewerName, "clipbrd.exe");
  EXPECT_TRUE(Boxes().empty());
}

struct RefusalRow {
  const char* name;
  platform::Fault fault;  // Fault::Count: none, a previous instance is passed
  const char* text;
};

TEST_F(StartupTest, RefusalsEndStartUpWithTheirMessage) {
  const RefusalRow rows[] = {
      {"second copy", platform::Fault::Count, "Only one copy may run at a time."},
      {"no enhanced mode", platform::Fault::NoEnhancedMode, "This program requires 386-Enhanced Mode."},
      {"no main window", platform::Fault::CreateDialog, "Windows won't create the Main Window."},
  };
  for (const RefusalRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one fixture, so boxes and faults left by the previous row are cleared before
    // the next start.
    ClearBoxes();
    platform::ClearFaults();
    HINSTANCE previous = 0;
    if (row.fault == platform::Fault::Count) {
      // Any non-zero handle stands for a copy already running; no fault is set for this row.
      previous = 1;
    } else {
      platform::SetFault(row.fault, -1);
    }
    EXPECT_EQ(StartProgram(previous), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, row.text);
    EXPECT_EQ(Boxes()[0].caption, "Scribeplot");
    EXPECT_EQ(Boxes()[0].style, MB_ICONSTOP);
    // No owner, as there is no main window at this point.
    EXPECT_EQ(Boxes()[0].owner, 0);
    EXPECT_EQ(app.mainWindow, 0);
  }
}

TEST_F(StartupTest, NoTimerDestroysTheMainWindowAndLeavesTheSettingsAlone) {
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(SettingsPath()).parent_path());
  // Holds a window position and a switch, so a save while the main window is destroyed would show
  // as changed text.
  const std::string before = "[Window]\nPrtSize=OFF\nMainWnd=10, 20, 400, 300\n";
  testing_support::WriteFile(SettingsPath(), before);

  platform::SetFault(platform::Fault::SetTimer, -1);
  // StartInstance is called directly here, so the test fills in the instance itself.
  app.instance = 1;
  EXPECT_EQ(StartInstance(1, 0), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Can't start: too many active timers.");
  EXPECT_EQ(Boxes()[0].caption, "Scribeplot");
  EXPECT_EQ(Boxes()[0].style, MB_ICONEXCLAMATION);
  // Kept in a local because app.mainWindow is already 0 by now; the old handle is needed to show
  // that the window existed and was destroyed.
  HWND owner = Boxes()[0].owner;
  EXPECT_NE(owner, 0);  // owned by the main window ...
  EXPECT_FALSE(IsWindow(owner));  // ... which is gone now
  EXPECT_EQ(app.mainWindow, 0);
  EXPECT_EQ(app.listFontHandle, 0);
  // Messages still queued are handled first, so a late write to the settings would be caught too.
  Pump();
  EXPECT_EQ(testing_support::ReadFile(SettingsPath()), before);
}

TEST_F(StartupTest, ASizeWindowClassThatIsNotRegisteredIsReportedAndStartUpGoesOn) {
  const std::pair<const char*, const char*> rows[] = {
      {"Printed_Size", "Windows won't Register the Printed Size Window class."},
      {"Display_Size", "Windows won't Register the Display Size Window class."},
      {"Saved_Size", "Windows won't Register the Saved Size Window class."},
      {"Logical_Size", "Windows won't Register the Logical Size Window class."},
      {"Source_Size", "Windows won't Register the Source Size Window class."},
      {"Page_Size", "Windows won't Register the Page Size Window class."},
  };
  for (const auto& [name, text] : rows) {
    SCOPED_TRACE(name);
    // Restarts the fixture by hand for each row. The calls still pair up: the first TearDown
    // closes the framework's own SetUp, and the framework's TearDown closes the last SetUp here.
    TearDown();
    SetUp();
    // Limits the fault to one class, so the main window can still be made.
    platform::SetFaultClassName(name);
    platform::SetFault(platform::Fault::RegisterClass, -1);
    HWND window = StartProgram();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, text);
    EXPECT_EQ(Boxes()[0].caption, "Scribeplot");
    EXPECT_EQ(Boxes()[0].style, MB_ICONSTOP);
    EXPECT_EQ(Boxes()[0].owner, 0);
    EXPECT_NE(window, 0);
    EXPECT_TRUE(IsWindow(window));
  }
}

TEST_F(StartupTest, EveryClassFailingStillReportsEachSizeWindowClass) {
  platform::SetFaultClassName("");
  platform::SetFault(platform::Fault::RegisterClass, -1);
  EXPECT_EQ(StartProgram(), 0);
  // Six class messages, then the main window cannot be made.
  ASSERT_EQ(Boxes().size(), 7u);
  EXPECT_EQ(Boxes()[0].text, "Windows won't Register the Printed Size Window class.");
  // Index 5 is the last of the six, so with index 0 this also pins the order in which the classes
  // are registered.
  EXPECT_EQ(Boxes()[5].text, "Windows won't Register the Page Size Window class.");
  EXPECT_EQ(Boxes()[6].text, "Windows won't create the Main Window.");
}

TEST_F(StartupTest, WinMainReturnsZeroWhenStartUpEnds) {
  platform::SetFault(platform::Fault::NoEnhancedMode, -1);
  // Returning at all shows that the message loop was not entered, since nothing here would end it.
  EXPECT_EQ(WinMain(1, 0, "ignored.txt", SW_SHOWNORMAL), 0);
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(StartupTest, WinMainRunsTheLoopUntilExitAndIgnoresTheCommandLine) {
  // Exit arrives from inside the message loop, as a click would, after the
  // one-second timer has had time to show the free memory: a helper window
  // of the test posts it from its own timer.
  WNDCLASS poster;
  poster.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message != WM_TIMER) return DefWindowProc(window, message, wParam, lParam);
    // Timers repeat, so it is stopped at the first tick and exit is posted just once.
    KillTimer(window, 7);
    // Posted, not sent, so that WinMain's own loop has to fetch and dispatch it.
    PostMessage(app.mainWindow, WM_COMMAND, CMD_EXIT, 0);
    return 0;
  };
  poster.lpszClassName = "TestExitPoster";
  ASSERT_TRUE(RegisterClass(&poster));
  HWND helper = CreateWindow("TestExitPoster", "", 0, 0, 0, 10, 10, 0, 0, 1, nullptr);
  ASSERT_NE(helper, 0);
  // Set before WinMain, which does not return until exit. 1600 ms lies after the one-second
  // timer's first tick.
  ASSERT_NE(SetTimer(helper, 7, 1600, nullptr), 0);
  EXPECT_EQ(WinMain(1, 0, "/no/such/file.txt", SW_SHOWNORMAL), 0);
  EXPECT_NE(app.freeSpaceShown, 0.0f);
  EXPECT_TRUE(Boxes().empty());
  // With no box shown either, this proves that the path on the command line was not tried.
  EXPECT_EQ(app.sourceText.lineCount, 0);
  EXPECT_FALSE(IsWindow(app.mainWindow));
  // The helper has no parent, so it outlives the main window and the test must destroy it.
  DestroyWindow(helper);
}

}  // namespace
