// Copy (1038) and Preview (1042) through the real main window, and the
// format bar (dialog 8): what the clipboard offers afterwards, every
// failure with its message, and what is left allocated. The system
// clipboard here is Qt's (in-process on the offscreen platform, the X
// server's under x11.clipboard).
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <filesystem>

#include "layout/recompute.h"
#include "state/catalogue.h"
#include <functional>
#include "app/output_commands.h"
#include "platform/qt_window.h"
#include "platform/window_core.h"
#include "tests/clipboard/copy_fixture.h"
#include "tests/clipboard/processes.h"

using namespace readers;

namespace clipboard_tests {
namespace {

// Each test selects lines, sends a command through Run or CopyAs, and then looks at three places:
// the message boxes returned, the clipboard, and the counts of live global blocks and GDI objects.
// Failures are forced with platform faults, armed just before the command and cleared after it.
// Where a copy must fail, the clipboard is first given a marker text, so that losing it shows.
// Expected() renders with the colours and layout in force when it is called, so app settings must
// stay as they were for the copy until the images are compared.
class CopyTest : public CopyFixture {};

// Brings Qt's picture into the form Expected() produces, so that ExpectSameImage can compare them.
// A null QImage becomes a 0 x 0 image and fails that comparison on its width.
readers::Image FromQImage(const QImage& image) {
  readers::Image img;
  img.width = image.width();
  img.height = image.height();
  // Rows run outermost, in the order Expected() pushes its pixels. pixel() returns alpha in the
  // top byte and the mask drops it: an opaque 0xFFFFF0C8 becomes 0xFFF0C8, the value for RGB(255,
  // 240, 200).
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.pixels.push_back(image.pixel(x, y) & 0xFFFFFF);
  return img;
}

// PATH for the test's own duration.
class ScopedPath {
 public:
  // The old value is copied into old_ before setenv runs, because the pointer from getenv may no
  // longer be valid once the environment changes.
  explicit ScopedPath(const std::string& path) {
    const char* old = std::getenv("PATH");
    // Keeps an unset PATH apart from an empty one, since the destructor has to remove the variable
    // in the first case and write it back in the second.
    had_ = old != nullptr;
    if (old) old_ = old;
    ::setenv("PATH", path.c_str(), 1);
  }
  // Being a destructor, this also runs when an ASSERT leaves the test early, so later tests in the
  // process get their PATH back.
  ~ScopedPath() {
    if (had_)
      ::setenv("PATH", old_.c_str(), 1);
    else
      ::unsetenv("PATH");
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST_F(CopyTest, WithNoSelectedLineCopyAndPreviewShowMessage7AndDoNothingElse) {
  // The marker has to outlive both commands: neither may empty the clipboard before it finds that
  // nothing is selected.
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  // Compared with the value at the end, so what matters is that it does not change, not whether an
  // earlier test started a process.
  const int started = platform::LastWinExecProcess();
  for (WORD command : {CMD_COPY, CMD_PREVIEW}) {
    SCOPED_TRACE(command);
    auto boxes = Run(command, 0);
    ASSERT_EQ(boxes.size(), 1u);
    ExpectBox(boxes[0], 7, "Notice", MB_ICONINFORMATION);
    EXPECT_EQ(barRuns_, 0) << "no format bar";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  }
  EXPECT_EQ(platform::LastWinExecProcess(), started) << "no viewer started";
}

TEST_F(CopyTest, TheFormatBarOpensAtTheMiddleAThirdDownWithThreeStackedButtons) {
  Select({0, 1});
  RECT main;
  GetWindowRect(window_, &main);
  // Declared outside the hook so that the handles can be checked again after the bar has closed.
  HWND buttons[3] = {};
  // The checks on the bar live inside the hook. If no bar opened they would not run and the test
  // would pass with nothing examined, so this flag is asserted afterwards.
  bool looked = false;
  Run(CMD_COPY, 0, [&](HWND bar) {
    looked = true;
    char caption[32];
    GetWindowText(bar, caption, sizeof caption);
    EXPECT_STREQ(caption, "Format");
    EXPECT_EQ(GetParent(bar), window_);
    RECT r;
    GetWindowRect(bar, &r);
    // Half the main window's width and a third of its height are added to its top left corner. For
    // a window at (100, 50) that is 600 wide and 300 high, the bar's corner is at (400, 150).
    EXPECT_EQ(r.left, main.left + (main.right - main.left) / 2);
    EXPECT_EQ(r.top, main.top + (main.bottom - main.top) / 3);

    // The client area of the template is one button; the bar holds three.
    int16_t bw = platform::kHeadlessBaseWidth, bh = platform::kHeadlessBaseHeight;
    // Pixel sizes depend on the dialog font. With a backend the base units come from it; without
    // one the headless constants above stand. Both sides of the size checks must use the same
    // units.
    if (platform::Backend()) platform::Backend()->DialogBaseUnits("System", 10, bw, bh);
    const int16_t cw = platform::DialogUnitsToPixelsX(31, bw);
    const int16_t ch = platform::DialogUnitsToPixelsY(15, bh);
    RECT client;
    GetClientRect(bar, &client);
    EXPECT_EQ(client.right, cw);
    // The height is converted first and then multiplied, as the buttons are stacked in whole
    // pixels: with ch at 30 the client area is 90 high.
    EXPECT_EQ(client.bottom, 3 * ch);

    platform::Window* w = platform::WindowOf(bar);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->children.size(), 3u);
    const char* labels[3] = {"bmp", "dib", "pcx"};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(labels[i]);
      buttons[i] = w->children[i];
      // These ids, 1 to 3 from top to bottom, are the ones CopyAs takes, so the other tests depend
      // on this order.
      EXPECT_EQ(GetDlgCtrlID(buttons[i]), i + 1);
      char text[8];
      GetWindowText(buttons[i], text, sizeof text);
      EXPECT_STREQ(text, labels[i]);
      RECT b;
      GetWindowRect(buttons[i], &b);
      POINT origin{0, 0};
      // GetWindowRect answers in screen coordinates, so the bar's client corner is converted to
      // them as well. Button i then starts i * ch below it, the third one at 2 * ch.
      ClientToScreen(bar, &origin);
      EXPECT_EQ(b.left, origin.x);
      EXPECT_EQ(b.top, origin.y + i * ch);
      EXPECT_EQ(b.right - b.left, cw);
      EXPECT_EQ(b.bottom - b.top, ch);
      EXPECT_TRUE(IsWindowVisible(buttons[i]));
      EXPECT_TRUE(platform::WindowOf(buttons[i])->style & WS_TABSTOP);
    }
    EXPECT_EQ(GetFocus(), buttons[0]) << "the focus is on bmp";
    // ... and shown, as the dialog manager shows a first focus.
    if (QWidget* bmp = platform::WidgetOf(buttons[0])) {
      EXPECT_TRUE(bmp->window()->testAttribute(Qt::WA_KeyboardFocusChange)) << "no focus frame";
    }
    // An answer is needed to end the bar; the handles are checked for destruction after Run has
    // returned.
    platform::ClickButton(buttons[2]);
  });
  ASSERT_TRUE(looked);
  for (HWND b : buttons) EXPECT_FALSE(IsWindow(b)) << "the buttons are destroyed";
}

// The bar's answers, by mouse and by key, and the form each puts on the
// clipboard.
TEST_F(CopyTest, EachAnswerOfTheBarGivesItsOneFormat) {
  Select({1, 2, 3});
  // The key is posted, not sent, so that it passes through the message queue as a typed key does.
  // GetFocus is evaluated inside the hook, when the bar is open and its first button has the
  // focus.
  auto key = [](WPARAM k) {
    return [k](HWND) { platform::PostToQueue(MSG{GetFocus(), WM_KEYDOWN, k, 0}); };
  };
  auto click = [](int16_t id) {
    return [id](HWND bar) { platform::ClickButton(GetDlgItem(bar, id)); };
  };
  struct Case {
    const char* what;
    std::function<void(HWND)> onBar;
    UINT format;
    // Also decides the expectations below: a null here means that the picture itself is offered, a
    // name means one encoded form.
    const char* mime;  // nullptr: an image (Qt's image targets)
  } cases[] = {
      {"bmp", click(1), CF_BITMAP, nullptr},
      {"dib", click(2), CF_DIB, "image/bmp"},
      {"pcx", click(3), CF_DSPBITMAP, "image/x-pcx"},
      {"Enter presses the focused bmp", key(platform::VK_RETURN), CF_BITMAP, nullptr},
      {"Escape gives dib", key(platform::VK_ESCAPE), CF_DIB, "image/bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Run(CMD_COPY, MAKELPARAM(Control(CMD_COPY), BN_CLICKED), c.onBar).empty());
    EXPECT_EQ(barRuns_, 1);
    EXPECT_EQ(app.lastResult, kResultOk);
    // GetClipboardData needs an open clipboard, and CloseClipboard has to follow before the next
    // round copies again.
    ASSERT_TRUE(OpenClipboard(window_));
    // Exactly one of the three handles may be there. For the pcx answer CF_DSPBITMAP is non-zero,
    // while CF_BITMAP and CF_DIB must both be 0.
    for (UINT f : {CF_BITMAP, CF_DIB, CF_DSPBITMAP})
      EXPECT_EQ(GetClipboardData(f) != 0, f == c.format) << "format " << f;
    CloseClipboard();
    const QMimeData* m = Offered();
    ASSERT_NE(m, nullptr);
    // In this process (the offscreen platform) the offer itself: the
    // picture as Qt's image, or the one form. On X11 what the X server's
    // other clients see: the picture as Qt's image targets, PNG first and
    // BMP among them, or the one form, which Qt reads as an image too.
    const bool overX = QGuiApplication::platformName() == QLatin1String("xcb");
    // A BMP form counts as an image only over X, whereas the PCX form does not count as one on
    // either platform.
    EXPECT_EQ(m->hasImage(), c.mime == nullptr || (overX && std::string(c.mime) == "image/bmp"));
    EXPECT_EQ(m->formats().contains(QLatin1String("image/png")), overX && c.mime == nullptr);
    // PCX goes out under two names, so the pcx case expects both of them and no image/bmp. A
    // bitmap copy shows image/bmp only over X, as one of Qt's image targets.
    for (const char* type : {"image/bmp", "image/x-pcx", "image/vnd.zbrush.pcx"})
      EXPECT_EQ(m->formats().contains(QLatin1String(type)),
                (overX && c.mime == nullptr && std::string(type) == "image/bmp") ||
                    (c.mime && (std::string(type) == c.mime ||
                                (std::string(c.mime) == "image/x-pcx" && std::string(type) == "image/vnd.zbrush.pcx"))))
          << type;
  }
}

TEST_F(CopyTest, TheMenuAsksForTheFormatTooAndPrintsSenderDoesNot) {
  Select({0});
  EXPECT_TRUE(Run(CMD_COPY, 0, [](HWND bar) { platform::ClickButton(GetDlgItem(bar, 2)); }).empty());
  EXPECT_EQ(barRuns_, 1);
  EXPECT_TRUE(Offered()->hasFormat(QStringLiteral("image/bmp")));

  // Print's copy step: its own button as sender, type 0, no bar.
  ClearBoxes();
  // CopyForCommand is called directly here and not through Run, so the counter, the hook and the
  // boxes have to be reset by hand.
  barRuns_ = 0;
  platform::SetDialogBoxHook([this](HWND) { ++barRuns_; });
  EXPECT_TRUE(CopyForCommand(window_, CMD_PRINT, OUTPUT_DISPLAY));
  platform::SetDialogBoxHook(nullptr);
  EXPECT_EQ(barRuns_, 0);
  EXPECT_TRUE(Boxes().empty());
  ASSERT_TRUE(OpenClipboard(window_));
  // The copy before this one left a DIB. Finding a bitmap and no DIB shows that the new copy
  // replaced the old content and did not add to it.
  EXPECT_NE(GetClipboardData(CF_BITMAP), 0);
  EXPECT_EQ(GetClipboardData(CF_DIB), 0);
  CloseClipboard();
}

TEST_F(CopyTest, DibAndPcxAreTheBytesOfTheFilesSaveWritesAtEveryDepth) {
  Select({0, 2, 3, 7});  // with gaps
  for (const testing_support::DepthColours& c : testing_support::kEveryDepth) {
    SCOPED_TRACE(c.depth);
    // Must come before Saved, CopyAs and Expected, which all work from these settings; otherwise
    // the file and the copy would differ in depth or colours.
    UseColours(c);
    const std::string bmp = Saved("saved" + std::to_string(c.depth) + ".bmp");
    const std::string pcx = Saved("saved" + std::to_string(c.depth) + ".pcx");
    ASSERT_FALSE(bmp.empty());
    ASSERT_FALSE(pcx.empty());

    EXPECT_TRUE(CopyAs(2).empty());
    EXPECT_EQ(OfferedBytes("image/bmp"), bmp);
    // Equal bytes would not show a mistake that Save and Copy share, so the data is also decoded
    // and compared with a fresh rendering.
    Image img;
    std::string why;
    ASSERT_TRUE(DecodeBmp(OfferedBytes("image/bmp"), &img, &why)) << why;
    ExpectSameImage(img, Expected());

    EXPECT_TRUE(CopyAs(3).empty());
    EXPECT_EQ(OfferedBytes("image/x-pcx"), pcx);
    EXPECT_EQ(OfferedBytes("image/vnd.zbrush.pcx"), pcx);
    EXPECT_FALSE(Offered()->hasFormat(QStringLiteral("image/bmp"))) << "only the second copy is there";
    // At depth 8 the palette block ends the data; otherwise the encoded lines do.
    const std::string got = OfferedBytes("image/x-pcx");
    // Guards the reads that follow: the header takes 128 bytes and the next check reads a number
    // at offset 70 inside it.
    ASSERT_GT(got.size(), 128u);
    // The number at offset 70 has to count everything after the header. If it holds 5000, the data
    // is 5128 bytes long.
    EXPECT_EQ(got.size(), 128u + U32(got, 70));
    // A 256-colour PCX palette is 256 * 3 = 768 bytes with the marker 0x0C in front, so the marker
    // is 769 bytes from the end.
    if (c.depth == 8) { EXPECT_EQ(U8(got, got.size() - 769), 0x0C); }
    ASSERT_TRUE(DecodePcx(got, &img, &why)) << why;
    ExpectSameImage(img, Expected());
  }
}

TEST_F(CopyTest, BmpPutsTheDisplayBitmapAsAnImageWithTheImagesPixels) {
  Select({4, 5});
  for (uint16_t depth : {1, 24}) {
    SCOPED_TRACE(depth);
    // Depth and colours stay set through the copy and the call to Expected(). Depth 1 is tried
    // with black on white, depth 24 with two real colours.
    app.bitsPerPixel = depth;
    app.txtColor = depth == 1 ? RGB(0, 0, 0) : RGB(0, 60, 200);
    app.bkgColor = depth == 1 ? RGB(255, 255, 255) : RGB(255, 240, 200);
    EXPECT_TRUE(CopyAs(1).empty());
    const QMimeData* m = Offered();
    ASSERT_TRUE(m->hasImage());
    EXPECT_FALSE(m->hasFormat(QStringLiteral("image/x-pcx")));
    ExpectSameImage(FromQImage(qvariant_cast<QImage>(m->imageData())), Expected());
  }
}

TEST_F(CopyTest, WhatCopyMakesIsTheClipboardsOrFreed) {
  Select({0, 1});
  for (int16_t id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    CopyAs(id);  // the clipboard holds one image now
    // The baseline is taken after the first copy, because the clipboard rightly goes on holding
    // that image.
    const int blocks = platform::LiveGlobalBlocks();
    const int objects = LiveGdiObjects();
    // The next copy replaces it: the same count, whatever the form.
    for (int16_t next : {1, 2, 3}) {
      // Counts are compared only after returning to the first form, since a bitmap is a GDI object
      // and a DIB a global block. The nine pairs include copying the same form again.
      CopyAs(next);
      CopyAs(id);
      EXPECT_EQ(platform::LiveGlobalBlocks(), blocks);
      EXPECT_EQ(LiveGdiObjects(), objects);
    }
  }
}

TEST_F(CopyTest, AClipboardThatIsNotAvailableGivesMessage21AndKeepsItsContents) {
  Select({0, 1});
  // The first fault refuses the clipboard at once. The second strikes later, when it is already
  // open and the image has been made, and the old text must survive that too.
  for (platform::Fault fault : {platform::Fault::OpenClipboard, platform::Fault::SetClipboardData}) {
    for (int16_t id : {1, 2, 3}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(fault)) + " / " + std::to_string(id));
      // Set anew in each round and before the counts are taken, so that the baseline belongs to a
      // clipboard holding just this text.
      QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
      const int blocks = platform::LiveGlobalBlocks();
      const int objects = LiveGdiObjects();
      platform::SetFault(fault, 1);
      auto boxes = CopyAs(id);
      // Cleared before the assertions, so an ASSERT that leaves the test does not leave the fault
      // armed.
      platform::ClearFaults();
      ASSERT_EQ(boxes.size(), 1u);
      ExpectBox(boxes[0], 21, "Notice", MB_ICONEXCLAMATION);
      EXPECT_EQ(app.lastResult, ResultPair(TITLE_NOTICE, 21));
      EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("held before"));
      EXPECT_EQ(platform::LiveGlobalBlocks(), blocks) << "the image was freed";
      EXPECT_EQ(LiveGdiObjects(), objects) << "the bitmaps were deleted";
    }
  }
}

TEST_F(CopyTest, NoMemoryGivesMessage4AndKeepsTheClipboard) {
  Select({0, 1});
  struct Case {
    const char* what;
    platform::Fault fault;
    // How many calls succeed before the fault begins. With 2, two GlobalAlloc calls go through and
    // the one for the PCX block fails; the DIB block is reached after one.
    int pass;
    int16_t id;
    // The page is rendered before the format is asked for, so a failed page bitmap means no bar,
    // while the other three failures come after the answer.
    bool barShown;
  } cases[] = {
      {"the page bitmap", platform::Fault::CreateBitmap, 0, 2, false},
      {"the DIB block", platform::Fault::GlobalAlloc, 1, 2, true},
      {"the display bitmap", platform::Fault::CreateDIBitmap, 0, 1, true},
      {"the PCX block", platform::Fault::GlobalAlloc, 2, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
    const int blocks = platform::LiveGlobalBlocks();
    const int objects = LiveGdiObjects();
    platform::SetFaultAfter(c.fault, c.pass, -1);
    auto boxes = CopyAs(c.id);
    platform::ClearFaults();
    ASSERT_EQ(boxes.size(), 1u);
    ExpectBox(boxes[0], 4, "Memory Shortage", MB_ICONEXCLAMATION);
    EXPECT_EQ(barRuns_, c.barShown ? 1 : 0);
    EXPECT_EQ(app.lastResult, ResultPair(TITLE_MEMORY, 4));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("held before"));
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks);
    EXPECT_EQ(LiveGdiObjects(), objects);
  }
}

TEST_F(CopyTest, PreviewCopiesADibWithoutTheBarAndReportsAViewerThatDidNotStart) {
  Select({2, 3});
  const std::string empty = testing_support::TempDir("no-viewer-here");
  // With PATH naming one empty directory, no viewer can be found. The variable must live to the
  // end of the test so that both rounds run under it.
  ScopedPath path(empty);
  for (bool fault : {false, true}) {
    SCOPED_TRACE(fault ? "WinExec fails" : "no viewer on PATH");
    if (fault) platform::SetFault(platform::Fault::WinExec, 1);
    // Written from the same selection and settings as the Preview that follows, to give the bytes
    // its DIB must equal.
    const std::string saved = Saved("preview.bmp");
    auto boxes = Run(CMD_PREVIEW, MAKELPARAM(Control(CMD_PREVIEW), BN_CLICKED));
    platform::ClearFaults();
    EXPECT_EQ(barRuns_, 0);
    ASSERT_EQ(boxes.size(), 1u);
    ExpectBox(boxes[0], 22, "clipbrd.exe", MB_ICONEXCLAMATION);
    // lastResult keeps Copy's outcome: a viewer that fails to start is told to the user in a box
    // but does not turn the copy into a failure.
    EXPECT_EQ(app.lastResult, kResultOk) << "the copy itself went well";
    EXPECT_EQ(OfferedBytes("image/bmp"), saved) << "the DIB stays on the clipboard";
  }
}

TEST_F(CopyTest, PreviewStopsAfterAFailedCopyAndReportsItTwice) {
  Select({2, 3});
  const int started = platform::LastWinExecProcess();
  QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
  platform::SetFault(platform::Fault::OpenClipboard, 1);
  auto boxes = Run(CMD_PREVIEW, MAKELPARAM(Control(CMD_PREVIEW), BN_CLICKED));
  platform::ClearFaults();
  ASSERT_EQ(boxes.size(), 2u) << "Copy's message, then Preview's report of the same result";
  ExpectBox(boxes[0], 21, "Notice", MB_ICONEXCLAMATION);
  ExpectBox(boxes[1], 21, "Notice", MB_ICONEXCLAMATION);
  EXPECT_EQ(platform::LastWinExecProcess(), started) << "no viewer started";
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("held before"));

  // The second failure comes earlier, in rendering, before the clipboard is touched. Only the
  // second box is compared, as that is Preview's own report.
  platform::SetFault(platform::Fault::CreateBitmap, -1);
  boxes = Run(CMD_PREVIEW, MAKELPARAM(Control(CMD_PREVIEW), BN_CLICKED));
  platform::ClearFaults();
  ASSERT_EQ(boxes.size(), 2u);
  ExpectBox(boxes[1], 4, "Memory Shortage", MB_ICONEXCLAMATION);
  EXPECT_EQ(platform::LastWinExecProcess(), started);
}

// An image that cannot be made is refused in Copy's rendering step, before
// the format bar, with lastResult set to the refusal; Preview then stops
// and reports it once more. The clipboard keeps what it held.
TEST_F(CopyTest, ImagesThatCannotBeMadeAreRefusedAndPreviewStops) {
  struct Case {
    const char* name;
    // Changes only the settings that cause the refusal. In the no room case a page 4.0 wide loses
    // 2.0 on each side, which leaves 0 for text; in the blank case text and background are both
    // white.
    std::function<void()> set;
    WORD message;
    WORD title;
    const char* caption;
  } cases[] = {
      {"too large", [] { app.SizeIgnore = 0; app.xSaveRes = app.ySaveRes = 6000; },
       MSG_IMAGETOOLARGE, TITLE_TOOLARGE, "Image Too Large"},
      {"no room", [] { app.SizeIgnore = 0; app.Pagewidth = 4.0f; app.Leftmargin = app.Rightmargin = 2.0f; },
       MSG_NOROOM, TITLE_PAGESETUP, "Page Setup"},
      {"blank", [] { app.txtColor = app.bkgColor = RGB(255, 255, 255); }, MSG_BLANKIMAGE,
       TITLE_BLANKIMAGE, "Blank Image"},
  };
  const int started = platform::LastWinExecProcess();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AppState before = app;
    c.set();
    // The refusal depends on the layout made from the changed settings, so it is recomputed before
    // the copy.
    RecomputeLayout(MainWindow(), REASON_NEWTEXT, app.sourceText, app.layoutResult);
    Select({0, 1});
    QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
    const int blocks = platform::LiveGlobalBlocks();
    const int objects = LiveGdiObjects();
    auto boxes = CopyAs(2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, c.caption);
    // These messages are shown with their catalogue text expanded. ExpectBox compares with the
    // unexpanded text, so caption, text and icon are checked one by one here.
    EXPECT_EQ(boxes[0].text, ExpandCatalogueText(LoadCatalogueText(app.instance, c.message)));
    EXPECT_EQ(boxes[0].style & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(barRuns_, 0) << "no format is asked for";
    EXPECT_EQ(app.lastResult, ResultPair(c.title, c.message));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("held before"));
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks);
    EXPECT_EQ(LiveGdiObjects(), objects);

    boxes = Run(CMD_PREVIEW, MAKELPARAM(Control(CMD_PREVIEW), BN_CLICKED));
    ASSERT_EQ(boxes.size(), 2u) << "the refusal, then Preview's report of it";
    EXPECT_EQ(boxes[1].caption, c.caption);
    EXPECT_EQ(platform::LastWinExecProcess(), started) << "no viewer started";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("held before"));

    // Puts back the fields the cases change and leaves the rest of app as it is. A setting added
    // to a case must be added here too, or it leaks into the next one.
    app.SizeIgnore = before.SizeIgnore;
    app.xSaveRes = before.xSaveRes;
    app.ySaveRes = before.ySaveRes;
    app.Pagewidth = before.Pagewidth;
    app.Leftmargin = before.Leftmargin;
    app.Rightmargin = before.Rightmargin;
    app.txtColor = before.txtColor;
    app.bkgColor = before.bkgColor;
  }
}

// Watches the cursor while the renderer reads the line list.
HWND g_realList = 0;
// Global because a window procedure is a plain function and cannot capture the test's variables.
HCURSOR g_cursorWhileRendering = 0;
// Stands in for the line list: it notes the cursor when the selection is asked for and forwards
// every message to the real list, so the renderer gets true answers.
LRESULT ListProbe(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == LB_GETSELITEMS) g_cursorWhileRendering = platform::CurrentCursor();
  return SendMessage(g_realList, message, wParam, lParam);
}

TEST_F(CopyTest, TheWaitCursorIsShownFromTheRendering) {
  Select({0, 1});
  g_realList = Control(IDC_LINELIST);
  WNDCLASS probe{};
  probe.lpfnWndProc = ListProbe;
  probe.lpszClassName = "CopyListProbe";
  ASSERT_TRUE(RegisterClass(&probe));
  HWND stand = CreateWindow("CopyListProbe", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
  // The renderer reaches the list through this handle, so swapping it puts the probe in between.
  // The selection was made before, in the real list.
  app.sourceText.listBox = stand;
  // Stays 0 if the renderer never asks the probe, and the comparison with the wait cursor then
  // fails.
  g_cursorWhileRendering = 0;
  EXPECT_TRUE(CopyAs(2).empty());  // Run checks that it is put back
  EXPECT_EQ(g_cursorWhileRendering, LoadCursor(0, IDC_WAIT));
  // Put back before the probe window is destroyed, so that app does not keep a handle to a dead
  // window.
  app.sourceText.listBox = g_realList;
  DestroyWindow(stand);
}

// Copy converts nothing: a form is made when asked for. One that cannot be
// made for want of memory is a refused transfer (no data), never a message
// to the user; once memory is there again the same copy serves it.
TEST_F(CopyTest, AFormThatCannotBeMadeIsARefusedTransfer) {
  Select({1, 2});
  struct Case {
    int16_t id;
    const char* type;  // nullptr: the image
  } cases[] = {{1, nullptr}, {1, "image/png"}, {2, "image/bmp"}, {3, "image/x-pcx"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + (c.type ? c.type : " image"));
    // With -1 the fault lasts until ClearFaults, so repeated requests for a form are refused as
    // well.
    platform::SetFault(platform::Fault::ClipboardConvert, -1);
    EXPECT_TRUE(CopyAs(c.id).empty()) << "Copy itself makes no form";
    EXPECT_EQ(app.lastResult, kResultOk);
    // The same offer is asked twice, under the fault and after it, with no second Copy in between.
    const QMimeData* m = Offered();
    ASSERT_NE(m, nullptr);
    if (c.type) {
      EXPECT_TRUE(m->data(QLatin1String(c.type)).isEmpty());
    } else {
      // The image is still announced although it cannot be made; the failure shows only in the
      // null picture that the request returns.
      ASSERT_TRUE(m->hasImage());
      EXPECT_TRUE(qvariant_cast<QImage>(m->imageData()).isNull());
    }
    EXPECT_TRUE(Boxes().empty());
    platform::ClearFaults();
    if (c.type) {
      EXPECT_FALSE(m->data(QLatin1String(c.type)).isEmpty());
    } else {
      ExpectSameImage(FromQImage(qvariant_cast<QImage>(m->imageData())), Expected());
    }
  }
}

// A form made on request is kept: asked for again it is served without
// being made anew (here: while no memory is left for making anything),
// while a form not asked for before is refused. Another Copy's forms start
// afresh.
TEST_F(CopyTest, AFormMadeOnRequestIsKeptForTheNextRequest) {
  Select({0, 3});
  EXPECT_TRUE(CopyAs(1).empty());
  const QMimeData* m = Offered();
  ASSERT_NE(m, nullptr);
  const QByteArray png = m->data(QStringLiteral("image/png"));
  // A PNG file opens with an 8-byte signature, so anything useful is longer. Its bytes 1 to 3
  // spell PNG, after one byte that is not text.
  ASSERT_GT(png.size(), 8);
  EXPECT_EQ(png.mid(1, 3), QByteArray("PNG"));
  platform::SetFault(platform::Fault::ClipboardConvert, -1);
  EXPECT_EQ(m->data(QStringLiteral("image/png")), png) << "kept";
  // Only the PNG was requested before the fault, yet the picture must be served as well.
  ExpectSameImage(FromQImage(qvariant_cast<QImage>(m->imageData())), Expected());
  EXPECT_TRUE(m->data(QStringLiteral("image/bmp")).isEmpty()) << "never made, so not kept";
  platform::ClearFaults();
  EXPECT_FALSE(m->data(QStringLiteral("image/bmp")).isEmpty());

  EXPECT_TRUE(CopyAs(1).empty());
  platform::SetFault(platform::Fault::ClipboardConvert, -1);
  // Offered() is called again because the second copy replaced the clipboard's data, and the
  // pointer in m must not be used after that.
  EXPECT_TRUE(Offered()->data(QStringLiteral("image/png")).isEmpty()) << "a new copy keeps nothing of the last";
  platform::ClearFaults();
}

}  // namespace
}  // namespace clipboard_tests
