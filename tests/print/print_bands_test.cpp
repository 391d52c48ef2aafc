// The print job's bands on a real print system: a bitmap made here, printed
// through Qt's printer to the tests' own cups-pdf queue (held, so the job Qt
// wrote stays in the queue), and read back with pdfinfo and pdfimages.
#include <cups/cups.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QDialog>
#include <QPushButton>
#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <chrono>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/printers.h"
#include "platform/qt_window.h"
#include "platform/test_hooks.h"
#include "print/print_job.h"
#include "state/ids.h"
#include "tests/print/pdf_reader.h"
#include "tests/support/app_fixture.h"
#include "tests/support/print_system.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::PdfImageInfo;
using testing_support::PdfImagePixels;

// The ink of the test bitmap: every row differs from its neighbours, so a
// band that starts one row off shows.
bool Inked(int x, int y) { return (x * 7 + y * 13) % 11 == 0 || x == y % 37; }

struct QueuedJob {
  int id;
  std::string title;
};

class PrintBandsTest : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    if (!cups_.Start() || !cups_.AddPdfQueue("PDF") || !cups_.SetDefault("PDF") ||
        !cups_.DisableQueue("PDF"))
      GTEST_SKIP() << "no print system: " << cups_.WhyNot();
    cupsSetServer(nullptr);  // libcups reads CUPS_SERVER afresh
    AppFixture::SetUp();
    StartProgram();
    printer_ = OpenPrinter();
    ASSERT_NE(printer_, 0);
    pageHeight_ = GetDeviceCaps(printer_, VERTRES);
    ASSERT_GT(pageHeight_, 100);
    platform::RecordedPrintCalls().clear();
  }
  void TearDown() override {
    if (!cups_.Running()) return;
    if (printer_) DeleteDC(printer_);
    if (copy_) DeleteDC(copy_);
    if (bitmap_) DeleteObject(bitmap_);
    AppFixture::TearDown();
    cups_.Stop();
  }

  // The printer's context as the print dialog returns it for the queue.
  HDC OpenPrinter() {
    PRINTDLG record;
    record.Flags = PD_RETURNDC | PD_HIDEPRINTTOFILE;
    if (!platform::AnswerPrintDialog(record, "PDF")) return 0;
    GlobalFree(record.hDevMode);
    GlobalFree(record.hDevNames);
    return record.hDC;
  }

  // A monochrome bitmap with the test's ink, selected into a memory context.
  void MakeBitmap(int16_t width, int16_t height) {
    bitmap_ = CreateBitmap(width, height, 1, 1, nullptr);
    ASSERT_NE(bitmap_, 0);
    BITMAP description;
    GetObject(bitmap_, sizeof description, &description);
    std::vector<BYTE> bits(static_cast<size_t>(description.bmWidthBytes) * height, 0xFF);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (Inked(x, y)) bits[static_cast<size_t>(y) * description.bmWidthBytes + x / 8] &= ~(0x80 >> (x % 8));
    DeleteObject(bitmap_);
    bitmap_ = CreateBitmap(width, height, 1, 1, bits.data());
    copy_ = CreateCompatibleDC(0);
    SelectObject(copy_, bitmap_);
  }

  int16_t Print(int16_t width, int16_t height) {
    DOCINFO document;
    document.cbSize = 10;
    document.lpszDocName = "Clipboard";
    return PrintBands(MainWindow(), printer_, copy_, width, height, document, "PDF");
  }

  std::vector<QueuedJob> Jobs() {
    std::vector<QueuedJob> jobs;
    cups_job_t* list = nullptr;
    const int count = cupsGetJobs(&list, nullptr, 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i) jobs.push_back({list[i].id, list[i].title ? list[i].title : ""});
    cupsFreeJobs(count, list);
    return jobs;
  }

  // The one document the queue received.
  std::string OnlyJobFile() {
    std::vector<std::string> files = cups_.JobFiles();
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::string() : files.back();
  }

  testing_support::PrintSystem cups_;
  HDC printer_ = 0;
  HDC copy_ = 0;
  HBITMAP bitmap_ = 0;
  int16_t pageHeight_ = 0;
};

std::string Calls() { return platform::PrintCallNames(); }

// Bitmaps of two and a half pages, exactly one page and one page and one
// row: one band per page, each the next page height of rows, the last one
// the rest; on paper each band is one 1-bit image holding exactly its rows.
TEST_F(PrintBandsTest, OneBandOfPageHeightPerPage) {
  struct Case {
    const char* name;
    int16_t height;
    int pages;
  };
  const Case cases[] = {
      {"two and a half pages", static_cast<int16_t>(pageHeight_ * 2 + pageHeight_ / 2), 3},
      {"exactly one page", pageHeight_, 1},
      {"one page and one row", static_cast<int16_t>(pageHeight_ + 1), 2},
  };
  const int16_t width = 45;
  int jobsBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (copy_) DeleteDC(copy_);
    if (bitmap_) DeleteObject(bitmap_);
    MakeBitmap(width, c.height);
    platform::RecordedPrintCalls().clear();
    DeleteDC(printer_);
    printer_ = OpenPrinter();

    EXPECT_EQ(Print(width, c.height), 0);
    EXPECT_TRUE(Boxes().empty());

    // The platform's record: page after page, bands from the top.
    std::string expected = "SetAbortProc StartDoc";
    for (int p = 0; p < c.pages; ++p) expected += " StartPage StretchBlt EndPage";
    expected += " EndDoc";
    EXPECT_EQ(Calls(), expected);
    int band = 0;
    for (const platform::PrintCall& call : platform::RecordedPrintCalls()) {
      if (call.call != "StretchBlt") continue;
      EXPECT_EQ(call.fromY, band * pageHeight_);
      EXPECT_EQ(call.height, std::min<int>(pageHeight_, c.height - band * pageHeight_));
      ++band;
    }

    std::vector<std::string> files = cups_.JobFiles();
    ASSERT_EQ(static_cast<int>(files.size()), jobsBefore + 1);
    ++jobsBefore;
    const std::string job = files.back();
    EXPECT_EQ(testing_support::PdfPageCount(job), c.pages);
    std::vector<PdfImageInfo> list = testing_support::PdfImageList(job);
    ASSERT_EQ(static_cast<int>(list.size()), c.pages);
    for (int p = 0; p < c.pages; ++p) {
      EXPECT_EQ(list[p].page, p + 1);
      EXPECT_EQ(list[p].type, "image");
      EXPECT_EQ(list[p].bitsPerComponent, 1);
      EXPECT_EQ(list[p].color, "gray");
      EXPECT_NE(list[p].encoding, "jpeg");
    }
    std::vector<PdfImagePixels> images =
        testing_support::PdfImages(job, testing_support::TempDir(std::string("images-") + std::to_string(c.pages)));
    ASSERT_EQ(static_cast<int>(images.size()), c.pages);
    for (int p = 0; p < c.pages; ++p) {
      const int first = p * pageHeight_;
      const int rows = std::min<int>(pageHeight_, c.height - first);
      ASSERT_EQ(images[p].width, width);
      ASSERT_EQ(images[p].height, rows);
      int wrong = 0;
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
          if ((images[p].At(x, y) == 0) != Inked(x, first + y)) ++wrong;
      EXPECT_EQ(wrong, 0) << "page " << p + 1;
    }
  }
}

// One bitmap pixel per printer pixel: on the page the image has the
// printer's resolution (where it sits is checked on a rendered page below).
TEST_F(PrintBandsTest, BandsArePrintedUnscaledAtThePrintersResolution) {
  const int dpi = GetDeviceCaps(printer_, LOGPIXELSY);
  EXPECT_EQ(dpi, 300);  // cups-pdf's default resolution
  EXPECT_EQ(GetDeviceCaps(printer_, LOGPIXELSX), 300);
  MakeBitmap(300, 150);
  ASSERT_EQ(Print(300, 150), 0);
  const std::string job = OnlyJobFile();
  std::vector<PdfImageInfo> list = testing_support::PdfImageList(job);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].width, 300);
  EXPECT_EQ(list[0].height, 150);
  EXPECT_EQ(list[0].xPpi, 300);  // one inch wide on paper
  EXPECT_EQ(list[0].yPpi, 300);
}

// A bitmap without rows makes an empty document: no page is started.
TEST_F(PrintBandsTest, HeightZeroStartsAndEndsTheDocumentOnly) {
  MakeBitmap(40, 0);
  EXPECT_EQ(Print(40, 0), 0);
  EXPECT_EQ(Calls(), "SetAbortProc StartDoc EndDoc");
  EXPECT_TRUE(Boxes().empty());
  // What Qt sends for a document without pages: one blank page.
  const std::string job = OnlyJobFile();
  EXPECT_EQ(testing_support::PdfPageCount(job), 1);
  EXPECT_TRUE(testing_support::PdfImageList(job).empty());
}

TEST_F(PrintBandsTest, TheJobIsListedAsClipboard) {
  MakeBitmap(40, 20);
  ASSERT_EQ(Print(40, 20), 0);
  std::vector<QueuedJob> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].title, "Clipboard");
  std::string out;
  cups_.Run({"lpstat", "-o", "PDF"}, &out);
  EXPECT_NE(out.find("PDF-" + std::to_string(jobs[0].id)), std::string::npos) << out;
}

// The cancel dialog is shown while the job runs, the owner is disabled; a
// click on Cancel (or Enter, or Escape) while the second of three bands is
// drawn reaches the dialog through the abort procedure's dispatch: that band
// is drawn, its EndPage skipped, no third page, the document aborted;
// nothing reaches the queue and the job reports success.
TEST_F(PrintBandsTest, CancelDuringTheSecondBandAbortsAfterIt) {
  const int16_t height = static_cast<int16_t>(pageHeight_ * 2 + pageHeight_ / 2);
  MakeBitmap(40, height);
  enum class Way { Click, Enter, Escape };
  for (Way way : {Way::Click, Way::Enter, Way::Escape}) {
    SCOPED_TRACE(static_cast<int>(way));
    DeleteDC(printer_);
    printer_ = OpenPrinter();
    platform::RecordedPrintCalls().clear();
    int startPages = 0;
    bool ownerDisabled = false;
    HCURSOR cursorDuring = 0;
    std::string caption, textAtAbort, buttonAtAbort;
    platform::SetPrintCallHook([&](const platform::PrintCall& call) {
      if (call.call == "StartPage" && ++startPages == 2) {
        ownerDisabled = !IsWindowEnabled(MainWindow());
        cursorDuring = platform::CurrentCursor();
        char text[64];
        GetWindowText(app.cancelPrintDialog, text, sizeof text);
        caption = text;
        // Real input, queued: only the abort procedure's dispatch can
        // deliver it while the job runs.
        QWidget* button = platform::WidgetOf(GetDlgItem(app.cancelPrintDialog, IDC_CANCELPRINT));
        ASSERT_NE(button, nullptr);
        if (way == Way::Click) {
          const QPointF at(button->width() / 2.0, button->height() / 2.0);
          const QPointF global = button->mapToGlobal(at);
          QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                              Qt::LeftButton, Qt::NoModifier));
          QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        } else {
          const int key = way == Way::Enter ? Qt::Key_Return : Qt::Key_Escape;
          QCoreApplication::postEvent(button, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        }
        EXPECT_EQ(app.printCancelled, 0);
      }
      if (call.call == "AbortDoc") {
        char text[64];
        GetDlgItemText(app.cancelPrintDialog, IDC_CANCELTEXT, text, sizeof text);
        textAtAbort = text;
        GetDlgItemText(app.cancelPrintDialog, IDC_CANCELPRINT, text, sizeof text);
        buttonAtAbort = text;
      }
    });

    EXPECT_EQ(Print(40, height), 0);
    platform::SetPrintCallHook(nullptr);
    EXPECT_EQ(Calls(), "SetAbortProc StartDoc StartPage StretchBlt EndPage StartPage StretchBlt AbortDoc");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(cursorDuring, IDC_WAIT);
    EXPECT_EQ(platform::CurrentCursor(), IDC_ARROW);
    EXPECT_EQ(caption, "Scribeplot");
    EXPECT_EQ(textAtAbort, "Printing cancelled...");
    EXPECT_EQ(buttonAtAbort, "Please Wait");
    EXPECT_EQ(app.printCancelled, 1);
    EXPECT_TRUE(Boxes().empty());  // a cancel is silent
    EXPECT_TRUE(IsWindowEnabled(MainWindow()));
    EXPECT_EQ(app.cancelPrintDialog, 0);
    EXPECT_TRUE(Jobs().empty());
    EXPECT_TRUE(cups_.JobFiles().empty());
  }
}

// While the job runs the wait cursor shows over the program's windows, but
// the pointer over the cancel window shows the arrow, since it still takes
// clicks; moved back over the main window it shows the wait cursor again.
// (The real pointer on an X server; skipped on the offscreen platform,
// which has none.)
TEST_F(PrintBandsTest, TheCancelWindowShowsTheArrowWhileTheJobWaits) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no pointer on this platform";
  MakeBitmap(40, static_cast<int16_t>(pageHeight_ / 2));
  auto shape = [] {
    const QCursor* c = QApplication::overrideCursor();
    return c ? static_cast<int>(c->shape()) : -1;
  };
  auto pointAt = [](HWND window) {
    QWidget* top = platform::WidgetOf(window);
    QCursor::setPos(top->screen(), top->mapToGlobal(top->rect().center()));
  };
  auto waitFor = [&](int wanted) {
    for (int i = 0; i < 300 && shape() != wanted; ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return shape();
  };
  int overCancel = -2, overMain = -2, overCancelAgain = -2;
  platform::SetPrintCallHook([&](const platform::PrintCall& call) {
    if (call.call != "StartPage") return;
    HWND cancel = app.cancelPrintDialog;
    ASSERT_NE(cancel, 0);
    QWidget* top = platform::WidgetOf(cancel);
    for (int i = 0; i < 300 && !(top->isVisible() && top->windowHandle()->isExposed()); ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The cancel window lies over the main window: a point of the main
    // window outside it.
    QWidget* main = platform::WidgetOf(MainWindow());
    QRect mainRect = main->frameGeometry(), cancelRect = top->frameGeometry();
    QPoint outside(mainRect.left() + 10, mainRect.top() + 10);
    if (cancelRect.contains(outside)) outside = QPoint(mainRect.right() - 10, mainRect.bottom() - 10);
    pointAt(cancel);
    overCancel = waitFor(Qt::ArrowCursor);
    QCursor::setPos(main->screen(), outside);
    overMain = waitFor(Qt::WaitCursor);
    pointAt(cancel);
    overCancelAgain = waitFor(Qt::ArrowCursor);
  });
  EXPECT_EQ(Print(40, static_cast<int16_t>(pageHeight_ / 2)), 0);
  platform::SetPrintCallHook(nullptr);
  EXPECT_EQ(overCancel, Qt::ArrowCursor);
  EXPECT_EQ(overMain, Qt::WaitCursor);
  EXPECT_EQ(overCancelAgain, Qt::ArrowCursor);
  EXPECT_EQ(shape(), -1) << "the job's end takes the wait cursor away";
}

// The cancel dialog counts the pages as the bands go out, under its own
// first line; with the image's line ends the bands are cut after whole
// lines (the last line end that fits the page), each at the top of its
// page.
TEST_F(PrintBandsTest, BandsEndAfterWholeLinesAndTheDialogCountsThePages) {
  const int pitch = pageHeight_ / 3 + 7;  // three lines do not fit a page, two do
  const int lines = 5;
  const int16_t height = static_cast<int16_t>(pitch * lines);
  MakeBitmap(40, height);
  PrintImageLayout image;
  for (int i = 1; i <= lines; ++i) image.lineEnds.push_back(i * pitch - 1);
  std::vector<std::string> texts;
  platform::SetPrintCallHook([&](const platform::PrintCall& call) {
    if (call.call != "StartPage") return;
    char text[96];
    GetDlgItemText(app.cancelPrintDialog, IDC_CANCELTEXT, text, sizeof text);
    texts.push_back(text);
  });
  DOCINFO document;
  document.cbSize = 10;
  document.lpszDocName = "Clipboard";
  EXPECT_EQ(PrintBands(MainWindow(), printer_, copy_, 40, height, document, "PDF", image), 0);
  platform::SetPrintCallHook(nullptr);
  EXPECT_EQ(texts, (std::vector<std::string>{"Press to cancel\nPrinting page 1 of 3", "Press to cancel\nPrinting page 2 of 3",
                                             "Press to cancel\nPrinting page 3 of 3"}));
  std::vector<std::pair<int, int>> bands;
  for (const platform::PrintCall& call : platform::RecordedPrintCalls())
    if (call.call == "StretchBlt") bands.emplace_back(call.fromY, call.height);
  EXPECT_EQ(bands, (std::vector<std::pair<int, int>>{{0, 2 * pitch}, {2 * pitch, 2 * pitch}, {4 * pitch, pitch}}));
  std::vector<PdfImagePixels> images = testing_support::PdfImages(OnlyJobFile(), testing_support::TempDir("lines"));
  ASSERT_EQ(images.size(), 3u);
  int row = 0, wrong = 0;
  for (const PdfImagePixels& band : images) {
    for (int y = 0; y < band.height; ++y)
      for (int x = 0; x < band.width; ++x)
        if ((band.At(x, y) == 0) != Inked(x, row + y)) ++wrong;
    row += band.height;
  }
  EXPECT_EQ(row, height);
  EXPECT_EQ(wrong, 0);
}

// A printer that fails (each call in turn): the document is aborted, nothing
// reaches the queue, and the user reads that the image was not printed,
// under the printer's name.
TEST_F(PrintBandsTest, AFailingPrinterAbortsAndTellsTheUser) {
  struct Case {
    platform::Fault fault;
    int pass;
    int16_t result;
    const char* calls;
  };
  const Case cases[] = {
      {platform::Fault::StartDoc, 0, -1, "SetAbortProc StartDoc AbortDoc"},
      {platform::Fault::StartPage, 1, -1,
       "SetAbortProc StartDoc StartPage StretchBlt EndPage StartPage AbortDoc"},
      {platform::Fault::PrintBand, 0, -1, "SetAbortProc StartDoc StartPage StretchBlt AbortDoc"},
      {platform::Fault::EndPage, 1, SP_OUTOFDISK,
       "SetAbortProc StartDoc StartPage StretchBlt EndPage StartPage StretchBlt EndPage AbortDoc"},
  };
  const int16_t height = static_cast<int16_t>(pageHeight_ * 2 + 5);
  MakeBitmap(40, height);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calls);
    DeleteDC(printer_);
    printer_ = OpenPrinter();
    platform::RecordedPrintCalls().clear();
    ClearBoxes();
    platform::SetFaultAfter(c.fault, c.pass, 1);
    EXPECT_EQ(Print(40, height), c.result);
    platform::ClearFaults();
    EXPECT_EQ(Calls(), c.calls);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "PDF");
    EXPECT_EQ(Boxes()[0].text, LoadCatalogueText(app.instance, MSG_PRINT_FAILED));
    EXPECT_EQ(Boxes()[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_TRUE(IsWindowEnabled(MainWindow()));
    EXPECT_EQ(platform::CurrentCursor(), IDC_ARROW);
    EXPECT_TRUE(Jobs().empty());
  }
}

// The print system refusing the finished document is a failure too, not a
// silent success, and the message adds the printer and what the print
// system said: the queue removed while the job ran, or one that rejects
// jobs (cupsreject, with the reason given to it). Each case starts on the
// queue the one before left.
TEST_F(PrintBandsTest, AJobThePrintSystemRefusesIsReportedWithItsReason) {
  struct Case {
    const char* name;
    std::vector<std::string> command;  // run when the page has ended
    std::vector<std::string> said;     // each must be in the reason
  } cases[] = {
      {"queue rejecting jobs", {"cupsreject", "-r", "Paper tray removed", "PDF"},
       {"not accepting jobs", "Paper tray removed"}},
      {"queue removed", {"lpadmin", "-x", "PDF"}, {"not exist"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteDC(printer_);
    printer_ = OpenPrinter();
    platform::RecordedPrintCalls().clear();
    ClearBoxes();
    MakeBitmap(40, 30);
    std::string output;
    platform::SetPrintCallHook([&](const platform::PrintCall& call) {
      if (call.call == "EndPage") {
        EXPECT_EQ(cups_.Run(c.command, &output), 0) << output;
      }
    });
    EXPECT_EQ(Print(40, 30), -1);
    platform::SetPrintCallHook(nullptr);
    EXPECT_EQ(Calls(), "SetAbortProc StartDoc StartPage StretchBlt EndPage EndDoc");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "PDF");
    // The catalogue's text as written, then one line: the printer and the
    // print system's words.
    const std::string catalogue = LoadCatalogueText(app.instance, MSG_PRINT_FAILED);
    const std::string& text = Boxes()[0].text;
    ASSERT_EQ(text.substr(0, catalogue.size()), catalogue);
    const std::string line = text.substr(catalogue.size());
    EXPECT_EQ(line.substr(0, 6), "\nPDF: ") << line;
    EXPECT_EQ(line.find('\n', 1), std::string::npos) << line;
    for (const std::string& words : c.said) EXPECT_NE(line.find(words), std::string::npos) << line;
  }
}

}  // namespace

namespace {

// A colour bitmap (CreateDIBitmap from top-down 24-bit rows) of the colours
// the function gives.
template <typename Colour>
HBITMAP MakeColourBitmap(int width, int height, Colour colourAt) {
  BITMAPINFOHEADER header;
  header.biWidth = width;
  header.biHeight = -height;
  header.biBitCount = 24;
  const size_t rowBytes = ((width * 3 + 3) / 4) * 4;
  std::vector<BYTE> rows(rowBytes * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colourAt(x, y);
      BYTE* p = rows.data() + y * rowBytes + x * 3;
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  return CreateDIBitmap(0, &header, CBM_INIT, rows.data(), &header, DIB_RGB_COLORS);
}

// Ink in blocks of four by four pixels: blocks have insides, where a
// rendered page must show exactly the block's colour.
bool Blocks(int x, int y) { return ((x / 4) + (y / 4)) % 3 == 0; }

unsigned Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The smallest rectangle of a rendered page that holds every pixel that is
// not white.
void InkedBox(const PdfImagePixels& page, int& left, int& top, int& right, int& bottom) {
  left = page.width, top = page.height, right = -1, bottom = -1;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.At(x, y) != 0xFFFFFF) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
}

// Two colours other than black and white (white text on dark blue, as the
// clipboard bitmap holds them): a 1-bit mask in the text colour over a fill
// of the background, lossless; rendered at the printer's resolution every
// pixel has its own colour. More colours: a lossless colour image.
TEST_F(PrintBandsTest, ColoursArriveExactlyAndTwoTonesAsAOneBitMask) {
  const COLORREF text = RGB(255, 255, 255), background = RGB(0, 0, 96);
  struct Case {
    const char* name;
    bool twoTone;
  };
  for (const Case c : {Case{"two colours", true}, Case{"three colours", false}}) {
    SCOPED_TRACE(c.name);
    auto colourAt = [&](int x, int y) -> COLORREF {
      if (!c.twoTone && x < 4) return RGB(200, 16, 16);
      return Blocks(x, y) ? text : background;
    };
    const int width = 60, height = 50;
    if (copy_) DeleteDC(copy_);
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = MakeColourBitmap(width, height, colourAt);
    ASSERT_NE(bitmap_, 0);
    copy_ = CreateCompatibleDC(0);
    SelectObject(copy_, bitmap_);
    DeleteDC(printer_);
    printer_ = OpenPrinter();
    ASSERT_EQ(Print(width, height), 0);

    const std::string job = cups_.JobFiles().back();
    std::vector<PdfImageInfo> list = testing_support::PdfImageList(job);
    for (const PdfImageInfo& i : list) EXPECT_NE(i.encoding, "jpeg");
    if (c.twoTone) {
      ASSERT_EQ(list.size(), 2u);
      EXPECT_EQ(list[1].type, "mask");
      EXPECT_EQ(list[1].bitsPerComponent, 1);
      std::vector<PdfImagePixels> images = testing_support::PdfImages(job, testing_support::TempDir("mask"));
      ASSERT_EQ(images.size(), 2u);
      ASSERT_EQ(images[1].width, width);
      ASSERT_EQ(images[1].height, height);
      int wrong = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          if ((images[1].At(x, y) == 0) != Blocks(x, y)) ++wrong;  // ink reads as set (black)
      EXPECT_EQ(wrong, 0);
    } else {
      ASSERT_EQ(list.size(), 1u);
      EXPECT_EQ(list[0].color, "rgb");
    }

    // Rendered at the printer's resolution (poppler), the band covers its
    // pixels at the printable area's corner (42, 42 on this A4 page), and
    // every pixel away from a change of colour has exactly its colour (at
    // the changes the renderer may blend: A4 is no whole number of pixels
    // high, so its grid sits a third of a pixel off the page's bottom).
    PdfImagePixels page = testing_support::RenderPdfPage(job, 1, 300, testing_support::TempDir("page"));
    ASSERT_GT(page.width, 0);
    int left, top, right, bottom;
    InkedBox(page, left, top, right, bottom);
    EXPECT_NEAR(left, 42, 1);
    EXPECT_NEAR(top, 42, 1);
    EXPECT_NEAR(right - left + 1, width, 1);
    EXPECT_NEAR(bottom - top + 1, height, 1);
    auto uniform = [&](int x, int y) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= width || sy >= height) return false;
          if (colourAt(sx, sy) != colourAt(x, y)) return false;
        }
      return true;
    };
    int compared = 0, wrong = 0;
    std::set<unsigned> coloursSeen;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (uniform(x, y)) {
          ++compared;
          coloursSeen.insert(Rgb(colourAt(x, y)));
          if (page.At(42 + x, 42 + y) != Rgb(colourAt(x, y))) ++wrong;
        }
    EXPECT_GT(compared, width * height / 4);
    EXPECT_EQ(coloursSeen.size(), c.twoTone ? 2u : 3u);
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace

namespace {

// What the print dialog hands back for a queue: the printer's context at
// the driver's default resolution (cups-pdf: 300 dpi; the Draft queue's
// PPD: 150), the printable page in those pixels, and the device mode and
// names blocks naming the queue.
TEST_F(PrintBandsTest, TheDialogsRecordNamesThePrinterAndItsResolution) {
  ASSERT_TRUE(cups_.AddQueue("Draft", "file:///dev/null",
                             cups_.WriteResolutionPpd("draft", {{75, 75}, {150, 150}, {300, 300}}, 1)));
  struct Case {
    const char* queue;
    int dpi;
  };
  for (const Case c : {Case{"PDF", 300}, Case{"Draft", 150}}) {
    SCOPED_TRACE(c.queue);
    PRINTDLG record;
    record.Flags = PD_RETURNDC | PD_HIDEPRINTTOFILE;
    ASSERT_TRUE(platform::AnswerPrintDialog(record, c.queue));
    ASSERT_NE(record.hDC, 0);
    EXPECT_EQ(GetDeviceCaps(record.hDC, LOGPIXELSX), c.dpi);
    EXPECT_EQ(GetDeviceCaps(record.hDC, LOGPIXELSY), c.dpi);
    EXPECT_EQ(GetDeviceCaps(record.hDC, RASTERCAPS) & RC_BITBLT, RC_BITBLT);
    // A4 or Letter less the driver's margins, in the printer's pixels.
    EXPECT_GE(GetDeviceCaps(record.hDC, VERTRES), c.dpi * 10);
    EXPECT_LE(GetDeviceCaps(record.hDC, VERTRES), c.dpi * 11.7);
    EXPECT_GE(GetDeviceCaps(record.hDC, HORZRES), c.dpi * 7.5);
    EXPECT_LE(GetDeviceCaps(record.hDC, HORZRES), c.dpi * 8.5);

    ASSERT_NE(record.hDevMode, 0);
    const DEVMODE* mode = reinterpret_cast<const DEVMODE*>(GlobalLock(record.hDevMode));
    EXPECT_STREQ(mode->dmDeviceName, c.queue);
    EXPECT_EQ(mode->dmYResolution, c.dpi);
    EXPECT_EQ(mode->dmPrintQuality, c.dpi);
    GlobalUnlock(record.hDevMode);
    ASSERT_NE(record.hDevNames, 0);
    const char* names = reinterpret_cast<const char*>(GlobalLock(record.hDevNames));
    const DEVNAMES* offsets = reinterpret_cast<const DEVNAMES*>(names);
    EXPECT_STREQ(names + offsets->wDeviceOffset, c.queue);
    GlobalUnlock(record.hDevNames);
    GlobalFree(record.hDevMode);
    GlobalFree(record.hDevNames);
    DeleteDC(record.hDC);
  }
  PRINTDLG none;
  none.Flags = PD_RETURNDC;
  EXPECT_FALSE(platform::AnswerPrintDialog(none, "NoSuchQueue"));
  EXPECT_EQ(none.hDC, 0);
}

}  // namespace

namespace {

class NoPrinterTest : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    if (!cups_.Start()) GTEST_SKIP() << "no print system: " << cups_.WhyNot();
    cupsSetServer(nullptr);
    AppFixture::SetUp();
    StartProgram();
  }
  void TearDown() override {
    if (!cups_.Running()) return;
    AppFixture::TearDown();
    cups_.Stop();
  }
  testing_support::PrintSystem cups_;
};

// With no printer at all the print dialog says so and ends as if
// cancelled: no printer's context, nothing to free.
TEST_F(NoPrinterTest, ThePrintDialogSaysThereIsNoPrinter) {
  PRINTDLG record;
  record.hwndOwner = MainWindow();
  record.Flags = PD_RETURNDC | PD_HIDEPRINTTOFILE;
  EXPECT_FALSE(PrintDlg(&record));
  EXPECT_EQ(record.hDC, 0);
  EXPECT_EQ(record.hDevMode, 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Print");
  EXPECT_EQ(Boxes()[0].owner, MainWindow());
  EXPECT_NE(Boxes()[0].text.find("There is no printer to print on."), std::string::npos);
}

// A print system that does not answer (cupsd stopped where it stands, or
// gone) is told apart from one with no printer: message 75 after the probe's
// few seconds, not a dialog frozen for libcups's minute a request; the
// program's own printer list is empty rather than waiting too.
TEST_F(NoPrinterTest, APrintSystemThatDoesNotAnswerSaysSo) {
  ASSERT_TRUE(cups_.AddPdfQueue("PDF"));
  struct Row {
    const char* name;
    bool paused;  // else ended
    const char* reason;
  } rows[] = {{"cupsd stopped (SIGSTOP)", true, "timed out"}, {"no cupsd on the socket named", false, ""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string socket = cups_.Socket();
    if (r.paused) {
      ASSERT_TRUE(cups_.Pause());
    } else {
      ASSERT_TRUE(cups_.Resume());
      socket = cups_.Folder() + "/gone.sock";  // as when cupsd is down
      setenv("CUPS_SERVER", socket.c_str(), 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // no verdict of before holds
    ClearBoxes();
    PRINTDLG record;
    record.hwndOwner = MainWindow();
    record.Flags = PD_RETURNDC | PD_HIDEPRINTTOFILE;
    // A print dialog that opens means the probe took the silent system for
    // one that answers: it is closed (and the test fails) rather than left
    // waiting for a user.
    bool dialogOpened = false;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&dialogOpened]() {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (qobject_cast<QPrintDialog*>(dialog)) {
          dialogOpened = true;
          dialog->reject();
        }
      }
    });
    watchdog.start(500);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(PrintDlg(&record));
    watchdog.stop();
    EXPECT_FALSE(dialogOpened) << "the print dialog opened on a print system that does not answer";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(record.hDC, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Print System");
    EXPECT_EQ(Boxes()[0].style & 0xF0u, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(Boxes()[0].text.rfind("The print system does not answer.\r", 0), 0u) << Boxes()[0].text;
    EXPECT_EQ(Boxes()[0].text.find("no printer"), std::string::npos);
    const std::string why = platform::PrintSystemSilence();
    EXPECT_NE(why.find(socket), std::string::npos) << why;
    EXPECT_NE(why.find(r.reason), std::string::npos) << why;
    EXPECT_NE(GetLastError(), 0u);
    // Within the verdict's two seconds the printer list asks no more.
    char names[256] = "x";
    const auto listed = std::chrono::steady_clock::now();
    GetProfileString("devices", nullptr, "", names, sizeof names);
    EXPECT_EQ(names[0], 0);
    EXPECT_LT(std::chrono::steady_clock::now() - listed, std::chrono::seconds(1));
    EXPECT_EQ(Boxes().size(), 1u) << "said once";
  }
  setenv("CUPS_SERVER", cups_.Socket().c_str(), 1);
}

}  // namespace

namespace {

// Qt's own print dialog, driven as the user would: it opens over the owner
// on the system's default printer with print to file hidden; Print gives
// that printer's context, Cancel gives nothing.
TEST_F(PrintBandsTest, TheRealPrintDialogStartsOnTheDefaultPrinter) {
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "Print" : "Cancel");
    std::string startedOn;
    bool printToFileShown = true;
    QWidget* parent = nullptr;
    QTimer::singleShot(0, [&]() {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      startedOn = dialog->printer()->printerName().toStdString();
      printToFileShown = dialog->testOption(QAbstractPrintDialog::PrintToFile);
      parent = dialog->parentWidget();
      if (accept)
        dialog->accept();
      else
        dialog->reject();
    });
    PRINTDLG record;
    record.hwndOwner = MainWindow();
    record.Flags = PD_RETURNDC | PD_HIDEPRINTTOFILE;
    EXPECT_EQ(PrintDlg(&record), accept ? TRUE : FALSE);
    EXPECT_EQ(startedOn, "PDF");
    EXPECT_FALSE(printToFileShown);
    EXPECT_EQ(parent, platform::WidgetOf(MainWindow()));
    if (!accept) {
      EXPECT_EQ(record.hDC, 0);
      EXPECT_EQ(record.hDevMode, 0);
      continue;
    }
    ASSERT_NE(record.hDC, 0);
    EXPECT_EQ(GetDeviceCaps(record.hDC, LOGPIXELSY), 300);
    const DEVMODE* mode = reinterpret_cast<const DEVMODE*>(GlobalLock(record.hDevMode));
    EXPECT_STREQ(mode->dmDeviceName, "PDF");
    GlobalUnlock(record.hDevMode);
    GlobalFree(record.hDevMode);
    GlobalFree(record.hDevNames);
    DeleteDC(record.hDC);
  }
}

}  // namespace

namespace {

// A resolution chosen under Properties (the Advanced page's "Output
// Resolution" of cups-pdf) is the one the printer's context reports and the
// job prints at: one bitmap pixel per printer pixel at 600 dpi.
TEST_F(PrintBandsTest, TheResolutionChosenInThePrintersPropertiesIsUsed) {
  bool found = false;
  QTimer::singleShot(0, [&]() {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (!button->text().remove('&').contains("Properties")) continue;
      QTimer::singleShot(0, [&]() {
        auto* properties = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(properties, nullptr);
        for (QComboBox* box : properties->findChildren<QComboBox*>())
          if (box->currentText() == "300 DPI" && box->findText("600 DPI") >= 0) {
            box->setCurrentIndex(box->findText("600 DPI"));
            found = true;
          }
        properties->accept();
      });
      button->click();
    }
    dialog->accept();
  });
  PRINTDLG record;
  record.hwndOwner = MainWindow();
  record.Flags = PD_RETURNDC | PD_HIDEPRINTTOFILE;
  ASSERT_TRUE(PrintDlg(&record));
  ASSERT_TRUE(found);
  DeleteDC(printer_);
  printer_ = record.hDC;
  EXPECT_EQ(GetDeviceCaps(printer_, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(printer_, LOGPIXELSY), 600);
  const DEVMODE* mode = reinterpret_cast<const DEVMODE*>(GlobalLock(record.hDevMode));
  EXPECT_EQ(mode->dmYResolution, 600);
  GlobalUnlock(record.hDevMode);
  GlobalFree(record.hDevMode);
  GlobalFree(record.hDevNames);

  MakeBitmap(60, 30);
  ASSERT_EQ(Print(60, 30), 0);
  std::vector<PdfImageInfo> list = testing_support::PdfImageList(OnlyJobFile());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].xPpi, 600);
  EXPECT_EQ(list[0].yPpi, 600);
}

}  // namespace

namespace {

int gAbortProcCalls = 0;
BOOL gAbortProcAnswer = TRUE;
BOOL CountingAbortProc(HDC, int16_t) {
  ++gAbortProcCalls;
  return gAbortProcAnswer;
}

// The printing calls run the abort procedure: StartPage once, StretchBlt
// between the pieces of a long band (256 rows each) and once at its end,
// EndPage once. An abort procedure that answers FALSE stops the band.
TEST_F(PrintBandsTest, ThePrintingCallsRunTheAbortProcedure) {
  MakeBitmap(40, 600);
  gAbortProcCalls = 0;
  gAbortProcAnswer = TRUE;
  ASSERT_GT(SetAbortProc(printer_, CountingAbortProc), 0);
  DOCINFO document;
  document.lpszDocName = "Clipboard";
  ASSERT_GT(StartDoc(printer_, &document), 0);
  EXPECT_EQ(gAbortProcCalls, 0);
  ASSERT_GT(StartPage(printer_), 0);
  EXPECT_EQ(gAbortProcCalls, 1);
  ASSERT_TRUE(StretchBlt(printer_, 0, 0, 40, 600, copy_, 0, 0, 40, 600, SRCCOPY));
  EXPECT_EQ(gAbortProcCalls, 1 + 2 + 1);  // pieces of 256, 256 and 88 rows
  ASSERT_GT(EndPage(printer_), 0);
  EXPECT_EQ(gAbortProcCalls, 5);

  ASSERT_GT(StartPage(printer_), 0);
  gAbortProcAnswer = FALSE;
  EXPECT_FALSE(StretchBlt(printer_, 0, 0, 40, 600, copy_, 0, 0, 40, 600, SRCCOPY));
  EXPECT_EQ(gAbortProcCalls, 7);  // stopped at the first piece's end
  EXPECT_GT(AbortDoc(printer_), 0);
  EXPECT_TRUE(cups_.JobFiles().empty());
  // Scaling onto a printer is not offered.
  EXPECT_FALSE(StretchBlt(printer_, 0, 0, 80, 600, copy_, 0, 0, 40, 600, SRCCOPY));
}

}  // namespace
