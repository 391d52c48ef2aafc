// On a high-density screen (run with QT_SCALE_FACTOR=2, see
// tests/CMakeLists.txt): the line list is drawn at the screen's device
// pixels, with the font's glyphs at the scaled size and still two tones,
// and the display figures count the device's pixels. At a ratio of 1 the
// tests have nothing to look at and skip.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <set>
#include <vector>

#include "platform/qt_window.h"
#include "platform/window_test_hooks.h"
#include "state/ids.h"
#include "tests/support/app_fixture.h"

namespace {

class HighDensity : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_NE(StartProgram(), 0);
    ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    if (ratio < 1.5) GTEST_SKIP() << "a screen of device pixel ratio " << ratio;
  }
  qreal ratio = 1;
};

// The main window lies on the screen's available area, at most as large as
// it, however large the template is at the scale: the line list gives up
// the height it lacks, and every control stays inside the client area,
// the status line and the buttons under the list as the template has them.
TEST_F(HighDensity, TheMainWindowFitsTheScreen) {
  HWND window = MainWindow();
  QWidget* top = platform::WidgetOf(window);
  const QRect room = top->screen()->availableGeometry();
  EXPECT_TRUE(room.contains(top->frameGeometry())) << "screen " << room.width() << "x" << room.height()
      << ", window at " << top->frameGeometry().x() << ", " << top->frameGeometry().y() << " "
      << top->frameGeometry().width() << "x" << top->frameGeometry().height();
  RECT client;
  GetClientRect(window, &client);
  auto rectOf = [this, window](int16_t id) {
    RECT r;
    GetWindowRect(Control(id), &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(window, &a);
    ScreenToClient(window, &b);
    return RECT{a.x, a.y, b.x, b.y};
  };
  const RECT list = rectOf(IDC_LINELIST);
  EXPECT_GT(list.bottom - list.top, 0);
  for (int16_t id : std::vector<int16_t>{IDC_FONTFACE, IDC_FREEMEMORY, CMD_HELP, CMD_ABOUT, CMD_EXIT}) {
    SCOPED_TRACE(id);
    const RECT r = rectOf(id);
    EXPECT_GE(r.top, list.bottom) << "under the list";
    EXPECT_LE(r.bottom, client.bottom);
    EXPECT_LE(r.right, client.right);
  }
  EXPECT_LT(rectOf(IDC_FONTFACE).bottom, rectOf(CMD_HELP).top);
  EXPECT_LT(rectOf(CMD_HELP).bottom, rectOf(CMD_ABOUT).top + 1);
}

// The modal dialogs open on the screen too, wherever their templates put
// them beside the main window (on the 1024 x 768 screen, at twice the
// template, Change Colors would reach below its edge).
TEST_F(HighDensity, ModalDialogsOpenOnTheScreen) {
  for (WORD command : {CMD_COLORS, CMD_PAGESETUP, CMD_PRINTRES}) {
    SCOPED_TRACE(command);
    QRect shown, room;
    platform::SetDialogBoxHook([&](HWND dialog) {
      QWidget* top = platform::WidgetOf(dialog);
      shown = top->frameGeometry();
      room = top->screen()->availableGeometry();
      EndDialog(dialog, 0);
    });
    Command(command);
    platform::SetDialogBoxHook(nullptr);
    ASSERT_FALSE(shown.isEmpty());
    // One larger than the screen (Page Setup on the 400 logical pixels of
    // an 800 x 800 screen) has its upper left corner, its caption, on it.
    const bool fits = shown.width() <= room.width() && shown.height() <= room.height();
    EXPECT_TRUE(fits ? room.contains(shown) : room.contains(shown.topLeft()))
        << shown.x() << ", " << shown.y() << " " << shown.width() << "x" << shown.height();
  }
}

TEST_F(HighDensity, TheDisplayFiguresCountDevicePixels) {
  const QRect logical = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(app.xScreenPixels, qRound(logical.width() * ratio));
  EXPECT_EQ(app.yScreenPixels, qRound(logical.height() * ratio));
  HDC screen = GetDC(0);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), qRound(logical.width() * ratio));
  ReleaseDC(0, screen);
}

// The list's pixels: only the two tones of the text and its background in
// the lines (no grey of smoothing), and not the logical glyphs enlarged,
// whose every 2 x 2 block of device pixels is of one colour.
TEST_F(HighDensity, TheLineListIsDrawnAtDevicePixels) {
  LoadLines({"Sharp at twice the pixels: ABC xyz 0123 @#%&", "WWWW MMMM iiii llll"});
  Pump();
  QWidget* list = platform::WidgetOf(Control(IDC_LINELIST));
  ASSERT_NE(list, nullptr);
  QPixmap shot = list->grab();
  ASSERT_EQ(shot.devicePixelRatio(), ratio);
  QImage image = shot.toImage().convertToFormat(QImage::Format_RGB32);
  const int lineHeight = static_cast<int>(app.sourceText.lineHeight * ratio);
  ASSERT_GT(lineHeight, 0);
  // The first two lines, inside the list's frame.
  const QRect lines(8, 8, image.width() - 16, std::min(2 * lineHeight, image.height() - 16));
  std::set<QRgb> tones;
  int mixedBlocks = 0, inkBlocks = 0;
  const QRgb paper = QColor(Qt::white).rgb();
  for (int y = lines.top(); y + 1 <= lines.bottom(); y += 2)
    for (int x = lines.left(); x + 1 <= lines.right(); x += 2) {
      const QRgb a = image.pixel(x, y), b = image.pixel(x + 1, y), c = image.pixel(x, y + 1),
                 d = image.pixel(x + 1, y + 1);
      tones.insert(a);
      tones.insert(b);
      tones.insert(c);
      tones.insert(d);
      if (a != paper || b != paper || c != paper || d != paper) ++inkBlocks;
      if (!(a == b && b == c && c == d)) ++mixedBlocks;
    }
  EXPECT_EQ(tones.size(), 2u);
  ASSERT_GT(inkBlocks, 50);
  EXPECT_GT(mixedBlocks, inkBlocks / 4) << "glyphs drawn at the logical size and enlarged";
}

}  // namespace
