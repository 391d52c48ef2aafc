// The clipboard between processes on a real X server (x11.clipboard; the
// offscreen run skips these): what xclip receives after Copy, a text that
// another program put there surviving a refused copy, and Preview starting
// scribeplot-clipview, which shows the image and is raised, not doubled, by
// a second Preview.
#include <QImage>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "platform/qt_window.h"
#include "platform/test_hooks.h"
#include "tests/clipboard/copy_fixture.h"
#include "tests/clipboard/processes.h"

using namespace readers;

namespace clipboard_tests {
namespace {

class ClipboardX11 : public CopyFixture {
 protected:
  void SetUp() override {
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (!std::getenv("DISPLAY") || !qpa || std::string(qpa) != "xcb")
      GTEST_SKIP() << "needs an X server (x11.clipboard)";
    CopyFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  }
  void TearDown() override {
    for (int pid : started_) Stop(pid);
    if (!IsSkipped()) CopyFixture::TearDown();
  }

  static Output Xclip(const std::string& target) {
    return RunPumping({"xclip", "-selection", "clipboard", "-t", target, "-o"});
  }
  static std::vector<std::string> Targets() {
    Output o = Xclip("TARGETS");
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < o.out.size()) {
      size_t end = o.out.find('\n', at);
      if (end == std::string::npos) end = o.out.size();
      if (end > at) lines.push_back(o.out.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
  static bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }

  // Another program's text on the clipboard: xclip in the foreground, serving
  // until it is stopped.
  void OtherProgramHolds(const std::string& text) {
    int pid = StartBackground({"xclip", "-selection", "clipboard", "-quiet", "-i"}, text);
    ASSERT_NE(pid, 0);
    started_.push_back(pid);
    for (int i = 0; i < 200 && Xclip("UTF8_STRING").out != text; ++i) PumpFor(10);
    ASSERT_EQ(Xclip("UTF8_STRING").out, text);
  }

  std::vector<int> started_;
};

TEST_F(ClipboardX11, AnotherProcessReceivesTheSavedFilesBytesAtEveryDepth) {
  Select({0, 1, 4, 5});
  const testing_support::DepthColours cases[] = {
      {1, RGB(0, 0, 0), RGB(255, 255, 255)},
      {4, RGB(0, 0, 160), RGB(255, 255, 220)},
      {8, RGB(128, 0, 0), RGB(220, 255, 220)},
      {24, RGB(10, 120, 30), RGB(250, 240, 250)},
  };
  for (const testing_support::DepthColours& c : cases) {
    SCOPED_TRACE(c.depth);
    UseColours(c);
    const std::string bmp = Saved("x" + std::to_string(c.depth) + ".bmp");
    const std::string pcx = Saved("x" + std::to_string(c.depth) + ".pcx");

    EXPECT_TRUE(CopyAs(2).empty());
    std::vector<std::string> targets = Targets();
    EXPECT_TRUE(Has(targets, "image/bmp"));
    EXPECT_FALSE(Has(targets, "image/png")) << "one image per transfer";
    EXPECT_FALSE(Has(targets, "image/x-pcx"));
    Output got = Xclip("image/bmp");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, bmp);

    EXPECT_TRUE(CopyAs(3).empty());
    targets = Targets();
    EXPECT_TRUE(Has(targets, "image/x-pcx"));
    EXPECT_TRUE(Has(targets, "image/vnd.zbrush.pcx"));
    EXPECT_FALSE(Has(targets, "image/bmp"));
    EXPECT_EQ(Xclip("image/x-pcx").out, pcx);
    EXPECT_EQ(Xclip("image/vnd.zbrush.pcx").out, pcx);
  }
}

TEST_F(ClipboardX11, BmpIsOfferedAsPngThatDecodesToTheImagesPixels) {
  Select({2, 3});
  const testing_support::DepthColours cases[] = {
      {1, RGB(0, 0, 0), RGB(255, 255, 255)},
      {8, RGB(128, 0, 64), RGB(220, 255, 220)},
      {24, RGB(0, 60, 200), RGB(255, 240, 200)},
  };
  for (const testing_support::DepthColours& c : cases) {
    SCOPED_TRACE(c.depth);
    UseColours(c);
    EXPECT_TRUE(CopyAs(1).empty());
    EXPECT_TRUE(Has(Targets(), "image/png"));
    Output png = Xclip("image/png");
    ASSERT_EQ(png.status, 0);
    ASSERT_GT(png.out.size(), 8u);
    EXPECT_EQ(png.out.substr(1, 3), "PNG");
    // ImageMagick decodes it, independently of Qt.
    const std::string path = dir_ + "/pasted" + std::to_string(c.depth) + ".png";
    testing_support::WriteFile(path, png.out);
    Output ppm = RunPumping({"/usr/bin/convert", path, "-depth", "8", "ppm:-"});
    if (ppm.status != 0) GTEST_SKIP() << "ImageMagick's convert is not usable here";
    Image img;
    std::string why;
    ASSERT_TRUE(DecodePnm(ppm.out, &img, &why)) << why;
    ExpectSameImage(img, Expected());
  }
}

// Another program asking for a form that cannot be made for want of memory
// gets a refused transfer, and the user sees no message; asked again once
// memory is there, the same copy serves it.
TEST_F(ClipboardX11, AFormWithoutMemoryIsRefusedToTheAskingProgram) {
  Select({2, 3});
  for (int16_t id : {1, 2}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(CopyAs(id).empty());
    const std::string target = id == 1 ? "image/png" : "image/bmp";
    platform::SetFault(platform::Fault::ClipboardConvert, -1);
    Output refused = Xclip(target);
    platform::ClearFaults();
    EXPECT_TRUE(refused.out.empty());
    EXPECT_TRUE(Boxes().empty());
    Output served = Xclip(target);
    EXPECT_EQ(served.status, 0);
    EXPECT_GT(served.out.size(), 8u);
  }
}

TEST_F(ClipboardX11, ARefusedCopyLeavesAnotherProgramsTextOnTheClipboard) {
  Select({0, 1});
  const std::string text = "text of another program";
  for (platform::Fault fault : {platform::Fault::OpenClipboard, platform::Fault::SetClipboardData}) {
    for (WORD command : {CMD_COPY, CMD_PREVIEW}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(fault)) + " / " + std::to_string(command));
      OtherProgramHolds(text);
      platform::SetFault(fault, 1);
      auto boxes = command == CMD_COPY ? CopyAs(2) : Run(CMD_PREVIEW, MAKELPARAM(Control(CMD_PREVIEW), 0));
      platform::ClearFaults();
      ASSERT_FALSE(boxes.empty());
      ExpectBox(boxes[0], 21, "Notice", MB_ICONEXCLAMATION);
      EXPECT_EQ(boxes.size(), command == CMD_PREVIEW ? 2u : 1u);
      EXPECT_EQ(Xclip("UTF8_STRING").out, text);
      EXPECT_FALSE(Has(Targets(), "image/bmp"));
      for (int pid : started_) Stop(pid);
      started_.clear();
    }
  }
}

TEST_F(ClipboardX11, DataTakenByAnotherProgramAreReleased) {
  Select({0});
  EXPECT_TRUE(CopyAs(2).empty());
  const int blocks = platform::LiveGlobalBlocks();
  OtherProgramHolds("taken over");
  PumpFor(100);
  EXPECT_EQ(platform::LiveGlobalBlocks(), blocks - 1) << "the DIB left with the clipboard";
  ASSERT_TRUE(OpenClipboard(window_));
  EXPECT_EQ(GetClipboardData(CF_DIB), 0);
  CloseClipboard();
}

// The viewer's window with this title, once it is up (xdotool answers
// while this process serves the clipboard to the viewer).
std::string ViewerWindow(const std::string& title, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    Output o = RunPumping({"xdotool", "search", "--name", "^" + title + "$"});
    if (o.status == 0 && !o.out.empty()) return o.out;
    PumpFor(50);
  }
  return "";
}

// Which of two top-level windows (decimal ids) is higher in the stacking
// order: xwininfo lists the root's children from the top down.
std::string TopOf(const std::string& a, const std::string& b) {
  const std::string tree = RunPumping({"xwininfo", "-root", "-children"}).out;
  auto hex = [](const std::string& id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx ", std::stoul(id));
    return std::string(text);
  };
  size_t pa = tree.find(hex(a)), pb = tree.find(hex(b));
  if (pa == std::string::npos || pb == std::string::npos) return "";
  return pa < pb ? a : b;
}

// Where a top-level window (decimal id) is on the screen, from xwininfo.
QRect ScreenRectOf(const std::string& id) {
  const std::string info = RunPumping({"xwininfo", "-id", id}).out;
  auto value = [&info](const std::string& key) {
    size_t at = info.find(key);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + key.size());
  };
  return QRect(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
               value("Height:"));
}

int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST_F(ClipboardX11, PreviewStartsTheViewerWhichShowsTheDibAndASecondPreviewRaisesIt) {
  Select({0, 1, 2});
  app.bitsPerPixel = 4;
  app.txtColor = RGB(255, 255, 255);
  app.bkgColor = RGB(0, 0, 128);
  const char* old = std::getenv("PATH");
  const std::string keptPath = old ? old : "";
  ::setenv("PATH", (std::string(SCRIBEPLOT_BINARY_DIR) + ":" + keptPath).c_str(), 1);
  ShowWindow(window_, SW_SHOW);
  PumpFor(200);

  EXPECT_TRUE(Run(CMD_PREVIEW, MAKELPARAM(Control(CMD_PREVIEW), 0)).empty());
  const int viewer = platform::LastWinExecProcess();
  ASSERT_NE(viewer, 0);
  started_.push_back(viewer);
  const std::string title = "Scribeplot Clipboard Viewer - DIB \\(image/bmp\\), " +
                            std::to_string(app.layoutResult.PageWidth) + " x " +
                            std::to_string(app.layoutResult.PageHeight) + " pixels, 4 bits per pixel";
  std::string window = ViewerWindow(title, 10000);
  ASSERT_FALSE(window.empty()) << "no viewer window titled " << title;
  EXPECT_EQ(Lines(window), 1);
  window.erase(window.find('\n'));
  PumpFor(300);  // the first paint

  // Without a window manager nobody places the viewer, and nothing can move
  // it: it must not open over the program's window (at the top left of the
  // screen, where X puts a window of no place), hiding it.
  if (!platform::WindowManagerRuns()) {
    const QRect mine = platform::WidgetOf(window_)->frameGeometry();
    const QRect covered = ScreenRectOf(window).intersected(mine);
    const long long area = covered.isEmpty() ? 0 : static_cast<long long>(covered.width()) * covered.height();
    EXPECT_LT(area * 10, static_cast<long long>(mine.width()) * mine.height())
        << "the viewer at " << ScreenRectOf(window).x() << "," << ScreenRectOf(window).y()
        << " covers the program's window";
  }

  // Its window shows the image at one pixel per pixel, from the top left of
  // its view (inside the scroll area's frame).
  Output shot = RunPumping({"/usr/bin/import", "-window", window, "-depth", "8", "ppm:-"});
  if (shot.status == 0) {
    Image seen;
    std::string why;
    ASSERT_TRUE(DecodePnm(shot.out, &seen, &why)) << why;
    const Image want = Expected();
    // The part inside the view: the window's frame and scroll bars cover
    // its edges.
    const int w = std::min(want.width, seen.width - 24), h = std::min(want.height, seen.height - 24);
    ASSERT_GT(w, 100);
    ASSERT_GT(h, 20);
    bool found = false;
    for (int oy = 0; oy <= 4 && !found; ++oy)
      for (int ox = 0; ox <= 4 && !found; ++ox) {
        bool same = true;
        for (int y = 0; y < h && same; ++y)
          for (int x = 0; x < w && same; ++x)
            same = seen.At(x + ox, y + oy) == want.At(x, y);
        found = same;
      }
    if (!found) testing_support::WriteFile(dir_ + "/viewer.ppm", shot.out);
    EXPECT_TRUE(found) << "the viewer's window does not show the image (see " << dir_ << "/viewer.ppm)";
  }

  // A second Preview raises the running viewer instead of opening another:
  // first the main window goes on top and takes the focus.
  ShowWindow(window_, SW_SHOW);
  const std::string mainId = std::to_string(platform::WidgetOf(window_)->winId());
  RunPumping({"xdotool", "windowraise", mainId});
  RunPumping({"xdotool", "windowfocus", "--sync", mainId});
  PumpFor(100);
  ASSERT_EQ(TopOf(mainId, window), mainId) << RunPumping({"xwininfo", "-root", "-children"}).out;
  ASSERT_NE(RunPumping({"xdotool", "getwindowfocus", "-f"}).out, window + "\n");
  EXPECT_TRUE(Run(CMD_PREVIEW, MAKELPARAM(Control(CMD_PREVIEW), 0)).empty());
  const int second = platform::LastWinExecProcess();
  EXPECT_NE(second, viewer);
  started_.push_back(second);
  for (int i = 0; i < 300 && Alive(second); ++i) PumpFor(10);
  EXPECT_FALSE(Alive(second)) << "the second viewer handed over and ended";
  EXPECT_TRUE(Alive(viewer));
  Output all = RunPumping({"xdotool", "search", "--name", "^Scribeplot Clipboard Viewer"});
  EXPECT_EQ(Lines(all.out), 1) << all.out;
  // It was activated: the keyboard focus is in its window.
  Output focus;
  for (int i = 0; i < 100; ++i) {
    focus = RunPumping({"xdotool", "getwindowfocus", "-f"});
    if (focus.out == window + "\n") break;
    PumpFor(20);
  }
  EXPECT_EQ(focus.out, window + "\n");
  EXPECT_EQ(TopOf(mainId, window), window) << "raised above the main window";

  // It follows the clipboard: a Copy as PCX changes what it shows.
  EXPECT_TRUE(CopyAs(3).empty());
  const std::string pcxTitle = "Scribeplot Clipboard Viewer - PCX \\(image/x-pcx\\), " +
                               std::to_string(app.layoutResult.PageWidth) + " x " +
                               std::to_string(app.layoutResult.PageHeight) + " pixels, 4 bits per pixel";
  EXPECT_EQ(ViewerWindow(pcxTitle, 5000), window + "\n");
  // ... and a Copy as bmp shows as the picture it is, not as a DIB.
  EXPECT_TRUE(CopyAs(1).empty());
  const std::string bitmapTitle = "Scribeplot Clipboard Viewer - Bitmap \\(image/png\\), " +
                                  std::to_string(app.layoutResult.PageWidth) + " x " +
                                  std::to_string(app.layoutResult.PageHeight) + " pixels";
  EXPECT_EQ(ViewerWindow(bitmapTitle, 5000), window + "\n");

  ::setenv("PATH", keptPath.c_str(), 1);
}

}  // namespace
}  // namespace clipboard_tests
