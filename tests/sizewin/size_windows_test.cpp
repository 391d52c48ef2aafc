// The six size windows through the real main window: opened from the View
// menu, moved, closed and reopened where they were, reopened at the next
// start, and the figures they show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "state/ids.h"
#include "app/main_window.h"
#include "layout/recompute.h"
#include "text/source_text.h"
#include "layout/size_windows.h"
#include "platform/platform.h"
#include "platform/resources_registry.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "resources/resources.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Opens, moves, closes and restarts the program's size windows and checks their handles, menu
// marks, stored rectangles and figures against the shared app state. The table pairs a View
// command with pointers to the AppState members it affects, so one loop can run the same steps on
// window after window. The lifetime tests follow a rectangle from the window to its AppState
// member, on to the settings file and back into a reopened window. The figure tests set app fields
// by hand, invalidate the window, pump the messages and then read the control texts, because the
// texts change only once the paint has run.
struct SizeWindowRow {
  WORD command;
  HWND AppState::*handle;
  RECT AppState::*rect;
  const char* placementKey;
  const char* reopenKey;
  const char* caption;
};

// The order of the rows counts: the restart test's templates array and the repaint test's figure
// and repainted arrays are indexed by it. It is not the order in which windows are reopened at
// start-up.
const SizeWindowRow kRows[] = {
    {CMD_DISPLAYSIZE, &AppState::displaySizeWindow, &AppState::displaySizeRect, "DisplaySize",
     "DspSize", "Display Size"},
    {CMD_SOURCESIZE, &AppState::sourceSizeWindow, &AppState::sourceSizeRect, "SourceSize",
     "SrcSize", "Source Text"},
    {CMD_LOGICALSIZE, &AppState::logicalSizeWindow, &AppState::logicalSizeRect, "LogicalSize",
     "LogSize", "Logical Size"},
    {CMD_SAVEDSIZE, &AppState::savedSizeWindow, &AppState::savedSizeRect, "SavedSize", "SavSize",
     "Saved Size"},
    {CMD_PRINTEDSIZE, &AppState::printedSizeWindow, &AppState::printedSizeRect, "PrintedSize",
     "PrtSize", "Printed Size"},
    {CMD_PAGESIZE, &AppState::pageSizeWindow, &AppState::pageSizeRect, "PageSize", "PgeSize",
     "Page Size"},
};

// The buffer starts zeroed, so a control that yields nothing reads as an empty string.
std::string Text(HWND window, int16_t id) {
  char text[64] = {};
  GetDlgItemText(window, id, text, sizeof text);
  return text;
}

// Writes a rectangle as the settings file holds it, for instance "30, 45, 180, 145". The tests
// search the file for this exact text, so the comma and space must stay as they are.
std::string RectText(const RECT& r) {
  return std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
         ", " + std::to_string(r.bottom);
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool MenuChecked(WORD command) {
  return (GetMenuState(app.mainMenu, command, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

class SizeWindowsTest : public testing_support::AppFixture {
 protected:
  // Ends the run as the user does (Exit with no text loaded) and starts the
  // program again on a fresh platform layer, with the same settings folder.
  HWND Restart() {
    // The exit has to come before the platform stops, because it is what writes the open windows'
    // rectangles and reopen keys to the settings file.
    Command(CMD_EXIT);
    EXPECT_FALSE(IsWindow(MainWindow()));
    platform::Stop();
    // Clears the handles and rectangles of the ended run, so that whatever the next run shows can
    // have come only from the settings file or the templates.
    ResetAppState();
    // Static, because a QApplication needs its argc and argv to stay valid for as long as it
    // exists.
    static int argc = 1;
    static char name[] = "scribeplot-test";
    static char* argv[] = {name, nullptr};
    platform::Start(platform::Mode::Desktop, argc, argv);
    // Resources and message box recording belong to the platform layer just started, so both are
    // set up again before the program creates its first window.
    platform::InstallResources(ProgramResources());
    platform::RecordMessageBoxes(true, IDOK);
    return StartProgram();
  }
  // Reads the file afresh on each call, so a check sees what the latest close or exit wrote.
  std::string Settings() const { return testing_support::ReadFile(SettingsPath()); }
};

}  // namespace

TEST_F(SizeWindowsTest, EachWindowOpensMovesClosesAndReopensWhereItWas) {
  ASSERT_NE(StartProgram(), 0);
  for (const SizeWindowRow& row : kRows) {
    SCOPED_TRACE(row.caption);
    // The same command opens a closed window and closes an open one, so the number of calls
    // matters: each pass of the loop must end with the window closed.
    Command(row.command);
    HWND w = app.*(row.handle);
    ASSERT_NE(w, 0);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(MenuChecked(row.command));
    char caption[32];
    GetWindowText(w, caption, sizeof caption);
    EXPECT_STREQ(caption, row.caption);
    RECT fromTemplate;
    // Nothing is stored for this window yet, so this is the rectangle its template gives.
    GetWindowRect(w, &fromTemplate);
    EXPECT_TRUE(SameRect(app.*(row.rect), fromTemplate));

    // Moved and sized: the rectangle member follows.
    RECT moved{30, 45, 180, 145};
    // MoveWindow takes a width and a height while RECT holds edges: 30 + 150 = 180 and 45 + 100 =
    // 145, the right and bottom of moved.
    MoveWindow(w, moved.left, moved.top, 150, 100, TRUE);
    Pump();
    RECT now;
    GetWindowRect(w, &now);
    // Stops the test here if the platform placed the window elsewhere, since the comparisons below
    // all rest on this rectangle.
    ASSERT_TRUE(SameRect(now, moved)) << RectText(now);
    EXPECT_TRUE(SameRect(app.*(row.rect), moved));

    // Its own close box: unchecked, handle cleared, rectangle stored.
    platform::UserCloseWindow(w);
    Pump();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(app.*(row.handle), 0);
    EXPECT_FALSE(MenuChecked(row.command));
    // The newlines around the text make it match a whole line, so neither a longer key with the
    // same ending nor a longer value can pass for it. The rectangle is in the file as soon as the
    // window closes, without waiting for the exit.
    EXPECT_NE(Settings().find(std::string("\n") + row.placementKey + "=" + RectText(moved) + "\n"),
              std::string::npos)
        << Settings();

    // Opened again: where it was closed.
    Command(row.command);
    // The old handle died with the closed window, so the new one is taken from app.
    w = app.*(row.handle);
    ASSERT_NE(w, 0);
    GetWindowRect(w, &now);
    EXPECT_TRUE(SameRect(now, moved)) << RectText(now);

    // Dragged partly off the screen to the left: stored with a negative
    // left edge, and back there when opened again. (Qt's offscreen platform
    // nudges a window whose frame would leave the screen by the frame's
    // width, so the edge is compared with what the platform reports.)
    MoveWindow(w, -60, 50, 150, 100, TRUE);
    Pump();
    RECT offLeft;
    GetWindowRect(w, &offLeft);
    // Makes sure the window really lies past the left edge; otherwise the check of a negative
    // number in the file would prove nothing.
    ASSERT_LT(offLeft.left, 0);
    EXPECT_TRUE(SameRect(app.*(row.rect), offLeft));
    Command(row.command);
    // Closed by the View command this time, which must store the rectangle just as the close box
    // did.
    EXPECT_NE(Settings().find(std::string("\n") + row.placementKey + "=" + RectText(offLeft) + "\n"),
              std::string::npos)
        << Settings();
    Command(row.command);
    w = app.*(row.handle);
    ASSERT_NE(w, 0);
    GetWindowRect(w, &now);
    // Only the sign of the left edge is checked, as the platform may shift the window once more on
    // reopening. The top edge is not affected and must be exactly 50.
    EXPECT_LT(now.left, 0) << RectText(now);
    EXPECT_EQ(now.top, 50);

    // The View command closes it again.
    Command(row.command);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(app.*(row.handle), 0);
    EXPECT_FALSE(MenuChecked(row.command));
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SizeWindowsTest, WindowsOpenAtExitReopenAtTheNextStartInOrderAfterTheFirstLayout) {
  ASSERT_NE(StartProgram(), 0);
  // Starting the program writes no settings; the file appears only once there is something to
  // store.
  EXPECT_FALSE(SettingsFileExists());
  RECT templates[6];
  // Opened in the reverse of the reopening order.
  for (WORD command : {CMD_PAGESIZE, CMD_SOURCESIZE, CMD_LOGICALSIZE, CMD_DISPLAYSIZE,
                       CMD_SAVEDSIZE, CMD_PRINTEDSIZE})
    Command(command);
  for (int i = 0; i < 6; ++i) {
    HWND w = app.*(kRows[i].handle);
    ASSERT_NE(w, 0) << kRows[i].caption;
    GetWindowRect(w, &templates[i]);
    // Gives each window a place of its own and keeps its size: row 0 goes to 10, 300 and row 5 to
    // 110, 350. Two windows whose keys were mixed up would therefore show in the checks after the
    // restart.
    MoveWindow(w, static_cast<int16_t>(10 + 20 * i), static_cast<int16_t>(300 + 10 * i),
               static_cast<int16_t>(templates[i].right - templates[i].left),
               static_cast<int16_t>(templates[i].bottom - templates[i].top), TRUE);
  }
  Pump();
  // The Saved Size window is minimised at exit: its normal place is stored.
  RECT savedNormal = app.savedSizeRect;
  ShowWindow(app.savedSizeWindow, SW_MINIMIZE);
  Pump();

  HWND main = Restart();
  ASSERT_NE(main, 0);
  // Read after the new start but before its posted commands have run, so the reopen keys must
  // still say ON while the windows are not yet there.
  std::string file = Settings();
  for (const SizeWindowRow& row : kRows)
    EXPECT_NE(file.find(std::string("\n") + row.reopenKey + "=ON\n"), std::string::npos)
        << row.reopenKey << "\n" << file;
  EXPECT_NE(file.find("\nSavedSize=" + RectText(savedNormal) + "\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\nMainWnd="), std::string::npos);

  // Nothing is open yet: the windows were asked for by posted commands, and
  // the first layout has run.
  for (const SizeWindowRow& row : kRows) EXPECT_EQ(app.*(row.handle), 0) << row.caption;
  std::vector<WORD> order;
  MSG m;
  // The messages are fetched by hand so that the commands can be seen on their way. The size is
  // tested before GetMessage, so nothing more is fetched after the sixth command, and the limit of
  // 40 ends the loop if other messages keep coming instead.
  for (int i = 0; i < 40 && order.size() < 6 && GetMessage(&m, 0, 0, 0); ++i) {
    // Noted before the dispatch, which is what opens the window. Only commands to the main window
    // count.
    if (m.hwnd == main && m.message == WM_COMMAND) order.push_back(m.wParam);
    DispatchMessage(&m);
  }
  // The order is the program's own, whatever the order of opening was; that is why the windows
  // were opened the other way round above.
  EXPECT_EQ(order, (std::vector<WORD>{CMD_PRINTEDSIZE, CMD_SAVEDSIZE, CMD_DISPLAYSIZE,
                                      CMD_LOGICALSIZE, CMD_SOURCESIZE, CMD_PAGESIZE}));
  Pump();
  for (int i = 0; i < 6; ++i) {
    const SizeWindowRow& row = kRows[i];
    HWND w = app.*(row.handle);
    ASSERT_NE(w, 0) << row.caption;
    EXPECT_TRUE(MenuChecked(row.command));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10 + 20 * i) << row.caption;
    EXPECT_EQ(r.top, 300 + 10 * i) << row.caption;
    EXPECT_EQ(r.right - r.left, templates[i].right - templates[i].left) << row.caption;
    // Matters for the Saved Size window, which was minimised at exit and has to come back in its
    // normal state.
    EXPECT_FALSE(IsIconic(w));
  }
  // The figures are those of the first layout.
  EXPECT_EQ(Text(app.displaySizeWindow, 1084), std::to_string(app.xScreenPixels));
  EXPECT_EQ(Text(app.displaySizeWindow, 1086), std::to_string(app.xDisplayRes));

  // Closed this time: not reopened at the start after.
  Command(CMD_PAGESIZE);
  // The other five windows are still open at this exit, so the second start has to tell them from
  // the one just closed.
  main = Restart();
  ASSERT_NE(main, 0);
  Pump();
  // The pump has run the posted commands by now, so a zero handle means that the window was not
  // asked for, not that it is still to come.
  EXPECT_EQ(app.pageSizeWindow, 0);
  EXPECT_NE(app.printedSizeWindow, 0);
  EXPECT_NE(Settings().find("\nPgeSize=OFF\n"), std::string::npos);
}

TEST_F(SizeWindowsTest, WithNoSettingsFileEveryWindowKeepsItsTemplateRectangle) {
  ASSERT_NE(StartProgram(), 0);
  for (const SizeWindowRow& row : kRows) Command(row.command);
  for (const SizeWindowRow& row : kRows) {
    HWND w = app.*(row.handle);
    ASSERT_NE(w, 0);
    RECT r;
    GetWindowRect(w, &r);
    // Loose lower bounds, which only rule out a window collapsed to next to nothing.
    EXPECT_GT(r.right - r.left, 40) << row.caption;
    EXPECT_GT(r.bottom - r.top, 30) << row.caption;
    EXPECT_TRUE(SameRect(r, app.*(row.rect)));
  }
  // The main window kept its template's place and size (the frame the
  // desktop adds once it is shown comes around the template's client area).
  RECT main;
  GetWindowRect(MainWindow(), &main);
  EXPECT_TRUE(SameRect(app.mainWindowRect, app.templateRect)) << RectText(app.mainWindowRect);
  EXPECT_EQ(main.left, app.templateRect.left);
  EXPECT_EQ(main.top, app.templateRect.top);
  EXPECT_GE(main.right - main.left, app.templateRect.right - app.templateRect.left);
  // The 16 pixels leave room for the frame at the two sides; the left and top edges above have no
  // such allowance.
  EXPECT_LE(main.right - main.left, app.templateRect.right - app.templateRect.left + 16);
}

TEST_F(SizeWindowsTest, AStoredTextOfTwoNumbersMovesOnlyTheLeftAndTopEdges) {
  ASSERT_NE(StartProgram(), 0);
  Command(CMD_SOURCESIZE);
  RECT fromTemplate = app.sourceSizeRect;
  Command(CMD_SOURCESIZE);  // closed: the template rectangle is stored
  // Written while the window is closed, because closing stores the rectangle under this same key
  // and would overwrite the text. The next opening reads it.
  WritePrivateProfileString("Window", "SourceSize", "10, 20", app.settingsFileName);
  Command(CMD_SOURCESIZE);
  RECT r;
  GetWindowRect(app.sourceSizeWindow, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  // The two numbers missing from the text leave the template's right and bottom edges in place, so
  // the window changes its size as well as its place.
  EXPECT_EQ(r.right, fromTemplate.right);
  EXPECT_EQ(r.bottom, fromTemplate.bottom);
  Command(CMD_SOURCESIZE);
  WritePrivateProfileString("Window", "SourceSize", "left, top", app.settingsFileName);
  Command(CMD_SOURCESIZE);
  GetWindowRect(app.sourceSizeWindow, &r);
  // The window was last closed at 10, 20. Text without numbers must lead back to the template's
  // edges, not to that last place.
  EXPECT_EQ(r.left, fromTemplate.left);
  EXPECT_EQ(r.top, fromTemplate.top);
}

// A damaged or hand-edited file asks for sizes no window can have here: one
// far wider than the screen (whose drawing would take gigabytes at 32767 x
// 32767), or a right edge left of the left edge. The windows keep the
// rectangles of their templates instead.
TEST_F(SizeWindowsTest, StoredRectanglesOfNoUsableSizeAreNotUsed) {
  ASSERT_NE(StartProgram(), 0);
  Command(CMD_SAVEDSIZE);
  Command(CMD_PAGESIZE);
  // Kept in locals, because ResetAppState below clears the members they are copied from.
  RECT savedTemplate = app.savedSizeRect, pageTemplate = app.pageSizeRect;
  RECT mainTemplate = app.templateRect;
  // These two close the windows again, so the exit finds them closed and the ON values written
  // below are what reopens them.
  Command(CMD_SAVEDSIZE);
  Command(CMD_PAGESIZE);
  // The steps of Restart are spelled out here because the edits must fall between the exit, which
  // writes the file, and the next start, which reads it. They must also come before ResetAppState,
  // as they take the file's name from app.
  Command(CMD_EXIT);
  // 30000 pixels wide. The next two ask for a width of 0 - 400 = -400 and for a main window of
  // 4995 x 5995.
  WritePrivateProfileString("Window", "SavedSize", "0, 0, 30000, 100", app.settingsFileName);
  WritePrivateProfileString("Window", "PageSize", "400, 300, 0, 0", app.settingsFileName);
  WritePrivateProfileString("Window", "MainWnd", "5, 5, 5000, 6000", app.settingsFileName);
  WritePrivateProfileString("Window", "SavSize", "ON", app.settingsFileName);
  WritePrivateProfileString("Window", "PgeSize", "ON", app.settingsFileName);
  platform::Stop();
  ResetAppState();
  static int argc = 1;
  static char name[] = "scribeplot-test";
  static char* argv[] = {name, nullptr};
  platform::Start(platform::Mode::Desktop, argc, argv);
  platform::InstallResources(ProgramResources());
  platform::RecordMessageBoxes(true, IDOK);
  ASSERT_NE(StartProgram(), 0);
  Pump();
  ASSERT_NE(app.savedSizeWindow, 0);
  ASSERT_NE(app.pageSizeWindow, 0);
  RECT r;
  GetWindowRect(app.savedSizeWindow, &r);
  EXPECT_TRUE(SameRect(r, savedTemplate)) << RectText(r);
  GetWindowRect(app.pageSizeWindow, &r);
  EXPECT_TRUE(SameRect(r, pageTemplate)) << RectText(r);
  EXPECT_TRUE(SameRect(app.mainWindowRect, mainTemplate)) << RectText(app.mainWindowRect);
  GetWindowRect(MainWindow(), &r);
  EXPECT_EQ(r.left, mainTemplate.left);
  // A loose bound that allows for the frame but would catch the stored width of 4995.
  EXPECT_LT(r.right - r.left, 1000);
}

TEST_F(SizeWindowsTest, AMainWindowMinimisedAtExitStoresItsNormalRectangle) {
  ASSERT_NE(StartProgram(), 0);
  MoveWindow(MainWindow(), 40, 50, 500, 400, TRUE);
  Pump();
  RECT normal;
  // Asked of the window rather than taken from the numbers passed to MoveWindow, so that any
  // adjustment by the platform is part of the expected text.
  GetWindowRect(MainWindow(), &normal);
  ShowWindow(MainWindow(), SW_MINIMIZE);
  Pump();
  Command(CMD_EXIT);
  EXPECT_NE(Settings().find("\nMainWnd=" + RectText(normal) + "\n"), std::string::npos)
      << Settings();
}

TEST_F(SizeWindowsTest, SavedSizeFigures) {
  ASSERT_NE(StartProgram(), 0);
  Command(CMD_SAVEDSIZE);
  HWND w = app.savedSizeWindow;
  ASSERT_NE(w, 0);
  // Nothing selected.
  EXPECT_EQ(Text(w, 1059), "0");
  EXPECT_EQ(Text(w, 1060), "0");
  // The byte count is padded to eight characters, here seven spaces and the digit.
  EXPECT_EQ(Text(w, 1061), "       0");
  EXPECT_EQ(Text(w, 1062), std::to_string(app.xSaveRes));
  // A 50 x 30 image at 4 bits per pixel: 750 bytes.
  app.layoutResult.PageWidth = 50;
  app.layoutResult.PageHeight = 30;
  app.bitsPerPixel = 4;
  app.xSaveRes = 300;
  app.ySaveRes = 150;
  // Setting the fields alone leaves the old texts standing; the figures are written anew when the
  // window paints.
  InvalidateRect(w, nullptr, FALSE);
  Pump();
  EXPECT_EQ(Text(w, 1059), "50");
  EXPECT_EQ(Text(w, 1060), "30");
  // 50 x 30 pixels x 4 bits = 6000 bits, or 750 bytes. The rows are not padded to a 32-bit
  // boundary as in a bitmap, which would make 28 bytes a row and 840 in all.
  EXPECT_EQ(Text(w, 1061), "     750");
  EXPECT_EQ(Text(w, 1062), "300");
  EXPECT_EQ(Text(w, 1063), "150");
  // The largest image: 32767 x 32767 at 24 bits.
  app.layoutResult.PageWidth = 32767;
  app.layoutResult.PageHeight = 32767;
  app.bitsPerPixel = 24;
  InvalidateRect(w, nullptr, FALSE);
  Pump();
  // The exact product is 3221028867. A float near that size can hold only multiples of 256, so the
  // figure shown is 3221028864. It has ten digits, and the field width of eight is a minimum that
  // does not cut it.
  EXPECT_EQ(Text(w, 1061), "3221028864");
}

TEST_F(SizeWindowsTest, PageAndPrintedSizeFigures) {
  ASSERT_NE(StartProgram(), 0);
  Command(CMD_PAGESIZE);
  Command(CMD_PRINTEDSIZE);
  HWND page = app.pageSizeWindow, printed = app.printedSizeWindow;
  ASSERT_NE(page, 0);
  ASSERT_NE(printed, 0);
  // Nothing selected.
  for (int16_t id : {1069, 1070, 1071, 1073}) EXPECT_EQ(Text(page, id), "0.00\"  ") << id;
  // The scale starts at 1, not 0, even with nothing selected.
  EXPECT_EQ(Text(page, 1072), "1.00x  ");
  // 990 pixels at 120 dpi, printed at 180 dpi.
  app.layoutResult.PageWidth = 990;
  app.layoutResult.PageHeight = 240;
  app.drawWidth = 930;
  app.clippedWidth = 60;
  app.fontScale = 0.875f;
  app.xSaveRes = 120;
  app.ySaveRes = 96;
  app.xPrintRes = 180;
  app.yPrintRes = 360;
  InvalidateRect(page, nullptr, FALSE);
  InvalidateRect(printed, nullptr, FALSE);
  Pump();
  // Width and clipped width are divided by the horizontal save resolution, height by the vertical
  // one: 990 / 120 = 8.25, 930 / 120 = 7.75, 60 / 120 = 0.50 and 240 / 96 = 2.50.
  EXPECT_EQ(Text(page, 1069), "8.25\"  ");
  EXPECT_EQ(Text(page, 1070), "7.75\"  ");
  EXPECT_EQ(Text(page, 1071), "2.50\"  ");
  EXPECT_EQ(Text(page, 1072), "0.88x  ");
  EXPECT_EQ(Text(page, 1073), "0.50\"  ");
  // The same pixels at the printer's resolutions: 990 / 180 = 5.50 and 240 / 360 = 0.67.
  EXPECT_EQ(Text(printed, 1079), "5.50\"  ");
  EXPECT_EQ(Text(printed, 1080), "0.67\"  ");
  EXPECT_EQ(Text(printed, 1081), "180");
  EXPECT_EQ(Text(printed, 1082), "360");
  // A scale too long for its control, and an infinite one, do not overrun it.
  app.fontScale = 1e30f;
  InvalidateRect(page, nullptr, FALSE);
  Pump();
  // Two decimals would need more than 30 characters, so the number changes to exponent form while
  // the "x  " of the format stays. For an infinite value, below, the words replace the format's
  // text as well.
  EXPECT_EQ(Text(page, 1072), "1e+30x  ");
  app.fontScale = INFINITY;
  InvalidateRect(page, nullptr, FALSE);
  Pump();
  EXPECT_EQ(Text(page, 1072), "too large");
}

TEST_F(SizeWindowsTest, PageSizeFiguresTheLayoutCouldNotHonourAreRed) {
  ASSERT_NE(StartProgram(), 0);
  Command(CMD_PAGESIZE);
  HWND page = app.pageSizeWindow;
  ASSERT_NE(page, 0);
  HDC dc = GetDC(page);
  // Sends the colour request for one control and returns the text colour the window chose along
  // with the brush it answered with. The colour set beforehand is a marker that shows whether the
  // window touched the device context at all.
  auto colorOf = [&](int16_t id, WORD kind) {
    SetTextColor(dc, 0x00123456);
    SetBkColor(dc, 0x00654321);
    // The 16-bit form of the message: the control's handle in the low word of lParam and the kind
    // of control in the high word.
    LRESULT brush = SendMessage(page, WM_CTLCOLOR, dc, MAKELPARAM(GetDlgItem(page, id), kind));
    // SetTextColor returns the previous colour, so this one call reads what the window chose and
    // puts the marker back.
    COLORREF text = SetTextColor(dc, 0x00123456);
    return std::make_pair(text, brush);
  };
  struct Case {
    int16_t scaleNotApplied, textClipped;
    bool scaledRed, clippedRed;
  } cases[] = {{0, 0, false, false}, {1, 0, true, false}, {1, 1, true, true}, {0, 1, false, true}};
  // The four combinations show that the two flags work apart: the scale figure follows only
  // scaleNotApplied and the clipped figure only textClipped.
  for (const Case& c : cases) {
    app.scaleNotApplied = c.scaleNotApplied;
    app.textClipped = c.textClipped;
    auto [scaled, brush] = colorOf(1072, CTLCOLOR_STATIC);
    EXPECT_EQ(scaled, c.scaledRed ? app.RatingRed : GetSysColor(COLOR_WINDOWTEXT));
    // The window's own face colour, as the other size windows have it.
    EXPECT_EQ(brush, app.staticBrush);
    EXPECT_EQ(colorOf(1073, CTLCOLOR_STATIC).first,
              c.clippedRed ? app.RatingRed : GetSysColor(COLOR_WINDOWTEXT));
    // A figure with no flag of its own keeps the normal text colour in each case.
    EXPECT_EQ(colorOf(1069, CTLCOLOR_STATIC).first, GetSysColor(COLOR_WINDOWTEXT));
  }
  // Any other kind of control gets nothing.
  auto [text, brush] = colorOf(1072, CTLCOLOR_BTN);
  EXPECT_EQ(brush, 0);
  // The marker is still there, so the window set no text colour for this kind of control.
  EXPECT_EQ(text, 0x00123456u);
  ReleaseDC(page, dc);
}

TEST_F(SizeWindowsTest, LogicalSourceAndDisplayFigures) {
  ASSERT_NE(StartProgram(), 0);
  Command(CMD_LOGICALSIZE);
  Command(CMD_SOURCESIZE);
  Command(CMD_DISPLAYSIZE);
  app.sourceText.widestLine = 640;
  app.sourceText.selectionHeight = 48;
  app.sourceText.longestLine = 80;
  app.sourceText.lineCount = 3;
  app.sourceText.charCount = 200;
  app.xTextInches = 6.6667f;
  app.yTextInches = 0.5f;
  app.bitsPerPixel = 8;
  app.xScreenPixels = 640;
  app.yScreenPixels = 480;
  app.xDisplayRes = 62;
  app.yDisplayRes = 61;
  for (HWND w : {app.logicalSizeWindow, app.sourceSizeWindow, app.displaySizeWindow})
    InvalidateRect(w, nullptr, FALSE);
  Pump();
  HWND logical = app.logicalSizeWindow;
  EXPECT_EQ(Text(logical, 1049), "640");
  EXPECT_EQ(Text(logical, 1052), "6.67\"  ");
  EXPECT_EQ(Text(logical, 1050), "48");
  EXPECT_EQ(Text(logical, 1053), "0.50\"  ");
  // 640 x 48 pixels at 8 bits each come to 30720 bytes, padded to eight characters.
  EXPECT_EQ(Text(logical, 1051), "   30720");
  EXPECT_EQ(Text(logical, 1054), std::to_string(app.xLogicalRes));
  EXPECT_EQ(Text(app.sourceSizeWindow, 1094), "80");
  EXPECT_EQ(Text(app.sourceSizeWindow, 1095), "3");
  EXPECT_EQ(Text(app.sourceSizeWindow, 1096), "200");
  EXPECT_EQ(Text(app.displaySizeWindow, 1084), "640");
  EXPECT_EQ(Text(app.displaySizeWindow, 1085), "480");
  EXPECT_EQ(Text(app.displaySizeWindow, 1086), "62");
  EXPECT_EQ(Text(app.displaySizeWindow, 1087), "61");
}

// Figures held at the 16-bit limit are marked as too large in every window
// that shows them, never passed off as a real 32767; a negative figure shows
// its sign.
TEST_F(SizeWindowsTest, HeldFiguresAreMarkedAndNegativeOnesSigned) {
  ASSERT_NE(StartProgram(), 0);
  for (WORD view : {CMD_SAVEDSIZE, CMD_PRINTEDSIZE, CMD_PAGESIZE, CMD_LOGICALSIZE}) Command(view);
  app.xSaveRes = app.ySaveRes = 96;
  app.xPrintRes = app.yPrintRes = 96;
  app.bitsPerPixel = 1;
  struct Case {
    const char* name;
    // The size as the layout holds it in 16 bits, with 32767 as its upper limit.
    int16_t width, height;
    // The size before it was held. Only this one tells a held 32767 from a real one: 65504 gives
    // ">32767".
    double realWidth, realHeight;
    const char *savedWidth, *savedHeight, *bytes, *printedWidth, *printedHeight, *pageHeight;
  } cases[] = {
      {"fits", 960, 480, 960, 480, "960", "480", "   57600", "10.00\"  ", "5.00\"  ", "5.00\"  "},
      {"too tall", 2475, 32767, 2475, 65504, "2475", ">32767", ">10137291", "25.78\"  ",
       ">341.32\"  ", ">341.32\"  "},
      {"too wide", 32767, 12, 49500, 12, ">32767", "12", ">49150", ">341.32\"  ", "0.12\"  ",
       "0.12\"  "},
      {"a negative page", -96, 12, -96, 12, "-96", "12", "    -144", "-1.00\"  ", "0.12\"  ",
       "0.12\"  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.layoutResult.PageWidth = c.width;
    app.layoutResult.PageHeight = c.height;
    // The figures are worked out from the held size and the real size only adds the mark. The too
    // tall page shows 2475 x 32767 / 8 = 10137291 bytes, rounded, and 32767 / 96 = 341.32 inches,
    // each with ">" in front. A width that fits keeps its plain figure beside a marked height.
    app.realPageWidth = c.realWidth;
    app.realPageHeight = c.realHeight;
    for (HWND w : {app.savedSizeWindow, app.printedSizeWindow, app.pageSizeWindow})
      InvalidateRect(w, nullptr, FALSE);
    Pump();
    EXPECT_EQ(Text(app.savedSizeWindow, 1059), c.savedWidth);
    EXPECT_EQ(Text(app.savedSizeWindow, 1060), c.savedHeight);
    EXPECT_EQ(Text(app.savedSizeWindow, 1061), c.bytes);
    EXPECT_EQ(Text(app.printedSizeWindow, 1079), c.printedWidth);
    EXPECT_EQ(Text(app.printedSizeWindow, 1080), c.printedHeight);
    EXPECT_EQ(Text(app.pageSizeWindow, 1071), c.pageHeight);
  }
  // The selection's own height at the logical resolution is held too.
  app.sourceText.lineHeight = 16;
  // 2100 lines of 16 pixels make 33600, more than the 32767 held in selectionHeight, so the figure
  // gets its mark. With 2000 lines the product is 32000, equal to the held height, and no mark
  // appears.
  app.sourceText.selectedCount = 2100;
  app.sourceText.selectionHeight = 32767;
  app.sourceText.widestLine = 10;
  InvalidateRect(app.logicalSizeWindow, nullptr, FALSE);
  Pump();
  EXPECT_EQ(Text(app.logicalSizeWindow, 1050), ">32767");
  app.sourceText.selectedCount = 2000;  // 32000: fits
  app.sourceText.selectionHeight = 32000;
  InvalidateRect(app.logicalSizeWindow, nullptr, FALSE);
  Pump();
  EXPECT_EQ(Text(app.logicalSizeWindow, 1050), "32000");
}

TEST_F(SizeWindowsTest, EachStageOfTheLayoutRepaintsItsWindows) {
  ASSERT_NE(StartProgram(), 0);
  for (const SizeWindowRow& row : kRows) Command(row.command);
  // A figure control per window, in the order of kRows.
  const int16_t figure[] = {1084, 1094, 1049, 1059, 1081, 1072};
  // A reason repaints the windows whose figures it can change: a new selection leaves Display and
  // Source alone, and a new save resolution leaves Logical alone too. The last row is a reason
  // that matches none of the others and must repaint nothing.
  struct Stage {
    int16_t reason;
    bool repainted[6];  // Display, Source, Logical, Saved, Printed, Page
  } stages[] = {
      {REASON_NEWTEXT, {true, true, true, true, true, true}},
      {REASON_CLEARED, {false, true, true, true, true, true}},
      {REASON_SELECTION, {false, false, true, true, true, true}},
      {REASON_SAVERES, {false, false, false, true, true, true}},
      {REASON_PAGESETUP, {false, false, false, true, true, true}},
      {999, {false, false, false, false, false, false}},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.reason);
    // Uses up paints still waiting from the step before; one of them would otherwise overwrite the
    // marker text and look like a repaint of this stage.
    Pump();
    // Put straight into the controls behind the window's back, so the text survives exactly when
    // the window does not paint its figures again.
    for (int i = 0; i < 6; ++i) SetDlgItemText(app.*(kRows[i].handle), figure[i], "stale");
    RecomputeLayout(MainWindow(), stage.reason, app.sourceText, app.layoutResult);
    Pump();
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(Text(app.*(kRows[i].handle), figure[i]) != "stale", stage.repainted[i])
          << kRows[i].caption;
  }
}

TEST_F(SizeWindowsTest, TheFiguresFollowARealSelectionAndLayout) {
  ASSERT_NE(StartProgram(), 0);
  for (const SizeWindowRow& row : kRows) Command(row.command);
  LoadLines({"The quick brown fox", "jumps over the lazy dog", "again and again"});
  // The lines are measured before the layout runs, the same order as at start-up.
  MeasureLineList(app.sourceText);
  RecomputeLayout(MainWindow(), REASON_NEWTEXT, app.sourceText, app.layoutResult);
  // From here on the test calls no layout itself; the selection, handled as if the user had made
  // it, has to bring the new figures about.
  platform::UserSelectListItems(Control(IDC_LINELIST), {0, 1});
  Pump();
  ASSERT_EQ(app.sourceText.selectedCount, 2);
  // Without a real page width the comparisons below could be met by zeros.
  ASSERT_GT(app.layoutResult.PageWidth, 0);
  const LayoutResult& r = app.layoutResult;
  EXPECT_EQ(Text(app.savedSizeWindow, 1059), std::to_string(r.PageWidth));
  EXPECT_EQ(Text(app.savedSizeWindow, 1060), std::to_string(r.PageHeight));
  char bytes[16];
  // The value passes through float before it is printed, as it does on its way to the control, so
  // both texts are rounded alike.
  std::snprintf(bytes, sizeof bytes, "%8.0f",
                static_cast<double>(static_cast<float>(r.PageWidth * r.PageHeight * app.bitsPerPixel / 8.0)));
  EXPECT_EQ(Text(app.savedSizeWindow, 1061), bytes);
  EXPECT_EQ(Text(app.logicalSizeWindow, 1049), std::to_string(app.sourceText.widestLine));
  EXPECT_EQ(Text(app.logicalSizeWindow, 1050), std::to_string(app.sourceText.selectionHeight));
  // Counts the lines loaded, not the two selected.
  EXPECT_EQ(Text(app.sourceSizeWindow, 1095), "3");
  char inches[16];
  // The divisor is the save resolution, and the quote and two spaces are part of the control's
  // text.
  std::snprintf(inches, sizeof inches, "%.2f\"  ",
                static_cast<double>(static_cast<float>(static_cast<double>(r.PageWidth) / app.xSaveRes)));
  EXPECT_EQ(Text(app.pageSizeWindow, 1069), inches);
}
