// Captions under openbox with a title font of the tests' own
// (tests/wm/openbox: rc.xml sets the title font to DejaVu Sans Bold at 15
// points, far larger than the usual, and its theme writes captions in pure
// red, left-aligned, on white title bars where nothing else is red).
// tests/support/with_wm.sh --openbox-config starts openbox with it. Each
// window the program opens from its templates is measured on the screen:
// the red caption openbox wrote must be as wide as the whole caption is in
// that font, so openbox did not have to cut it ("Chang… olors"); the
// caption itself stays as written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "app/main_window.h"
#include "layout/size_windows.h"
#include "output/colors.h"
#include "output/format_bar.h"
#include "platform/qt_window.h"
#include "platform/startup.h"
#include "platform/window_test_hooks.h"
#include "print/print_job.h"
#include "state/app_state.h"
#include "state/ids.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

bool WaitUntil(const std::function<bool()>& done, int milliseconds = 3000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    platform::ProcessPendingMessages();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// The root window's text property.
std::string RootText(const char* name) {
  xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (!atom) return {};
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
  std::free(atom);
  std::string text;
  if (reply) {
    text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
  }
  return text;
}

// The ink of a caption in the title font of tests/wm/openbox/rc.xml, as
// openbox's text library sets it: 15 points at the server's resolution
// (Xvfb's screen size in millimetres; no Xft.dpi is set).
int WholeCaptionWidth(const QString& caption) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(static_cast<int>(std::lround(15 * QGuiApplication::primaryScreen()->physicalDotsPerInchY() / 72)));
  return QFontMetrics(font).boundingRect(caption).width();
}

// The width of the red text in a window's title bar, as it is on the
// screen.
int WrittenCaptionWidth(QWidget* top) {
  const QRect frame = top->frameGeometry();
  const int titleBar = top->windowHandle()->frameMargins().top();
  const QImage shot =
      top->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), titleBar).toImage().convertToFormat(QImage::Format_RGB32);
  int left = shot.width(), right = -1;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb p = shot.pixel(x, y);
      if (qRed(p) > 160 && qGreen(p) < 100 && qBlue(p) < 100) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  return right < 0 ? 0 : right - left + 1;
}

bool Framed(HWND window) {
  QWidget* top = platform::WidgetOf(window);
  return top && top->isVisible() && top->windowHandle() && top->windowHandle()->isExposed() &&
         !top->windowHandle()->frameMargins().isNull();
}

struct Measured {
  std::string caption, title;
  int written = -1, whole = 0;
  bool onScreen = false;
  std::string where;
};

// Waits until the manager has framed and drawn the window, then measures it.
Measured Measure(HWND window) {
  Measured m;
  EXPECT_TRUE(WaitUntil([window] { return Framed(window); })) << "never framed";
  WaitUntil([] { return false; }, 300);  // the manager draws the title bar
  char text[128] = {};
  GetWindowText(window, text, sizeof text);
  m.caption = text;
  QWidget* top = platform::WidgetOf(window);
  m.title = top->windowTitle().toStdString();
  m.whole = WholeCaptionWidth(top->windowTitle());
  m.written = WrittenCaptionWidth(top);
  m.onScreen = top->screen()->geometry().contains(top->frameGeometry());
  const QRect f = top->frameGeometry();
  m.where = std::to_string(f.x()) + ", " + std::to_string(f.y()) + " " + std::to_string(f.width()) + "x" + std::to_string(f.height());
  return m;
}

// Ink found and measured a pixel or two narrower at its antialiased ends.
constexpr int kEdges = 3;

void ExpectWhole(const Measured& m, const char* expectedCaption) {
  SCOPED_TRACE(expectedCaption);
  EXPECT_EQ(m.caption, expectedCaption) << "the caption stays as written";
  EXPECT_EQ(m.title, expectedCaption);
  EXPECT_GT(m.written, 0) << "no caption on the screen";
  EXPECT_GE(m.written, m.whole - kEdges) << "openbox cut the caption: " << m.written << " of " << m.whole
                                          << " pixels written";
  EXPECT_TRUE(m.onScreen) << m.where;
}

class WindowManagerCaptions : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !platform::WindowManagerRuns())
      GTEST_SKIP() << "no window manager (run under tests/support/with_wm.sh)";
    if (RootText("_OB_CONFIG_FILE").find("tests/wm/openbox/rc.xml") == std::string::npos)
      GTEST_SKIP() << "openbox runs without the tests' title font (with_wm.sh --openbox-config tests/wm/openbox)";
    main_ = StartProgram();
    ASSERT_TRUE(WaitUntil([this] { return Framed(main_); }));
  }
  HWND main_ = 0;
};

}  // namespace

// The modal dialogs of the commands: each grows to its whole caption.
TEST_F(WindowManagerCaptions, ModalDialogsShowTheirWholeCaption) {
  const struct {
    WORD command;
    const char* caption;
  } rows[] = {
      {CMD_COLORS, "Change Colors"},
      {CMD_PAGESETUP, "Page Sizing Options"},
      {CMD_CALIBRATE, "Actual Screen Size (Inches)"},
      {CMD_SAVERES, "SAVE RESOLUTION"},
      {CMD_PRINTRES, "ULTIMATE PRINT RESOLUTION"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.caption);
    Measured m;
    bool shown = false;
    platform::SetDialogBoxHook([&](HWND dialog) {
      shown = true;
      m = Measure(dialog);
      EndDialog(dialog, 0);
    });
    Command(row.command);
    platform::SetDialogBoxHook(nullptr);
    ASSERT_TRUE(shown);
    ExpectWhole(m, row.caption);
  }
}

// The format bar, made far narrower than its caption by its template, and
// the print job's cancel window, whose caption is set when it opens.
TEST_F(WindowManagerCaptions, TheFormatBarAndTheCancelWindowShowTheirWholeCaption) {
  Measured bar;
  RECT firstButton{}, client{};
  platform::SetDialogBoxHook([&](HWND dialog) {
    bar = Measure(dialog);
    // Its buttons fill the wider bar.
    GetWindowRect(GetWindow(dialog, GW_CHILD), &firstButton);
    GetClientRect(dialog, &client);
    EndDialog(dialog, 0);
  });
  DialogBox(app.instance, DLG_FORMATBAR, main_, BUTTONBARDLGPROC);
  platform::SetDialogBoxHook(nullptr);
  ExpectWhole(bar, "Format");
  EXPECT_EQ(firstButton.right - firstButton.left, client.right);

  HWND cancel = CreateDialog(app.instance, DLG_CANCELPRINT, main_, CANCELPRINTDLGPROC);
  ASSERT_NE(cancel, 0);
  Measured m = Measure(cancel);
  DestroyWindow(cancel);
  ExpectWhole(m, "Scribeplot");
}

// The size windows of the View menu.
TEST_F(WindowManagerCaptions, SizeWindowsShowTheirWholeCaption) {
  const struct {
    WORD command;
    HWND AppState::*member;
    const char* caption;
  } rows[] = {
      {CMD_DISPLAYSIZE, &AppState::displaySizeWindow, "Display Size"},
      {CMD_SOURCESIZE, &AppState::sourceSizeWindow, "Source Text"},
      {CMD_LOGICALSIZE, &AppState::logicalSizeWindow, "Logical Size"},
      {CMD_SAVEDSIZE, &AppState::savedSizeWindow, "Saved Size"},
      {CMD_PRINTEDSIZE, &AppState::printedSizeWindow, "Printed Size"},
      {CMD_PAGESIZE, &AppState::pageSizeWindow, "Page Size"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.caption);
    Command(row.command);
    ASSERT_NE(app.*row.member, 0);
    ExpectWhole(Measure(app.*row.member), row.caption);
  }
}
