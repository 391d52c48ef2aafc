// The main window's life: the timer, the end of the run, drops, help, the
// dialogs it opens and the commands it hands to other parts of the program.
#include <gtest/gtest.h>

#include <string>

#include "app/ids.h"
#include "app/main_window.h"
#include "platform/gdi_internal.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

class LifecycleTest : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_NE(StartProgram(), 0);
  }
};

TEST_F(LifecycleTest, TheTimerRunsEverySecond) {
  EXPECT_EQ(platform::TimerInterval(MainWindow(), 1), 1000);
}

TEST_F(LifecycleTest, DestroyingTheWindowStopsTheTimerAndPostsTheQuit) {
  HWND window = MainWindow();
  HWND list = Control(IDC_LINELIST);
  HFONT font = static_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0));
  ASSERT_NE(font, 0);
  HBRUSH listBrush = app.listBrush, staticBrush = app.staticBrush;
  platform::ClearQuit();
  DestroyWindow(window);
  int16_t code = -1;
  EXPECT_TRUE(platform::QuitPosted(&code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(platform::TimerInterval(window, 1), 0);
  EXPECT_EQ(app.listFontHandle, 0);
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

  ClearBoxes();
  EXPECT_FALSE(platform::UserEndSession());
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(IsWindow(MainWindow()));

  ClearBoxes();
  Command(CMD_CLEAR);
  EXPECT_TRUE(platform::UserEndSession());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(SettingsFileExists());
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
  app.xSaveRes = app.ySaveRes = 300;
  app.SaveResChoice = 1029;  // "User defined:"
  Command(CMD_CALIBRATE);
  EXPECT_EQ(caption, "Actual Screen Size (Inches)");
  EXPECT_EQ(app.xSaveRes, 300);
  EXPECT_EQ(app.ySaveRes, 300);

  app.SaveResChoice = 1026;  // "Same as Display dpi"
  Command(CMD_CALIBRATE);
  EXPECT_EQ(app.xSaveRes, 77);
  EXPECT_EQ(app.ySaveRes, 66);
}

TEST_F(LifecycleTest, ColorsMakesTheListBrushAgainFromTheBackgroundColour) {
  platform::SetDialogBoxHook([](HWND dialog) { EndDialog(dialog, 1); });
  HBRUSH old = app.listBrush;
  app.bkgColor = 0x00336699;
  Command(CMD_COLORS);
  ASSERT_NE(platform::BrushOf(app.listBrush), nullptr);
  EXPECT_EQ(platform::BrushOf(app.listBrush)->color, 0x00336699u);
  if (app.listBrush != old) EXPECT_EQ(platform::BrushOf(old), nullptr);
}

TEST_F(LifecycleTest, SaveResolutionAndPrintResolutionDoNothingYet) {
  bool dialog = false;
  platform::SetDialogBoxHook([&](HWND d) {
    dialog = true;
    EndDialog(d, 1);
  });
  app.SaveResChoice = 1027;
  app.xPrintRes = 600;
  for (WORD id : {WORD(CMD_SAVERES), WORD(CMD_PRINTRES)}) Command(id);
  EXPECT_FALSE(dialog);
  EXPECT_EQ(app.xSaveRes, 96);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
