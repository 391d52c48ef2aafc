// Print from the main window, end to end: the selection check, Copy with the
// Print button as sender and type 0, then the print job on the tests' own
// print system, the print dialog answered for its cups-pdf queue.
#include <cups/cups.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clipboard_backend.h"
#include "platform/test_hooks.h"
#include "print/print_job.h"
#include "render/renderer.h"
#include "state/ids.h"
#include "tests/print/pdf_reader.h"
#include "tests/support/app_fixture.h"
#include "tests/support/print_system.h"
#include "tests/support/test_support.h"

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

}  // namespace
