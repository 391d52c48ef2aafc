// Real processes and a real display: the single-instance lock between two
// copies of a small program (this test binary, started again in a child
// mode), and a window built from a template mapped on an X server.
//
// The lock tests run anywhere. The X11 tests run when the Qt platform is
// xcb, e.g. `xvfb-run -a env -u QT_QPA_PLATFORM tests/test_platform
// --gtest_filter='WindowX11*'`; elsewhere they are skipped.
//
// Child mode (before main): SCRIBEPLOT_WINDOW_CHILD=lock starts the
// platform, takes the lock, shows a window built from a template, writes
// "instance N mapped M\n" to stdout and then, as the first copy, waits
// until killed; as a second copy it ends at once. With =demo it only shows
// the window until killed (for screenshots).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/backends.h"
#include "platform/platform.h"
#include "platform/qt_window.h"
#include "platform/resources_registry.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"

namespace {

const DlgItemTemplate kItems[] = {
    {1028, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "Help", 6, 136, 30, 11},
    {1031, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP, "About...", 6, 148, 30, 11},
    {1036, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP, "Fonts", 40, 136, 30, 11},
    {1037, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP, "Colors", 40, 148, 30, 11},
    {1040, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP, "Open", 74, 136, 45, 11},
    {1045, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP, "Select All", 74, 148, 45, 11},
    {1048, "button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, "", 87, 124, 6, 6},
    {-1, "button", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, "", 3, 130, 217, 31},
    {1026, "listbox",
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | WS_BORDER | LBS_NOTIFY | LBS_EXTENDEDSEL |
         LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
     "", 4, 14, 216, 108},
    {1025, "static", WS_CHILD | WS_VISIBLE | SS_CENTER, "/home/user/letter.txt", 5, 3, 212, 8},
    {-1, "static", WS_CHILD | WS_VISIBLE | SS_LEFT, " pt", 15, 123, 11, 8},
    {1089, "static", WS_CHILD | WS_VISIBLE | SS_LEFT, "FixedSys", 26, 123, 57, 8},
    {1090, "static", WS_CHILD | WS_VISIBLE | SS_RIGHT, "9", 4, 123, 11, 8},
    {-1, "static", WS_CHILD | WS_VISIBLE | SS_LEFT, "Size", 94, 123, 16, 8},
    {-1, "static", WS_CHILD | WS_VISIBLE | SS_RIGHT, "Free:", 169, 123, 19, 8},
    {1097, "static", WS_CHILD | WS_VISIBLE | SS_LEFT, " 123456 k", 188, 123, 32, 8},
};
const DlgTemplate kWindow = {"X11TEST", 0,
                             WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                             11, 30, 224, 173, nullptr, "X11_Test", "Scribeplot", "System", 10, kItems,
                             static_cast<int16_t>(sizeof kItems / sizeof kItems[0])};
const MenuItemTemplate kFile[] = {{"&Clear", 1030, nullptr, 0}, {"&Open...", 1040, nullptr, 0},
                                  {"E&xit", 1041, nullptr, 0}};
const MenuItemTemplate kHelp[] = {{"&Help", 1028, nullptr, 0}, {"&About", 1031, nullptr, 0}};
const MenuItemTemplate kTop[] = {{"&File", 0, kFile, 3}, {"&Help", 0, kHelp, 2}};
const MenuTemplate kMenu = {9, kTop, 2};
const DlgTemplate* const kDialogs[] = {&kWindow};
const MenuTemplate* const kMenus[] = {&kMenu};

HBRUSH gStaticBrush = 0;
HBRUSH gListBrush = 0;

LRESULT X11TESTPROC(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CTLCOLOR:
      if (HIWORD(lParam) == CTLCOLOR_STATIC) {
        SetBkColor(static_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        SetTextColor(static_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        return gStaticBrush;
      }
      if (HIWORD(lParam) == CTLCOLOR_LISTBOX) {
        SetBkColor(static_cast<HDC>(wParam), RGB(255, 255, 255));
        SetTextColor(static_cast<HDC>(wParam), RGB(0, 0, 128));
        return gListBrush;
      }
      return 0;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      HBRUSH brush = CreateSolidBrush(RGB(0, 224, 0));
      FillRect(item->hDC, &item->rcItem, brush);
      FrameRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      DeleteObject(brush);
      return 0;
    }
    default:
      return DefWindowProc(w, message, wParam, lParam);
  }
}

HWND ShowTestWindow() {
  platform::ResourceSet r;
  r.dialogs = kDialogs;
  r.dialogCount = 1;
  r.menus = kMenus;
  r.menuCount = 1;
  platform::InstallResources(r);
  WNDCLASS wc;
  wc.lpfnWndProc = X11TESTPROC;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpszClassName = "X11_Test";
  wc.lpszMenuName = "9";
  RegisterClass(&wc);
  gStaticBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  gListBrush = CreateSolidBrush(RGB(255, 255, 255));
  HWND w = CreateDialog(1, "X11TEST", 0, nullptr);
  HWND list = GetDlgItem(w, 1026);
  const char* lines[] = {"Dear reader,", "", "this line is \x93quoted\x94 and costs 5 \x80.",
                         "\tindented by a tab (kept as it is here)"};
  for (const char* line : lines) SendMessage(list, LB_INSERTSTRING, 0xFFFF, reinterpret_cast<LPARAM>(line));
  SendMessage(list, LB_SETSEL, TRUE, 2);
  return w;
}

bool WaitMapped(HWND w, int milliseconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
    platform::ProcessPendingMessages();
    QWidget* top = platform::WidgetOf(w);
    if (top && top->windowHandle() && top->windowHandle()->isExposed()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Whether the tests run on an X server: xvfb-run without another
// QT_QPA_PLATFORM.
bool OnXServer() {
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  return std::getenv("DISPLAY") && (!qpa || std::string(qpa) == "xcb");
}

// Starts the platform as the desktop program does.
void StartDesktop() {
  static char name[] = "test_platform";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  platform::Start(platform::Mode::Desktop, argc, argv);
}

// Runs before main when this binary is started as a child.
int RunChildIfAsked() {
  const char* mode = std::getenv("SCRIBEPLOT_WINDOW_CHILD");
  if (!mode || !*mode) return 0;
  static char name[] = "window-child";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  // Before main: the child chooses the Qt back ends itself, as the desktop
  // program does at its start.
  platform::UseQtBackends();
  platform::Start(platform::Mode::Desktop, argc, argv);
  HINSTANCE previous = std::strcmp(mode, "demo") == 0 ? 0 : platform::AcquireInstanceLock();
  HWND w = ShowTestWindow();
  bool mapped = WaitMapped(w, 3000);
  std::printf("instance %d mapped %d platform %s\n", static_cast<int>(previous), mapped ? 1 : 0,
              QGuiApplication::platformName().toUtf8().constData());
  std::fflush(stdout);
  if (previous == 0) {
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);  // until killed
  }
  std::_Exit(0);
}
const int kChild = RunChildIfAsked();

// A started copy: its pid and the first line it wrote.
struct Copy {
  pid_t pid = -1;
  int out = -1;
  std::string Line(int milliseconds) {
    std::string line;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    char c;
    while (std::chrono::steady_clock::now() < until) {
      ssize_t n = ::read(out, &c, 1);
      if (n == 1) {
        if (c == '\n') return line;
        line += c;
      } else if (n == 0) {
        return line;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return line;
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
  void Kill() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      Wait();
    }
    if (out >= 0) ::close(out);
    out = -1;
  }
};

Copy StartCopy(const char* mode) {
  int fds[2];
  Copy c;
  if (::pipe(fds) != 0) return c;
  c.pid = ::fork();
  if (c.pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    ::setenv("SCRIBEPLOT_WINDOW_CHILD", mode, 1);
    ::execl("/proc/self/exe", "test_platform", static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ::close(fds[1]);
  c.out = fds[0];
  return c;
}

TEST(WindowInstanceLock, ASecondRealCopyIsRefusedUntilTheFirstDies) {
  ASSERT_EQ(kChild, 0);
  Copy first = StartCopy("lock");
  std::string line = first.Line(10000);
  ASSERT_EQ(line.rfind("instance 0 mapped 1", 0), 0u) << line;

  Copy second = StartCopy("lock");
  EXPECT_EQ(second.Line(10000).rfind("instance 1 ", 0), 0u);
  int status = second.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  second.Kill();

  // The first copy dies without releasing anything: the lock goes with it.
  first.Kill();
  Copy third = StartCopy("lock");
  EXPECT_EQ(third.Line(10000).rfind("instance 0 ", 0), 0u);
  third.Kill();
}

TEST(WindowX11, TemplateWindowIsMappedAtItsPlaceOnTheXServer) {
  if (!OnXServer()) GTEST_SKIP() << "no X server in use (run under xvfb-run without QT_QPA_PLATFORM)";
  StartDesktop();
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  HWND w = ShowTestWindow();
  ASSERT_TRUE(WaitMapped(w, 5000));
  QWidget* top = platform::WidgetOf(w);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(top->frameGeometry().topLeft(), QPoint(r.left, r.top));
  RECT c;
  GetClientRect(w, &c);
  EXPECT_EQ(c.right, platform::ClientWidgetOf(w)->width());
  HDC dc = GetDC(w);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), top->screen()->geometry().width());
  ReleaseDC(w, dc);
  platform::Stop();
}

// Without a window manager X hands the keyboard to the root window when
// the window that had it goes away: after a message box (or any dialog)
// closes, the window it belonged to must take the keyboard back itself, or
// Enter, Tab and the Alt keys do nothing until the user clicks.
TEST(WindowX11, TheOwnerGetsTheKeyboardBackWhenAMessageBoxCloses) {
  if (!OnXServer()) GTEST_SKIP() << "no X server in use (run under xvfb-run without QT_QPA_PLATFORM)";
  StartDesktop();
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  platform::RecordMessageBoxes(false);
  HWND w = ShowTestWindow();
  ASSERT_TRUE(WaitMapped(w, 5000));
  QWidget* top = platform::WidgetOf(w);
  auto waitUntil = [](const std::function<bool()>& done, int milliseconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done() && std::chrono::steady_clock::now() < until) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      platform::ProcessPendingMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  top->activateWindow();
  ASSERT_TRUE(waitUntil([top] { return QApplication::activeWindow() == top; }, 3000))
      << "the test window never got the keyboard";
  bool boxHadTheKeyboard = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = nullptr;
    waitUntil([&] {
      box = QApplication::activeModalWidget();
      return box && QApplication::activeWindow() == box;
    }, 3000);
    boxHadTheKeyboard = box && QApplication::activeWindow() == box;
    if (box) box->close();
  });
  MessageBox(w, "Closed by the test.", "Test", MB_OK | MB_ICONINFORMATION);
  EXPECT_TRUE(boxHadTheKeyboard);
  EXPECT_TRUE(waitUntil([top] { return QApplication::activeWindow() == top; }, 3000))
      << "the keyboard stayed with no window after the box closed";
  platform::Stop();
}


}  // namespace
