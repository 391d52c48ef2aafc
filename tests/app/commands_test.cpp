// The commands of the main window that hand over to the other parts of the
// program: the line list, Select All, Open and drops, Fonts, and the
// settings read at creation and written on an accepted close.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "state/ids.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Drives the main window through its commands and checks what each leaves behind in `app`, in the
// controls, in the recorded message boxes and on disk. Settings have to be on disk before
// StartProgram, which reads them, while `app` fields and lines are set after it. Dialogs are
// answered by hooks, which must be in place before the command that opens the dialog. Work the
// program posts to itself, such as reopening the size windows, shows up only once the queue has
// been pumped.
class CommandsTest : public testing_support::AppFixture {
 protected:
  // Call this before StartProgram; text written later is not seen by the running program. The
  // folder is made first because the settings file may be the first thing in it.
  void WriteSettings(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(SettingsPath()).parent_path());
    testing_support::WriteFile(SettingsPath(), text);
  }
  std::string TextFile(const std::string& bytes) {
    return testing_support::WriteFile(testing_support::TempDir("commands") + "/lines.txt", bytes);
  }
  // Asks the list box itself, so a test can set the real selection against
  // app.sourceText.selectedCount, the program's own count, which is brought up to date by a
  // notification.
  int16_t SelectedCount() const {
    return static_cast<int16_t>(SendMessage(app.sourceText.listBox, LB_GETSELCOUNT, 0, 0));
  }
};

TEST_F(CommandsTest, LineListNotificationsCountTheSelection) {
  ASSERT_NE(StartProgram(), 0);
  LoadLines({"one", "two", "three"});
  HWND list = Control(IDC_LINELIST);
  SendMessage(list, LB_SETSEL, TRUE, 0);
  SendMessage(list, LB_SETSEL, TRUE, 2);
  // LB_SETSEL changes the selection without notifying the parent, so the test delivers
  // LBN_SELCHANGE itself; without it the program's count would not follow.
  Command(CMD_LINELIST, MAKELPARAM(list, LBN_SELCHANGE));
  EXPECT_EQ(app.sourceText.selectedCount, 2);

  // A real selection by the user arrives the same way.
  platform::UserSelectListItems(list, {1});
  Pump();
  EXPECT_EQ(app.sourceText.selectedCount, 1);
}

TEST_F(CommandsTest, SelectAllTogglesTheSelectionAndItsCaption) {
  ASSERT_NE(StartProgram(), 0);
  LoadLines({"one", "two", "three"});
  Command(CMD_SELECTALL);
  EXPECT_EQ(ControlText(IDC_SELECTALL), "UnSelect All");
  EXPECT_EQ(SelectedCount(), 3);
  EXPECT_EQ(app.sourceText.selectedCount, 3);  // the posted notification has run
  Command(CMD_SELECTALL);
  EXPECT_EQ(ControlText(IDC_SELECTALL), "Select All");
  EXPECT_EQ(app.sourceText.selectedCount, 0);
}

TEST_F(CommandsTest, OpenLoadsTheChosenFileAndShowsItsName) {
  ASSERT_NE(StartProgram(), 0);
  const std::string path = TextFile("alpha\r\nbeta\r\ngamma\r\n");
  int dialogs = 0;
  // Counting the calls lets the test tell a refused Open from one whose dialog was shown, and
  // `save` tells the Open dialog from the Save one. Returning TRUE stands for the user accepting
  // the path.
  platform::SetFileDialogHook([&](OPENFILENAME& record, bool save) {
    ++dialogs;
    EXPECT_FALSE(save);
    platform::FillFileDialogResult(record, path);
    return TRUE;
  });
  Command(CMD_OPEN);
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(app.sourceText.lineCount, 3);
  EXPECT_EQ(app.lastResult, kResultOk);
  EXPECT_EQ(std::string(app.fileName), path);
  EXPECT_NE(ControlText(IDC_FILENAME).find("lines.txt"), std::string::npos);

  // A second Open is refused until Clear; Clear empties the list and name.
  Command(CMD_OPEN);
  // Still 1: the refusal comes before the dialog is shown, and a message box takes its place.
  EXPECT_EQ(dialogs, 1);
  ASSERT_EQ(Boxes().size(), 1u);
  Command(CMD_CLEAR);
  EXPECT_EQ(SendMessage(Control(IDC_LINELIST), LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(ControlText(IDC_FILENAME), "");
}

TEST_F(CommandsTest, AFailedOpenIsReportedWithItsResult) {
  ASSERT_NE(StartProgram(), 0);
  // The dialog is accepted with a path that cannot be opened, so the error comes from reading the
  // file and not from a cancelled choice.
  platform::SetFileDialogHook([](OPENFILENAME& record, bool) {
    platform::FillFileDialogResult(record, "/no/such/folder/missing.txt");
    return TRUE;
  });
  Command(CMD_OPEN);
  EXPECT_EQ(app.lastResult, ResultPair(TITLE_FILESYSTEM, 19));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "File System");
  EXPECT_EQ(Boxes()[0].style, MB_ICONEXCLAMATION);
  EXPECT_EQ(app.sourceText.lineCount, 0);
}

TEST_F(CommandsTest, ADropWithNoTextLoadedLoadsTheFile) {
  ASSERT_NE(StartProgram(), 0);
  const std::string path = TextFile("dropped one\r\ndropped two\r\n");
  bool dialog = false;
  // The comma notes that the dialog was shown and then answers FALSE, a cancel. A drop that
  // wrongly went through the dialog would therefore load nothing as well as set the flag.
  platform::SetFileDialogHook([&](OPENFILENAME&, bool) { return dialog = true, FALSE; });
  HDROP drop = platform::DropFiles(MainWindow(), {path});
  Pump();
  ASSERT_NE(drop, 0);
  // Handling the drop must also release its handle, which is why this is checked after Pump.
  EXPECT_FALSE(platform::DropAlive(drop));
  EXPECT_FALSE(dialog);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(app.sourceText.lineCount, 2);
  EXPECT_EQ(std::string(app.fileName), path);
}

TEST_F(CommandsTest, FontsTakesTheChosenFontForTheList) {
  ASSERT_NE(StartProgram(), 0);
  platform::SetFontDialogHook([](CHOOSEFONT& choose) {
    LOGFONT& font = *choose.lpLogFont;
    // Clearing the record first keeps fields of the current font from carrying over into the
    // choice. The negative height asks for a character height of 20 rather than a cell height.
    font = LOGFONT();
    font.lfHeight = -20;
    std::strcpy(font.lfFaceName, "DejaVu Sans");
    return TRUE;
  });
  Command(CMD_FONTS);
  EXPECT_STREQ(app.listFont.lfFaceName, "DejaVu Sans");
  EXPECT_EQ(SendMessage(Control(IDC_LINELIST), WM_GETFONT, 0, 0), app.listFontHandle);
  // The label names the face the system matched, not the one asked for, so this holds only where
  // the family is installed.
  EXPECT_EQ(ControlText(IDC_FONTFACE), "DejaVu Sans");
  EXPECT_GT(app.sourceText.lineHeight, 0);
}

TEST_F(CommandsTest, AnAcceptedExitWritesTheSettings) {
  ASSERT_NE(StartProgram(), 0);
  // Changed after the settings were read, so finding 300 in the file shows that the exit writes
  // the current state.
  app.xSaveRes = 300;
  Command(CMD_EXIT);
  EXPECT_FALSE(IsWindow(MainWindow()));
  ASSERT_TRUE(SettingsFileExists());
  const std::string ini = testing_support::ReadFile(SettingsPath());
  EXPECT_NE(ini.find("xSaveRes=300"), std::string::npos) << ini;
  EXPECT_NE(ini.find("MainWnd="), std::string::npos) << ini;
}

TEST_F(CommandsTest, TheSavedRectangleAndOpenSizeWindowsComeBack) {
  // The four numbers are left, top, right and bottom, not a size: this window is 500 wide and 400
  // high.
  WriteSettings("[Window]\nMainWnd=40, 50, 540, 450\nPrtSize=ON\nPgeSize=ON\nLogSize=OFF\n");
  ASSERT_NE(StartProgram(), 0);
  RECT r;
  GetWindowRect(MainWindow(), &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right, 540);
  EXPECT_EQ(r.bottom, 450);
  // The size windows open only once the posted commands run.
  EXPECT_EQ(app.printedSizeWindow, 0);
  EXPECT_EQ(app.pageSizeWindow, 0);
  Pump();
  EXPECT_NE(app.printedSizeWindow, 0);
  EXPECT_NE(app.pageSizeWindow, 0);
  EXPECT_EQ(app.logicalSizeWindow, 0);
  EXPECT_EQ(GetMenuState(app.mainMenu, CMD_PRINTEDSIZE, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(GetMenuState(app.mainMenu, CMD_PAGESIZE, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(GetMenuState(app.mainMenu, CMD_LOGICALSIZE, MF_BYCOMMAND) & MF_CHECKED, 0);
}

// Window handles are handed out in increasing order, so the handles tell
// the order in which the windows were made.
TEST_F(CommandsTest, SizeWindowsOpenAtTheLastExitReopenInTheirOrder) {
  // The keys stand in a different order from the one expected below, so the order of the file
  // cannot be what decides the order of opening.
  WriteSettings("[Window]\nPgeSize=ON\nSrcSize=ON\nLogSize=ON\nDspSize=ON\nSavSize=ON\n"
                "PrtSize=ON\n");
  ASSERT_NE(StartProgram(), 0);
  Pump();
  const HWND order[] = {app.printedSizeWindow, app.savedSizeWindow, app.displaySizeWindow,
                        app.logicalSizeWindow, app.sourceSizeWindow, app.pageSizeWindow};
  for (size_t i = 0; i < 6; ++i) {
    ASSERT_NE(order[i], 0) << i;
    EXPECT_TRUE(IsWindow(order[i])) << i;
    if (i) { EXPECT_LT(order[i - 1], order[i]) << i; }
  }
  for (WORD id : {1034, 1032, 1035, 1046, 1047, 1033})
    EXPECT_EQ(GetMenuState(app.mainMenu, id, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED) << id;
  EXPECT_TRUE(Boxes().empty());
}

// The file dialogs are prepared after the settings are read, and keep the
// filter index the settings gave them.
TEST_F(CommandsTest, TheStoredFilterIndicesSurviveTheDialogSetUp) {
  // Two different indices, so that swapping the dialogs would show. The default extensions checked
  // below are not in this text and show that the set-up has run.
  WriteSettings("[FileFormats]\nDefExtSaveAs=3\nDefExtOpen=2\n");
  ASSERT_NE(StartProgram(), 0);
  EXPECT_EQ(app.saveDialog.nFilterIndex, 3u);
  EXPECT_EQ(app.openDialog.nFilterIndex, 2u);
  EXPECT_STREQ(app.saveDialog.lpstrDefExt, "bmp");
  EXPECT_STREQ(app.openDialog.lpstrDefExt, "txt");
  EXPECT_EQ(app.saveDialog.hwndOwner, MainWindow());
}

// A stored rectangle without area (an edited or damaged settings file)
// would leave the window with no room for its controls: the template's
// rectangle stands in for it. Any rectangle with an area is taken as it
// stands, off the screen or not.
TEST_F(CommandsTest, AStoredRectangleWithoutAreaGivesTheTemplateRectangle) {
  struct Row {
    const char* stored;
    bool kept;
    RECT want;  // when kept
  };
  // The refused rows cover both sides zero, both negative (50 - 100 = -50), only the width zero
  // and only the height zero. The row starting at -30 is 500 by 400 and is kept although it begins
  // left of the screen.
  const Row rows[] = {
      {"0, 0, 0, 0", false, {}},
      {"100, 100, 50, 50", false, {}},
      {"100, 100, 100, 300", false, {}},
      {"100, 100, 400, 100", false, {}},
      {"-30, 40, 470, 440", true, {-30, 40, 470, 440}},
      {"40, 50, 540, 450", true, {40, 50, 540, 450}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    // Settings are read at start, so each row needs a fresh program. The first TearDown ends the
    // fixture the framework set up, and the framework's own TearDown ends the last row's.
    TearDown();
    SetUp();
    WriteSettings(std::string("[Window]\nMainWnd=") + row.stored + "\n");
    ASSERT_NE(StartProgram(), 0);
    RECT r;
    GetWindowRect(MainWindow(), &r);
    const RECT want = row.kept ? row.want : app.templateRect;
    EXPECT_EQ(r.left, want.left);
    EXPECT_EQ(r.top, want.top);
    EXPECT_EQ(r.right, want.right);
    EXPECT_EQ(r.bottom, want.bottom);
    // Guards the comparison itself: with an empty template rectangle the refused rows could match
    // and still leave no usable window.
    EXPECT_GT(app.templateRect.right - app.templateRect.left, 100);
    EXPECT_EQ(app.mainWindowRect.left, r.left);
    EXPECT_EQ(app.mainWindowRect.right, r.right);
  }
}

TEST_F(CommandsTest, TheListFontStartsAsFixedSysWhateverTheSettingsSay) {
  WriteSettings("[ColorDlg]\nBitsPerPixel=8\n");
  ASSERT_NE(StartProgram(), 0);
  EXPECT_STREQ(app.listFont.lfFaceName, "FixedSys");
  EXPECT_EQ(app.listFont.lfHeight, 12);
  EXPECT_EQ(app.bitsPerPixel, 8);  // the settings were read
}

TEST_F(CommandsTest, SaveAsksForASelectionThenWritesTheChosenFile) {
  ASSERT_NE(StartProgram(), 0);
  Command(CMD_SAVE);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "This choice has no effect unless Scribeplot\rcontains Selected Text.");
  EXPECT_EQ(Boxes()[0].caption, "Notice");

  // Drops the notice just checked, so that the empty list expected after the second Save speaks
  // for that Save alone.
  ClearBoxes();
  LoadLines({"saved line one", "saved line two"});
  // Index -1 selects all the lines at once. The notification on the next line then tells the
  // program about it, as Save goes by the selection.
  SendMessage(Control(IDC_LINELIST), LB_SETSEL, TRUE, -1);
  Command(CMD_LINELIST, MAKELPARAM(Control(IDC_LINELIST), LBN_SELCHANGE));
  const std::string path = testing_support::TempDir("save") + "/out.bmp";
  platform::SetFileDialogHook([&](OPENFILENAME& record, bool save) {
    EXPECT_TRUE(save);
    platform::FillFileDialogResult(record, path);
    return TRUE;
  });
  Command(CMD_SAVE);
  EXPECT_TRUE(Boxes().empty());
  const std::string bytes = testing_support::ReadFile(path);
  ASSERT_GT(bytes.size(), 62u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
}

struct ScreenSizeRow {
  const char* horzSize;
  int expected;  // -1: the screen's pixels over the size
};

TEST_F(CommandsTest, TheDisplayResolutionIsNeverZero) {
  // On a screen less than 5000 pixels wide, 5000 inches give a quotient below 1, which truncates
  // to 0 and must be raised to 1; a negative size must give 1 too. Size 2 is the ordinary case:
  // 1024 pixels would give 512.
  const ScreenSizeRow rows[] = {{"5000", 1}, {"-3", 1}, {"2", -1}};
  for (const ScreenSizeRow& row : rows) {
    SCOPED_TRACE(row.horzSize);
    TearDown();
    SetUp();
    WriteSettings(std::string("[ActSizeDlg]\nHorzSize=") + row.horzSize + "\nVertSize=7.5\n");
    ASSERT_NE(StartProgram(), 0);
    int want = row.expected;
    if (want < 0) {
      // Worked out here because xScreenPixels is known only once the program has started. The
      // quotient is cut to a whole number before it is narrowed to 16 bits.
      want = static_cast<uint16_t>(static_cast<int>(app.xScreenPixels / std::stod(row.horzSize)));
    }
    EXPECT_EQ(app.xDisplayRes, want);
    // The height is the same valid 7.5 in each row, so an odd width must leave the vertical figure
    // alone: 768 pixels would give 102.4, kept as 102.
    EXPECT_EQ(app.yDisplayRes, static_cast<uint16_t>(app.yScreenPixels / 7.5));
  }
}

}  // namespace
