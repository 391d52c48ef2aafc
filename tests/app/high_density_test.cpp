// On a high-density screen (run with QT_SCALE_FACTOR=2, see
// tests/CMakeLists.txt): the line list is drawn at the screen's device
// pixels, with the font's glyphs at the scaled size and still two tones,
// and the display figures count the device's pixels. At a ratio of 1 the
// tests have nothing to look at and skip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "layout/size_windows.h"
#include "output/format_bar.h"
#include "platform/qt_window.h"
#include "platform/window_test_hooks.h"
#include "print/print_job.h"
#include "state/ids.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_support.h"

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

// The size windows, with the key of the place the settings keep.
struct SizeWindowRow {
  WORD command;
  HWND AppState::*handle;
  const char* placementKey;
};

const SizeWindowRow kSizeWindows[] = {
    {CMD_DISPLAYSIZE, &AppState::displaySizeWindow, "DisplaySize"},
    {CMD_SOURCESIZE, &AppState::sourceSizeWindow, "SourceSize"},
    {CMD_LOGICALSIZE, &AppState::logicalSizeWindow, "LogicalSize"},
    {CMD_SAVEDSIZE, &AppState::savedSizeWindow, "SavedSize"},
    {CMD_PRINTEDSIZE, &AppState::printedSizeWindow, "PrintedSize"},
    {CMD_PAGESIZE, &AppState::pageSizeWindow, "PageSize"},
};

QRect RoomOf(HWND window) { return platform::WidgetOf(window)->screen()->availableGeometry(); }

QRect QRectOf(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

std::string RectText(const RECT& r) {
  return std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom);
}

std::string Text(const QRect& r) {
  return std::to_string(r.x()) + ", " + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// Whole on the room, or, larger than it, with its upper left corner (its
// caption) on it.
testing::AssertionResult OnTheRoom(const QRect& shown, const QRect& room) {
  const bool fits = shown.width() <= room.width() && shown.height() <= room.height();
  if (fits ? room.contains(shown) : room.contains(shown.topLeft())) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "shown at " << Text(shown) << " on a room of " << Text(room);
}

// Each size window opens on the screen, its template's place at the scale
// past the screen's edge or not; the rectangle the program holds and
// stores is still the template's place, since only the screen moved it.
TEST_F(HighDensity, EverySizeWindowOpensOnTheScreenAndKeepsItsPlaceStored) {
  int movedForTheScreen = 0;
  for (const SizeWindowRow& row : kSizeWindows) {
    SCOPED_TRACE(row.placementKey);
    Command(row.command);
    HWND w = app.*(row.handle);
    ASSERT_NE(w, 0);
    const QRect shown = platform::WidgetOf(w)->frameGeometry();
    const QRect room = RoomOf(w);
    EXPECT_TRUE(OnTheRoom(shown, room));
    RECT held;
    GetWindowRect(w, &held);
    EXPECT_EQ(QRectOf(held).size(), shown.size());
    if (!room.contains(QRectOf(held))) {
      ++movedForTheScreen;
      // Just enough: against the edge it passed.
      if (held.right > room.right() + 1) {
        EXPECT_EQ(shown.right(), room.right());
      }
      if (held.bottom > room.bottom() + 1) {
        EXPECT_EQ(shown.bottom(), room.bottom());
      }
    } else {
      EXPECT_EQ(shown, QRectOf(held)) << "a place on the screen is kept";
    }
    Command(row.command);  // closed: its place stored
    ASSERT_EQ(app.*(row.handle), 0);
    const std::string settings = testing_support::ReadFile(SettingsPath());
    EXPECT_NE(settings.find(std::string("\n") + row.placementKey + "=" + RectText(held) + "\n"), std::string::npos)
        << settings;
  }
  EXPECT_GT(movedForTheScreen, 0) << "no template place past the screen's edge at this scale";
}

// A stored place: kept where it lies on the screen, else, partly past an
// edge, moved just enough across and down, each edge for itself; stored
// again unchanged. (One that no screen shows at all, from a monitor since
// removed, the settings bring onto the screen when they are read.)
TEST_F(HighDensity, AStoredPlaceIsKeptOnTheScreenAndMovedJustEnoughPastIt) {
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  Command(CMD_DISPLAYSIZE);
  RECT r;
  GetWindowRect(app.displaySizeWindow, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  Command(CMD_DISPLAYSIZE);
  ASSERT_LT(width, room.width());
  ASSERT_LT(height, room.height());
  struct Case {
    const char* name;
    int left, top;            // stored
    int shownLeft, shownTop;  // where it opens
  };
  const int farRight = room.right() + 1 - width, farDown = room.bottom() + 1 - height;
  const Case cases[] = {
      {"on the screen", room.left() + 7, room.top() + 5, room.left() + 7, room.top() + 5},
      {"touching the lower right corner", farRight, farDown, farRight, farDown},
      {"past the right edge", farRight + width / 2, room.top() + 11, farRight, room.top() + 11},
      {"past the lower edge", room.left() + 13, farDown + 1, room.left() + 13, farDown},
      {"left of and above the screen", room.left() - 40, room.top() - 25, room.left(), room.top()},
      {"past both far edges", farRight + width - 3, farDown + height - 2, farRight, farDown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RECT stored{static_cast<int16_t>(c.left), static_cast<int16_t>(c.top), static_cast<int16_t>(c.left + width),
                      static_cast<int16_t>(c.top + height)};
    WritePrivateProfileString("Window", "DisplaySize", RectText(stored).c_str(), app.settingsFileName);
    Command(CMD_DISPLAYSIZE);
    HWND w = app.displaySizeWindow;
    ASSERT_NE(w, 0);
    EXPECT_EQ(platform::WidgetOf(w)->frameGeometry(), QRect(c.shownLeft, c.shownTop, width, height))
        << Text(platform::WidgetOf(w)->frameGeometry());
    RECT held;
    GetWindowRect(w, &held);
    EXPECT_EQ(RectText(held), RectText(stored));
    Command(CMD_DISPLAYSIZE);
    const std::string settings = testing_support::ReadFile(SettingsPath());
    EXPECT_NE(settings.find("\nDisplaySize=" + RectText(stored) + "\n"), std::string::npos) << settings;
  }
}

// A place no screen shows at this scale (stored at scale 1, past the edge
// of the small screen at scale 2): the window opens on the screen, and its
// stored place stays as it was until the user moves the window.
TEST_F(HighDensity, APlaceNoScreenShowsAtThisScaleStaysStoredUntilTheUserMovesIt) {
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  const RECT stored{static_cast<int16_t>(room.right() + 200), static_cast<int16_t>(room.top() + 30),
                    static_cast<int16_t>(room.right() + 300), static_cast<int16_t>(room.top() + 80)};
  WritePrivateProfileString("Window", "PrintedSize", RectText(stored).c_str(), app.settingsFileName);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Command(CMD_PRINTEDSIZE);
    HWND w = app.printedSizeWindow;
    ASSERT_NE(w, 0);
    const QRect shown = platform::WidgetOf(w)->frameGeometry();
    EXPECT_TRUE(OnTheRoom(shown, room));
    EXPECT_EQ(shown.size(), QSize(100, 50));
    Command(CMD_PRINTEDSIZE);
    const std::string settings = testing_support::ReadFile(SettingsPath());
    EXPECT_NE(settings.find("\nPrintedSize=" + RectText(stored) + "\n"), std::string::npos) << settings;
  }
  Command(CMD_PRINTEDSIZE);
  QWidget* top = platform::WidgetOf(app.printedSizeWindow);
  top->move(room.topLeft() + QPoint(3, 4));
  Pump();
  Command(CMD_PRINTEDSIZE);
  const RECT chosen{static_cast<int16_t>(room.left() + 3), static_cast<int16_t>(room.top() + 4),
                    static_cast<int16_t>(room.left() + 103), static_cast<int16_t>(room.top() + 54)};
  const std::string settings = testing_support::ReadFile(SettingsPath());
  EXPECT_NE(settings.find("\nPrintedSize=" + RectText(chosen) + "\n"), std::string::npos) << settings;
}

// Moved by the user after it opened on the screen, the window is where
// they put it: that place is held and stored, even partly off the screen.
TEST_F(HighDensity, AWindowTheUserMovesStoresThePlaceTheyChose) {
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  const RECT stored{static_cast<int16_t>(room.right() - 40), static_cast<int16_t>(room.top() + 9),
                    static_cast<int16_t>(room.right() + 60), static_cast<int16_t>(room.top() + 59)};
  WritePrivateProfileString("Window", "SavedSize", RectText(stored).c_str(), app.settingsFileName);
  Command(CMD_SAVEDSIZE);
  HWND w = app.savedSizeWindow;
  ASSERT_NE(w, 0);
  QWidget* top = platform::WidgetOf(w);
  ASSERT_TRUE(OnTheRoom(top->frameGeometry(), room));
  ASSERT_EQ(top->frameGeometry().right(), room.right()) << "the fixture: moved for the screen";
  const QPoint chosen(room.right() - 20, room.top() + 30);  // the user drags it mostly past the edge
  top->move(chosen);
  Pump();
  EXPECT_EQ(top->frameGeometry().topLeft(), chosen);
  RECT held;
  GetWindowRect(w, &held);
  EXPECT_EQ(held.left, chosen.x());
  EXPECT_EQ(held.top, chosen.y());
  EXPECT_EQ(app.savedSizeRect.left, chosen.x());
  // The program's own move keeps it where the program says, off the screen
  // or not: the window has opened.
  MoveWindow(w, static_cast<int16_t>(chosen.x() + 5), static_cast<int16_t>(chosen.y()), held.right - held.left,
             held.bottom - held.top, TRUE);
  Pump();
  EXPECT_EQ(top->frameGeometry().topLeft(), chosen + QPoint(5, 0));
  GetWindowRect(w, &held);
  Command(CMD_SAVEDSIZE);
  const std::string settings = testing_support::ReadFile(SettingsPath());
  EXPECT_NE(settings.find("\nSavedSize=" + RectText(held) + "\n"), std::string::npos) << settings;
}

// The main window dragged toward the screen's lower right corner: the
// windows placed from it (the format bar in its middle, the print cancel
// window from its client area, a message box over it) still open on the
// screen.
class HighDensityBesideTheEdge : public HighDensity {
 protected:
  void SetUp() override {
    HighDensity::SetUp();
    if (IsSkipped()) return;
    room = RoomOf(MainWindow());
    RECT r;
    GetWindowRect(MainWindow(), &r);
    MoveWindow(MainWindow(), static_cast<int16_t>(room.right() - 120), static_cast<int16_t>(room.bottom() - 90),
               r.right - r.left, r.bottom - r.top, TRUE);
    Pump();
    // The fixture: the main window itself stays where it was moved.
    ASSERT_EQ(platform::WidgetOf(MainWindow())->frameGeometry().x(), room.right() - 120);
  }
  QRect room;
};

TEST_F(HighDensityBesideTheEdge, TheFormatBarOpensOnTheScreen) {
  LoadLines({"on the bar", "and more"});
  platform::UserSelectListItems(Control(IDC_LINELIST), {0, 1});
  Pump();
  QRect shown;
  RECT held{};
  platform::SetDialogBoxHook([&](HWND bar) {
    shown = platform::WidgetOf(bar)->frameGeometry();
    GetWindowRect(bar, &held);
    EndDialog(bar, 0);
  });
  Command(CMD_COPY);
  platform::SetDialogBoxHook(nullptr);
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_FALSE(room.contains(QRectOf(held))) << "the fixture: the bar's place is past the edge";
  EXPECT_TRUE(OnTheRoom(shown, room));
}

TEST_F(HighDensityBesideTheEdge, ThePrintCancelWindowOpensOnTheScreen) {
  HWND cancel = CreateDialog(app.instance, DLG_CANCELPRINT, MainWindow(), CANCELPRINTDLGPROC);
  ASSERT_NE(cancel, 0);
  Pump();
  RECT held;
  GetWindowRect(cancel, &held);
  EXPECT_FALSE(room.contains(QRectOf(held))) << "the fixture: the window's place is past the edge";
  EXPECT_TRUE(OnTheRoom(platform::WidgetOf(cancel)->frameGeometry(), room));
  DestroyWindow(cancel);
}

TEST_F(HighDensityBesideTheEdge, AMessageBoxOpensOnTheScreen) {
  platform::RecordMessageBoxes(false);
  QRect shown;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->isVisible()) return;
    shown = box->frameGeometry();
    box->close();
  });
  look.start(10);
  Command(CMD_ABOUT);
  look.stop();
  platform::RecordMessageBoxes(true);
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(OnTheRoom(shown, room));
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
