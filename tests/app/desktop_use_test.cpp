// What a user of the desktop meets besides the commands themselves: the
// shortcut keys shown in the menus, the window title naming the text, the
// indicators' labels, the size windows' place beside the main window and the
// main window's sizing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeySequence>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/message_sink.h"
#include "platform/qt_window.h"
#include "platform/test_hooks.h"
#include "platform/window_core.h"
#include "platform/window_test_hooks.h"
#include "state/ids.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

class DesktopUseTest : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_NE(StartProgram(), 0);
    top = platform::WidgetOf(MainWindow());
    ASSERT_NE(top, nullptr);
    top->show();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  }
  std::vector<platform::MessageBoxRecord> BoxesAfter(auto&& act) {
    ClearBoxes();
    act();
    Pump();
    std::vector<platform::MessageBoxRecord> seen = Boxes();
    ClearBoxes();
    return seen;
  }
  QWidget* top = nullptr;
};

// Each key runs its menu command: with a text loaded and no line selected,
// the key shows the boxes the menu item shows (Exit refused, Open refused,
// Save, Copy and Print: nothing selected), and the menu names the key.
TEST_F(DesktopUseTest, ShortcutKeysRunTheirMenuCommands) {
  struct Row {
    WORD id;
    Qt::Key key;
    const char* shown;
  };
  const Row rows[] = {
      {CMD_OPEN, Qt::Key_O, "Ctrl+O"},  {CMD_EXIT, Qt::Key_Q, "Ctrl+Q"},
      {CMD_SAVE, Qt::Key_S, "Ctrl+S"},  {CMD_COPY, Qt::Key_C, "Ctrl+C"},
      {CMD_PRINT, Qt::Key_P, "Ctrl+P"},
  };
  LoadLines({"a loaded text", "of two lines"});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.shown);
    QAction* action = platform::MenuActionOf(MainWindow(), r.id);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(r.shown)));
    EXPECT_EQ(action->text().indexOf(QLatin1Char('\t')), -1) << action->text().toStdString();
    auto byMenu = BoxesAfter([&] { Command(r.id); });
    ASSERT_FALSE(byMenu.empty());
    // The key reaches the window wherever the focus is in it, the line list too.
    platform::WidgetOf(Control(IDC_LINELIST))->setFocus();
    auto byKey = BoxesAfter([&] { QTest::keyClick(QApplication::focusWidget(), r.key, Qt::ControlModifier); });
    ASSERT_EQ(byKey.size(), byMenu.size());
    for (size_t i = 0; i < byKey.size(); ++i) {
      EXPECT_EQ(byKey[i].caption, byMenu[i].caption);
      EXPECT_EQ(byKey[i].text, byMenu[i].text);
    }
    EXPECT_TRUE(IsWindow(MainWindow()));
  }
}

TEST_F(DesktopUseTest, F1OpensHelp) {
  ASSERT_FALSE(platform::HelpWindowOpen());
  QTest::keyClick(top, Qt::Key_F1);
  Pump();
  EXPECT_TRUE(platform::HelpWindowOpen());
  EXPECT_EQ(platform::MenuActionOf(MainWindow(), CMD_HELP)->shortcut(), QKeySequence(Qt::Key_F1));
}

// A click on "Size" or "Quality" explains as a click on the square beside it.
TEST_F(DesktopUseTest, AnIndicatorsLabelTakesTheSquaresClick) {
  const struct {
    WORD square;
    int16_t label;
    const char* text;
  } rows[] = {{CMD_SIZEINDICATOR, CMD_SIZELABEL, "Size"}, {CMD_QUALITYINDICATOR, CMD_QUALITYLABEL, "Quality"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(ControlText(r.label), r.text);
    auto bySquare = BoxesAfter([&] { QTest::mouseClick(platform::WidgetOf(Control(r.square)), Qt::LeftButton); });
    auto byLabel = BoxesAfter([&] { QTest::mouseClick(platform::WidgetOf(Control(r.label)), Qt::LeftButton); });
    ASSERT_EQ(bySquare.size(), 1u);
    ASSERT_EQ(byLabel.size(), 1u);
    EXPECT_EQ(byLabel[0].caption, bySquare[0].caption);
    EXPECT_EQ(byLabel[0].text, bySquare[0].text);
  }
  // Other labels stay deaf.
  auto byOther = BoxesAfter([&] { QTest::mouseClick(platform::WidgetOf(Control(IDC_FONTFACE)), Qt::LeftButton); });
  EXPECT_TRUE(byOther.empty());
}

std::string TitleOf(HWND window) {
  char text[256] = {};
  GetWindowText(window, text, sizeof text);
  return text;
}

// The title names the loaded text, by its name without the folder; Clear
// takes the name off again. Save's dialog starts in the text's folder until
// an image was saved, then beside that image.
TEST_F(DesktopUseTest, TheTitleNamesTheTextAndSaveStartsInItsFolder) {
  const std::string folder = testing_support::TempDir("title");
  const std::string path = testing_support::WriteFile(folder + "/notes.txt", "one line\r\ntwo\r\n");
  EXPECT_EQ(TitleOf(MainWindow()), "Scribeplot");
  platform::DropFiles(MainWindow(), {path});
  Pump();
  ASSERT_EQ(app.sourceText.lineCount, 2);
  EXPECT_EQ(TitleOf(MainWindow()), "Scribeplot - notes.txt");
  EXPECT_EQ(platform::WidgetOf(MainWindow())->windowTitle().toStdString(), "Scribeplot - notes.txt");

  std::vector<std::string> starts;
  const std::string saved = testing_support::TempDir("saved") + "/out.bmp";
  platform::SetFileDialogHook([&](OPENFILENAME& record, bool save) -> BOOL {
    EXPECT_TRUE(save);
    starts.push_back(record.lpstrInitialDir ? record.lpstrInitialDir : "");
    platform::FillFileDialogResult(record, saved);
    return TRUE;
  });
  Command(CMD_SELECTALL);
  Command(CMD_SAVE);
  Command(CMD_SAVE);
  platform::SetFileDialogHook(nullptr);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], folder);
  EXPECT_EQ(starts[1], "");  // the buffer names the image saved: its folder it is
  EXPECT_EQ(std::string(app.saveFileBuffer), saved);

  Command(CMD_CLEAR);
  EXPECT_EQ(TitleOf(MainWindow()), "Scribeplot");
}

// The six size windows are the main window's tool windows (no taskbar entry
// of their own, kept above it); the dialogs that take keys stay windows of
// their own kind.
TEST_F(DesktopUseTest, SizeWindowsAreToolWindowsOfTheMainWindow) {
  const struct {
    WORD command;
    HWND AppState::*member;
  } rows[] = {{CMD_DISPLAYSIZE, &AppState::displaySizeWindow}, {CMD_PAGESIZE, &AppState::pageSizeWindow},
              {CMD_SOURCESIZE, &AppState::sourceSizeWindow},   {CMD_LOGICALSIZE, &AppState::logicalSizeWindow},
              {CMD_SAVEDSIZE, &AppState::savedSizeWindow},     {CMD_PRINTEDSIZE, &AppState::printedSizeWindow}};
  for (const auto& r : rows) {
    Command(r.command);
    HWND window = app.*(r.member);
    ASSERT_NE(window, 0);
    QWidget* widget = platform::WidgetOf(window);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->windowType(), Qt::Tool) << widget->windowTitle().toStdString();
    EXPECT_EQ(widget->parentWidget(), top);
  }
  EXPECT_EQ(top->windowType() == Qt::Tool, false);
}

// The family fontconfig's own tool picks for a pattern (its first name).
std::string FcMatchFamily(const std::string& pattern) {
  std::string command = "fc-match -f '%{family[0]}' '" + pattern + "'";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// The status line names the face the list is drawn with, as the font dialog
// does, not the name the settings ask for.
TEST_F(DesktopUseTest, TheStatusLineNamesTheMatchedFace) {
  const std::string matched = FcMatchFamily("FixedSys:spacing=mono");
  ASSERT_FALSE(matched.empty());
  EXPECT_STREQ(app.listFont.lfFaceName, "FixedSys");
  EXPECT_EQ(ControlText(IDC_FONTFACE), matched);
  EXPECT_NE(ControlText(IDC_FONTFACE), "FixedSys");

  platform::SetFontDialogHook([](CHOOSEFONT& choose) {
    *choose.lpLogFont = LOGFONT();
    choose.lpLogFont->lfHeight = -16;
    std::strcpy(choose.lpLogFont->lfFaceName, "DejaVu Serif");
    return TRUE;
  });
  Command(CMD_FONTS);
  platform::SetFontDialogHook(nullptr);
  EXPECT_EQ(ControlText(IDC_FONTFACE), FcMatchFamily("DejaVu Serif"));
}

RECT ClientRectOf(HWND window, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  return RECT{static_cast<int16_t>(r.left - origin.x), static_cast<int16_t>(r.top - origin.y),
              static_cast<int16_t>(r.right - origin.x), static_cast<int16_t>(r.bottom - origin.y)};
}

// A larger main window gives its room to the line list; the controls under
// it move down with the bottom edge, each keeping its place across (but the
// status line's: its face name widens, its indicators and free memory stay
// at the right edge), and the name above it widens; the stored rectangle
// has the new size. Back at the template's size everything is where it was.
TEST_F(DesktopUseTest, TheLineListGrowsWithTheWindow) {
  HWND window = MainWindow();
  const std::vector<int16_t> ids = {IDC_LINELIST, IDC_FILENAME, CMD_HELP, CMD_EXIT, IDC_FONTFACE,
                                    IDC_FREEMEMORY, IDC_SIZEINDICATOR, CMD_QUALITYLABEL};
  std::vector<RECT> before;
  for (int16_t id : ids) before.push_back(ClientRectOf(window, Control(id)));
  RECT start;
  GetWindowRect(window, &start);
  const int16_t width = static_cast<int16_t>(start.right - start.left);
  const int16_t height = static_cast<int16_t>(start.bottom - start.top);

  MoveWindow(window, start.left, start.top, static_cast<int16_t>(width + 200), static_cast<int16_t>(height + 120), TRUE);
  Pump();
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    RECT now = ClientRectOf(window, Control(ids[i]));
    const RECT& was = before[i];
    const bool atRight = ids[i] == IDC_FREEMEMORY || ids[i] == IDC_SIZEINDICATOR || ids[i] == CMD_QUALITYLABEL;
    EXPECT_EQ(now.left, was.left + (atRight ? 200 : 0));
    if (ids[i] == IDC_FONTFACE) {
      EXPECT_EQ(now.top, was.top + 120);
      EXPECT_EQ(now.right - now.left, was.right - was.left + 200);
    } else if (ids[i] == IDC_LINELIST) {
      EXPECT_EQ(now.top, was.top);
      EXPECT_EQ(now.right - now.left, was.right - was.left + 200);
      EXPECT_EQ(now.bottom - now.top, was.bottom - was.top + 120);
    } else if (ids[i] == IDC_FILENAME) {
      EXPECT_EQ(now.top, was.top);
      EXPECT_EQ(now.right - now.left, was.right - was.left + 200);
    } else {
      EXPECT_EQ(now.top, was.top + 120);
      EXPECT_EQ(now.right - now.left, was.right - was.left);
      EXPECT_EQ(now.bottom - now.top, was.bottom - was.top);
    }
  }
  EXPECT_EQ(app.mainWindowRect.right - app.mainWindowRect.left, width + 200);
  EXPECT_EQ(app.mainWindowRect.bottom - app.mainWindowRect.top, height + 120);

  MoveWindow(window, start.left, start.top, width, height, TRUE);
  Pump();
  for (size_t i = 0; i < ids.size(); ++i) {
    RECT now = ClientRectOf(window, Control(ids[i]));
    EXPECT_EQ((std::vector<int>{now.left, now.top, now.right, now.bottom}),
              (std::vector<int>{before[i].left, before[i].top, before[i].right, before[i].bottom}))
        << ids[i];
  }
}

// The override cursor's shape, or -1 when the ordinary cursors show.
int CursorShape() {
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor ? static_cast<int>(cursor->shape()) : -1;
}

// A message sink that notes the cursor each box is shown under, and records
// the box as the fixture's sink does.
std::vector<int> gShapesAtBoxes;
int16_t NoteCursorAtBox(HWND owner, const char* text, const char* caption, UINT style) {
  gShapesAtBoxes.push_back(CursorShape());
  platform::RecordedMessageBoxes().push_back(platform::MessageBoxRecord{owner, text, caption, style});
  return IDOK;
}

// Copy shows its format bar and Save its failure while the wait cursor is
// up: the arrow shows while the bar or the box waits for the user, the wait
// cursor comes back after it while the command goes on, and the command's
// end takes it away.
TEST_F(DesktopUseTest, TheWaitCursorGivesWayToModalDialogsAndBoxes) {
  LoadLines({"a line to copy", "and another"});
  Command(CMD_SELECTALL);
  ASSERT_EQ(CursorShape(), -1);

  std::vector<int> atBar;
  platform::SetDialogBoxHook([&](HWND dialog) {
    atBar.push_back(CursorShape());
    EndDialog(dialog, 2);  // the bar's second format
  });
  Command(CMD_COPY);
  platform::SetDialogBoxHook(nullptr);
  EXPECT_EQ(atBar, std::vector<int>{-1});
  EXPECT_EQ(CursorShape(), -1) << "the command's end takes the wait cursor away";

  // Outside any command the wait cursor stays the wait cursor after a box.
  SetCursor(LoadCursor(0, IDC_WAIT));
  ASSERT_EQ(CursorShape(), Qt::WaitCursor);
  gShapesAtBoxes.clear();
  platform::SetMessageSink(NoteCursorAtBox);
  MessageBox(MainWindow(), "text", "caption", MB_ICONINFORMATION);
  EXPECT_EQ(gShapesAtBoxes, std::vector<int>{-1});
  EXPECT_EQ(CursorShape(), Qt::WaitCursor);
  SetCursor(LoadCursor(0, IDC_ARROW));
  EXPECT_EQ(CursorShape(), -1);

  // Save's failure to create the file: the box comes under the wait cursor.
  gShapesAtBoxes.clear();
  ClearBoxes();
  const std::string path = testing_support::TempDir("cursor") + "/out.bmp";
  platform::SetFileDialogHook([&](OPENFILENAME& record, bool) {
    platform::FillFileDialogResult(record, path);
    return TRUE;
  });
  platform::SetFault(platform::Fault::FileCreate);
  Command(CMD_SAVE);
  platform::SetFileDialogHook(nullptr);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(gShapesAtBoxes, std::vector<int>{-1});
  EXPECT_EQ(CursorShape(), -1);
  platform::RecordMessageBoxes(true, IDOK);  // the fixture's sink again
}

// Text and background of one colour (Monochrome makes navy text white on
// white): the list shows the lines in the window's own colours, readable,
// while the Quality indicator stays red for the blank image.
TEST_F(DesktopUseTest, TheListStaysReadableWhenTheColoursAreOne) {
  // The first line unselected (a selected one shows in the selection's
  // colours), the second selected, so the image's problems are rated.
  LoadLines({"MMMMMMMM WWWWWWWW", "########"});
  platform::UserSelectListItems(Control(IDC_LINELIST), {1});
  Pump();
  platform::SetDialogBoxHook([](HWND dialog) { EndDialog(dialog, 1); });
  struct Row {
    COLORREF text, background;
    bool same;
  } rows[] = {{RGB(0, 0, 128), RGB(255, 255, 255), false},
              {RGB(255, 255, 255), RGB(255, 255, 255), true},
              {RGB(0, 0, 0), RGB(0, 0, 0), true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.same ? "one colour" : "two colours");
    app.txtColor = r.text;
    app.bkgColor = r.background;
    Command(CMD_COLORS);
    const COLORREF paper = r.same ? GetSysColor(COLOR_WINDOW) : r.background;
    const COLORREF ink = r.same ? GetSysColor(COLOR_WINDOWTEXT) : r.text;
    ASSERT_NE(paper, ink);
    EXPECT_EQ(platform::BrushOf(app.listBrush)->color, paper);
    EXPECT_EQ(app.qualityColor == app.RatingRed, r.same);

    // What the screen shows: the list's pixels hold both tones.
    QWidget* list = platform::WidgetOf(Control(IDC_LINELIST));
    QImage shot = list->grab().toImage();
    int paperPixels = 0, inkPixels = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        QRgb p = shot.pixel(x, y);
        COLORREF c = RGB(qRed(p), qGreen(p), qBlue(p));
        paperPixels += c == paper;
        inkPixels += c == ink;
      }
    EXPECT_GT(paperPixels, shot.width() * shot.height() / 2);
    EXPECT_GT(inkPixels, 20);
  }
  platform::SetDialogBoxHook(nullptr);
}

// Buttons the template sets edge to edge (Save and Print, Copy and Preview)
// keep a gap: each is drawn a pixel inside its rectangle, its outer columns
// the window's own colour.
TEST_F(DesktopUseTest, ButtonsEdgeToEdgeKeepAGap) {
  for (int16_t id : {CMD_SAVE, CMD_PRINT, CMD_COPY, CMD_PREVIEW}) {
    SCOPED_TRACE(id);
    QWidget* button = platform::WidgetOf(Control(id));
    ASSERT_NE(button, nullptr);
    const QImage shot = button->grab().toImage();
    const QColor window = top->palette().color(QPalette::Window);
    const int middle = shot.height() / 2;
    EXPECT_EQ(shot.pixelColor(0, middle).rgb(), window.rgb());
    EXPECT_EQ(shot.pixelColor(shot.width() - 1, middle).rgb(), window.rgb());
    EXPECT_NE(shot.pixelColor(2, middle).rgb(), window.rgb()) << "the bevel";
  }
}

// The status line shows a long face name whole, clear of the indicators
// after it; one longer than the window has room for is cut with an
// ellipsis (its whole name the tooltip) until the window is widened enough.
TEST_F(DesktopUseTest, TheStatusLineShowsTheWholeFaceName) {
  HWND window = MainWindow();
  QWidget* label = platform::WidgetOf(Control(IDC_FONTFACE));
  ASSERT_NE(label, nullptr);
  SetDlgItemText(window, IDC_FONTFACE, "DejaVu Math TeX Gyre");
  SetDlgItemInt(window, IDC_FONTPOINTS, 28, FALSE);
  Pump();
  label->grab();
  EXPECT_EQ(label->toolTip().toStdString(), "");
  const QFontMetrics metrics(label->font());
  EXPECT_GE(label->width(), metrics.horizontalAdvance(QStringLiteral("DejaVu Math TeX Gyre")));
  // Nothing after it on the line overlaps it, and the line ends inside the window.
  const RECT face = ClientRectOf(window, Control(IDC_FONTFACE));
  RECT client;
  GetClientRect(window, &client);
  for (int16_t id : std::vector<int16_t>{IDC_FONTPOINTS, IDC_SIZEINDICATOR, CMD_SIZELABEL, IDC_QUALITYINDICATOR, CMD_QUALITYLABEL,
                     IDC_FREEMEMORY}) {
    SCOPED_TRACE(id);
    const RECT other = ClientRectOf(window, Control(id));
    EXPECT_TRUE(other.right <= face.left || other.left >= face.right);
    EXPECT_LE(other.right, client.right);
  }
  // A name the window is too narrow for, then a window wide enough.
  const char* longName = "DejaVu Math TeX Gyre Pagella Extra Long Name";
  SetDlgItemText(window, IDC_FONTFACE, longName);
  Pump();
  label->grab();
  EXPECT_EQ(label->toolTip().toStdString(), longName);
  RECT start;
  GetWindowRect(window, &start);
  const int more = metrics.horizontalAdvance(QString::fromLatin1(longName)) - label->width() + 2;
  MoveWindow(window, start.left, start.top, static_cast<int16_t>(start.right - start.left + more),
             static_cast<int16_t>(start.bottom - start.top), TRUE);
  Pump();
  label->grab();
  EXPECT_EQ(label->toolTip().toStdString(), "");
  MoveWindow(window, start.left, start.top, static_cast<int16_t>(start.right - start.left),
             static_cast<int16_t>(start.bottom - start.top), TRUE);
}

// A face name wider than its place on the status line is cut with an
// ellipsis and the whole name is its tooltip; one that fits has none.
TEST_F(DesktopUseTest, ALongFaceNameIsCutWithItsWholeNameAsTooltip) {
  QWidget* label = platform::WidgetOf(Control(IDC_FONTFACE));
  ASSERT_NE(label, nullptr);
  const struct {
    const char* text;
    bool cut;
  } rows[] = {{"DejaVu Math TeX Gyre Pagella Extra Long Name", true}, {"Mono", false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    SetDlgItemText(MainWindow(), IDC_FONTFACE, r.text);
    Pump();
    label->grab();  // painted as on the screen
    EXPECT_EQ(label->toolTip().toStdString(), r.cut ? r.text : "");
  }
}

}  // namespace
