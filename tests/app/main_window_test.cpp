// The real main window on the offscreen platform: its controls and menu,
// the messages MAINDLGBOXPROC handles and the commands of its table.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "state/ids.h"
#include "app/main_window.h"
#include "platform/gdi_internal.h"
#include "platform/window_core.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Starts the program anew for each MainWindowTest and drives its real main window: Command and
// Send pass it commands and messages, and the results are read back from the controls and menu,
// the message boxes collected in Boxes() and the shared app state. Tests with several phases call
// ClearBoxes between them, because the box counts are exact. A failed ASSERT in SetUp keeps the
// test body from running, so the bodies may rely on a window. Helpers further down format the
// free-memory text and supply a pixel surface for the owner-drawn indicators.
class MainWindowTest : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_NE(StartProgram(), 0);
  }
  // GetWindowRect answers in screen coordinates, so a caller that wants a place inside the window
  // must first take off the client area's origin.
  static RECT RectOf(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return r;
  }
};

// Exact on the four edges, with no tolerance: {0, 0, 10, 10} and {1, 0, 11, 10} have the same size
// but count as different.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(MainWindowTest, IsVisibleWithItsCaptionAndControls) {
  HWND window = MainWindow();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(IsWindowVisible(window));
  char caption[64] = {};
  GetWindowText(window, caption, sizeof caption);
  EXPECT_STREQ(caption, "Scribeplot");

  // An empty string here means that the text is not compared, not that the control must be blank.
  const std::pair<int16_t, const char*> controls[] = {
      {1028, "Help"},  {1031, "About..."},   {1036, "Fonts"}, {1037, "Colors"},
      {1040, "Open"},  {1045, "Select All"}, {1029, "Save"},  {1038, "Copy"},
      {1039, "Print"}, {1042, "Preview"},    {1030, "Clear"}, {1041, "Exit"},
      {1089, ""}, {1048, ""}, {1049, ""}, {1026, ""}};  // 1089: the matched face (desktop_use_test)
  for (const auto& [id, text] : controls) {
    HWND control = Control(id);
    // A missing control ends the test at once, since the checks below would otherwise ask about a
    // null window.
    ASSERT_NE(control, 0) << id;
    EXPECT_EQ(GetDlgCtrlID(control), id);
    EXPECT_EQ(GetParent(control), window);
    EXPECT_TRUE(IsWindowVisible(control)) << id;
    if (*text) { EXPECT_EQ(ControlText(id), text) << id; }
  }
}

TEST_F(MainWindowTest, ControlsComeInTemplateOrder) {
  // -1 stands for a control without an id of its own; three of them occur, so position is the only
  // way to tell them apart.
  const int16_t order[] = {1028, 1031, 1036, 1037, 1040, 1045, 1029, 1038, 1039, 1042, 1030, 1041,
                           1048, -1,   1026, 1025, -1,   1089, 1090, -1,   1097, 1091, 1092, 1049};
  const platform::Window* window = platform::WindowOf(MainWindow());
  ASSERT_NE(window, nullptr);
  // Asserted, not just expected: order[i] is indexed by the child's position, and a 25th child
  // would read past its 24 entries.
  ASSERT_EQ(window->children.size(), sizeof order / sizeof order[0]);
  for (size_t i = 0; i < window->children.size(); ++i) {
    EXPECT_EQ(GetDlgCtrlID(window->children[i]), order[i]) << "control " << i;
  }
  // The tab stops: every button, the list and the indicators.
  std::vector<int16_t> stops;
  // Walks the children in their own order, so the comparison below checks the sequence of the
  // stops as well as which controls have one: 15 of the 24.
  for (HWND child : window->children) {
    if (platform::WindowOf(child)->style & WS_TABSTOP) stops.push_back(GetDlgCtrlID(child));
  }
  EXPECT_EQ(stops, (std::vector<int16_t>{1028, 1031, 1036, 1037, 1040, 1045, 1029, 1038, 1039,
                                         1042, 1030, 1041, 1048, 1026, 1049}));
}

TEST_F(MainWindowTest, TheMenuBarIsMenu9) {
  const platform::Menu* menu = platform::MenuOf(GetMenu(MainWindow()));
  ASSERT_NE(menu, nullptr);
  // The tree is flattened to one line for each popup, so a single comparison covers texts, ids,
  // separators and order, and a failure prints the whole menu.
  std::string tree;
  for (const platform::MenuItem& popup : menu->items) {
    tree += popup.text + ":";
    for (const platform::MenuItem& item : popup.children) {
      // An item becomes a space, its id, a space and its text, a separator just " -", and both
      // then get a semicolon: id 1030 with "&Clear" gives " 1030 &Clear;".
      tree += item.separator ? std::string(" -") : " " + std::to_string(item.id) + " " + item.text;
      tree += ";";
    }
    tree += "\n";
  }
  EXPECT_EQ(tree,
            "&File: 1030 &Clear; 1040 &Open...\tCtrl+O; 1041 E&xit\tCtrl+Q;\n"
            "&Bitmap: 1045 S&elect All; -; 1029 &Save...\tCtrl+S; 1038 &Copy...\tCtrl+C; 1039 &Print...\tCtrl+P; 1042 Pre&view;\n"
            "&View: 1035 &Display Size; 1033 &Page Size; 1047 &Source Size; 1046 &Logical Size; "
            "1032 S&aved Size; 1034 P&rinted Size;\n"
            "&Settings: 1088 C&alibrate Display; -; 1068 Page Se&tup...; -; 1037 &Colors; 1036 &Fonts; "
            "-; 1057 &Save Resolution; 1083 &Print Resolution;\n"
            "&Help: 1028 &Help\tF1; 1031 &About;\n");
}

// Controls sit at their template positions: one scale for x and one for y
// (dialog units to pixels) fits every control to within a pixel of
// rounding.
TEST_F(MainWindowTest, ControlsSitAtTheirTemplatePositions) {
  // Position and size in dialog units, measured from the client area's corner. Controls with id -1
  // have no row, since that id is shared and cannot pick out one of them.
  struct Place {
    int16_t id, x, y, cx, cy;
  };
  const Place places[] = {
      {1028, 6, 136, 30, 11},  {1031, 6, 148, 30, 11},  {1036, 40, 136, 30, 11},
      {1037, 40, 148, 30, 11}, {1040, 74, 136, 45, 11}, {1045, 74, 148, 45, 11},
      {1029, 123, 136, 30, 11}, {1038, 123, 148, 30, 11}, {1039, 153, 136, 30, 11},
      {1042, 153, 148, 30, 11}, {1030, 187, 136, 30, 11}, {1041, 187, 148, 30, 11},
      // The status line's indicators moved up to "Free:" (at 169, the
      // template's gap of 4 before them kept: 19 to the right), the face
      // name widened to the gap before them.
      {1048, 106, 124, 6, 6},  {1049, 133, 124, 6, 6},  {1026, 4, 14, 216, 108},
      {1025, 5, 3, 212, 8},    {1089, 26, 123, 76, 8},  {1090, 4, 123, 11, 8},
      {1097, 188, 123, 32, 8},
  };
  POINT origin;
  ClientToScreen(MainWindow(), &origin);
  RECT list = RectOf(Control(1026));
  // The list is the largest control, so rounding disturbs a scale taken from it least. One pixel
  // of error in its width changes sx by 1/216, which at x = 188 adds up to about 0.87 pixels; with
  // half a pixel of rounding in the control itself that still fits the tolerance of 1.5.
  const double sx = (list.right - list.left) / 216.0;
  const double sy = (list.bottom - list.top) / 108.0;
  // A collapsed list would give scales near 0 and shrink the expected places towards the origin,
  // so the comparison stops before using such a scale.
  ASSERT_GT(sx, 0.5);
  ASSERT_GT(sy, 0.5);
  for (const Place& p : places) {
    RECT r = RectOf(Control(p.id));
    SCOPED_TRACE(p.id);
    EXPECT_NEAR(r.left - origin.x, p.x * sx, 1.5);
    EXPECT_NEAR(r.top - origin.y, p.y * sy, 1.5);
    EXPECT_NEAR(r.right - r.left, p.cx * sx, 1.5);
    EXPECT_NEAR(r.bottom - r.top, p.cy * sy, 1.5);
  }
}

TEST_F(MainWindowTest, MenuHasEveryCommandUnchecked) {
  HMENU menu = GetMenu(MainWindow());
  ASSERT_NE(menu, 0);
  // The handle kept in app must be the window's own menu, because other tests read the check marks
  // through app.mainMenu.
  EXPECT_EQ(app.mainMenu, menu);
  const UINT ids[] = {1030, 1040, 1041, 1045, 1029, 1038, 1039, 1042, 1035, 1033, 1047,
                      1046, 1032, 1034, 1088, 1068, 1037, 1036, 1057, 1083, 1028, 1031};
  for (UINT id : ids) {
    UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    // 0xFFFF is the answer for an id the menu lacks. It has to be ruled out first: with those bits
    // set, the mask below would report a missing item as checked and grayed.
    ASSERT_NE(state, 0xFFFF) << id;
    EXPECT_EQ(state & (MF_CHECKED | MF_GRAYED), 0) << id;
  }
  // The controls that are not commands of the menu.
  for (UINT id : {1026, 1048, 1049, 1025}) {
    EXPECT_EQ(GetMenuState(menu, id, MF_BYCOMMAND), 0xFFFF) << id;
  }
}

TEST_F(MainWindowTest, CreationSetsColoursBrushesFontAndResolutions) {
  // A COLORREF holds red in its lowest byte, then green, then blue: 0x000000C0 is red 192, and
  // 0x0000E0E0 is red and green at 224 each, which makes yellow.
  EXPECT_EQ(app.RatingRed, 0x000000C0u);
  EXPECT_EQ(app.RatingYellow, 0x0000E0E0u);
  EXPECT_EQ(app.RatingDarkGreen, 0x0000B000u);
  EXPECT_EQ(app.RatingGreen, 0x0000E000u);
  // The "off" colour is the button face of the running system, so it is compared with GetSysColor
  // and not with a fixed number. Both indicators start in it.
  EXPECT_EQ(app.RatingOff, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(app.sizeColor, app.RatingOff);
  EXPECT_EQ(app.qualityColor, app.RatingOff);
  // Asserted before the colours are read, because BrushOf yields a pointer that the lines below
  // dereference.
  ASSERT_NE(platform::BrushOf(app.staticBrush), nullptr);
  ASSERT_NE(platform::BrushOf(app.listBrush), nullptr);
  EXPECT_EQ(platform::BrushOf(app.staticBrush)->color, app.RatingOff);
  EXPECT_EQ(platform::BrushOf(app.listBrush)->color, app.bkgColor);

  EXPECT_STREQ(app.listFont.lfFaceName, "FixedSys");
  // A positive lfHeight asks for the height of the character cell; a negative one would ask for
  // the height of the characters themselves. Weight 0 leaves the choice to the font mapper.
  EXPECT_EQ(app.listFont.lfHeight, 12);
  EXPECT_EQ(app.listFont.lfPitchAndFamily, FIXED_PITCH);
  EXPECT_EQ(app.listFont.lfWeight, 0);
  ASSERT_NE(app.listFontHandle, 0);
  // Comparing handles shows that the list box really uses the font recorded in app, not merely one
  // that looks the same.
  EXPECT_EQ(SendMessage(Control(1026), WM_GETFONT, 0, 0), app.listFontHandle);

  HDC dc = GetDC(MainWindow());
  EXPECT_EQ(app.xLogicalRes, GetDeviceCaps(dc, LOGPIXELSX));
  EXPECT_EQ(app.yLogicalRes, GetDeviceCaps(dc, LOGPIXELSY));
  EXPECT_EQ(app.xScreenPixels, GetDeviceCaps(dc, HORZRES));
  EXPECT_EQ(app.yScreenPixels, GetDeviceCaps(dc, VERTRES));
  ReleaseDC(MainWindow(), dc);
  // The fraction is dropped, not rounded: 1024 pixels over a HorzSize of 10 give 102.4 and so 102,
  // and 1026 pixels would give 102 as well, not 103.
  EXPECT_EQ(app.xDisplayRes, static_cast<uint16_t>(std::trunc(app.xScreenPixels / app.HorzSize)));
  EXPECT_EQ(app.yDisplayRes, static_cast<uint16_t>(std::trunc(app.yScreenPixels / app.VertSize)));
  // Keeps the equality above from being met by zero on both sides.
  EXPECT_NE(app.xDisplayRes, 0);
}

// With no rectangle in the settings the window keeps its template's place.
TEST_F(MainWindowTest, WithoutASavedRectangleTheTemplateRectangleStays) {
  RECT now = RectOf(MainWindow());
  // Two empty rectangles would also compare equal, so the template's rectangle must first prove to
  // have a real size.
  EXPECT_GT(app.templateRect.right - app.templateRect.left, 100);
  EXPECT_GT(app.templateRect.bottom - app.templateRect.top, 100);
  EXPECT_TRUE(SameRect(now, app.templateRect));
  EXPECT_TRUE(SameRect(app.mainWindowRect, app.templateRect));
}

TEST_F(MainWindowTest, ExitIsRefusedWhileATextIsLoadedAndAllowedAfterClear) {
  LoadLines({"first line", "second line"});
  ASSERT_EQ(app.sourceText.lineCount, 2);
  Command(CMD_EXIT);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "To EXIT, first CLEAR the file from Scribeplot.");
  EXPECT_EQ(Boxes()[0].caption, "Scribeplot contains a File !");
  EXPECT_EQ(Boxes()[0].style, MB_ICONSTOP);
  EXPECT_EQ(Boxes()[0].owner, MainWindow());
  EXPECT_TRUE(IsWindow(MainWindow()));
  // A refused exit must leave the disk alone too; settings are written only once leaving is
  // accepted.
  EXPECT_FALSE(SettingsFileExists());

  // The system menu's Close and Alt+F4 come as WM_CLOSE.
  ClearBoxes();
  Send(WM_CLOSE);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(IsWindow(MainWindow()));

  ClearBoxes();
  // The handle is taken before Exit, so the last check asks about the very window that was open.
  HWND window = MainWindow();
  Command(CMD_CLEAR);
  EXPECT_EQ(app.sourceText.lineCount, 0);
  Command(CMD_EXIT);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(MainWindowTest, EndingTheSessionIsRefusedWhileATextIsLoaded) {
  LoadLines({"a line"});
  // 0 is the window's veto of the session end and 1 its consent.
  EXPECT_EQ(Send(WM_QUERYENDSESSION), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "To EXIT, first CLEAR the file from Scribeplot.");
  EXPECT_EQ(Boxes()[0].caption, "Scribeplot contains a File !");
  EXPECT_EQ(Boxes()[0].style, MB_ICONSTOP);

  ClearBoxes();
  // Only the count is reset, without a Clear, so the consent that follows shows that the refusal
  // hangs on sourceText.lineCount and not on what the list box holds.
  app.sourceText.lineCount = 0;
  EXPECT_EQ(Send(WM_QUERYENDSESSION), 1);
  EXPECT_TRUE(Boxes().empty());
  // The message merely asks whether the session may end, so consenting must not destroy the
  // window; Exit does.
  EXPECT_TRUE(IsWindow(MainWindow()));
  // An accepted end keeps what the run changed, as Exit does; a refused
  // one writes nothing.
  EXPECT_TRUE(SettingsFileExists());
}

TEST_F(MainWindowTest, AnAcceptedSessionEndWritesTheSettingsARefusedOneDoesNot) {
  // A value set by hand, so that finding it in the file shows the current state being written and
  // not some earlier one.
  app.xSaveRes = app.ySaveRes = 240;
  LoadLines({"a line"});
  EXPECT_EQ(Send(WM_QUERYENDSESSION), 0);
  EXPECT_FALSE(SettingsFileExists());
  app.sourceText.lineCount = 0;
  EXPECT_EQ(Send(WM_QUERYENDSESSION), 1);
  ASSERT_TRUE(SettingsFileExists());
  std::string saved = testing_support::ReadFile(SettingsPath());
  // The line break belongs to the search: without it "xSaveRes=2400" would match as well.
  EXPECT_NE(saved.find("xSaveRes=240\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("MainWnd="), std::string::npos) << saved;
}

TEST_F(MainWindowTest, ClearEmptiesTheRecordAndRestoresSelectAll) {
  LoadLines({"one", "two", "three"});
  SourceText& text = app.sourceText;
  HWND list = text.listBox;
  ASSERT_EQ(list, Control(1026));
  // Each field gets a value that differs from its cleared state, since a field already at zero
  // would prove nothing. The numbers fit the lines: "three" has 5 characters, 3 + 3 + 5 make 11,
  // and two selected lines of 12 are 24 high.
  text.longestLine = 5;
  text.charCount = 11;
  text.widestLine = 40;
  text.selectionHeight = 24;
  text.lineHeight = 12;
  text.selectedCount = 2;
  text.selectAll = 1;
  // selectAll was set directly, without the command that goes with it, so the button's text has to
  // be brought in line by hand before Clear can be seen to restore it.
  SetDlgItemText(MainWindow(), 1045, "UnSelect All");
  std::snprintf(app.fileName, sizeof app.fileName, "%s", "/tmp/some file.txt");
  app.saveTextWidth = 123.5f;
  app.fontScale = 0.75f;

  Command(CMD_CLEAR);
  // The list's handle is part of the same record but must survive; wiping the record as a whole
  // would lose the link to the control.
  EXPECT_EQ(text.listBox, list);
  EXPECT_EQ(text.lineCount, 0);
  EXPECT_EQ(text.longestLine, 0);
  EXPECT_EQ(text.charCount, 0);
  EXPECT_EQ(text.widestLine, 0);
  EXPECT_EQ(text.selectionHeight, 0);
  EXPECT_EQ(text.selectedCount, 0);
  EXPECT_EQ(text.selectAll, 0);
  EXPECT_EQ(ControlText(1045), "Select All");
  EXPECT_STREQ(app.fileName, "");
  EXPECT_EQ(app.saveTextWidth, 0.0f);
  // The scale goes back to 1 and not to 0 like its neighbours: a factor of 0 would reduce whatever
  // it multiplies to nothing.
  EXPECT_EQ(app.fontScale, 1.0f);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(MainWindowTest, AboutShowsMessage3) {
  Command(CMD_ABOUT);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "About Scribeplot");
  EXPECT_EQ(Boxes()[0].style, MB_ICONINFORMATION);
  EXPECT_EQ(Boxes()[0].owner, MainWindow());
  // rfind with start 0 can match only at the very beginning, so this is a prefix test; the rest of
  // the text may vary.
  EXPECT_EQ(Boxes()[0].text.rfind("Scribeplot v3.0\rConverts Textfile to Bitmap\r\r", 0), 0u);
}

// Straight after start-up, with nothing selected, the first layout leaves
// message 48 as the explanation.
TEST_F(MainWindowTest, AnIndicatorClickedBeforeAnySelectionShowsMessage48) {
  Command(CMD_QUALITYINDICATOR);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Scribeplot");
  EXPECT_EQ(Boxes()[0].style, MB_ICONINFORMATION);
  EXPECT_EQ(Boxes()[0].owner, MainWindow());
  EXPECT_EQ(Boxes()[0].text.rfind("The Size and Quality displays are only on when\r", 0), 0u);
}

TEST_F(MainWindowTest, IndicatorsExplainTheCurrentRating) {
  // The casts give the braced list a single element type, without which the loop could not deduce
  // one.
  for (WORD id : {WORD(CMD_SIZEINDICATOR), WORD(CMD_QUALITYINDICATOR)}) {
    ClearBoxes();
    app.ratingMessage = 48;
    Command(id);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Scribeplot");
    EXPECT_EQ(Boxes()[0].style, MB_ICONINFORMATION);
    EXPECT_EQ(Boxes()[0].text.rfind("The Size and Quality displays are only on when\r", 0), 0u);

    ClearBoxes();
    // The number in ratingMessage picks the text for either indicator: with 63 a click on Quality
    // shows the "Size GREEN" explanation too.
    app.ratingMessage = 63;
    Command(id);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text.rfind("Size GREEN\rAt Save Resolution, the font draws text that\rfits", 0), 0u);
  }
}

TEST_F(MainWindowTest, OpenIsRefusedWhileATextIsLoaded) {
  LoadLines({"loaded"});
  bool dialogShown = false;
  // FALSE answers like a cancelled dialog, so nothing would be loaded even if Open came this far.
  // The flag tells a refusal made before the dialog from a dialog that was shown and given up.
  platform::SetFileDialogHook([&](OPENFILENAME&, bool) {
    dialogShown = true;
    return FALSE;
  });
  Command(CMD_OPEN);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "To OPEN or DROP, first CLEAR the file currently in Scribeplot.");
  EXPECT_EQ(Boxes()[0].caption, "Scribeplot contains a File !");
  EXPECT_EQ(Boxes()[0].style, MB_ICONSTOP);
  EXPECT_FALSE(dialogShown);
  EXPECT_EQ(app.sourceText.lineCount, 1);
}

TEST_F(MainWindowTest, HelpDoesNotEnterTwice) {
  app.helpActive = 1;  // a help call is under way
  Command(CMD_HELP);
  EXPECT_EQ(app.helpActive, 1);
  EXPECT_FALSE(platform::HelpWindowOpen());  // no second call entered
  // The counterpart: with the flag lowered the same command does open the help, which shows that
  // the flag alone held it back. The flag must be down again once the call returns.
  app.helpActive = 0;
  Command(CMD_HELP);
  EXPECT_EQ(app.helpActive, 0);
  EXPECT_TRUE(platform::HelpWindowOpen());
  EXPECT_TRUE(Boxes().empty());
}

struct SizeWindowRow {
  WORD command;
  // A pointer to member and not a handle: the table is built once, while app.*(row.member) reads
  // the handle as it stands at that moment.
  HWND AppState::*member;
  const char* title;
};
const SizeWindowRow kSizeWindows[] = {
    {1034, &AppState::printedSizeWindow, "Printed Size Window"},
    {1035, &AppState::displaySizeWindow, "Display Size Window"},
    {1032, &AppState::savedSizeWindow, "Saved Size Window"},
    {1046, &AppState::logicalSizeWindow, "Logical Size Window"},
    {1047, &AppState::sourceSizeWindow, "Source Size Window"},
    {1033, &AppState::pageSizeWindow, "Map to Page Size"},
};

TEST_F(MainWindowTest, ViewCommandsOpenTheSizeWindowsAndCheckTheirItems) {
  // The six windows are opened one after another before any is closed, so they must also be able
  // to stand open together.
  for (const SizeWindowRow& row : kSizeWindows) {
    SCOPED_TRACE(row.title);
    Command(row.command);
    HWND window = app.*(row.member);
    ASSERT_NE(window, 0);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(GetParent(window), MainWindow());
    EXPECT_EQ(GetMenuState(app.mainMenu, row.command, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  }
  EXPECT_TRUE(Boxes().empty());
  // Choosing the item again asks the open window to close.
  for (const SizeWindowRow& row : kSizeWindows) {
    // Read before the command, so that the check below asks about the window that was open,
    // whatever the command leaves in the member.
    HWND window = app.*(row.member);
    Command(row.command);
    EXPECT_FALSE(IsWindow(window)) << row.title;
  }
}

TEST_F(MainWindowTest, ASizeWindowThatCannotBeMadeIsReported) {
  for (const SizeWindowRow& row : kSizeWindows) {
    SCOPED_TRACE(row.title);
    ClearBoxes();
    // Set again in each round, so each of the six commands meets its own failure. The member must
    // then stay 0 and the menu item unchecked, or the menu would claim a window that does not
    // exist.
    platform::SetFault(platform::Fault::CreateDialog, 1);
    Command(row.command);
    EXPECT_EQ(app.*(row.member), 0);
    EXPECT_EQ(GetMenuState(app.mainMenu, row.command, MF_BYCOMMAND) & MF_CHECKED, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Windows won't create this window for us.\rHmmmm.");
    EXPECT_EQ(Boxes()[0].caption, row.title);
    EXPECT_EQ(Boxes()[0].style, MB_ICONEXCLAMATION);
  }
}

TEST_F(MainWindowTest, CommandsOutsideTheTableDoNothing) {
  RECT before = RectOf(MainWindow());
  // Some of these ids belong to real controls, such as the statics 1025, 1089 and 1097; having a
  // control does not make an id a command.
  for (WORD id : {WORD(1), WORD(1025), WORD(1027), WORD(1043), WORD(1044), WORD(1050),
                  WORD(1089), WORD(1097), WORD(1123), WORD(2000)}) {
    EXPECT_EQ(Command(id), 0);
  }
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(IsWindow(MainWindow()));
  EXPECT_TRUE(SameRect(before, RectOf(MainWindow())));
}

// Narrowed to float, the type FormatFreeMemory takes, so that both sides of a comparison are
// rounded alike. Above 16777216 a float no longer holds each whole number.
float FreeKilobytes() { return static_cast<float>(GetFreeKilobytes()); }

std::string FreeText(float kb) {
  char text[20];
  FormatFreeMemory(text, kb);
  return text;
}

TEST(FreeMemoryText, KilobytesUpToSevenDigitsThenMegabytes) {
  // The unit changes at 10000000, the first value with eight digits: 10000000 / 1024 = 9765.6 is
  // rounded to 9766. The last row's 4294967295 becomes 4294967296 as a float, which divided by
  // 1024 is exactly 4194304. The number fills seven places, so the texts are equally long.
  struct Row { float kilobytes; const char* text; } rows[] = {
      {0.0f, "      0 k"},         {123456.0f, " 123456 k"}, {9999999.0f, "9999999 k"},
      {10000000.0f, "   9766 M"},  {24131792.0f, "  23566 M"}, {4294967295.0f, "4194304 M"},
  };
  for (const Row& r : rows) EXPECT_EQ(FreeText(r.kilobytes), r.text) << r.kilobytes;
}

TEST_F(MainWindowTest, TimerShowsFreeMemoryOnlyWhenItChanges) {
  // The system's free memory moves on its own, all the more on a busy
  // machine, and may move and come back between two readings: an attempt
  // counts once the reading held still across the message and the window
  // did what it should, and attempts go on for a while. A window that shows
  // another figure, or writes the figure again while it is unchanged, never
  // has an attempt count.
  bool checked = false;
  std::string last = "the reading never held still";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!checked && std::chrono::steady_clock::now() < deadline) {
    // Differs from any real reading above zero, so the timer message has a change to show.
    app.freeSpaceShown = 0.0f;
    float before = FreeKilobytes();
    Send(WM_TIMER, 1);
    if (FreeKilobytes() != before) continue;
    if (ControlText(IDC_FREEMEMORY) != FreeText(before) || app.freeSpaceShown != before) {
      last = "shown \"" + ControlText(IDC_FREEMEMORY) + "\" for " + FreeText(before);
      continue;
    }

    // A marker no reading could produce. With freeSpaceShown equal to the current reading, the
    // marker must still be there after the message; a needless write would replace it.
    SetDlgItemText(MainWindow(), IDC_FREEMEMORY, "unchanged");
    before = FreeKilobytes();
    app.freeSpaceShown = before;
    Send(WM_TIMER, 1);
    if (FreeKilobytes() != before) continue;
    if (ControlText(IDC_FREEMEMORY) != "unchanged") {
      last = "shown \"" + ControlText(IDC_FREEMEMORY) + "\" over an unchanged " + FreeText(before);
      continue;
    }
    checked = true;
  }
  EXPECT_TRUE(checked) << last;
}

TEST_F(MainWindowTest, MaximiseIsRefusedAndRestoresTheTemplateRectangle) {
  RECT t = app.templateRect;
  MoveWindow(MainWindow(), static_cast<int16_t>(t.left + 40), static_cast<int16_t>(t.top + 30),
             static_cast<int16_t>(t.right - t.left + 100), static_cast<int16_t>(t.bottom - t.top + 50),
             TRUE);
  Pump();
  // Makes sure the window has really left the template's rectangle, or the restoring below would
  // prove nothing.
  ASSERT_FALSE(SameRect(RectOf(MainWindow()), t));
  EXPECT_TRUE(SameRect(app.mainWindowRect, RectOf(MainWindow())));  // WM_MOVE / WM_SIZE follow

  // Windows uses the four lowest bits of a system command for itself, so SC_MAXIMIZE | 2 is still
  // a maximise and must be recognised. In that second round the window already sits at t, and the
  // check shows that it did not grow.
  for (WPARAM command : {WPARAM(SC_MAXIMIZE), WPARAM(SC_MAXIMIZE | 2)}) {
    EXPECT_EQ(Send(WM_SYSCOMMAND, command), 0);
    EXPECT_TRUE(SameRect(RectOf(MainWindow()), t));
    EXPECT_TRUE(SameRect(app.mainWindowRect, t));
  }
}

TEST_F(MainWindowTest, ControlColours) {
  app.bkgColor = 0x00112233;
  app.txtColor = 0x00445566;
  HDC dc = GetDC(Control(1026));
  // The message carries the control in the low word and its kind in the high word. The answer is
  // the brush for the background, while the text colours are set in the device context.
  EXPECT_EQ(Send(WM_CTLCOLOR, dc, MAKELPARAM(Control(1026), CTLCOLOR_LISTBOX)), app.listBrush);
  EXPECT_EQ(SetBkColor(dc, 0), 0x00112233u);  // returns the colour the procedure set
  EXPECT_EQ(SetTextColor(dc, 0), 0x00445566u);

  EXPECT_EQ(Send(WM_CTLCOLOR, dc, MAKELPARAM(Control(1025), CTLCOLOR_STATIC)), app.staticBrush);
  EXPECT_EQ(SetBkColor(dc, 0), app.RatingOff);
  EXPECT_EQ(SetTextColor(dc, 0), GetSysColor(COLOR_WINDOWTEXT));

  // A marker colour: for the other kinds the answer is 0 and the context must come back untouched,
  // which the check after the loop reads off.
  SetBkColor(dc, 0x00ABCDEF);
  for (WORD kind : {CTLCOLOR_EDIT, CTLCOLOR_BTN, CTLCOLOR_DLG, CTLCOLOR_MSGBOX}) {
    EXPECT_EQ(Send(WM_CTLCOLOR, dc, MAKELPARAM(Control(1028), kind)), 0);
  }
  EXPECT_EQ(SetBkColor(dc, 0), 0x00ABCDEFu);
  ReleaseDC(Control(1026), dc);
}

// A white colour bitmap of our own and a memory context drawing into it.
struct Surface {
  HBITMAP bitmap;
  HDC dc;
};
Surface WhiteSurface(int16_t width, int16_t height) {
  platform::BitmapObject surface;
  surface.width = width;
  surface.height = height;
  surface.mono = false;
  // One entry for each pixel, row after row, and white, so that any stroke in another colour
  // shows.
  surface.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0x00FFFFFF);
  HBITMAP bitmap = platform::NewGdiObject(surface);
  platform::DeviceContext context;
  context.memory = true;
  context.bitmap = bitmap;
  return {bitmap, platform::NewDeviceContext(context)};
}

// Draws an indicator into a colour surface of our own and reads it back.
TEST_F(MainWindowTest, IndicatorsAreFilledWithTheirColourAndFramedInBlack) {
  // Two different colours, so an indicator filled with the other one's colour would be caught.
  app.sizeColor = 0x0000E000;
  app.qualityColor = 0x0000E0E0;
  for (UINT id : {UINT(1048), UINT(1049)}) {
    const auto [bitmap, dc] = WhiteSurface(10, 8);

    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = id;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = Control(static_cast<int16_t>(id));
    item.hDC = dc;
    // Right and bottom are exclusive: the item covers x 1 to 8 and y 1 to 6 of the 10 x 8 surface.
    // The frame therefore has corners at (1, 1) and (8, 6), the inside runs from (2, 2) to (7, 5),
    // and (9, 7) lies outside.
    item.rcItem = RECT{1, 1, 9, 7};
    EXPECT_EQ(Send(WM_DRAWITEM, static_cast<WPARAM>(id), static_cast<LPARAM>(reinterpret_cast<intptr_t>(&item))), 0);

    const COLORREF fill = id == 1048 ? app.sizeColor : app.qualityColor;
    const auto& px = platform::BitmapOf(bitmap)->pixels;
    // Rows follow one another, so y is multiplied by the surface's width of 10: (8, 6) is entry
    // 68.
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y * 10 + x)]; };
    SCOPED_TRACE(id);
    EXPECT_EQ(at(0, 0), 0x00FFFFFFu);  // outside the item
    EXPECT_EQ(at(1, 1), 0u);           // the frame
    EXPECT_EQ(at(8, 6), 0u);
    EXPECT_EQ(at(4, 1), 0u);
    EXPECT_EQ(at(1, 4), 0u);
    EXPECT_EQ(at(2, 2), fill);  // the inside
    EXPECT_EQ(at(7, 5), fill);
    EXPECT_EQ(at(9, 7), 0x00FFFFFFu);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
}

// Painting needs both conditions, a button and an indicator's id; each of the two messages breaks
// one of them.
TEST_F(MainWindowTest, OtherOwnerDrawnItemsAreNotPainted) {
  const auto [bitmap, dc] = WhiteSurface(4, 4);
  DRAWITEMSTRUCT item;
  item.CtlType = ODT_BUTTON;
  item.CtlID = 1028;
  item.hDC = dc;
  item.rcItem = RECT{0, 0, 4, 4};
  Send(WM_DRAWITEM, 1028, static_cast<LPARAM>(reinterpret_cast<intptr_t>(&item)));
  item.CtlType = 3;  // not a button
  item.CtlID = 1048;
  Send(WM_DRAWITEM, 1048, static_cast<LPARAM>(reinterpret_cast<intptr_t>(&item)));
  for (COLORREF c : platform::BitmapOf(bitmap)->pixels) EXPECT_EQ(c, 0x00FFFFFFu);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

}  // namespace
