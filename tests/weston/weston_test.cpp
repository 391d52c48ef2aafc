// The program on a Wayland compositor: weston with XWayland, started for
// each run by tests/support/with_weston.sh (on weston's x11 back end inside
// an Xvfb of the run's own, so that weston has a seat: a keyboard for the
// keys pressed here, and a clipboard wl-paste can read). Each test runs on
// the platform its run chose (QT_QPA_PLATFORM): natively on Wayland, where
// the compositor places the windows and tells nobody where, or on xcb
// through XWayland, where weston is the X window manager. Skipped where no
// weston runs.
//
// Keys are pressed as a user presses them: X key events (xdotool) on the
// Xvfb weston draws into, which weston passes to the window that has its
// keyboard.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QMenu>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "layout/size_windows.h"
#include "platform/platform.h"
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

// The platform the run asked for: "wayland" or "xcb".
std::string AskedPlatform() {
  const char* asked = std::getenv("QT_QPA_PLATFORM");
  return asked ? asked : "";
}

bool OnWeston() { return std::getenv("SCRIBEPLOT_WESTON_OUTPUT") && std::getenv("WAYLAND_DISPLAY"); }
// Qt's Wayland platform is a package of its own (qt6-wayland).
bool PlatformInstalled() {
  if (AskedPlatform() != "wayland") return true;
  return std::filesystem::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() +
                                 "/platforms/libqwayland-generic.so");
}
#define SKIP_WITHOUT_WESTON()                                                                 \
  if (!OnWeston()) GTEST_SKIP() << "no weston (run under tests/support/with_weston.sh)"; \
  if (!PlatformInstalled()) GTEST_SKIP() << "Qt's wayland platform is not installed (qt6-wayland)"

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

// Keys pressed on weston's seat (the Xvfb weston's output window is in).
void PressKeys(const std::string& keys) {
  std::string output = std::getenv("SCRIBEPLOT_WESTON_OUTPUT");
  Shell("DISPLAY=" + output + " xdotool key " + keys + " 2>&1");
}

// Runs Qt's events and the program's messages until `done` or the time is
// up; the times are generous, for a loaded machine.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000) {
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

// The value of a key in the settings file's text.
std::string KeyOf(const std::string& ini, const std::string& key) {
  size_t at = ini.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  at += key.size() + 2;
  return ini.substr(at, ini.find('\n', at) - at);
}

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
};
bool ParseRect(const std::string& text, Rect& r) {
  return std::sscanf(text.c_str(), "%d, %d, %d, %d", &r.left, &r.top, &r.right, &r.bottom) == 4;
}

// Runs the real program once with the settings folder given, and ends it
// with its Exit key (Ctrl+Q) once its window has the keyboard. The keys go
// again until it ends: on a loaded machine the window maps late.
void RunProgramOnce(const std::string& config) {
  const std::string program = std::string(SCRIBEPLOT_BINARY_DIR) + "/scribeplot";
  pid_t child = ::fork();
  if (child == 0) {
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 60 && !ended; ++i) {
    PressKeys("ctrl+q");
    for (int j = 0; j < 20 && !ended; ++j) {
      ended = ::waitpid(child, &status, WNOHANG) == child;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "Ctrl+Q did not end the program";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace

// ---- three starts of the real program --------------------------------------------------------

// Three starts and exits keep the main window's size exactly. Natively on
// Wayland, where no position is known, the stored rectangle keeps the
// place it had (here one an X session would have stored) and nothing
// invents another; through XWayland the place is the compositor's, and the
// rectangle it stores comes back the same.
TEST(WestonRestart, ThreeStartsKeepTheMainWindowsRectangle) {
  SKIP_WITHOUT_WESTON();
  const std::string config = TempDir("weston-restart");
  const std::string ini = config + "/scribeplot/scrplot.ini";
  // A first start with no settings gives the window's own size.
  RunProgramOnce(config);
  if (HasFatalFailure()) return;
  Rect first;
  ASSERT_TRUE(ParseRect(KeyOf(ReadFile(ini), "MainWnd"), first)) << ReadFile(ini);
  ASSERT_GT(first.right - first.left, 100);
  ASSERT_GT(first.bottom - first.top, 100);
  // Then a rectangle at a place of its own, a little larger than that.
  Rect seeded{37, 45, 37 + (first.right - first.left) + 24, 45 + (first.bottom - first.top) + 16};
  char text[64];
  std::snprintf(text, sizeof text, "%d, %d, %d, %d", seeded.left, seeded.top, seeded.right, seeded.bottom);
  WriteFile(ini, std::string("[Window]\nMainWnd=") + text + "\n");
  std::vector<Rect> stored;
  for (int run = 0; run < 3; ++run) {
    RunProgramOnce(config);
    if (HasFatalFailure()) return;
    Rect r;
    ASSERT_TRUE(ParseRect(KeyOf(ReadFile(ini), "MainWnd"), r)) << ReadFile(ini);
    stored.push_back(r);
    EXPECT_EQ(r.right - r.left, seeded.right - seeded.left) << "run " << run << ": " << ReadFile(ini);
    EXPECT_EQ(r.bottom - r.top, seeded.bottom - seeded.top) << "run " << run << ": " << ReadFile(ini);
    if (AskedPlatform() == "wayland") {
      EXPECT_EQ(r.left, seeded.left) << "run " << run << ": an invented position";
      EXPECT_EQ(r.top, seeded.top) << "run " << run << ": an invented position";
    }
  }
  EXPECT_EQ(stored[1], stored[0]);
  EXPECT_EQ(stored[2], stored[0]);
}

// ---- the real main window in this process --------------------------------------------------------

namespace {

class WestonTest : public AppFixture {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_WESTON();
    AppFixture::SetUp();
    started_ = true;
  }
  void TearDown() override {
    if (started_) AppFixture::TearDown();
  }
  // The main window, shown and given the keyboard by the compositor.
  HWND StartShown() {
    HWND main = StartProgram();
    EXPECT_NE(main, 0);
    QWidget* top = platform::WidgetOf(main);
    EXPECT_TRUE(WaitFor([top] { return top->windowHandle() && top->windowHandle()->isExposed(); }))
        << "the main window never showed";
    EXPECT_TRUE(WaitFor([top] { return top->windowHandle()->isActive(); })) << "weston never gave it the keyboard";
    Settle(300);
    return main;
  }

 private:
  bool started_ = false;
};

}  // namespace

// Qt says which platform it runs on, and the back end's rules follow it.
TEST_F(WestonTest, TheBackEndKnowsWhetherItRunsNativelyOnWayland) {
  StartShown();
  EXPECT_EQ(QGuiApplication::platformName().toStdString(), AskedPlatform());
  EXPECT_EQ(platform::NativeWayland(), AskedPlatform() == "wayland");
}

// Closed with the title bar's close box, the window stores the rectangle it
// had: natively on Wayland its place as it was given and its size as it
// is, frame included, never Qt's 0,0 less the frame.
TEST_F(WestonTest, TheCloseBoxStoresTheRectangleTheWindowHad) {
  std::filesystem::create_directories(std::filesystem::path(SettingsPath()).parent_path());
  WriteFile(SettingsPath(), "[Window]\nMainWnd=52, 61, 752, 661\nSavedSize=600, 90, 800, 190\nSavSize=ON\n");
  HWND main = StartShown();
  ASSERT_TRUE(WaitFor([] { return app.savedSizeWindow != 0; }));
  QWidget* top = platform::WidgetOf(main);
  RECT before;
  GetWindowRect(main, &before);
  QRect frame = top->frameGeometry();
  EXPECT_EQ(before.right - before.left, frame.width());
  EXPECT_EQ(before.bottom - before.top, frame.height());
  if (platform::NativeWayland()) {
    EXPECT_EQ(before.left, 52);
    EXPECT_EQ(before.top, 61);
    EXPECT_EQ(before.right - before.left, 700) << "the stored size is the window's";
    EXPECT_EQ(before.bottom - before.top, 600) << "the stored size is the window's";
  }
  const QRect sizeFrame = platform::WidgetOf(app.savedSizeWindow)->frameGeometry();
  // The close box: Qt's decoration (natively) or the compositor's asks the
  // window to close.
  top->windowHandle()->close();
  ASSERT_TRUE(WaitFor([] { return !IsWindow(app.mainWindow); })) << "the close box did not end the program";
  const std::string ini = ReadFile(SettingsPath());
  Rect stored;
  ASSERT_TRUE(ParseRect(KeyOf(ini, "MainWnd"), stored)) << ini;
  EXPECT_EQ(stored, (Rect{before.left, before.top, before.right, before.bottom})) << ini;
  Rect size;
  ASSERT_TRUE(ParseRect(KeyOf(ini, "SavedSize"), size)) << ini;
  if (AskedPlatform() == "wayland") {
    EXPECT_EQ(size.left, 600) << ini;
    EXPECT_EQ(size.top, 90) << ini;
  }
  EXPECT_EQ(size.right - size.left, sizeFrame.width()) << ini;
  EXPECT_EQ(size.bottom - size.top, sizeFrame.height()) << ini;
}

// A size window that opens leaves the keys with the main window: the next
// Alt+V opens the View menu, even where the compositor gave the new window
// the keyboard (weston does, natively). Natively the key reaches the main
// window's menu bar and the menu opens, but weston 10 closes a menu Qt
// opens from a key at once, from the main window alone too: there the
// menu's opening is what is checked; through XWayland the menu stays open.
TEST_F(WestonTest, AfterASizeWindowOpensAltVOpensTheViewMenu) {
  HWND main = StartShown();
  QWidget* top = platform::WidgetOf(main);
  QMenu* view = nullptr;
  for (QMenu* m : top->findChildren<QMenu*>())
    if (m->title().remove(QLatin1Char('&')) == QLatin1String("View")) view = m;
  ASSERT_NE(view, nullptr);
  bool opened = false;
  QObject::connect(view, &QMenu::aboutToShow, [&opened] { opened = true; });
  Command(CMD_SAVEDSIZE);
  ASSERT_NE(app.savedSizeWindow, 0);
  QWidget* size = platform::WidgetOf(app.savedSizeWindow);
  ASSERT_TRUE(WaitFor([size] { return size->windowHandle() && size->windowHandle()->isExposed(); }));
  Settle(800);
  const bool keyboardWentToIt = QGuiApplication::focusWindow() == size->windowHandle();
  EXPECT_EQ(QApplication::activeWindow(), top) << "keyboard with the size window: " << keyboardWentToIt;
  PressKeys("alt+v");
  ASSERT_TRUE(WaitFor([&opened] { return opened; }))
      << "Alt+V did not open the View menu (keyboard with the size window: " << keyboardWentToIt << ")";
  if (!platform::NativeWayland()) {
    EXPECT_TRUE(WaitFor([view] { return QApplication::activePopupWidget() == view; }, 3000));
    Settle(500);
    EXPECT_EQ(QApplication::activePopupWidget(), view) << "the View menu closed again";
  }
  PressKeys("Escape");
  WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 3000);
  view->close();
}

// A Copy reaches the compositor's clipboard: natively, wl-paste (a Wayland
// client of its own) lists an image among the forms and reads it, and
// ImageMagick reads the bytes it pasted as the image the program copied.
// Through XWayland the image is on XWayland's clipboard, where xclip reads
// it the same way (weston hands only text on from X to Wayland clients, so
// wl-paste sees no image there).
TEST_F(WestonTest, ACopyIsPastedByWlPaste) {
  const bool native = AskedPlatform() == "wayland";
  if (native && Shell("command -v wl-paste").empty()) GTEST_SKIP() << "wl-clipboard is not installed";
  if (!native && Shell("command -v xclip").empty()) GTEST_SKIP() << "xclip is not installed";
  StartShown();
  LoadLines({"a line to paste", "and another one"});
  Command(CMD_SELECTALL);
  platform::SetDialogBoxHook([](HWND dialog) { EndDialog(dialog, 1); });
  Command(CMD_COPY);
  platform::SetDialogBoxHook(nullptr);
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(copied.isNull()) << "Copy put no image on the clipboard";
  const std::string folder = TempDir("weston-paste");
  // wl-paste asks while this process serves: its event loop must run.
  auto ask = [](const std::string& command) {
    auto answer = std::async(std::launch::async, [command] { return Shell(command); });
    WaitFor([&answer] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
    return answer.get();
  };
  const std::string types = native ? ask("timeout 20 wl-paste --list-types 2>&1")
                                    : ask("timeout 20 xclip -selection clipboard -t TARGETS -o 2>&1");
  ASSERT_NE(types.find("image/png"), std::string::npos) << types;
  const std::string paste = native ? "timeout 20 wl-paste --no-newline --type image/png"
                                   : "timeout 20 xclip -selection clipboard -t image/png -o";
  ask(paste + " > " + folder + "/pasted.png 2>" + folder + "/err.txt");
  const std::string size = Shell("identify -format '%w %h' " + folder + "/pasted.png 2>&1");
  EXPECT_EQ(size, std::to_string(copied.width()) + " " + std::to_string(copied.height()))
      << ReadFile(folder + "/err.txt") << " (forms: " << types << ")";
}
