// Print from the main window, end to end: the selection check, Copy with the
// Print button as sender and type 0, then the print job on the tests' own
// print system, the print dialog answered for its cups-pdf queue.
#include <cups/cups.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "layout/recompute.h"
#include "platform/clipboard_backend.h"
#include "platform/test_hooks.h"
#include "print/print_job.h"
#include "render/renderer.h"
#include "state/ids.h"
#include "tests/print/pdf_reader.h"
#include "tests/support/app_fixture.h"
#include "tests/support/print_system.h"
#include "tests/support/test_support.h"
#include "text/source_text.h"

namespace {

using testing_support::PdfImageInfo;
using testing_support::PdfImagePixels;

class PrintCommandTest : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    if (!cups_.Start() || !cups_.AddPdfQueue("PDF") || !cups_.SetDefault("PDF") ||
        !cups_.DisableQueue("PDF"))
      GTEST_SKIP() << "no print system: " << cups_.WhyNot();
    cupsSetServer(nullptr);
    AppFixture::SetUp();
    StartProgram();
    LoadLines({"The quick brown fox", "jumps over the lazy dog", "", "0123456789 !?"});
    platform::UserSelectListItems(app.sourceText.listBox, {0, 1, 2, 3});
    Pump();
    ASSERT_EQ(app.sourceText.selectedCount, 4);
    // The print dialog: the user picks the queue and presses Print.
    platform::SetPrintDialogHook([this](PRINTDLG& record) {
      ++dialogs_;
      dialogRecord_ = record;
      return platform::AnswerPrintDialog(record, "PDF");
    });
  }
  void TearDown() override {
    if (!cups_.Running()) return;
    AppFixture::TearDown();
    cups_.Stop();
  }

  // The bitmap on the clipboard, 0 when there is none.
  HBITMAP ClipboardBitmap() {
    if (!OpenClipboard(MainWindow())) return 0;
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    CloseClipboard();
    return bitmap;
  }
  int16_t PrintJobNow() { return PrintJob(MainWindow(), app.printDlg, app.docInfo); }

  testing_support::PrintSystem cups_;
  int dialogs_ = 0;
  PRINTDLG dialogRecord_;
};

TEST_F(PrintCommandTest, WithoutASelectionOnlyTheNotice) {
  platform::UserSelectListItems(app.sourceText.listBox, {});
  Pump();
  Command(CMD_PRINT);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Notice");
  EXPECT_EQ(Boxes()[0].text, "This choice has no effect unless Scribeplot\rcontains Selected Text.");
  EXPECT_EQ(dialogs_, 0);
  EXPECT_TRUE(platform::RecordedPrintCalls().empty());
  EXPECT_TRUE(cups_.JobFiles().empty());
}

// Print: the selection rendered, put on the clipboard as the display bitmap
// without the format bar, the print dialog started as written, the bitmap
// printed band by band as "Clipboard", and the clipboard empty afterwards.
TEST_F(PrintCommandTest, PrintsTheSelectionAndEmptiesTheClipboard) {
  // What Print renders, for comparison: the same selection drawn here.
  HBITMAP expected = RenderSelection(app.sourceText, app.layoutResult);
  ASSERT_NE(expected, 0);
  BITMAP description;
  GetObject(expected, sizeof description, &description);
  std::vector<BYTE> bits(static_cast<size_t>(description.bmWidthBytes) * description.bmHeight);
  GetBitmapBits(expected, static_cast<LONG>(bits.size()), bits.data());
  DeleteObject(expected);
  bool formatBarShown = false;
  platform::SetDialogBoxHook([&](HWND) { formatBarShown = true; });

  Command(CMD_PRINT);

  EXPECT_FALSE(formatBarShown);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(LOWORD(app.lastResult), RESULT_OK);
  ASSERT_EQ(dialogs_, 1);
  EXPECT_EQ(dialogRecord_.lStructSize, 52u);
  EXPECT_EQ(dialogRecord_.hwndOwner, MainWindow());
  EXPECT_EQ(dialogRecord_.Flags, PD_RETURNDC | PD_HIDEPRINTTOFILE);
  EXPECT_EQ(dialogRecord_.nFromPage, 1);
  EXPECT_EQ(dialogRecord_.nToPage, 1);
  EXPECT_EQ(dialogRecord_.nMinPage, 0);
  EXPECT_EQ(dialogRecord_.nMaxPage, 10);
  EXPECT_EQ(dialogRecord_.hDevMode, 0);
  EXPECT_EQ(dialogRecord_.hDevNames, 0);
  EXPECT_STREQ(app.docInfo.lpszDocName, "Clipboard");
  EXPECT_EQ(app.docInfo.cbSize, 10);
  EXPECT_EQ(platform::PrintCallNames(), "SetAbortProc StartDoc StartPage StretchBlt EndPage EndDoc");
  EXPECT_EQ(ClipboardBitmap(), 0);  // the job took the only copy

  const std::vector<std::string> files = cups_.JobFiles();
  ASSERT_EQ(files.size(), 1u);
  std::vector<PdfImageInfo> list = testing_support::PdfImageList(files[0]);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].bitsPerComponent, 1);
  EXPECT_EQ(list[0].color, "gray");
  std::vector<PdfImagePixels> images = testing_support::PdfImages(files[0], testing_support::TempDir("print"));
  ASSERT_EQ(images.size(), 1u);
  ASSERT_EQ(images[0].width, description.bmWidth);
  ASSERT_EQ(images[0].height, description.bmHeight);
  int wrong = 0, inked = 0;
  for (int y = 0; y < description.bmHeight; ++y)
    for (int x = 0; x < description.bmWidth; ++x) {
      const bool black = !((bits[static_cast<size_t>(y) * description.bmWidthBytes + x / 8] >> (7 - x % 8)) & 1);
      inked += black;
      if ((images[0].At(x, y) == 0) != black) ++wrong;
    }
  EXPECT_GT(inked, 100);
  EXPECT_EQ(wrong, 0);
}

// A cancelled print dialog prints nothing and leaves the image on the
// clipboard.
TEST_F(PrintCommandTest, ACancelledDialogLeavesTheImageOnTheClipboard) {
  platform::SetPrintDialogHook([this](PRINTDLG&) {
    ++dialogs_;
    return FALSE;
  });
  Command(CMD_PRINT);
  EXPECT_EQ(dialogs_, 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(platform::RecordedPrintCalls().empty());
  EXPECT_NE(ClipboardBitmap(), 0);
  EXPECT_TRUE(cups_.JobFiles().empty());
}

// When the clipboard cannot take the image, Copy says so, Print says it
// again and stops before the print dialog.
TEST_F(PrintCommandTest, AFailedCopyIsReportedTwiceAndNothingIsPrinted) {
  platform::SetFault(platform::Fault::OpenClipboard, 1);
  Command(CMD_PRINT);
  ASSERT_EQ(Boxes().size(), 2u);
  for (const auto& box : Boxes()) {
    EXPECT_EQ(box.caption, "Notice");
    EXPECT_EQ(box.text, LoadCatalogueText(app.instance, 21));
  }
  EXPECT_EQ(dialogs_, 0);
  EXPECT_TRUE(cups_.JobFiles().empty());
}

// Refusals before the job takes the image: it stays on the clipboard.
TEST_F(PrintCommandTest, APrinterThatCannotTakeTheImageLeavesItOnTheClipboard) {
  struct Case {
    platform::Fault fault;
    const char* text;
    UINT style;
    int16_t result;
  };
  const Case cases[] = {
      {platform::Fault::PrinterNoBitmaps, "This printer cannot print Bitmap data.", MB_OK, RESULT_OK},
      {platform::Fault::PrinterPageHeight, LoadCatalogueText(app.instance, MSG_NO_PAGE_HEIGHT),
       MB_ICONEXCLAMATION, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SendMessage(MainWindow(), WM_COMMAND, CMD_COPY,
                MAKELPARAM(GetDlgItem(MainWindow(), CMD_PRINT), OUTPUT_DISPLAY));
    Pump();
    ClearBoxes();
    platform::RecordedPrintCalls().clear();
    platform::SetFault(c.fault, -1);
    EXPECT_EQ(PrintJobNow(), c.result);
    platform::ClearFaults();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, c.text);
    EXPECT_EQ(Boxes()[0].caption, "PDF");
    EXPECT_EQ(Boxes()[0].style, c.style);
    EXPECT_EQ(platform::PrintCallNames().find("StartDoc"), std::string::npos);
    EXPECT_NE(ClipboardBitmap(), 0);
  }
  EXPECT_TRUE(cups_.JobFiles().empty());
}

// Another program took the clipboard while the print dialog was open (as
// any clipboard manager does): the job prints the image Copy made for it
// all the same, and leaves the other program's clipboard alone.
TEST_F(PrintCommandTest, AClipboardTakenMeanwhileStillPrints) {
  platform::SetPrintDialogHook([this](PRINTDLG& record) {
    ++dialogs_;
    platform::ClipboardTakenByOthers();
    return platform::AnswerPrintDialog(record, "PDF");
  });
  Command(CMD_PRINT);
  EXPECT_EQ(dialogs_, 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(platform::PrintCallNames(), "SetAbortProc StartDoc StartPage StretchBlt EndPage EndDoc");
  const std::vector<std::string> files = cups_.JobFiles();
  ASSERT_EQ(files.size(), 1u);
  std::vector<PdfImageInfo> list = testing_support::PdfImageList(files[0]);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].width, app.layoutResult.PageWidth);
  EXPECT_EQ(list[0].height, app.layoutResult.PageHeight);
}

// No memory for the job's copy: the user hears it, the image stays on the
// clipboard and nothing is started.
TEST_F(PrintCommandTest, NoMemoryForTheCopyKeepsTheImage) {
  SendMessage(MainWindow(), WM_COMMAND, CMD_COPY, MAKELPARAM(GetDlgItem(MainWindow(), CMD_PRINT), OUTPUT_DISPLAY));
  Pump();
  ClearBoxes();
  platform::RecordedPrintCalls().clear();
  platform::SetFault(platform::Fault::CreateBitmap, 1);
  EXPECT_EQ(PrintJobNow(), -1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Memory Shortage");
  EXPECT_TRUE(platform::RecordedPrintCalls().empty());
  EXPECT_NE(ClipboardBitmap(), 0);
}

// The list font as the font dialog hands back DejaVu Sans Mono at `points`,
// and the layout computed again for it.
void UseFont(int points) {
  LOGFONT chosen{};
  chosen.lfHeight = static_cast<int16_t>(-MulDiv(static_cast<int16_t>(points), static_cast<int16_t>(app.yLogicalRes), 72));
  chosen.lfWeight = FW_NORMAL;
  chosen.lfCharSet = ANSI_CHARSET;
  chosen.lfPitchAndFamily = FIXED_PITCH;
  std::strcpy(chosen.lfFaceName, "DejaVu Sans Mono");
  HFONT font = CreateFontIndirect(&chosen);
  ASSERT_NE(font, 0);
  if (app.listFontHandle) DeleteObject(app.listFontHandle);
  app.listFontHandle = font;
  app.listFont = chosen;
}

// The rendered image, one bool a pixel (true: ink), rows top-down.
std::vector<std::vector<bool>> Rendered() {
  std::vector<std::vector<bool>> rows;
  HBITMAP bitmap = RenderSelection(app.sourceText, app.layoutResult);
  EXPECT_NE(bitmap, 0);
  if (!bitmap) return rows;
  BITMAP d;
  GetObject(bitmap, sizeof d, &d);
  std::vector<BYTE> bits(static_cast<size_t>(d.bmWidthBytes) * d.bmHeight);
  GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
  DeleteObject(bitmap);
  rows.assign(d.bmHeight, std::vector<bool>(d.bmWidth));
  for (int y = 0; y < d.bmHeight; ++y)
    for (int x = 0; x < d.bmWidth; ++x)
      rows[y][x] = !((bits[static_cast<size_t>(y) * d.bmWidthBytes + x / 8] >> (7 - x % 8)) & 1);
  return rows;
}

class PrintPagesTest : public PrintCommandTest {
 protected:
  // 40 lines (or `count`) of text in DejaVu Sans Mono at `points`, at the
  // printer's resolution, page sizing on an 8.25-inch page with the margins
  // given, all selected.
  void Setup(int points, int count, float leftMargin) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "Line " + std::to_string(i + 1) + " gjpqy |EA| " + std::string(i % 7, '#') + "\n";
    UseFont(points);
    app.xSaveRes = app.ySaveRes = 300;
    app.SizeIgnore = 0;
    app.Pagewidth = 8.25f;
    app.Leftmargin = leftMargin;
    app.Rightmargin = 0.25f;
    const std::string path = testing_support::WriteFile(testing_support::TempDir("lines") + "/lines.txt", text);
    ASSERT_EQ(LoadTextFile(path.c_str(), app.sourceText), kResultOk);
    // The list shows the lines in the chosen font, and the image is drawn in it.
    SendMessage(app.sourceText.listBox, WM_SETFONT, static_cast<WPARAM>(app.listFontHandle), TRUE);
    MeasureLineList(app.sourceText);
    std::vector<int16_t> all;
    for (int i = 0; i < count; ++i) all.push_back(static_cast<int16_t>(i));
    platform::UserSelectListItems(app.sourceText.listBox, all);
    Pump();
    RecomputeLayout(MainWindow(), REASON_NEWTEXT, app.sourceText, app.layoutResult);
    ASSERT_EQ(app.sourceText.selectedCount, count);
  }
};

// 28 pt and other line heights against the A4 page at 300 dpi: every band
// ends after a whole line (none ends inside the rows of a drawn line), each
// band is as many lines as fit, and the bands put together are the image.
TEST_F(PrintPagesTest, NoPageCutsALineAndTheBandsMakeTheImage) {
  struct Case {
    int points, lines;
  } cases[] = {{28, 40}, {11, 150}, {41, 30}, {72, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.points) + " pt");
    Setup(c.points, c.lines, 0.25f);
    const std::vector<std::vector<bool>> image = Rendered();
    ASSERT_FALSE(image.empty());
    const std::vector<int32_t> ends = LineEndRows(app.sourceText, app.layoutResult);
    PRINTDLG record;
    record.Flags = PD_RETURNDC;
    ASSERT_TRUE(platform::AnswerPrintDialog(record, "PDF"));
    const int pageHeight = GetDeviceCaps(record.hDC, VERTRES);
    DeleteDC(record.hDC);
    GlobalFree(record.hDevMode);
    GlobalFree(record.hDevNames);
    const int before = static_cast<int>(cups_.JobFiles().size());
    platform::RecordedPrintCalls().clear();
    Command(CMD_PRINT);
    EXPECT_TRUE(Boxes().empty());
    const std::vector<std::string> files = cups_.JobFiles();
    ASSERT_EQ(static_cast<int>(files.size()), before + 1);
    std::vector<PdfImagePixels> bands =
        testing_support::PdfImages(files.back(), testing_support::TempDir("pages-" + std::to_string(c.points)));
    ASSERT_GE(bands.size(), 2u) << "the text takes more than a page: " << image.size() << " rows, pitch " << ends[0] + 1 << ", page " << pageHeight << ", stretch " << app.stretchText << " " << app.layoutResult.PageWidth;
    int row = 0, wrong = 0;
    const int pitch = ends[0] + 1;
    for (size_t b = 0; b < bands.size(); ++b) {
      ASSERT_EQ(bands[b].width, static_cast<int>(image[0].size()));
      row += bands[b].height;
      for (int y = 0; y < bands[b].height; ++y)
        for (int x = 0; x < bands[b].width; ++x)
          if ((bands[b].At(x, y) == 0) != image[row - bands[b].height + y][x]) ++wrong;
      if (b + 1 < bands.size()) {
        // The band ends on a multiple of the line pitch: after a whole line.
        EXPECT_EQ(row % pitch, 0) << "band " << b + 1 << " ends inside a line, at row " << row;
        // And no further whole line would have fitted on its page.
        EXPECT_GT(bands[b].height + pitch, pageHeight) << "band " << b + 1;
        EXPECT_LE(bands[b].height, pageHeight);
      }
    }
    EXPECT_EQ(row, static_cast<int>(image.size()));
    EXPECT_EQ(wrong, 0);
  }
}

// The page setup's left margin is measured from the paper's edge: the image
// is placed at the paper's corner, so the ink starts as far from the paper's
// edge as it does from the image's; a margin narrower than the printer's
// unprintable border (42 px on cups-pdf's A4 at 300 dpi) moves the image in
// by the difference. Nothing runs off the paper.
TEST_F(PrintPagesTest, TheLeftMarginIsMeasuredFromThePapersEdge) {
  struct Case {
    float margin;
    int shift;  // where the image's left edge lands on the paper
  } cases[] = {{1.0f, 0}, {0.5f, 0}, {0.1f, 42 - 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.margin);
    Setup(28, 6, c.margin);
    ASSERT_EQ(app.layoutResult.LeftMargin, static_cast<int>(c.margin * 300 + 0.5f));
    const std::vector<std::vector<bool>> image = Rendered();
    int imageInk = static_cast<int>(image[0].size());
    for (const auto& r : image)
      for (int x = 0; x < static_cast<int>(r.size()); ++x)
        if (r[x]) imageInk = std::min(imageInk, x);
    Command(CMD_PRINT);
    ASSERT_TRUE(Boxes().empty());
    PdfImagePixels page = testing_support::RenderPdfPage(cups_.JobFiles().back(), 1, 300,
                                                         testing_support::TempDir("margin"));
    ASSERT_GT(page.width, 0);
    int pageInk = page.width, right = -1;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if (page.At(x, y) != 0xFFFFFF) pageInk = std::min(pageInk, x), right = std::max(right, x);
    EXPECT_NEAR(pageInk, imageInk + c.shift, 1);
    EXPECT_GE(pageInk, app.layoutResult.LeftMargin - 1);
    EXPECT_LT(right, page.width);
    EXPECT_LE(right + 1, c.shift + static_cast<int>(image[0].size()));
  }
}

extern "C" char** environ;

// A second X client takes the clipboard while the print dialog is open, as
// a clipboard manager does (xclip, which then serves its own text): the job
// prints the image Copy made all the same, and the clipboard stays xclip's.
// On a real X server only (x11.print).
TEST_F(PrintCommandTest, AClipboardTakenByAnotherClientMeanwhileStillPrints) {
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  if (!std::getenv("DISPLAY") || !qpa || std::string(qpa) != "xcb") GTEST_SKIP() << "needs an X server (x11.print)";
  const std::string text = "a clipboard manager's text";
  int xclip = 0;
  platform::SetPrintDialogHook([&](PRINTDLG& record) {
    ++dialogs_;
    int input[2];
    EXPECT_EQ(pipe(input), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    const char* argv[] = {"xclip", "-selection", "clipboard", "-quiet", "-i", nullptr};
    EXPECT_EQ(posix_spawnp(&xclip, "xclip", &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    EXPECT_EQ(write(input[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(input[1]);
    // Until the program hears that the clipboard is no longer its own.
    for (int i = 0; i < 500 && ClipboardBitmap() != 0; ++i) {
      Pump();
      usleep(10000);
    }
    EXPECT_EQ(ClipboardBitmap(), 0) << "xclip took the clipboard";
    return platform::AnswerPrintDialog(record, "PDF");
  });
  Command(CMD_PRINT);
  EXPECT_EQ(dialogs_, 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(platform::PrintCallNames(), "SetAbortProc StartDoc StartPage StretchBlt EndPage EndDoc");
  const std::vector<std::string> files = cups_.JobFiles();
  ASSERT_EQ(files.size(), 1u);
  std::vector<PdfImageInfo> list = testing_support::PdfImageList(files[0]);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].width, app.layoutResult.PageWidth);
  EXPECT_EQ(list[0].height, app.layoutResult.PageHeight);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(text)) << "not emptied: xclip's";
  if (xclip > 0) {
    kill(xclip, SIGTERM);
    waitpid(xclip, nullptr, 0);
  }
}

}  // namespace
