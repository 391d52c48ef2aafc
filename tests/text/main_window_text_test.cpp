// Opening, dropping and selecting through the real main window on the
// offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/ids.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"
#include "platform/window_test_hooks.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Each test starts the program, writes small text files into its own temporary folder, and feeds
// them in through a dropped path, a Qt drop event, or the Open command with the file dialog
// answered by a hook. The outcome is then read from two sides: what the controls show, through
// list box messages and control texts, and what the global app record holds in fileName and
// sourceText. Message boxes are collected in Boxes(), so a test can also prove that nothing was
// reported. A loaded text blocks further opening or dropping until CMD_CLEAR, which makes the
// order of commands matter.
class TextCommands : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    dir_ = testing_support::TempDir("text-commands");
  }

  // File > Open, the dialog answered with path (and so for any later dialog).
  void OpenThroughDialog(const std::string& path) {
    // The path is captured by value because the hook stays installed after this function has
    // returned and its reference parameter is gone.
    platform::SetFileDialogHook([path](OPENFILENAME& r, bool) -> BOOL {
      platform::FillFileDialogResult(r, path);
      return TRUE;
    });
    Command(CMD_OPEN);
  }

  // Reads the texts back from the list box itself, so a test compares what is displayed and not
  // what the loader stored. LB_GETTEXT is given no buffer size, so a line used in these tests has
  // to fit 256 bytes with its terminator.
  std::vector<std::string> Lines() {
    HWND list = Control(IDC_LINELIST);
    std::vector<std::string> lines;
    LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
    for (LRESULT k = 0; k < count; ++k) {
      char buffer[256] = {};
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(k), static_cast<LPARAM>(reinterpret_cast<intptr_t>(buffer)));
      lines.emplace_back(buffer);
    }
    return lines;
  }

  // The main window's widget: the one top-level widget the program shows.
  QWidget* MainWidget() {
    // Being visible is not enough, since a message box is a top-level widget too; the item view
    // inside marks the window with the line list. Null means no such window is showing.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->findChild<QAbstractItemView*>()) return w;
    return nullptr;
  }

  // Files dropped on the main window; true while the drop is not finished.
  bool DropPaths(const std::vector<std::string>& paths) {
    HDROP drop = platform::DropFiles(MainWindow(), paths);
    // A fatal ASSERT compiles only in a function returning void, so a refused drop is recorded
    // here and the function carries on.
    EXPECT_NE(drop, 0) << "the main window does not accept drops";
    Pump();
    return platform::DropAlive(drop);
  }

  // Drops the URLs on the main window's widget as a file manager would.
  void Drop(const QList<QUrl>& urls) {
    QWidget* widget = MainWidget();
    ASSERT_NE(widget, nullptr);
    // Events go to the native window object, not the widget, so that Qt's own dispatch finds the
    // widget under the point, as with a real drag.
    QWindow* window = widget->windowHandle();
    ASSERT_NE(window, nullptr);
    QMimeData data;
    data.setUrls(urls);
    QPoint at(widget->width() / 2, widget->height() / 2);
    // The enter event has to come first: Qt picks the target widget there and ignores a drop that
    // has none. Both events are sent synchronously, so the mime data on the stack outlives their
    // use.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    Pump();
  }

  std::string Fixture(const std::string& name, const std::string& bytes) {
    return testing_support::WriteFile(dir_ + "/" + name, bytes);
  }

  std::string dir_;
};

TEST_F(TextCommands, ADropWhileATextIsLoadedIsRefusedAndChangesNothing) {
  ASSERT_NE(StartProgram(), 0);
  std::string first = Fixture("first.txt", "one\r\ntwo\r\n");
  // False means the drop handle has been released, so this checks the cleanup as well as the
  // loading.
  EXPECT_FALSE(DropPaths({first}));
  ASSERT_EQ(Lines(), (std::vector<std::string>{"one", "two"}));
  ASSERT_EQ(std::string(app.fileName), first);
  EXPECT_TRUE(Boxes().empty());

  std::string second = Fixture("second.txt", "three\r\n");
  EXPECT_FALSE(DropPaths({second}));  // refused, and still finished
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "To OPEN or DROP, first CLEAR the file currently in Scribeplot.");
  EXPECT_EQ(Boxes()[0].caption, "Scribeplot contains a File !");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(app.sourceText.lineCount, 2);
  EXPECT_EQ(std::string(app.fileName), first);
}

TEST_F(TextCommands, ADropLoadsOnlyTheFirstFile) {
  ASSERT_NE(StartProgram(), 0);
  std::string a = Fixture("a.txt", "from a\r\n");
  std::string b = Fixture("b.txt", "from b\r\n");
  std::string c = Fixture("c.txt", "from c\r\n");
  // The other two paths are passed over silently: not appended to the list, and not reported as a
  // refusal either.
  EXPECT_FALSE(DropPaths({a, b, c}));
  EXPECT_EQ(Lines(), std::vector<std::string>{"from a"});
  EXPECT_EQ(std::string(app.fileName), a);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(TextCommands, AQtDropLoadsLocalFilesOnly) {
  ASSERT_NE(StartProgram(), 0);
  // A web address leaves the window empty and raises no box, so the local file dropped next meets
  // no loaded text.
  Drop({QUrl("https://example.org/notes.txt")});
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(Boxes().empty());
  std::string a = Fixture("a.txt", "from a\r\n");
  Drop({QUrl::fromLocalFile(QString::fromStdString(a))});
  EXPECT_EQ(Lines(), std::vector<std::string>{"from a"});
  EXPECT_EQ(std::string(app.fileName), a);
}

TEST_F(TextCommands, OpenAfterClearLoadsTheChosenFile) {
  ASSERT_NE(StartProgram(), 0);
  // The last line has no line end on purpose; it must still count as the third line.
  std::string path = Fixture("chosen.txt", "alpha\r\nbeta\r\ngamma");
  int dialogs = 0;
  platform::SetFileDialogHook([&](OPENFILENAME& r, bool save) -> BOOL {
    ++dialogs;
    EXPECT_FALSE(save);
    EXPECT_EQ(r.Flags, 0x1804u);
    platform::FillFileDialogResult(r, path);
    return TRUE;
  });
  LoadLines({"old"});
  Command(CMD_OPEN);  // refused: a text is loaded
  // Zero calls show that the refusal comes before the dialog is opened, not after a file was
  // chosen.
  EXPECT_EQ(dialogs, 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "To OPEN or DROP, first CLEAR the file currently in Scribeplot.");
  // Removes the expected refusal so that the later check for no boxes covers just the second open.
  ClearBoxes();

  Command(CMD_CLEAR);
  EXPECT_TRUE(Lines().empty());
  Command(CMD_OPEN);
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Lines(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(app.sourceText.lineCount, 3);
  EXPECT_EQ(app.sourceText.longestLine, 5);
  // Line ends are left out of the total: 5 + 4 + 5 = 14.
  EXPECT_EQ(app.sourceText.charCount, 14);
  EXPECT_GT(app.sourceText.lineHeight, 0);
  EXPECT_GT(app.sourceText.widestLine, 0);
  EXPECT_EQ(std::string(app.fileName), path);
  EXPECT_EQ(std::string(app.openFileBuffer), path);
}

TEST_F(TextCommands, AFailedOpenReportsAndKeepsThePathTried) {
  ASSERT_NE(StartProgram(), 0);
  std::string missing = dir_ + "/gone.txt";
  OpenThroughDialog(missing);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "File System");
  EXPECT_TRUE(Lines().empty());
  // The name is stored even though nothing was loaded, so a filled fileName alone does not mean
  // that a text is present.
  EXPECT_EQ(std::string(app.fileName), missing);

  // A cancelled dialog loads nothing and says nothing.
  ClearBoxes();
  platform::SetFileDialogHook([](OPENFILENAME&, bool) -> BOOL { return FALSE; });
  Command(CMD_OPEN);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Lines().empty());
}

TEST_F(TextCommands, SelectAllADoubleClickAndSelectAllAgain) {
  ASSERT_NE(StartProgram(), 0);
  std::string path = Fixture("three.txt", "one\r\ntwo\r\nthree\r\n");
  OpenThroughDialog(path);
  ASSERT_EQ(app.sourceText.lineCount, 3);
  HWND list = Control(IDC_LINELIST);
  EXPECT_EQ(ControlText(IDC_SELECTALL), "Select All");

  Command(CMD_SELECTALL);
  // The label names what the next press will do, so it flips as soon as everything is selected.
  EXPECT_EQ(ControlText(IDC_SELECTALL), "UnSelect All");
  EXPECT_EQ(app.sourceText.selectAll, 1);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 3);
  EXPECT_EQ(app.sourceText.selectedCount, 3);  // taken from the posted notification
  EXPECT_EQ(app.sourceText.selectionHeight, 3 * app.sourceText.lineHeight);

  // A double click in the list deselects everything.
  platform::UserDoubleClickList(list);
  // The count in app follows from a posted notification, so messages must be processed before it
  // is read.
  Pump();
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 0);
  EXPECT_EQ(app.sourceText.selectedCount, 0);
  EXPECT_EQ(app.sourceText.selectionHeight, 0);
  // The double click empties the selection but leaves the toggle on. The next command therefore
  // switches it off and selects nothing, instead of selecting all three lines again.
  EXPECT_EQ(ControlText(IDC_SELECTALL), "UnSelect All");

  Command(CMD_SELECTALL);
  EXPECT_EQ(ControlText(IDC_SELECTALL), "Select All");
  EXPECT_EQ(app.sourceText.selectAll, 0);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 0);
  EXPECT_EQ(app.sourceText.selectedCount, 0);

  // And Clear offers "Select All" whatever the toggle was.
  Command(CMD_SELECTALL);
  // Confirms that the toggle is on before clearing; otherwise the reset below would pass without
  // having done anything.
  ASSERT_EQ(ControlText(IDC_SELECTALL), "UnSelect All");
  Command(CMD_CLEAR);
  EXPECT_EQ(ControlText(IDC_SELECTALL), "Select All");
  EXPECT_EQ(app.sourceText.selectAll, 0);
  EXPECT_EQ(app.sourceText.selectedCount, 0);
}

TEST_F(TextCommands, AUserSelectionIsCountedAndMeasured) {
  ASSERT_NE(StartProgram(), 0);
  std::string path = Fixture("four.txt", "a\r\nb\r\nc\r\nd\r\n");
  OpenThroughDialog(path);
  HWND list = Control(IDC_LINELIST);
  platform::UserSelectListItems(list, {0, 1, 3});
  Pump();
  EXPECT_EQ(app.sourceText.selectedCount, 3);
  EXPECT_EQ(app.sourceText.selectionHeight, 3 * app.sourceText.lineHeight);
  // A new selection replaces the earlier one, so the count drops from 3 to 1 and the height to a
  // single line.
  platform::UserSelectListItems(list, {2});
  Pump();
  EXPECT_EQ(app.sourceText.selectedCount, 1);
  EXPECT_EQ(app.sourceText.selectionHeight, app.sourceText.lineHeight);
}

}  // namespace

namespace {

TEST_F(TextCommands, BytesAbove127AreShownAsWindows1252Characters) {
  ASSERT_NE(StartProgram(), 0);
  // A hex escape takes in every hex digit that follows, so each one here is followed by a space, a
  // non-hex letter or a backslash. One input byte becomes two or three in UTF-8: E9 turns into C3
  // A9, and 80 into E2 82 AC.
  std::string path = Fixture("cp1252.txt", "\x80 caf\xE9 \x93quoted\x94 \x85\r\n");
  OpenThroughDialog(path);
  // The list holds the characters as UTF-8.
  ASSERT_EQ(Lines(), std::vector<std::string>{"\xE2\x82\xAC caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\xA6"});
  // Looks past the list box messages at the model behind the view, since a wrong conversion
  // between the two would not show in Lines().
  QAbstractItemView* view = MainWidget()->findChild<QAbstractItemView*>();
  ASSERT_NE(view, nullptr);
  QString shown = view->model()->index(0, 0).data(Qt::DisplayRole).toString();
  EXPECT_EQ(shown, QString::fromUtf8("\u20AC caf\u00E9 \u201Cquoted\u201D \u2026"));
}

}  // namespace
