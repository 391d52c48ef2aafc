// The Qt back end on the offscreen platform: widgets made from templates,
// the user's actions arriving as messages, menus, owner-drawn buttons,
// control colours, drops, the wait cursor, message boxes and help.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/qt_window.h"
#include "platform/resources_registry.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "platform/window_core.h"

namespace {

// Main window's controls in creation order, which is also the Tab order. The group box comes after
// the Help and About buttons it surrounds, so creation order alone would put it on top of them;
// the first test checks that the button still wins the hit test. The entry with id -1 cannot be
// looked up by id, so loops over this table skip it.
const DlgItemTemplate kItems[] = {
    {1028, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "Help", 6, 136, 30, 11},
    {1031, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP, "About...", 6, 148, 30, 11},
    {1048, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, "", 87, 124, 6, 6},
    {-1, "button", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, "", 3, 130, 217, 31},
    {1026, "listbox",
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_EXTENDEDSEL |
         LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
     "", 4, 14, 216, 108},
    {1089, "static", WS_CHILD | WS_VISIBLE | SS_LEFT, "FixedSys", 26, 123, 57, 8},
    {1050, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, "Check", 150, 123, 40, 10},
    {1051, "edit", WS_CHILD | WS_VISIBLE | WS_TABSTOP, "12", 190, 3, 30, 10},
};
// WS_VISIBLE makes this window appear as it is created, without a ShowWindow call. Its class name
// ties it to the class registered in SetUp, and so to QTMAINPROC and the menu. The final 8 must
// match the number of entries in kItems.
const DlgTemplate kMain = {"QTMAIN", 0,
                           WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                           11, 30, 224, 173, nullptr, "Qt_Main", "Scribeplot", "System", 10, kItems, 8};
// Id 1 is IDOK, the command the dialog procedures below wait for. The edit 301 is where the Enter
// key is pressed, to show that the key reaches the default button and not the control that has the
// focus.
const DlgItemTemplate kDlgItems[] = {
    {1, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "Ok", 10, 40, 30, 14},
    {301, "edit", WS_CHILD | WS_VISIBLE | WS_TABSTOP, "", 10, 10, 40, 12},
};
// There is no class name and no WS_VISIBLE here. Tests that create dialog 6 modeless call
// ShowWindow themselves, while DialogBox runs it modally.
const DlgTemplate kModal = {nullptr, 6, WS_CAPTION | DS_MODALFRAME, 20, 20, 120, 60, nullptr, nullptr, "Modal",
                            "System", 10, kDlgItems, 2};
// A dialog whose first control is an edit with a value in it.
const DlgItemTemplate kEditFirstItems[] = {
    {401, "edit", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, "10.25", 10, 10, 40, 12},
    {1, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "Ok", 10, 40, 30, 14},
};
// The edit comes first so that it takes the dialog's first focus. Its text is not empty, so a
// selection made by that focus can be told from none.
const DlgTemplate kEditFirst = {nullptr, 8, WS_CAPTION | DS_MODALFRAME, 20, 20, 120, 60, nullptr, nullptr,
                                "Edit first", "System", 10, kEditFirstItems, 2};

// The second field is the command id that arrives as wParam of WM_COMMAND. The popup entry in kTop
// has id 0 and a submenu instead, and kMenu's id 9 is what the window class names as "9".
const MenuItemTemplate kViewItems[] = {{"&Display Size", 1035, nullptr, 0}, {"&Page Size", 1033, nullptr, 0}};
const MenuItemTemplate kTop[] = {{"&View", 0, kViewItems, 2}};
const MenuTemplate kMenu = {9, kTop, 1};
// Two groups of radio buttons, as in the page setup dialog.
constexpr DWORD kRadio = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
// WS_GROUP starts a group at 501 and again at 503, and in each group just the first button is a
// tab stop. The group box between them has no WS_GROUP, so it falls in the first group's run and
// arrow keys have to step over it.
const DlgItemTemplate kRadioItems[] = {
    {501, "button", kRadio | WS_GROUP | WS_TABSTOP, "Scale up", 10, 10, 60, 10},
    {502, "button", kRadio, "Pad", 10, 22, 60, 10},
    {-1, "button", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, "Reduce", 8, 34, 70, 30},
    {503, "button", kRadio | WS_GROUP | WS_TABSTOP, "Scale down", 10, 42, 60, 10},
    {504, "button", kRadio, "Truncate", 10, 54, 60, 10},
};
const DlgTemplate kRadios = {nullptr, 10, WS_CAPTION, 20, 20, 120, 80, nullptr, nullptr, "Radios", "System", 10,
                             kRadioItems, 5};
// The lengths of this table and of kMenus are passed by hand in SetUp, as 4 and 1. A template
// added here also needs the count there changed.
const DlgTemplate* const kDialogs[] = {&kMain, &kModal, &kEditFirst, &kRadios};
const MenuTemplate* const kMenus[] = {&kMenu};

// One message as the procedure received it. For WM_DRAWITEM lParam is a pointer to a structure
// belonging to the sender, so tests look at wParam of a recorded one and leave the pointer alone.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Messages in order of arrival, including those handed on to DefWindowProc. SetUp empties it
// before the window is created, so creation messages are in it; a test that counts or expects
// nothing clears it again just before the action.
std::vector<Seen> gSeen;
// Fill colour for the owner-drawn button, read at each WM_DRAWITEM. Changing it between two paints
// shows whether the procedure is asked again or an old picture is reused.
COLORREF gIndicator = RGB(0, 224, 0);
// Brushes returned from WM_CTLCOLOR. Their colours differ from the text background colours set in
// the same message, so a pixel tells which of the two painted it.
HBRUSH gStaticBrush = 0;
HBRUSH gListBrush = 0;
// Reply to WM_QUERYENDSESSION: nonzero agrees to end the session, 0 refuses.
LRESULT gEndAnswer = 1;
// Reply to a maximise request. As the message does not go on to DefWindowProc, 0 leaves the window
// as it was.
LRESULT gMaximizeAnswer = 0;

// Records the message before deciding on it, so that refused and swallowed messages are seen by
// the tests too. Parameters use the 16-bit packing: for WM_COMMAND the id is in wParam, the
// control's handle in the low word of lParam and the notification code in the high word.
LRESULT QTMAINPROC(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  gSeen.push_back(Seen{message, wParam, lParam});
  switch (message) {
    case WM_CLOSE: return 0;  // refuses, as with a file loaded
    case WM_COMMAND: return 0;
    case WM_DROPFILES: return 0;
    case WM_CTLCOLOR:
      // The high word of lParam gives the kind of control and the low word its handle, while
      // wParam is the device context. The colours set on that context apply to the text and its
      // cell; the returned brush covers the rest of the control.
      if (HIWORD(lParam) == CTLCOLOR_STATIC) {
        SetBkColor(static_cast<HDC>(wParam), RGB(0, 0, 255));
        SetTextColor(static_cast<HDC>(wParam), RGB(255, 255, 0));
        return gStaticBrush;
      }
      if (HIWORD(lParam) == CTLCOLOR_LISTBOX) {
        SetBkColor(static_cast<HDC>(wParam), RGB(255, 255, 200));
        SetTextColor(static_cast<HDC>(wParam), RGB(0, 0, 128));
        return gListBrush;
      }
      return 0;
    case WM_QUERYENDSESSION:
      return gEndAnswer;
    // The fill comes before the frame, since the other order would paint over the black edge. The
    // brush belongs to this call and is deleted once FillRect has used it; the black brush is a
    // stock object and is not deleted.
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      HBRUSH brush = CreateSolidBrush(gIndicator);
      FillRect(item->hDC, &item->rcItem, brush);
      FrameRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      DeleteObject(brush);
      return 0;
    }
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of a system command internally, so they are masked off
      // before comparing. A maximise sent as 0xF032 becomes 0xF030, which is SC_MAXIMIZE.
      if ((wParam & 0xFFF0) == SC_MAXIMIZE) return gMaximizeAnswer;
      return DefWindowProc(w, message, wParam, lParam);
    default: return DefWindowProc(w, message, wParam, lParam);
  }
}

// Returns copies in order of arrival. The result therefore stays valid when gSeen is cleared or
// grows while more messages are pumped.
std::vector<Seen> Of(UINT message) {
  std::vector<Seen> out;
  for (const Seen& s : gSeen)
    if (s.message == message) out.push_back(s);
  return out;
}

// Starts the platform afresh for each test and stops it afterwards, so windows, classes and focus
// do not carry over from one test to the next.
class WindowQtTest : public ::testing::Test {
 protected:
  // The order matters: the platform runs first, then the templates are installed, then the class
  // is registered, and after that the dialog that needs all three can be created. A failed
  // assertion here makes the test body be skipped, but TearDown still runs.
  void SetUp() override {
    // Qt requires the argc and argv given to QApplication to stay valid as long as the application
    // object, which is longer than this call. Hence the statics.
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    platform::Start(platform::Mode::Desktop, argc, argv);
    platform::ResourceSet r;
    r.dialogs = kDialogs;
    r.dialogCount = 4;
    r.menus = kMenus;
    r.menuCount = 1;
    r.helpText = "<h1>Scribeplot Help</h1><p>Converts a text file to a bitmap.</p>";
    platform::InstallResources(r);
    WNDCLASS wc;
    wc.lpfnWndProc = QTMAINPROC;
    // A dialog with a class of its own must reserve DLGWINDOWEXTRA bytes, where the dialog manager
    // keeps its state for the window.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "Qt_Main";
    wc.lpszMenuName = "9";
    ASSERT_TRUE(RegisterClass(&wc));
    gSeen.clear();
    gIndicator = RGB(0, 224, 0);
    // Both brushes must exist before CreateDialog. The window is visible from the start, so its
    // controls may be asked for colours as soon as it is made.
    gStaticBrush = CreateSolidBrush(RGB(192, 0, 0));
    gListBrush = CreateSolidBrush(RGB(200, 255, 200));
    gEndAnswer = 1;
    gMaximizeAnswer = 0;
    main_ = CreateDialog(1, "QTMAIN", 0, nullptr);
    ASSERT_NE(main_, 0);
    // Drains what creation queued, so that a test which calls GetMessage itself gets the message
    // it caused and not a leftover.
    platform::ProcessPendingMessages();
  }
  // The test hooks are put back before the platform stops, so a fault or recorded message box from
  // one test does not affect the next.
  void TearDown() override {
    platform::ClearFaults();
    platform::RecordMessageBoxes(false);
    platform::Stop();
  }
  // Goes from a control id to a handle to a widget, for the main window. Tests with other dialogs
  // spell out the same two steps with that dialog's handle.
  QWidget* W(int16_t id) { return platform::WidgetOf(GetDlgItem(main_, id)); }
  HWND main_ = 0;
};

// Compares the widgets with the template, using the font's real base units instead of fixed pixel
// numbers, since the font's size may differ between machines.
TEST_F(WindowQtTest, ControlsAreWidgetsAtTheirDialogUnitPlaces) {
  int16_t bw = 0, bh = 0;
  platform::Backend()->DialogBaseUnits("System", 10, bw, bh);
  ASSERT_GT(bw, 3);
  ASSERT_GT(bh, 8);
  QWidget* top = platform::WidgetOf(main_);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->isVisible());
  EXPECT_EQ(top->windowTitle(), "Scribeplot");
  QWidget* client = platform::ClientWidgetOf(main_);
  // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
  // base height. With base units of 8 by 16, 224 by 173 becomes 448 by 346 pixels. The template's
  // size is that of the client area, without frame or menu.
  EXPECT_EQ(client->width(), 224 * bw / 4);
  EXPECT_EQ(client->height(), 173 * bh / 8);
  for (const DlgItemTemplate& item : kItems) {
    if (item.id == -1) continue;
    QWidget* w = W(item.id);
    ASSERT_NE(w, nullptr) << item.id;
    EXPECT_EQ(w->parentWidget(), client);
    // Multiplication comes before the division, which drops the fraction. With a base width of 7,
    // x = 6 gives 42 / 4 = 10. Positions are relative to the client widget, which the preceding
    // check showed to be the parent.
    EXPECT_EQ(w->geometry(), QRect(item.x * bw / 4, item.y * bh / 8, item.cx * bw / 4, item.cy * bh / 8)) << item.id;
    EXPECT_TRUE(w->isVisible()) << item.id;
  }
  auto* help = qobject_cast<QPushButton*>(W(1028));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->text(), "Help");
  EXPECT_TRUE(help->isDefault());
  EXPECT_EQ(qobject_cast<QLabel*>(W(1089))->text(), "FixedSys");
  EXPECT_EQ(qobject_cast<QLineEdit*>(W(1051))->text(), "12");
  auto* list = qobject_cast<QListView*>(W(1026));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  // The group box lies behind the buttons it frames.
  QWidget* at = client->childAt(W(1028)->geometry().center());
  EXPECT_EQ(at, W(1028));
  // The model's rectangles are the widgets'.
  RECT r;
  // GetWindowRect answers in screen coordinates, so the widget's corner has to be mapped to global
  // ones before the two can be compared.
  GetWindowRect(GetDlgItem(main_, 1028), &r);
  QPoint global = W(1028)->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(r.left, global.x());
  EXPECT_EQ(r.top, global.y());
}

// The static text and the group box are left out of the expected list, because they lack
// WS_TABSTOP.
TEST_F(WindowQtTest, TabOrderIsTemplateOrder) {
  std::vector<QWidget*> expected = {W(1028), W(1031), W(1048), W(1026), W(1050), W(1051)};
  QWidget* w = expected.front();
  for (size_t i = 1; i < expected.size(); ++i) {
    QWidget* next = w->nextInFocusChain();
    // Qt's focus chain also holds widgets that are not Tab stops of the template, such as labels
    // and inner parts of controls. The loop steps over those but stops at any control in the
    // expected list, so one that is out of order fails the check instead of being skipped.
    while (next && !expected[i]->isAncestorOf(next) && next != expected[i] &&
           std::find(expected.begin(), expected.end(), next) == expected.end())
      next = next->nextInFocusChain();
    EXPECT_EQ(next, expected[i]) << i;
    // Continues from the expected control, not from the one found, so a single misplaced control
    // does not make all later steps fail.
    w = expected[i];
  }
}

// The messages are read straight after the click with no pumping in between, so this also requires
// that a click reaches the procedure before the mouse call returns.
TEST_F(WindowQtTest, ClickReachesTheProcedureAsCommand) {
  QTest::mouseClick(W(1031), Qt::LeftButton);
  auto commands = Of(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, 1031);
  EXPECT_EQ(LOWORD(commands[0].lParam), GetDlgItem(main_, 1031));
  EXPECT_EQ(HIWORD(commands[0].lParam), BN_CLICKED);
  // An automatic check box changes in the model and on the screen.
  QTest::mouseClick(W(1050), Qt::LeftButton);
  EXPECT_EQ(IsDlgButtonChecked(main_, 1050), 1u);
  EXPECT_TRUE(qobject_cast<QCheckBox*>(W(1050))->isChecked());
  // The opposite direction: a change made through the model has to show in the widget at once.
  CheckDlgButton(main_, 1050, 0);
  EXPECT_FALSE(qobject_cast<QCheckBox*>(W(1050))->isChecked());
  // Disabled: no command.
  gSeen.clear();
  EnableWindow(GetDlgItem(main_, 1031), FALSE);
  EXPECT_FALSE(W(1031)->isEnabled());
  QTest::mouseClick(W(1031), Qt::LeftButton);
  EXPECT_TRUE(Of(WM_COMMAND).empty());
}

// Works on both sides of the list box: mouse actions on the view are checked through list
// messages, and list messages are checked through the view.
TEST_F(WindowQtTest, ListSelectionGivesSelChangeAndTheModelFollows) {
  HWND list = GetDlgItem(main_, 1026);
  for (const char* s : {"first", "second", "third"})
    SendMessage(list, LB_INSERTSTRING, 0xFFFF, reinterpret_cast<LPARAM>(s));
  // Rows inserted by message are read from the view after pumping, which gives it the chance to
  // catch up with the model.
  platform::ProcessPendingMessages();
  auto* view = qobject_cast<QListView*>(W(1026));
  ASSERT_EQ(view->model()->rowCount(), 3);
  EXPECT_EQ(view->model()->index(1, 0).data().toString(), "second");
  gSeen.clear();
  QRect second = view->visualRect(view->model()->index(1, 0));
  // A plain click selects the second row alone, then a click with Ctrl adds the third. That gives
  // a count of 2 with row 0 unselected.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  QRect third = view->visualRect(view->model()->index(2, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, third.center());
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(list, LB_GETSEL, 0, 0), 0);
  bool selChange = false;
  for (const Seen& s : Of(WM_COMMAND))
    if (s.wParam == 1026 && HIWORD(s.lParam) == LBN_SELCHANGE) selChange = true;
  EXPECT_TRUE(selChange);
  // The program's selection shows on the screen, and the list stays where
  // the user scrolled it.
  for (int i = 0; i < 60; ++i) SendMessage(list, LB_INSERTSTRING, 0xFFFF, reinterpret_cast<LPARAM>("more"));
  platform::ProcessPendingMessages();
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  int scrolled = view->verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);
  // An index of -1 means every row: the three named ones and the sixty added since, which makes
  // the 63 checked below.
  SendMessage(list, LB_SETSEL, TRUE, -1);
  platform::ProcessPendingMessages();
  EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 63);
  EXPECT_EQ(view->verticalScrollBar()->value(), scrolled);
  // The rectangle in second was measured with the list at the top. Without scrolling back, the
  // same point would lie on another row or on none.
  view->verticalScrollBar()->setValue(0);
  gSeen.clear();
  // A real double click begins with an ordinary press and release, so the test sends those before
  // the double-click event.
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  bool doubleClick = false;
  for (const Seen& s : Of(WM_COMMAND)) doubleClick |= s.wParam == 1026 && HIWORD(s.lParam) == LBN_DBLCLK;
  EXPECT_TRUE(doubleClick);
}

// The list draws a line with the list font's own glyphs: pixel for pixel what
// TextOut draws into an image, for Greek letters, box-drawing characters,
// control characters (the default glyph) and Windows-1252 bytes alike, and
// for shaped lines (a mark on its letter, Devanagari, CJK borrowed from
// another font), a line of mixed scripts and directions too; a
// right-to-left line ends at the row's right edge.
TEST_F(WindowQtTest, ListLinesShowTheGlyphsTheImageDraws) {
  HWND list = GetDlgItem(main_, 1026);
  auto* view = qobject_cast<QListView*>(W(1026));
  ASSERT_NE(view, nullptr);
  LOGFONT lf{};
  lf.lfHeight = 16;
  lf.lfPitchAndFamily = FIXED_PITCH;
  std::strcpy(lf.lfFaceName, "DejaVu Sans Mono");
  HFONT font = CreateFontIndirect(&lf);
  SendMessage(list, WM_SETFONT, font, TRUE);
  // One line to compare. The name appears in failure messages, rightToLeft tells at which edge of
  // the row the line lies, and ink is a lower limit that stops two blank pictures from passing as
  // equal.
  struct Line {
    const char* name;
    std::string bytes;
    bool rightToLeft;
    int ink;  // pixels of ink the image has at least
  };
  // The first line mixes valid UTF-8 sequences with control bytes and with bytes that are not
  // valid UTF-8. The last contains right-to-left words but starts with Latin letters, so it is
  // expected at the left edge.
  const Line lines[] = {
      {"Greek, box drawing, controls, Windows-1252",
       "\xCE\xB1\xCE\xB2\xCE\xA9\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\x01\x0C\xE9\x80", false, 150},
      {"shaped and borrowed",
       "cafe\xCC\x81 \xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 \xE6\xBC\xA2\xE5\xAD\x97",
       false, 150},
      {"right to left", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 12", true, 80},
      {"Latin, Hebrew, CJK and Arabic in one line",
       "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12 \xE6\xBC\xA2\xE5\xAD\x97 "
       "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7!",
       false, 200},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.name);
    const std::string& line = l.bytes;
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    SendMessage(list, LB_INSERTSTRING, 0xFFFF, reinterpret_cast<LPARAM>(line.c_str()));
    platform::ProcessPendingMessages();
    // A focus frame or a marked current row would count as ink and spoil the comparison, so both
    // are removed before the picture is taken.
    view->clearFocus();
    view->setCurrentIndex(QModelIndex());
    QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The same line drawn into a two-tone bitmap.
    HDC dc = CreateCompatibleDC(0);
    // The font is selected before anything is measured, because the extent and the height taken
    // from it decide the size of the bitmap.
    HGDIOBJ oldFont = SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    const int16_t width = LOWORD(GetTextExtent(dc, line.data(), static_cast<int16_t>(line.size())));
    const int16_t height = tm.tmHeight;
    HBITMAP bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // A new device context has a white brush and black text. PATCOPY therefore sets the bits to 1,
    // and TextOut clears them where there is ink.
    PatBlt(dc, 0, 0, width, height, PATCOPY);
    TextOut(dc, 0, 0, line.data(), static_cast<int16_t>(line.size()));
    // Bitmap rows are padded to whole 16-bit words. A width of 100 gives 115 / 16 = 7 words, or 14
    // bytes.
    const int rowBytes = (width + 15) / 16 * 2;
    std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * height);
    GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
    // The old bitmap and font go back first, since a GDI object should not be deleted while it is
    // selected into a device context.
    SelectObject(dc, oldBitmap);
    SelectObject(dc, oldFont);
    DeleteObject(bitmap);
    DeleteDC(dc);

    ASSERT_GE(shown.height(), height);
    ASSERT_LE(width, shown.width());  // the whole line is in view
    const QRect row = view->visualRect(view->model()->index(0, 0));
    const int at = l.rightToLeft ? row.right() + 1 - width : 0;
    // The background is sampled in the corner away from the text: the left one for a right-to-left
    // line, the right one otherwise.
    const QRgb background = l.rightToLeft ? shown.pixel(0, 0) : shown.pixel(shown.width() - 1, 0);
    int ink = 0, differ = 0, outside = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < shown.width(); ++x) {
        bool listInk = shown.pixel(x, y) != background;
        // Columns beside the line have no counterpart in the bitmap. Ink there is counted
        // separately, which catches a line that is drawn shifted or too wide.
        if (x < at || x >= at + width) {
          outside += listInk;
          continue;
        }
        // The leftmost pixel is the highest bit of a byte, and a 0 bit is ink. Column 10 of the
        // line is in byte 1 under the mask 0x80 >> 2, which is 0x20.
        bool image = !(bits[static_cast<size_t>(y) * rowBytes + (x - at) / 8] & (0x80 >> ((x - at) % 8)));
        ink += image;
        differ += image != listInk;
      }
    // Guards the next check: if neither side drew anything, there would be no differing pixels
    // either.
    EXPECT_GT(ink, l.ink);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(outside, 0);
  }
  // Its text for the eye and for accessibility is the characters.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  SendMessage(list, LB_INSERTSTRING, 0xFFFF, reinterpret_cast<LPARAM>(lines[0].bytes.c_str()));
  platform::ProcessPendingMessages();
  // Valid UTF-8 sequences stay as they are, even in a line that also has stray bytes. The two
  // stray ones are read as Windows-1252: E9 becomes é and 80 becomes the euro sign.
  EXPECT_EQ(view->model()->index(0, 0).data().toString(),
            QString::fromUtf8("\xCE\xB1\xCE\xB2\xCE\xA9\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\x01\x0C\xC3\xA9\xE2\x82\xAC"));
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  // The list gives up the font before it is deleted, so that it does not go on drawing with a dead
  // handle.
  SendMessage(list, WM_SETFONT, 0, FALSE);
  DeleteObject(font);
}

// Covers two list settings: inserting while redraw is off, and the horizontal extent that brings
// the scroll bar.
TEST_F(WindowQtTest, ListHeldOffWhileRedrawIsOffAndHonoursTheExtent) {
  HWND list = GetDlgItem(main_, 1026);
  auto* view = qobject_cast<QListView*>(W(1026));
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SendMessage(list, LB_INSERTSTRING, 0xFFFF, reinterpret_cast<LPARAM>("caf\xE9 \x80 \x93quoted\x94"));
  platform::ProcessPendingMessages();
  EXPECT_EQ(view->model()->rowCount(), 0);  // not shown yet
  // Held off, it still draws what it showed before (here the empty list)
  // when the screen asks: frozen, a list not drawn yet would stay a hole in
  // the window (black on an X server) while a message box waits over it, as
  // when a file named at start cannot be read.
  EXPECT_TRUE(view->updatesEnabled() && view->viewport()->updatesEnabled()) << "the held-off list is frozen";
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  platform::ProcessPendingMessages();
  ASSERT_EQ(view->model()->rowCount(), 1);
  EXPECT_EQ(view->model()->index(0, 0).data().toString(), QString::fromUtf8("café € “quoted”"));
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
  SendMessage(list, LB_SETHORIZONTALEXTENT, 3000, 0);
  platform::ProcessPendingMessages();
  // The scroll range is about the extent less the visible width, with 40 pixels allowed for
  // margins. With a viewport 400 wide, the maximum has to be above 2560.
  EXPECT_GT(view->horizontalScrollBar()->maximum(), 3000 - view->viewport()->width() - 40);
  SendMessage(list, LB_SETHORIZONTALEXTENT, 0, 0);
  platform::ProcessPendingMessages();
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
}

// The drag events go to the QWindow, where the desktop would deliver them, so Qt's own routing
// from window to widget is part of the test. Enter and move come before the drop, as in a real
// drag.
TEST_F(WindowQtTest, FileDropOnTheWindowGivesDropFiles) {
  DragAcceptFiles(main_, TRUE);
  QWidget* top = platform::WidgetOf(main_);
  QWindow* handle = top->windowHandle();
  ASSERT_NE(handle, nullptr);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/first.txt"), QUrl::fromLocalFile("/tmp/second.txt")});
  QPoint at(40, 40);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(handle, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(handle, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(handle, &drop);
  platform::ProcessPendingMessages();
  auto drops = Of(WM_DROPFILES);
  // Two files make one message. Its wParam is a handle from which the names are fetched one at a
  // time.
  ASSERT_EQ(drops.size(), 1u);
  HDROP h = static_cast<HDROP>(drops[0].wParam);
  char path[80];
  // The index 0xFFFF asks for the number of files instead of a name, so no buffer is needed.
  EXPECT_EQ(DragQueryFile(h, 0xFFFF, nullptr, 0), 2u);
  DragQueryFile(h, 0, path, sizeof path);
  EXPECT_STREQ(path, "/tmp/first.txt");
  // Releases the drop handle, so it has to follow the last query.
  DragFinish(h);
}

// Closing the widget turns into SC_CLOSE, which QTMAINPROC passes to DefWindowProc, and that sends
// WM_CLOSE. The procedure answers 0 without destroying the window, so the widget has to stay
// visible and the handle valid.
TEST_F(WindowQtTest, CloseBoxAsksTheProcedureWhichMayRefuse) {
  QWidget* top = platform::WidgetOf(main_);
  top->close();
  EXPECT_EQ(Of(WM_SYSCOMMAND).size(), 1u);
  EXPECT_EQ(Of(WM_SYSCOMMAND)[0].wParam, SC_CLOSE);
  EXPECT_EQ(Of(WM_CLOSE).size(), 1u);
  EXPECT_TRUE(top->isVisible());
  EXPECT_TRUE(IsWindow(main_));
}

// The state is set from Qt's side, as a desktop would do it. The procedure returns gMaximizeAnswer
// and does not call the default, so the widget must not be left maximised.
TEST_F(WindowQtTest, MaximiseIsAskedForAndMayBeRefused) {
  QWidget* top = platform::WidgetOf(main_);
  top->setWindowState(Qt::WindowMaximized);
  platform::ProcessPendingMessages();
  auto sys = Of(WM_SYSCOMMAND);
  ASSERT_FALSE(sys.empty());
  EXPECT_EQ(sys[0].wParam, SC_MAXIMIZE);
  EXPECT_FALSE(top->isMaximized());
  // Let the default take it: the window maximises.
  gSeen.clear();
  // Called directly, so the request bypasses QTMAINPROC and its refusal.
  DefWindowProc(main_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  platform::ProcessPendingMessages();
  EXPECT_TRUE(top->isMaximized());
}

// Goes both ways: MoveWindow has to move the widget, and moving or resizing the widget has to
// update the model and tell the procedure. MoveWindow's rectangle includes the frame, hence the
// comparison with frameGeometry.
TEST_F(WindowQtTest, MovesAndResizesReachTheProcedure) {
  QWidget* top = platform::WidgetOf(main_);
  MoveWindow(main_, -60, 45, 500, 400, TRUE);  // partly off the screen
  platform::ProcessPendingMessages();
  EXPECT_EQ(top->frameGeometry(), QRect(-60, 45, 500, 400));
  MoveWindow(main_, 100, 80, 500, 400, TRUE);
  EXPECT_EQ(top->frameGeometry().topLeft(), QPoint(100, 80));
  gSeen.clear();
  top->move(130, 90);
  platform::ProcessPendingMessages();
  RECT r;
  GetWindowRect(main_, &r);
  EXPECT_EQ(r.left, 130);
  EXPECT_EQ(r.top, 90);
  EXPECT_FALSE(Of(WM_MOVE).empty());
  top->resize(top->width() + 20, top->height());
  platform::ProcessPendingMessages();
  ASSERT_FALSE(Of(WM_SIZE).empty());
  RECT c;
  GetClientRect(main_, &c);
  // WM_SIZE carries the client width in the low word of lParam. It must agree with the model's
  // client rectangle and with the actual client widget, not with the outer window.
  EXPECT_EQ(LOWORD(Of(WM_SIZE).back().lParam), c.right);
  EXPECT_EQ(c.right, platform::ClientWidgetOf(main_)->width());
  EXPECT_EQ(c.bottom, platform::ClientWidgetOf(main_)->height());
}

TEST_F(WindowQtTest, MenuFromTheClassWithCheckableCommands) {
  HMENU menu = GetMenu(main_);
  QAction* display = platform::MenuActionOf(main_, 1035);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->text(), "&Display Size");
  // An unchecked item is drawn with no check box at all (a checkable action
  // would show an empty one), a checked one with its check mark.
  EXPECT_FALSE(display->isCheckable());
  EXPECT_FALSE(display->isChecked());
  // CheckMenuItem returns the state from before the call. The first call therefore answers
  // MF_UNCHECKED, and the later one that clears the mark answers MF_CHECKED.
  EXPECT_EQ(CheckMenuItem(menu, 1035, MF_CHECKED), MF_UNCHECKED);
  EXPECT_TRUE(display->isCheckable());
  EXPECT_TRUE(display->isChecked());
  EXPECT_EQ(CheckMenuItem(menu, 1035, MF_UNCHECKED), MF_CHECKED);
  EXPECT_FALSE(display->isCheckable());
  EXPECT_FALSE(display->isChecked());
  gSeen.clear();
  platform::MenuActionOf(main_, 1033)->trigger();
  // Looked at before the queue is pumped and again unchanged by the command, since QTMAINPROC
  // leaves marks alone. Choosing an item must not set a mark by itself.
  EXPECT_FALSE(platform::MenuActionOf(main_, 1033)->isChecked());  // the command decides
  EXPECT_FALSE(platform::MenuActionOf(main_, 1033)->isCheckable());
  platform::ProcessPendingMessages();
  auto commands = Of(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, 1033);
  // A zero lParam tells a menu command from one sent by a control, which would carry a handle and
  // a notification code.
  EXPECT_EQ(commands[0].lParam, 0);
  // A checked item stays checked when chosen, until the command unchecks it.
  CheckMenuItem(menu, 1035, MF_CHECKED);
  // Qt flips a checkable action when it is triggered. The mark has to survive that, because
  // changing it is up to the program.
  display->trigger();
  EXPECT_TRUE(display->isChecked());
  platform::ProcessPendingMessages();
}

// Grabbing the widget makes it paint, which sends WM_DRAWITEM, so the picture shows what
// QTMAINPROC drew. The size check leaves room for a middle pixel that is clear of the one-pixel
// frame.
TEST_F(WindowQtTest, OwnerDrawnButtonPaintsWhatTheProcedureDrew) {
  QWidget* indicator = W(1048);
  QImage shot = indicator->grab().toImage();
  ASSERT_GE(shot.width(), 5);
  QPoint middle(shot.width() / 2, shot.height() / 2);
  EXPECT_EQ(QColor(shot.pixel(middle)), QColor(0, 224, 0));
  EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(0, 0, 0));  // the one-pixel frame
  EXPECT_EQ(QColor(shot.pixel(shot.width() - 1, shot.height() - 1)), QColor(0, 0, 0));
  gIndicator = RGB(224, 224, 0);
  // There is no invalidation between the colour change and this grab, so the new colour appears if
  // the procedure is asked at each paint.
  shot = indicator->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(middle)), QColor(224, 224, 0));
  bool drawn = false;
  for (const Seen& s : Of(WM_DRAWITEM)) drawn |= s.wParam == 1048;
  EXPECT_TRUE(drawn);
}

// The label shows three colours from one message: red from the brush, a blue cell behind the text
// and yellow letters. The corner pixel checks the brush, and the scan looks for at least one pixel
// of pure yellow.
TEST_F(WindowQtTest, StaticsAreColouredThroughCtlColor) {
  QImage shot = W(1089)->grab().toImage();
  // Background from the brush, somewhere right of the text.
  EXPECT_EQ(QColor(shot.pixel(shot.width() - 2, shot.height() - 2)), QColor(192, 0, 0));
  bool asked = false;
  for (const Seen& s : Of(WM_CTLCOLOR))
    asked |= HIWORD(s.lParam) == CTLCOLOR_STATIC && LOWORD(s.lParam) == GetDlgItem(main_, 1089);
  EXPECT_TRUE(asked);
  bool textColour = false;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) textColour |= QColor(shot.pixel(x, y)) == QColor(255, 255, 0);
  EXPECT_TRUE(textColour);
}

TEST_F(WindowQtTest, ListIsColouredThroughCtlColor) {
  HWND list = GetDlgItem(main_, 1026);
  // Wide letters with many strokes give plenty of ink within the few columns scanned below.
  SendMessage(list, LB_INSERTSTRING, 0xFFFF, reinterpret_cast<LPARAM>("WWWWWWWW"));
  platform::ProcessPendingMessages();
  auto* view = qobject_cast<QListView*>(W(1026));
  QImage shot = view->viewport()->grab().toImage();
  QRect row = view->visualRect(view->model()->index(0, 0));
  EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() - 3)), QColor(200, 255, 200));  // the brush below the lines
  EXPECT_EQ(QColor(shot.pixel(row.right() - 1, row.top() + 1)), QColor(255, 255, 200));       // the line's background
  bool ink = false;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x < row.left() + 60 && x < shot.width(); ++x) {
      QColor c(shot.pixel(x, y));
      // Pure navy has blue 128 above red, while the row's background has 200 - 255 = -55. The
      // margin of 40 therefore keeps the background from counting as ink.
      ink |= c.blue() > c.red() + 40;  // the text colour, navy, antialiased or not
    }
  EXPECT_TRUE(ink);
  bool asked = false;
  for (const Seen& s : Of(WM_CTLCOLOR)) asked |= HIWORD(s.lParam) == CTLCOLOR_LISTBOX && LOWORD(s.lParam) == list;
  EXPECT_TRUE(asked);
}

// SetUp leaves the answer at 1, so the first query agrees and the second refuses. Both have to
// reach the procedure, which makes two messages.
TEST_F(WindowQtTest, SessionEndIsAskedAndMayBeRefused) {
  EXPECT_TRUE(platform::QueryEndSession());
  gEndAnswer = 0;
  EXPECT_FALSE(platform::QueryEndSession());
  EXPECT_EQ(Of(WM_QUERYENDSESSION).size(), 2u);
}

// The minimise starts in Qt, and the program must hear of it both as a system command and as a
// size message. Restoring starts in the program, and both the model and the widget have to follow.
TEST_F(WindowQtTest, MinimiseFromTheDesktopIsToldAndRestoreBringsTheRectangleBack) {
  QWidget* top = platform::WidgetOf(main_);
  top->setWindowState(Qt::WindowMinimized);
  platform::ProcessPendingMessages();
  EXPECT_TRUE(IsIconic(main_));
  bool minimise = false, sized = false;
  for (const Seen& s : Of(WM_SYSCOMMAND)) minimise |= s.wParam == SC_MINIMIZE;
  for (const Seen& s : Of(WM_SIZE)) sized |= s.wParam == 1;  // SIZE_MINIMIZED
  EXPECT_TRUE(minimise);
  EXPECT_TRUE(sized);
  gSeen.clear();
  ShowWindow(main_, SW_RESTORE);
  platform::ProcessPendingMessages();
  EXPECT_FALSE(IsIconic(main_));
  EXPECT_FALSE(top->isMinimized());
  EXPECT_FALSE(Of(WM_MOVE).empty());
  EXPECT_FALSE(Of(WM_SIZE).empty());
}

TEST_F(WindowQtTest, FocusOnTheListIsNotified) {
  QWidget* top = platform::WidgetOf(main_);
  top->activateWindow();
  // Qt gives keyboard focus to a widget in the active window, so the window is activated first.
  // The record is cleared afterwards, as activation may move the focus and send notifications of
  // its own.
  QApplication::setActiveWindow(top);
  gSeen.clear();
  SetFocus(GetDlgItem(main_, 1026));
  platform::ProcessPendingMessages();
  EXPECT_EQ(top->focusWidget(), W(1026));
  SetFocus(GetDlgItem(main_, 1028));
  std::vector<WORD> codes;
  for (const Seen& s : Of(WM_COMMAND))
    if (s.wParam == 1026) codes.push_back(HIWORD(s.lParam));
  // The whole vector is compared, so a repeated or reversed notification fails too.
  EXPECT_EQ(codes, (std::vector<WORD>{LBN_SETFOCUS, LBN_KILLFOCUS}));
  // Focus given by the user (Qt) reaches the model too.
  W(1026)->setFocus(Qt::MouseFocusReason);
  platform::ProcessPendingMessages();
  EXPECT_EQ(GetFocus(), GetDlgItem(main_, 1026));
}

TEST_F(WindowQtTest, KeyboardGoesThroughIsDialogMessage) {
  // A modal dialog's loop runs IsDialogMessage: Enter in the edit clicks Ok.
  BOOL (*proc)(HWND, UINT, WPARAM, LPARAM) = [](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_COMMAND && w == IDOK) {
      EndDialog(d, 7);
      return TRUE;
    }
    return m == WM_INITDIALOG;
  };
  platform::SetDialogBoxHook([](HWND d) {
    QWidget* edit = platform::WidgetOf(GetDlgItem(d, 301));
    // The key is sent by a zero timer, which fires after the hook has returned and the dialog's
    // own loop is running. That loop is what translates Enter into the default button's command.
    QTimer::singleShot(0, edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); });
  });
  EXPECT_EQ(DialogBox(1, 6, main_, proc), 7);
  platform::SetDialogBoxHook(nullptr);
  // DialogBox disables the owner while it runs and has to enable it again on the way out.
  EXPECT_TRUE(IsWindowEnabled(main_));
  // Tab in the main window moves the focus in template order when the loop asks.
  SetFocus(GetDlgItem(main_, 1028));
  // The key press lands in the message queue instead of moving Qt's focus at once. The test then
  // plays the message loop by hand, and IsDialogMessage moves the focus from 1028 to the next tab
  // stop, 1031.
  QTest::keyClick(W(1028), Qt::Key_Tab);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_TRUE(IsDialogMessage(main_, &m));
  EXPECT_EQ(GetFocus(), GetDlgItem(main_, 1031));
  EXPECT_EQ(platform::WidgetOf(main_)->focusWidget(), W(1031));
}

// Tab and a dialog's first focus select an edit's text, so that typing
// replaces the value, and show the focus frame (our Tab handling bypasses
// Qt's, which would otherwise mark the window); the program's own SetFocus
// leaves the text as it is.
TEST_F(WindowQtTest, DialogManagerFocusSelectsTheEditAndShowsTheFocus) {
  auto* edit = qobject_cast<QLineEdit*>(W(1051));
  ASSERT_NE(edit, nullptr);
  SetFocus(GetDlgItem(main_, 1050));
  SetFocus(GetDlgItem(main_, 1051));
  EXPECT_EQ(edit->selectedText(), "");
  SetFocus(GetDlgItem(main_, 1050));
  // Clears the mark first, so that finding it set later proves the Tab key did it.
  platform::WidgetOf(main_)->setAttribute(Qt::WA_KeyboardFocusChange, false);
  QTest::keyClick(W(1050), Qt::Key_Tab);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  ASSERT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_TRUE(IsDialogMessage(main_, &m));
  EXPECT_EQ(GetFocus(), GetDlgItem(main_, 1051));
  EXPECT_EQ(edit->selectedText(), "12");
  EXPECT_TRUE(platform::WidgetOf(main_)->testAttribute(Qt::WA_KeyboardFocusChange));

  // Statics, so that the hook can write to them without capturing. They are set again below
  // because they would keep their values if the test ran twice in one process.
  static QString firstSelected;
  static bool firstShown = false;
  // A value that no selection would give: if the hook does not run, the failure reads differently
  // from an empty selection.
  firstSelected = "unset";
  firstShown = false;
  BOOL (*proc)(HWND, UINT, WPARAM, LPARAM) = [](HWND, UINT m, WPARAM, LPARAM) -> BOOL {
    return m == WM_INITDIALOG;
  };
  platform::SetDialogBoxHook([](HWND d) {
    auto* e = qobject_cast<QLineEdit*>(platform::WidgetOf(GetDlgItem(d, 401)));
    // By the time the hook runs the dialog has its first focus, so the selection can be read here
    // and the dialog ended at once.
    firstSelected = e ? e->selectedText() : QString();
    firstShown = platform::WidgetOf(d)->testAttribute(Qt::WA_KeyboardFocusChange);
    EndDialog(d, 3);
  });
  EXPECT_EQ(DialogBox(1, 8, main_, proc), 3);
  platform::SetDialogBoxHook(nullptr);
  EXPECT_EQ(firstSelected, "10.25");
  EXPECT_TRUE(firstShown);
}

// The arrows move the focus within a button's group, wrapping there, and
// choose the radio button they reach; they never cross into the next group.
TEST_F(WindowQtTest, ArrowsMoveWithinTheRadioGroupAndChoose) {
  BOOL (*proc)(HWND, UINT, WPARAM, LPARAM) = [](HWND, UINT m, WPARAM, LPARAM) -> BOOL {
    return m == WM_INITDIALOG;
  };
  // Created modeless, so that no inner loop runs and the test can fetch and translate each key
  // message itself.
  HWND d = CreateDialogById(1, 10, main_, proc);
  ASSERT_NE(d, 0);
  ShowWindow(d, SW_SHOW);
  platform::ProcessPendingMessages();
  // Sends one key and handles its message as a dialog loop would. An ASSERT inside a lambda leaves
  // the lambda and not the test, so the checks after each call still run.
  auto press = [&](int16_t from, Qt::Key key) {
    QTest::keyClick(platform::WidgetOf(GetDlgItem(d, from)), key);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    ASSERT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_TRUE(IsDialogMessage(d, &m));
  };
  SetFocus(GetDlgItem(d, 501));
  press(501, Qt::Key_Down);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 502));
  EXPECT_EQ(IsDlgButtonChecked(d, 502), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, 503), BST_UNCHECKED);
  press(502, Qt::Key_Down);  // wraps inside the group, past no group box
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 501));
  EXPECT_EQ(IsDlgButtonChecked(d, 501), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, 502), BST_UNCHECKED);
  // Up from the first button wraps to the last radio button of the group, passing over the group
  // box. It leaves 502 checked, which the last part of the test relies on.
  press(501, Qt::Key_Up);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 502));
  // Tab from a radio button that is no tab stop goes on to the next tab
  // stop after it, Shift+Tab back to the one before it.
  press(502, Qt::Key_Tab);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 503));
  SetFocus(GetDlgItem(d, 502));
  press(502, Qt::Key_Backtab);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 501));
  SetFocus(GetDlgItem(d, 503));
  press(503, Qt::Key_Right);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 504));
  EXPECT_EQ(IsDlgButtonChecked(d, 504), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, 502), BST_CHECKED);  // the other group keeps its choice
  EXPECT_EQ(platform::WidgetOf(d)->focusWidget(), platform::WidgetOf(GetDlgItem(d, 504)));
  DestroyWindow(d);
}

TEST_F(WindowQtTest, WaitCursorIsTheOverrideCursor) {
  // SetCursor returns the cursor it replaces. Giving that back has to remove the override
  // altogether, not stack a second one on top.
  HCURSOR before = SetCursor(LoadCursor(0, IDC_WAIT));
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  SetCursor(before);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WindowQtTest, MessageBoxShowsTheIconAndLinesAndModality) {
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool onTop = false;
  Qt::WindowModality modality = Qt::NonModal;
  // MessageBox does not return until the box is closed, so a timer set beforehand looks at the box
  // from inside its loop and then accepts it. The locals can be captured by reference because they
  // outlive that call.
  QTimer::singleShot(50, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    text = box->text();
    title = box->windowTitle();
    icon = box->icon();
    onTop = box->windowFlags() & Qt::WindowStaysOnTopHint;
    modality = box->windowModality();
    box->accept();
  });
  EXPECT_EQ(MessageBox(main_, "first\rsecond", "Memory Shortage", MB_SYSTEMMODAL | MB_ICONEXCLAMATION), IDOK);
  // A lone carriage return in the text is a line break and has to reach Qt as a newline.
  EXPECT_EQ(text, "first\nsecond");
  EXPECT_EQ(title, "Memory Shortage");
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_TRUE(onTop);
  EXPECT_EQ(modality, Qt::ApplicationModal);
  struct Row { UINT style; QMessageBox::Icon icon; };
  // These styles lack MB_SYSTEMMODAL, so the box must not stay on top. onTop is still true from
  // the first box, which shows that the timer did read the new one.
  for (Row r : {Row{MB_ICONSTOP, QMessageBox::Critical}, Row{MB_ICONINFORMATION, QMessageBox::Information}}) {
    QTimer::singleShot(50, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      icon = box->icon();
      onTop = box->windowFlags() & Qt::WindowStaysOnTopHint;
      box->accept();
    });
    MessageBox(main_, "x", "y", r.style);
    EXPECT_EQ(icon, r.icon);
    EXPECT_FALSE(onTop);
  }
}

// The text comes from helpText in SetUp, so finding the plain sentence shows that the markup was
// interpreted and not displayed.
TEST_F(WindowQtTest, HelpWindowShowsTheHelpText) {
  EXPECT_TRUE(WinHelp(main_, "scrplot.hlp", HELP_INDEX, 0));
  auto* help = qobject_cast<QTextBrowser*>(platform::HelpWidget());
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(help->toPlainText().contains("Converts a text file to a bitmap."));
  // It opens beside the main window, on the screen, not over it.
  QRect owner = platform::WidgetOf(main_)->frameGeometry();
  QRect room = platform::WidgetOf(main_)->screen()->availableGeometry();
  EXPECT_GT(help->frameGeometry().left(), owner.left());
  EXPECT_TRUE(room.contains(help->frameGeometry())) << help->frameGeometry().x() << "," << help->frameGeometry().y();
  // Escape puts it away; Help shows it again.
  help->activateWindow();
  // Escape hides the window but keeps the widget, so the same pointer is used again afterwards.
  // HELP_QUIT then removes it, and the lookup gives null.
  QTest::keyClick(help, Qt::Key_Escape);
  EXPECT_FALSE(help->isVisible());
  EXPECT_TRUE(WinHelp(main_, "scrplot.hlp", HELP_INDEX, 0));
  EXPECT_TRUE(help->isVisible());
  WinHelp(main_, "scrplot.hlp", HELP_QUIT, 0);
  EXPECT_EQ(platform::HelpWidget(), nullptr);
}

// The device context and the system colours have to report Qt's screen and palette. The resolution
// is rounded because Qt gives it as a fraction while the capability is a whole number.
TEST_F(WindowQtTest, ScreenAndSystemColoursComeFromQt) {
  QScreen* screen = QGuiApplication::primaryScreen();
  HDC dc = GetDC(main_);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), screen->geometry().width());
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), screen->geometry().height());
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), qRound(screen->logicalDotsPerInchX()));
  ReleaseDC(main_, dc);
  QColor face = QApplication::palette().color(QPalette::Button);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(face.red(), face.green(), face.blue()));
}

TEST_F(WindowQtTest, DestroyingRemovesTheWidgets) {
  // QPointer turns null when its widget is deleted, so it can be asked about a widget that is
  // gone; a raw pointer would dangle.
  QPointer<QWidget> top = platform::WidgetOf(main_);
  QPointer<QWidget> list = W(1026);
  DestroyWindow(main_);
  platform::ProcessPendingMessages();
  EXPECT_TRUE(top.isNull());
  EXPECT_TRUE(list.isNull());
  EXPECT_EQ(platform::WidgetOf(main_), nullptr);
}

TEST_F(WindowQtTest, StaticTextIsPlainAndPathsShowAsUtf8) {
  // A file name is shown as it is: no markup, and its UTF-8 letters intact.
  SetDlgItemText(main_, 1089, "/tmp/<b>j\xC3\xBCrgen</b>.txt");
  auto* label = qobject_cast<QLabel*>(W(1089));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text(), QString::fromUtf8("/tmp/<b>j\xC3\xBCrgen</b>.txt"));
  // An ampersand in a path is drawn, not taken as a mnemonic prefix (which
  // would hide it and underline the next letter): "a&b" reaches further
  // right than "ab" by the ampersand's width.
  auto rightmostText = [&](const char* text) {
    SetDlgItemText(main_, 1089, text);
    QImage shot = W(1089)->grab().toImage();
    int right = -1;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (QColor c(shot.pixel(x, y)); c != QColor(0, 0, 255) && c != QColor(192, 0, 0)) right = std::max(right, x);
    return right;
  };
  int plain = rightmostText("ab"), withAmpersand = rightmostText("a&b");
  ASSERT_GT(plain, 0);
  EXPECT_GE(withAmpersand, plain + 3) << plain << " " << withAmpersand;
}

// Text is taken as UTF-8 when the whole string decodes strictly, otherwise each byte is read as
// Windows-1252. For "end\xC3" the sequence is cut short, so C3 becomes Ã. F4 90 80 80 would be
// U+110000, just past the last code point, so it too falls back to single bytes.
TEST(ControlText, Utf8WhenItDecodesWindows1252Otherwise) {
  struct Row { const char* bytes; const char* shown; };
  const Row rows[] = {
      {"/home/j\xC3\xBCrgen/a.txt", "/home/j\xC3\xBCrgen/a.txt"},  // valid UTF-8
      {"caf\xE9", "caf\xC3\xA9"},                                // a lone Windows-1252 byte
      {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
      {"end\xC3", "end\xC3\x83"},                                // a cut sequence
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                          // an overlong form
      {"\xE0\x80\xAF", "\xC3\xA0\xE2\x82\xAC\xC2\xAF"},              // a three-byte overlong form
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},              // a surrogate
      {"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok"},                  // four bytes
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},  // above U+10FFFF
      {"plain", "plain"},
  };
  for (const Row& r : rows) EXPECT_EQ(platform::FromControlText(r.bytes), QString::fromUtf8(r.shown)) << r.bytes;
}

TEST(Windows1252, HighBytesAreTheirCharacters) {
  struct Row { const char* bytes; const char* utf8; };
  const Row rows[] = {{"\x80", "€"}, {"\x85", "…"}, {"\x91\x92", "‘’"}, {"\x99", "™"},
                      {"\x9F", "Ÿ"}, {"\xA0", "\xC2\xA0"}, {"\xE9", "é"}, {"\xFF", "ÿ"},
                      // the unassigned bytes are their control characters, as in the text loader
                      {"\x81", "\xC2\x81"}, {"\x8D\x8F", "\xC2\x8D\xC2\x8F"}, {"\x90\x9D", "\xC2\x90\xC2\x9D"},
                      {"plain", "plain"}};
  for (const Row& r : rows) EXPECT_EQ(platform::FromWindows1252(r.bytes), QString::fromUtf8(r.utf8)) << r.utf8;
  // The same table read backwards: encoding the characters must give the original bytes, the
  // unassigned ones included.
  for (const Row& r : rows) EXPECT_EQ(platform::ToWindows1252(QString::fromUtf8(r.utf8)), r.bytes) << r.utf8;
  EXPECT_EQ(platform::ToWindows1252(QString::fromUtf8("\xE2\x82\xAC \xCE\xA9")), "\x80 ?");  // no omega in the code page
}

}  // namespace

namespace {

// Ends a modal dialog with 5 when Ok is pressed, so a result of 5 shows that the button worked
// while the dialog was open.
BOOL OKDLGPROC(HWND d, UINT m, WPARAM w, LPARAM) {
  if (m == WM_COMMAND && w == IDOK) {
    EndDialog(d, 5);
    return TRUE;
  }
  return m == WM_INITDIALOG;
}

TEST_F(WindowQtTest, DisabledOwnerLeavesItsOwnedWindowsUsable) {
  // A modal dialog disables its owner only: its own button still works, and
  // so does a modeless window of the same owner.
  HWND modeless = CreateDialogById(1, 6, main_, OKDLGPROC);
  ASSERT_NE(modeless, 0);
  ShowWindow(modeless, SW_SHOW);
  // Each flag starts with the opposite of its expected value, so the test fails if the hook does
  // not run.
  bool okEnabled = false, modelessEnabled = false, ownerEnabled = true;
  platform::SetDialogBoxHook([&](HWND d) {
    QWidget* ok = platform::WidgetOf(GetDlgItem(d, 1));
    okEnabled = ok->isEnabled();
    modelessEnabled = platform::WidgetOf(GetDlgItem(modeless, 1))->isEnabled();
    // A Qt widget counts as disabled when one of its ancestors is, so a button inside the owner
    // shows whether the owner itself was disabled.
    ownerEnabled = platform::WidgetOf(GetDlgItem(main_, 1028))->isEnabled();
    QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
  });
  EXPECT_EQ(DialogBox(1, 6, main_, OKDLGPROC), 5);
  platform::SetDialogBoxHook(nullptr);
  EXPECT_TRUE(okEnabled);
  EXPECT_TRUE(modelessEnabled);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(platform::WidgetOf(GetDlgItem(main_, 1028))->isEnabled());
}

TEST_F(WindowQtTest, TimerTicksWhileTheLoopWaitsForQt) {
  // GetMessage has to wake up for the timer with no user input to help it. Other messages may come
  // first and are dropped until WM_TIMER arrives.
  ASSERT_EQ(SetTimer(main_, 1, 30, nullptr), 1u);
  auto start = std::chrono::steady_clock::now();
  MSG m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  while (m.message != WM_TIMER) ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.hwnd, main_);
  EXPECT_EQ(m.wParam, 1);
  // Five milliseconds less than the interval, as timers may fire slightly early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  KillTimer(main_, 1);
}

}  // namespace

namespace {

// Destroys the window while its button's click is still being handled, which is the case the test
// below needs.
BOOL DESTROYONOKPROC(HWND d, UINT m, WPARAM w, LPARAM) {
  if (m == WM_COMMAND && w == IDOK) {
    DestroyWindow(d);
    return TRUE;
  }
  return m == WM_INITDIALOG;
}

TEST_F(WindowQtTest, AWindowMayDestroyItselfFromItsOwnClickOrCloseBox) {
  HWND d = CreateDialogById(1, 6, main_, DESTROYONOKPROC);
  ShowWindow(d, SW_SHOW);
  QPointer<QWidget> top = platform::WidgetOf(d);
  QPointer<QWidget> ok = platform::WidgetOf(GetDlgItem(d, 1));
  // The handle must be invalid as soon as the click returns, but the widgets are checked after
  // pumping. Qt is still inside the button's signal during the destruction, and deleting the
  // button there would leave it returning into freed memory.
  QTest::mouseClick(ok, Qt::LeftButton);  // destroyed inside the button's own signal
  EXPECT_FALSE(IsWindow(d));
  platform::ProcessPendingMessages();
  EXPECT_TRUE(top.isNull());
  EXPECT_TRUE(ok.isNull());

  // A window of a class whose procedure leaves WM_CLOSE to the default.
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "Plain";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND plain = CreateWindow("Plain", "Plain", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 10, 10, 120, 80, 0, 0, 1, nullptr);
  ASSERT_NE(plain, 0);
  QPointer<QWidget> plainTop = platform::WidgetOf(plain);
  // The default procedure turns the close request into WM_CLOSE and destroys the window in reply.
  // This is the accepting counterpart of the main window's refusal.
  plainTop->close();
  EXPECT_FALSE(IsWindow(plain));
  platform::ProcessPendingMessages();
  EXPECT_TRUE(plainTop.isNull());
}

}  // namespace

// Every Tab stop shows the focus: an owner-drawn button a dotted frame
// inside what its procedure drew, an empty list its first row.
TEST_F(WindowQtTest, TabStopsWithoutAFocusOfTheirOwnShowIt) {
  QWidget* indicator = W(1048);
  // Taken before the focus arrives, as the picture to compare with. The difference between the two
  // is the focus mark.
  QImage before = indicator->grab().toImage();
  indicator->window()->activateWindow();
  indicator->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(indicator->hasFocus());
  QImage after = indicator->grab().toImage();
  QPoint middle(after.width() / 2, after.height() / 2);
  EXPECT_EQ(QColor(after.pixel(middle)), QColor(0, 224, 0));  // the procedure's colour stays
  EXPECT_EQ(QColor(after.pixel(0, 0)), QColor(0, 0, 0));       // and its frame
  int changed = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x) changed += after.pixel(x, y) != before.pixel(x, y);
  EXPECT_GT(changed, 4);
  int dark = 0;
  // Row 2 lies inside the black frame, and two columns are left out at either end. At least a
  // third of the rest must be black: for a button 13 wide that is 9 / 3 = 3 dots.
  for (int x = 2; x < after.width() - 2; ++x) dark += QColor(after.pixel(x, 2)) == QColor(0, 0, 0);
  EXPECT_GE(dark, (after.width() - 4) / 3) << "dots, dark on the light green";

  auto* view = qobject_cast<QListView*>(W(1026));
  ASSERT_EQ(view->model()->rowCount(), 0);
  QImage unfocused = view->viewport()->grab().toImage();
  view->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(view->hasFocus());
  QImage focused = view->viewport()->grab().toImage();
  int marked = 0;
  // Compares the top pixel row of the viewport with and without focus. With no line in the list,
  // the change there can come from the focus mark alone, and the pixel near the bottom shows that
  // the rest stays as it was.
  for (int x = 0; x < focused.width(); ++x) marked += focused.pixel(x, 0) != unfocused.pixel(x, 0);
  EXPECT_GE(marked, focused.width() / 3) << "a dotted first row";
  EXPECT_EQ(focused.pixel(focused.width() / 2, focused.height() - 3),
            unfocused.pixel(unfocused.width() / 2, unfocused.height() - 3));
}
