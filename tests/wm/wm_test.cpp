// The program under a real window manager (openbox on Xvfb: tests/support/with_wm.sh
// starts both for each run). Frames, title bars, placement, maximising and
// the focus are the manager's here, as on a desktop; the offscreen platform
// and a bare X server have none of them. Skipped where no window manager
// runs.
//
// In-process tests drive the real main window (tests/support/app_fixture.h)
// on the xcb platform and act through the manager as its buttons and keys
// do (EWMH client messages, X key events from xdotool); the restart test
// runs the real program three times and ends it with Alt+F4.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/main_window.h"
#include "output/colors.h"
#include "layout/size_windows.h"
#include "platform/qt_window.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "platform/window_core.h"
#include "state/app_state.h"
#include "state/ids.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

bool UnderWindowManager() {
  return QGuiApplication::platformName() == QLatin1String("xcb") && platform::WindowManagerRuns();
}

// Runs Qt's events and the program's messages until `done` or the time is up.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 3000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    platform::ProcessPendingMessages();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}
void Settle(int milliseconds) {
  WaitFor([] { return false; }, milliseconds);
}

QWidget* TopOf(HWND window) { return platform::WidgetOf(window); }

// Mapped and framed by the manager.
bool Framed(HWND window) {
  QWidget* top = TopOf(window);
  return top && top->isVisible() && top->windowHandle() && top->windowHandle()->isExposed() &&
         !top->windowHandle()->frameMargins().isNull();
}

RECT RectOf(const QRect& q) {
  return RECT{static_cast<int16_t>(q.left()), static_cast<int16_t>(q.top()),
              static_cast<int16_t>(q.left() + q.width()), static_cast<int16_t>(q.top() + q.height())};
}
std::string Text(const RECT& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%d, %d, %d, %d", r.left, r.top, r.right, r.bottom);
  return text;
}
std::string WindowRect(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return Text(r);
}
// Where the window really is on the screen, frame included.
std::string ScreenRect(HWND window) { return Text(RectOf(TopOf(window)->frameGeometry())); }

// A request to the manager about a window, as its title-bar buttons and a
// pager send it (EWMH: a client message to the root window).
void AskManager(QWidget* top, const char* type, uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3 = 0,
                uint32_t d4 = 0) {
  auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = native->connection();
  auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
  };
  xcb_client_message_event_t e;
  std::memset(&e, 0, sizeof e);
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = static_cast<xcb_window_t>(top->winId());
  e.type = atom(type);
  uint32_t data[5] = {d0, d1, d2, d3, d4};
  for (int i = 0; i < 5; ++i) e.data.data32[i] = data[i];
  // Atoms named by the caller go in as their numbers.
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&e));
  xcb_flush(c);
}
uint32_t AtomOf(const char* name) {
  xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  uint32_t a = r ? r->atom : 0;
  std::free(r);
  return a;
}

void Maximise(QWidget* top) {
  AskManager(top, "_NET_WM_STATE", 1 /* add */, AtomOf("_NET_WM_STATE_MAXIMIZED_VERT"),
             AtomOf("_NET_WM_STATE_MAXIMIZED_HORZ"), 1);
}
// A resize asked of the manager (as dragging the frame does): gravity and
// the width and height given.
void AskResize(QWidget* top, int width, int height) {
  AskManager(top, "_NET_MOVERESIZE_WINDOW", (1u << 10) | (1u << 11) | 1u /* width, height, NW */, 0, 0,
             static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

// Presses keys on the X server a little later, as a user would, while the
// caller runs a modal loop.
void PressLater(const std::string& keys, int milliseconds) {
  std::string command = "sleep " + std::to_string(milliseconds / 1000.0) + "; xdotool key " + keys + " &";
  std::system(("(" + command + ") >/dev/null 2>&1").c_str());
}

class WindowManagerTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    if (!UnderWindowManager()) GTEST_SKIP() << "no window manager (run under tests/support/with_wm.sh)";
  }
  HWND StartFramed() {
    HWND main = StartProgram();
    EXPECT_NE(main, 0);
    EXPECT_TRUE(WaitFor([main] { return Framed(main); })) << "the main window was never framed";
    Settle(200);
    return main;
  }
};

}  // namespace

// The manager's frame is counted once: the window's rectangle is its real
// place on the screen, frame included, and the client area the template's.
TEST_F(WindowManagerTest, TheWindowRectangleIsTheFrameOnTheScreen) {
  HWND main = StartFramed();
  EXPECT_EQ(WindowRect(main), ScreenRect(main));
  EXPECT_EQ(WindowRect(main), Text(app.templateRect));
  EXPECT_EQ(WindowRect(main), Text(app.mainWindowRect));
  QMargins frame = TopOf(main)->windowHandle()->frameMargins();
  EXPECT_GT(frame.top(), 0) << "a title bar";
  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, platform::ClientWidgetOf(main)->width());
  EXPECT_EQ(client.bottom, platform::ClientWidgetOf(main)->height());
}

// Maximising (the title bar's button, a double click, a key of the manager)
// puts the window back at its template's rectangle, frame and all.
TEST_F(WindowManagerTest, MaximiseGivesTheTemplateRectangle) {
  HWND main = StartFramed();
  std::string first = Text(app.templateRect);
  MoveWindow(main, 300, 200, 500, 420, TRUE);
  ASSERT_TRUE(WaitFor([&] { return ScreenRect(main) == "300, 200, 800, 620"; })) << ScreenRect(main);
  Maximise(TopOf(main));
  Settle(800);
  EXPECT_EQ(WindowRect(main), first);
  EXPECT_EQ(ScreenRect(main), first);
  EXPECT_FALSE(TopOf(main)->isMaximized());
  EXPECT_EQ(Text(app.mainWindowRect), first);
  // Exit stores the template's rectangle.
  Command(CMD_EXIT);
  EXPECT_NE(ReadFile(SettingsPath()).find("MainWnd=" + first + "\n"), std::string::npos)
      << ReadFile(SettingsPath());
}

// The sizing frame stays, but the window never gets smaller than its
// template: no control is ever cut off.
TEST_F(WindowManagerTest, TheMainWindowIsNeverSmallerThanItsTemplate) {
  HWND main = StartFramed();
  RECT t = app.templateRect;
  QWidget* top = TopOf(main);
  AskResize(top, 200, 150);
  Settle(600);
  EXPECT_EQ(WindowRect(main), Text(t));
  EXPECT_EQ(ScreenRect(main), Text(t));
  // Larger is allowed, and the model follows the manager.
  AskResize(top, top->width() + 60, top->height() + 40);
  ASSERT_TRUE(WaitFor([&] { return ScreenRect(main) != Text(t); }));
  EXPECT_EQ(WindowRect(main), ScreenRect(main));
  EXPECT_EQ(Text(app.mainWindowRect), ScreenRect(main));
  // The program asking for less gets the template's size too.
  MoveWindow(main, t.left, t.top, 100, 100, TRUE);
  EXPECT_EQ(WindowRect(main), Text(t));
}

// A stored rectangle smaller than the template (an older version's, or
// edited) gives a window of the template's size at the stored place.
TEST_F(WindowManagerTest, AStoredRectangleSmallerThanTheTemplateGrowsToIt) {
  std::filesystem::create_directories(std::filesystem::path(SettingsPath()).parent_path());
  WriteFile(SettingsPath(), "[Window]\nMainWnd=100, 90, 300, 250\n");
  HWND main = StartFramed();
  RECT t = app.templateRect;
  char expected[64];
  std::snprintf(expected, sizeof expected, "100, 90, %d, %d", 100 + t.right - t.left, 90 + t.bottom - t.top);
  EXPECT_EQ(WindowRect(main), expected);
  EXPECT_EQ(ScreenRect(main), expected);
  EXPECT_EQ(Text(app.mainWindowRect), expected);
}

// Dialogs keep their size: the manager's resize is refused.
TEST_F(WindowManagerTest, DialogsCannotBeResizedOrMinimised) {
  StartFramed();
  std::string before, after, afterMinimise;
  bool minimised = true;
  platform::SetDialogBoxHook([&](HWND dialog) {
    ASSERT_TRUE(WaitFor([dialog] { return Framed(dialog); }));
    QWidget* top = TopOf(dialog);
    before = ScreenRect(dialog);
    AskResize(top, top->width() + 100, top->height() + 80);
    Settle(500);
    after = ScreenRect(dialog);
    // openbox offers a minimise button to every window; a dialog without
    // one must not disappear behind its waiting owner.
    AskManager(top, "WM_CHANGE_STATE", 3 /* iconic */, 0, 0);
    Settle(500);
    minimised = top->isMinimized() || !top->windowHandle()->isExposed();
    afterMinimise = ScreenRect(dialog);
    platform::ClickButton(GetDlgItem(dialog, 1123));
  });
  for (int16_t templateId : {2, 4, 6}) {
    SCOPED_TRACE(templateId);
    DLGPROC procedure = templateId == 2 ? SIZEDLGPROC : templateId == 4 ? ACTSIZEDLGPROC : COLORDLGPROC;
    DialogBox(app.instance, templateId, MainWindow(), procedure);
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(after, before);
    EXPECT_FALSE(minimised);
    EXPECT_EQ(afterMinimise, before);
  }
}

// Opening a size window leaves the keyboard focus in the main window, so
// the next Alt+V opens the View menu again.
TEST_F(WindowManagerTest, ViewLeavesTheFocusInTheMainWindow) {
  HWND main = StartFramed();
  QWidget* top = TopOf(main);
  top->activateWindow();
  ASSERT_TRUE(WaitFor([top] { return QApplication::activeWindow() == top; }));
  for (WORD command : {CMD_SAVEDSIZE, CMD_PAGESIZE, CMD_LOGICALSIZE}) {
    Command(command);
    Settle(400);
    EXPECT_EQ(QApplication::activeWindow(), top) << command;
  }
  ASSERT_NE(app.savedSizeWindow, 0);
  EXPECT_TRUE(Framed(app.savedSizeWindow));
}

// At start the size windows open at the last exit open again, and the
// focus stays in the main window all the same.
TEST_F(WindowManagerTest, ReopenedSizeWindowsLeaveTheFocusInTheMainWindow) {
  std::filesystem::create_directories(std::filesystem::path(SettingsPath()).parent_path());
  WriteFile(SettingsPath(), "[Window]\nPrtSize=ON\nSavSize=ON\nPgeSize=ON\n");
  HWND main = StartFramed();
  QWidget* top = TopOf(main);
  ASSERT_TRUE(WaitFor([] { return app.pageSizeWindow != 0 && Framed(app.pageSizeWindow); }));
  Settle(500);
  EXPECT_TRUE(Framed(app.printedSizeWindow));
  QWidget* active = QApplication::activeWindow();
  EXPECT_EQ(active, top) << (active ? active->windowTitle().toStdString() : "none");
}

// A window minimised through the manager when the program ends is stored
// with its normal rectangle, and comes back at it.
TEST_F(WindowManagerTest, AWindowMinimisedAtExitStoresItsNormalRectangle) {
  HWND main = StartFramed();
  Command(CMD_SAVEDSIZE);
  HWND saved = app.savedSizeWindow;
  ASSERT_TRUE(WaitFor([saved] { return Framed(saved); }));
  Settle(200);
  std::string savedNormal = WindowRect(saved), mainNormal = WindowRect(main);
  for (HWND w : {saved, main}) AskManager(TopOf(w), "WM_CHANGE_STATE", 3 /* iconic */, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return TopOf(saved)->isMinimized() && TopOf(main)->isMinimized(); }));
  Settle(200);
  Command(CMD_EXIT);
  std::string ini = ReadFile(SettingsPath());
  EXPECT_NE(ini.find("SavedSize=" + savedNormal + "\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("MainWnd=" + mainNormal + "\n"), std::string::npos) << ini;
}

// Qt's file and font dialogs open centred over the main window, the file
// dialog large enough for its columns.
TEST_F(WindowManagerTest, CommonDialogsOpenCentredOverTheirOwner) {
  HWND main = StartFramed();
  QRect owner = TopOf(main)->frameGeometry();
  for (WORD command : {CMD_OPEN, CMD_FONTS}) {
    SCOPED_TRACE(command);
    QRect shown;
    QSize size;
    QTimer::singleShot(0, [&] {
      WaitFor([] { return QApplication::activeModalWidget() != nullptr; });
      QWidget* w = QApplication::activeModalWidget();
      WaitFor([w] { return w->windowHandle() && !w->windowHandle()->frameMargins().isNull(); });
      Settle(200);
      shown = w->frameGeometry();
      size = w->size();
      w->close();
    });
    Command(command);
    ASSERT_FALSE(shown.isEmpty());
    QRect screen = TopOf(main)->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(shown));
    // Centred, unless the screen's edge holds it back.
    if (shown.left() > screen.left() && shown.right() < screen.right()) {
      EXPECT_LE(std::abs(shown.center().x() - owner.center().x()), 2);
    }
    if (shown.top() > screen.top() && shown.bottom() < screen.bottom()) {
      EXPECT_LE(std::abs(shown.center().y() - owner.center().y()), 2);
    }
    if (command == CMD_OPEN) { EXPECT_GE(size.width(), 760); }
  }
}

// Size windows at their first opening: beside the main window, inside the
// screen, none over another or over the main window.
TEST_F(WindowManagerTest, SizeWindowsFirstOpenBesideEachOtherInsideTheScreen) {
  HWND main = StartFramed();
  for (WORD command : {CMD_DISPLAYSIZE, CMD_SOURCESIZE, CMD_LOGICALSIZE, CMD_SAVEDSIZE, CMD_PRINTEDSIZE,
                       CMD_PAGESIZE})
    Command(command);
  HWND windows[] = {main, app.displaySizeWindow, app.sourceSizeWindow, app.logicalSizeWindow,
                    app.savedSizeWindow, app.printedSizeWindow, app.pageSizeWindow};
  for (HWND w : windows) ASSERT_TRUE(WaitFor([w] { return Framed(w); }));
  Settle(300);
  QRect screen = TopOf(main)->screen()->availableGeometry();
  for (size_t i = 0; i < std::size(windows); ++i) {
    QRect a = TopOf(windows[i])->frameGeometry();
    EXPECT_TRUE(screen.contains(a)) << i;
    for (size_t k = i + 1; k < std::size(windows); ++k)
      EXPECT_FALSE(a.intersects(TopOf(windows[k])->frameGeometry())) << i << " and " << k;
  }
}

// Change Colors: after a colour is chosen, Enter closes it as "Ok".
TEST_F(WindowManagerTest, EnterInChangeColorsClosesIt) {
  StartFramed();
  platform::SetColorDialogHook([](CHOOSECOLOR& record) {
    record.rgbResult = RGB(0, 0, 0);
    return TRUE;
  });
  bool closedByEnter = true;
  platform::SetDialogBoxHook([&](HWND dialog) {
    ASSERT_TRUE(WaitFor([dialog] { return Framed(dialog); }));
    platform::ClickButton(GetDlgItem(dialog, 1026));  // "Text"
    PressLater("Return", 300);
    // Enter arrives through the manager's focus; "Ok" is pressed here only
    // if it never came.
    QTimer::singleShot(3000, [dialog, &closedByEnter] {
      if (IsWindow(dialog) && !platform::WindowOf(dialog)->dialogEnded) {
        closedByEnter = false;
        platform::ClickButton(GetDlgItem(dialog, 1123));
      }
    });
  });
  EXPECT_EQ(DialogBox(app.instance, 6, MainWindow(), COLORDLGPROC), 1);
  EXPECT_TRUE(closedByEnter);
  Settle(3200);  // the fallback timer has run
}

// Message boxes open centred over their owner and keep their size.
TEST_F(WindowManagerTest, MessageBoxesAreCentredOverTheirOwnerAndFixed) {
  HWND main = StartFramed();
  platform::RecordMessageBoxes(false);
  QRect owner = TopOf(main)->frameGeometry(), box;
  bool fixed = false, restored = false;
  QTimer::singleShot(0, [&] {
    WaitFor([] { return QApplication::activeModalWidget() != nullptr; });
    QWidget* w = QApplication::activeModalWidget();
    WaitFor([w] { return w->windowHandle() && !w->windowHandle()->frameMargins().isNull(); });
    Settle(200);
    box = w->frameGeometry();
    fixed = w->minimumSize() == w->maximumSize();
    // Minimised through the manager, it comes straight back.
    AskManager(w, "WM_CHANGE_STATE", 3 /* iconic */, 0, 0);
    Settle(600);
    restored = w->isVisible() && !w->isMinimized() && w->windowHandle()->isExposed();
    w->close();
  });
  Command(CMD_ABOUT);
  ASSERT_FALSE(box.isEmpty());
  EXPECT_TRUE(fixed);
  EXPECT_TRUE(restored);
  EXPECT_LE(std::abs(box.center().x() - owner.center().x()), 2);
  EXPECT_LE(std::abs(box.center().y() - owner.center().y()), 2);
}

// ---- three starts of the real program --------------------------------------------------------

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  ::pclose(p);
  return out;
}

// The value of a key in the settings file's text.
std::string KeyOf(const std::string& ini, const std::string& key) {
  size_t at = ini.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  at += key.size() + 2;
  return ini.substr(at, ini.find('\n', at) - at);
}

}  // namespace

// Three starts and exits give the same rectangle, and it is the frame the
// manager drew: the client area inside it is the template's.
TEST(WindowManagerRestart, ThreeStartsAndExitsGiveTheSameRectangle) {
  if (!std::getenv("DISPLAY") || Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos)
    GTEST_SKIP() << "no window manager (run under tests/support/with_wm.sh)";
  std::string config = TempDir("wm-restart");
  std::string program = std::string(SCRIBEPLOT_BINARY_DIR) + "/scribeplot";
  std::vector<std::string> stored;
  for (int run = 0; run < 3; ++run) {
    pid_t child = ::fork();
    if (child == 0) {
      ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(child, 0);
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
      window = Shell("xdotool search --onlyvisible --name '^Scribeplot$' 2>/dev/null | head -1");
      if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(window.empty()) << "the main window never showed";
    window.erase(window.find_last_not_of("\n") + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string geometry = Shell("xwininfo -id " + window);
    std::string extents = Shell("xprop -id " + window + " _NET_FRAME_EXTENTS");
    Shell("xdotool windowactivate --sync " + window + " key alt+F4");
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(child, &status, WNOHANG) == child) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (i == 99) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "Alt+F4 did not end the program";
      }
    }
    std::string ini = ReadFile(config + "/scribeplot/scrplot.ini");
    stored.push_back(KeyOf(ini, "MainWnd"));
    // The stored size is the client's plus the frame's.
    int left = 0, right = 0, top = 0, bottom = 0, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &left, &right, &top,
                          &bottom), 4) << extents;
    size_t w = geometry.find("Width: "), h = geometry.find("Height: ");
    ASSERT_NE(w, std::string::npos);
    width = std::atoi(geometry.c_str() + w + 7);
    height = std::atoi(geometry.c_str() + h + 8);
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(stored.back().c_str(), "%d, %d, %d, %d", &l, &t, &r, &b), 4) << ini;
    EXPECT_EQ(r - l, width + left + right) << run;
    EXPECT_EQ(b - t, height + top + bottom) << run;
  }
  EXPECT_EQ(stored[1], stored[0]);
  EXPECT_EQ(stored[2], stored[0]);
}
