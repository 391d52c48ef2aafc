// The main window's life: the timer, the end of the run, drops, help, the
// dialogs it opens and the commands it hands to other parts of the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "state/ids.h"
#include "app/main_window.h"
#include "platform/gdi_internal.h"
#include "platform/window_core.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Drives the main window with commands, drops and simulated user actions, then checks the message
// boxes, drawing objects and shared app state they leave behind. SetUp starts the program, so the
// tests here begin with a live main window; those that open a dialog first install a hook that
// plays the user and lets the command return. FollowUpTest builds on this: Spoil marks the trace
// of each layout stage, one action runs, and Redone tells which marks are gone. ClassRefusedTest
// uses the plain fixture instead, because its fault must be set before the program starts.
class LifecycleTest : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without a main
    // window.
    ASSERT_NE(StartProgram(), 0);
  }
};

TEST_F(LifecycleTest, TheTimerRunsEverySecond) {
  EXPECT_EQ(platform::TimerInterval(MainWindow(), 1), 1000);
}

TEST_F(LifecycleTest, DestroyingTheWindowStopsTheTimerAndPostsTheQuit) {
  HWND window = MainWindow();
  HWND list = Control(IDC_LINELIST);
  // The font and brush handles are read before the window goes: the list cannot be asked for its
  // font afterwards, and the checks at the end look up these very objects.
  HFONT font = static_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0));
  ASSERT_NE(font, 0);
  HBRUSH listBrush = app.listBrush, staticBrush = app.staticBrush;
  // Drops any quit posted earlier, so the one found below can only come from this DestroyWindow.
  platform::ClearQuit();
  DestroyWindow(window);
  // Starts at -1 so that the 0 expected below must have been written by QuitPosted.
  int16_t code = -1;
  EXPECT_TRUE(platform::QuitPosted(&code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(platform::TimerInterval(window, 1), 0);
  EXPECT_EQ(app.listFontHandle, 0);
  // A failed lookup shows that the object itself was deleted, which a field set to 0 would not.
  EXPECT_EQ(platform::FontOf(font), nullptr);
  EXPECT_EQ(platform::BrushOf(listBrush), nullptr);
  EXPECT_EQ(platform::BrushOf(staticBrush), nullptr);
}

TEST_F(LifecycleTest, CloseBoxIsRefusedWhileATextIsLoaded) {
  LoadLines({"a", "b"});
  platform::UserCloseWindow(MainWindow());
  Pump();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "To EXIT, first CLEAR the file from Scribeplot.");
  EXPECT_TRUE(IsWindow(MainWindow()));
  EXPECT_FALSE(platform::QuitPosted());

  // Emptied so that the single box counted next belongs to the end of the session and not to the
  // close box.
  ClearBoxes();
  EXPECT_FALSE(platform::UserEndSession());
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(IsWindow(MainWindow()));

  ClearBoxes();
  // With the text cleared, the same end-of-session request is granted and shows no box.
  Command(CMD_CLEAR);
  EXPECT_TRUE(platform::UserEndSession());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(SettingsFileExists());  // kept, as Exit keeps it
}

TEST_F(LifecycleTest, ADropWhileATextIsLoadedIsRefusedAndFinished) {
  LoadLines({"loaded"});
  std::string path = testing_support::WriteFile(testing_support::TempDir("drop") + "/t.txt", "x\r\n");
  HDROP drop = platform::DropFiles(MainWindow(), {path});
  Pump();
  ASSERT_NE(drop, 0);
  EXPECT_FALSE(platform::DropAlive(drop));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "To OPEN or DROP, first CLEAR the file currently in Scribeplot.");
  EXPECT_EQ(Boxes()[0].caption, "Scribeplot contains a File !");
  EXPECT_EQ(Boxes()[0].style, MB_ICONSTOP);
  // Nothing was appended: adding the dropped "x" to "loaded" would give 2.
  EXPECT_EQ(app.sourceText.lineCount, 1);
}

TEST_F(LifecycleTest, HelpOpensTheHelpWindow) {
  EXPECT_FALSE(platform::HelpWindowOpen());
  Command(CMD_HELP);
  EXPECT_TRUE(platform::HelpWindowOpen());
  EXPECT_EQ(app.helpActive, 0);
}

TEST_F(LifecycleTest, PageSetupRunsDialog2) {
  std::string caption;
  platform::SetDialogBoxHook([&](HWND dialog) {
    char text[64] = {};
    GetWindowText(dialog, text, sizeof text);
    caption = text;
    EndDialog(dialog, 1);
  });
  Command(CMD_PAGESETUP);
  // Also proves that the dialog ran, since the caption stays empty unless the hook was called.
  EXPECT_EQ(caption, "Page Sizing Options");
  EXPECT_TRUE(IsWindow(MainWindow()));
}

TEST_F(LifecycleTest, CalibrationRunsDialog4AndTheSaveResolutionFollowsWhenAsked) {
  std::string caption;
  platform::SetDialogBoxHook([&](HWND dialog) {
    char text[64] = {};
    GetWindowText(dialog, text, sizeof text);
    caption = text;
    app.xDisplayRes = 77;  // as the dialog's Ok computes it
    app.yDisplayRes = 66;
    EndDialog(dialog, 1);
  });
  // 300 differs from the 77 and 66 the hook sets, so a save resolution that wrongly followed the
  // display would show.
  app.xSaveRes = app.ySaveRes = 300;
  app.SaveResChoice = 1029;  // "User defined:"
  Command(CMD_CALIBRATE);
  EXPECT_EQ(caption, "Actual Screen Size (Inches)");
  EXPECT_EQ(app.xSaveRes, 300);
  EXPECT_EQ(app.ySaveRes, 300);

  app.SaveResChoice = 1026;  // "Same as Display dpi"
  // The hook is still installed and sets 77 and 66 again; the two differ, so swapped axes would be
  // noticed.
  Command(CMD_CALIBRATE);
  EXPECT_EQ(app.xSaveRes, 77);
  EXPECT_EQ(app.ySaveRes, 66);
}

TEST_F(LifecycleTest, ColorsMakesTheListBrushAgainFromTheBackgroundColour) {
  platform::SetDialogBoxHook([](HWND dialog) { EndDialog(dialog, 1); });
  HBRUSH old = app.listBrush;
  // The hook picks no colour, so the new one is put straight into the state the command builds its
  // brush from.
  app.bkgColor = 0x00336699;
  Command(CMD_COLORS);
  ASSERT_NE(platform::BrushOf(app.listBrush), nullptr);
  EXPECT_EQ(platform::BrushOf(app.listBrush)->color, 0x00336699u);
  // The new brush may be given the old one's handle, and then a lookup would find the new brush;
  // only a different handle can show that the old one was deleted.
  if (app.listBrush != old) { EXPECT_EQ(platform::BrushOf(old), nullptr); }
}

// Save Resolution runs dialog 3 and Print Resolution dialog 5 over the main
// window; what their Ok leaves in the result slot becomes the resolution.
TEST_F(LifecycleTest, SaveResolutionAndPrintResolutionRunTheirDialogs) {
  std::vector<std::string> captions;
  platform::SetDialogBoxHook([&](HWND d) {
    char text[64] = {};
    GetWindowText(d, text, sizeof text);
    captions.push_back(text);
    EXPECT_EQ(GetParent(d), MainWindow());
    EXPECT_FALSE(IsWindowEnabled(MainWindow()));  // modal
    // The choice goes through the dialogs' own buttons, unlike the hooks that write into app, so
    // 1028 must be clicked before 1123 takes it.
    platform::ClickButton(GetDlgItem(d, 1028));  // "300 x 300  (Lazer Pr)"
    platform::ClickButton(GetDlgItem(d, 1123));
  });
  // Starts on another choice, so the 1028 read below must come from the dialog.
  app.SaveResChoice = 1029;
  Command(CMD_SAVERES);
  EXPECT_EQ(app.xSaveRes, 300);
  EXPECT_EQ(app.SaveResChoice, 1028);
  Command(CMD_PRINTRES);
  EXPECT_EQ(app.xPrintRes, 300);
  EXPECT_EQ(app.yPrintRes, 300);
  EXPECT_EQ(app.PrintResChoice, 1028);
  EXPECT_EQ(captions, (std::vector<std::string>{"SAVE RESOLUTION", "ULTIMATE PRINT RESOLUTION"}));
  EXPECT_TRUE(IsWindowEnabled(MainWindow()));
  EXPECT_TRUE(Boxes().empty());
}


// Which stages of the layout a command redid. Each stage leaves its own
// trace: 1044 repaints the Display Size window, 1030 writes the file name
// into control 1025, 1036 the face name into control 1089, 1032 the save
// ratio, 1068 the indicator colours. The traces are spoiled first, so a
// stage that does not run leaves its spoiled trace behind.
struct Stages {
  // In layout order, one flag for each of 1044, 1030, 1036, 1032 and 1068; true means that the
  // stage's trace changed.
  bool newText, cleared, selection, saveRes, pageSetup;
  bool operator==(const Stages&) const = default;
};
// A layout entered at one stage runs through all later ones, so each constant is false before its
// stage and true from there on: kFrom1036 skips 1044 and 1030 and redoes the other three.
constexpr Stages kFrom1044{true, true, true, true, true};
constexpr Stages kFrom1030{false, true, true, true, true};
constexpr Stages kFrom1036{false, false, true, true, true};
constexpr Stages kFrom1032{false, false, false, true, true};
constexpr Stages kFrom1068{false, false, false, false, true};
constexpr Stages kNone{false, false, false, false, false};

// gtest prints a mismatch through this; kFrom1036 reads {1044:0 1030:0 1036:1 1032:1 1068:1}.
std::ostream& operator<<(std::ostream& out, const Stages& s) {
  return out << "{1044:" << s.newText << " 1030:" << s.cleared << " 1036:" << s.selection
             << " 1032:" << s.saveRes << " 1068:" << s.pageSetup << "}";
}

class FollowUpTest : public LifecycleTest {
 protected:
  void SetUp() override {
    LifecycleTest::SetUp();
    // The Display Size window must be open, because its pending paint is the only trace of stage
    // 1044.
    Command(CMD_DISPLAYSIZE);
    ASSERT_NE(app.displaySizeWindow, 0);
  }
  // Spoils every trace, with the pending paints done.
  void Spoil() {
    // A paint still pending from earlier would be taken for stage 1044.
    Pump();
    ClearBoxes();
    SetDlgItemText(MainWindow(), IDC_FILENAME, "stale name");
    SetDlgItemText(MainWindow(), IDC_FONTFACE, "stale face");
    app.xSaveRatio = -1.0f;
    app.sizeColor = 0x00123456;
    // In a helper, a failed ASSERT only leaves the helper: the test is marked failed but its body
    // goes on.
    ASSERT_FALSE(platform::WindowOf(app.displaySizeWindow)->needsPaint);
  }
  // Read at once, before the paints are done.
  Stages Redone() const {
    // Compares with the exact marks set in Spoil, so a mark changed there must be changed here
    // too.
    return Stages{platform::WindowOf(app.displaySizeWindow)->needsPaint,
                  ControlText(IDC_FILENAME) != "stale name",
                  ControlText(IDC_FONTFACE) != "stale face", app.xSaveRatio != -1.0f,
                  app.sizeColor != 0x00123456};
  }
  // As the command arrives, without running the posted messages first.
  void Run(WORD id) { SendMessage(MainWindow(), WM_COMMAND, id, 0); }
};

TEST_F(FollowUpTest, ARefusedDropIsStillFollowedByTheLayoutFor1044) {
  LoadLines({"loaded"});
  // Gives stage 1030 a known name to write, so the control must go from "stale name" to this one
  // and not to the dropped path.
  std::snprintf(app.fileName, sizeof app.fileName, "%s", "/tmp/kept.txt");
  const std::string path =
      testing_support::WriteFile(testing_support::TempDir("drop") + "/other.txt", "x\r\n");
  Spoil();
  // No Pump follows, since it would do the paint that Redone looks for; the drop has to be handled
  // within this call.
  HDROP drop = platform::DropFiles(MainWindow(), {path});
  EXPECT_EQ(Redone(), kFrom1044);
  EXPECT_EQ(ControlText(IDC_FILENAME), "/tmp/kept.txt");
  EXPECT_FALSE(platform::DropAlive(drop));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "To OPEN or DROP, first CLEAR the file currently in Scribeplot.");
  EXPECT_EQ(app.sourceText.lineCount, 1);
}

TEST_F(FollowUpTest, ARefusedOpenDoesNothingElse) {
  LoadLines({"loaded"});
  Spoil();
  Run(CMD_OPEN);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Redone(), kNone);
}

TEST_F(FollowUpTest, ALoadAndACancelledOpenAreFollowedByTheLayoutFor1044) {
  const std::string path =
      testing_support::WriteFile(testing_support::TempDir("open") + "/two.txt", "a\r\nb\r\n");
  // The cancelled round must come first: it leaves no text, whereas after a load the second Open
  // would be refused.
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "loaded");
    HCURSOR during = 0;
    platform::SetFileDialogHook([&](OPENFILENAME& record, bool) {
      // Sampled inside the dialog, because the wait cursor is gone again once the command returns.
      during = platform::CurrentCursor();
      if (cancel) return FALSE;
      platform::FillFileDialogResult(record, path);
      return TRUE;
    });
    Spoil();
    const HCURSOR before = platform::CurrentCursor();
    Run(CMD_OPEN);
    EXPECT_EQ(Redone(), kFrom1044);
    EXPECT_EQ(during, LoadCursor(0, IDC_WAIT));
    EXPECT_EQ(platform::CurrentCursor(), before);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(app.sourceText.lineCount, cancel ? 0 : 2);
  }
}

TEST_F(FollowUpTest, EachCommandRedoesTheLayoutFromItsOwnStage) {
  platform::SetDialogBoxHook([](HWND dialog) { EndDialog(dialog, 1); });
  // Cancels the font dialog, so the Fonts row shows that the layout is redone from 1036 even when
  // no font was chosen.
  platform::SetFontDialogHook([](CHOOSEFONT&) { return FALSE; });
  struct Row {
    const char* name;
    WORD command;
    uint16_t saveResChoice;
    Stages want;
  };
  // The save choice decides some rows: 1029 is a resolution of its own, 1026 follows the display
  // and 1027 the print resolution. Print Resolution therefore redoes nothing with 1029 but
  // everything from 1032 with 1027.
  const Row rows[] = {
      {"Colors", CMD_COLORS, 1029, kFrom1044},
      {"Clear", CMD_CLEAR, 1029, kFrom1030},
      {"Fonts", CMD_FONTS, 1029, kFrom1036},
      {"Page Setup", CMD_PAGESETUP, 1029, kFrom1068},
      // Calibration repaints the Display Size window itself; the layout
      // follows only when the save resolution is the display's.
      {"Calibrate, own save resolution", CMD_CALIBRATE, 1029, {true, false, false, false, false}},
      {"Calibrate, display's resolution", CMD_CALIBRATE, 1026, {true, false, false, true, true}},
      {"Save Resolution", CMD_SAVERES, 1029, kFrom1032},
      // Print Resolution redoes the layout only when the save resolution
      // follows the print resolution.
      {"Print Resolution, own save resolution", CMD_PRINTRES, 1029, {false, false, false, false, false}},
      {"Print Resolution, print resolution", CMD_PRINTRES, 1027, kFrom1032},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Set on every row, since app keeps its state from one row to the next.
    app.SaveResChoice = row.saveResChoice;
    Spoil();
    Run(row.command);
    EXPECT_EQ(Redone(), row.want);
    EXPECT_TRUE(Boxes().empty());
  }
}

// A size-window class refused at start-up: opening that window later fails
// with message 32 under the window's own title.
class ClassRefusedTest : public testing_support::AppFixture {};

TEST_F(ClassRefusedTest, OpeningThatSizeWindowLaterShowsMessage32) {
  struct Row {
    const char* className;
    WORD command;
    HWND AppState::*member;
    const char* title;
  };
  const Row rows[] = {
      {"Printed_Size", CMD_PRINTEDSIZE, &AppState::printedSizeWindow, "Printed Size Window"},
      {"Page_Size", CMD_PAGESIZE, &AppState::pageSizeWindow, "Map to Page Size"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.className);
    // Each row needs a fresh start-up with its own fault. gtest has already run SetUp, which this
    // TearDown matches, and the SetUp of the last row is matched by gtest's own TearDown.
    TearDown();
    SetUp();
    platform::SetFaultClassName(row.className);
    platform::SetFault(platform::Fault::RegisterClass, -1);
    // The refused class must not stop the program from starting.
    ASSERT_NE(StartProgram(), 0);
    // Lifted before the command, so the failure below comes from the class missing since start-up
    // and not from a fault still active.
    platform::ClearFaults();
    ClearBoxes();
    Command(row.command);
    EXPECT_EQ(app.*(row.member), 0);
    // A window that failed to open must not leave its menu item checked.
    EXPECT_EQ(GetMenuState(app.mainMenu, row.command, MF_BYCOMMAND) & MF_CHECKED, 0u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Windows won't create this window for us.\rHmmmm.");
    EXPECT_EQ(Boxes()[0].caption, row.title);
    EXPECT_EQ(Boxes()[0].style, MB_ICONEXCLAMATION);
  }
}

}  // namespace
