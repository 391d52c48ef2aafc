// The printer query (dialog 7, SELECTPRINTERDLGPROC) on a print system of
// the test's own: the printers of the system profile, the driver of the one
// chosen and the resolutions it reports, each failure path of the three
// steps, and what Ok and Cancel hand back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QString>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/qt_window.h"
#include "platform/test_hooks.h"
#include "print/printer_query.h"
#include "state/app_state.h"
#include "state/ids.h"
#include "tests/print/dialog_helpers.h"
#include "tests/support/app_fixture.h"
#include "tests/support/print_system.h"

using namespace print_tests;

namespace platform {
// Declared by hand, so it has to match the definition in memory.cpp. Query() compares the count
// before and after each dialog to find blocks that were not freed.
int LiveGlobalBlocks();  // memory.cpp
}

namespace {

// Each number is right-aligned in five places, so 150 by 150 reads "  150,  150" and 1200 takes
// one leading blank. The tests compare these texts exactly, blanks included.
const std::vector<std::string> kPdfQualities = {"  150,  150", "  300,  300", "  600,  600",
                                                " 1200, 1200", " 2400, 2400"};

class PrinterQueryTest : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    if (!cups_.Start()) GTEST_SKIP() << "no print system of our own: " << cups_.WhyNot();
    ASSERT_NE(StartProgram(), 0);
    ClearBoxes();
  }
  void TearDown() override {
    platform::SetDialogBoxHook(nullptr);
    platform::ClearFaults();
    AppFixture::TearDown();
    cups_.Stop();
  }
  void StandardQueues() {
    ASSERT_TRUE(cups_.AddPdfQueue("PDF")) << cups_.WhyNot();
    ASSERT_TRUE(AddQueue("Draft", {{75, 75}, {150, 150}, {300, 300}}, 1));
    ASSERT_TRUE(cups_.SetDefault("PDF")) << cups_.WhyNot();
  }
  bool AddQueue(const std::string& name, const std::vector<std::pair<int, int>>& resolutions,
                std::size_t defaultIndex) {
    bool ok = cups_.AddQueue(name, "file:///dev/null",
                             cups_.WriteResolutionPpd(name, resolutions, defaultIndex));
    EXPECT_TRUE(ok) << cups_.WhyNot();
    return ok;
  }
  // Runs SelectPrinterResolution with the dialog driven by `drive`; returns
  // its flag with x and y as they came out (starting at 7 and 8).
  struct Outcome {
    BOOL ok;
    uint16_t x, y;
  };
  Outcome Query(std::function<void(HWND)> drive) {
    Dialogs dialogs;
    bool ran = false;
    dialogs.On(kQueryCaption, [&](HWND q) {
      ran = true;
      drive(q);
    });
    Outcome out{FALSE, 7, 8};
    const int blocks = platform::LiveGlobalBlocks();
    out.ok = SelectPrinterResolution(MainWindow(), &out.x, &out.y);
    EXPECT_TRUE(ran);
    EXPECT_EQ(platform::LoadedDriverCount(), 0) << "a driver stayed loaded";
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks) << "a work text or block was left";
    return out;
  }
  static void Choose(HWND q, const std::string& printer) {
    auto items = ComboItems(q, IDC_PRINTERLIST);
    auto at = std::find(items.begin(), items.end(), printer);
    ASSERT_NE(at, items.end()) << printer;
    platform::UserSelectComboItem(GetDlgItem(q, IDC_PRINTERLIST),
                                  static_cast<int16_t>(at - items.begin()));
  }

  testing_support::PrintSystem cups_;
};

TEST_F(PrinterQueryTest, OpensOnTheDefaultPrinterWithItsResolutionsTheLastSelected) {
  StandardQueues();
  Outcome out = Query([](HWND q) {
    EXPECT_EQ(Caption(q), kQueryCaption);
    EXPECT_EQ(ComboItems(q, IDC_PRINTERLIST), (std::vector<std::string>{"Draft", "PDF"}));
    EXPECT_EQ(ComboSelectedText(q, IDC_PRINTERLIST), "PDF");
    EXPECT_EQ(ComboItems(q, IDC_QUALITYLIST), kPdfQualities);
    EXPECT_EQ(ComboSelection(q, IDC_QUALITYLIST), 4);
    EXPECT_EQ(SendDlgItemMessage(q, IDC_QUALITYLIST, CB_GETITEMDATA, 1, 0), MAKELONG(300, 300));
    EXPECT_EQ(platform::LoadedDriverCount(), 1);  // the default printer's driver
    Click(q, IDC_OK);
  });
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.x, 2400);
  EXPECT_EQ(out.y, 2400);
  EXPECT_STREQ(app.PrinterInfo.DeviceName, "PDF");
  EXPECT_STREQ(app.PrinterInfo.DriverName, "PDF");
  EXPECT_STREQ(app.PrinterInfo.DriverFile, "PDF.DRV");
  EXPECT_STREQ(app.PrinterInfo.Port, "cups-pdf:/");
  EXPECT_TRUE(Boxes().empty());
}

// Queue names are UTF-8 bytes: the list shows them as written and hands
// them back as the same bytes, so the queue chosen is the queue loaded.
TEST_F(PrinterQueryTest, AQueueNamedInUtf8ShowsAsWrittenAndIsTheOneChosen) {
  StandardQueues();
  const std::string name = "B\xC3\xBCro-\xE2\x82\xAC-\xE6\x89\x93\xE5\x8D\xB0";  // "Büro-€-打印"
  ASSERT_TRUE(AddQueue(name, {{200, 200}, {400, 400}}, 0));
  std::string listed;
  ASSERT_EQ(cups_.Run({"lpstat", "-e"}, &listed), 0);
  ASSERT_NE(listed.find(name), std::string::npos) << "CUPS renamed the queue: " << listed;
  Outcome out = Query([&](HWND q) {
    auto items = ComboItems(q, IDC_PRINTERLIST);
    auto at = std::find(items.begin(), items.end(), name);
    ASSERT_NE(at, items.end());
    auto* box = qobject_cast<QComboBox*>(platform::WidgetOf(GetDlgItem(q, IDC_PRINTERLIST)));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->itemText(static_cast<int>(at - items.begin())), QString::fromUtf8(name.c_str()));
    Choose(q, name);
    EXPECT_EQ(ComboItems(q, IDC_QUALITYLIST), (std::vector<std::string>{"  200,  200", "  400,  400"}));
    Click(q, IDC_OK);
  });
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.x, 400);  // the last of the list is selected
  EXPECT_EQ(std::string(app.PrinterInfo.DeviceName), name);
}

TEST_F(PrinterQueryTest, AnotherPrintersThreeResolutionsInTheDriversOrder) {
  StandardQueues();
  Outcome out = Query([](HWND q) {
    Choose(q, "Draft");
    EXPECT_EQ(ComboItems(q, IDC_QUALITYLIST),
              (std::vector<std::string>{"   75,   75", "  150,  150", "  300,  300"}));
    EXPECT_EQ(ComboSelection(q, IDC_QUALITYLIST), 2);
    EXPECT_EQ(platform::LoadedDriverCount(), 1);  // the one before was released
    Click(q, IDC_OK);
  });
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.x, 300);
  EXPECT_EQ(out.y, 300);
  EXPECT_EQ(app.PrinterInfo.xRes, 300);
  EXPECT_STREQ(app.PrinterInfo.Port, "file:///dev/null");
}

TEST_F(PrinterQueryTest, AnEntryPicksItsPairAndUnequalAxesStayApart) {
  ASSERT_TRUE(AddQueue("Fine", {{600, 1200}, {1200, 600}, {360, 180}}, 0));
  Outcome out = Query([](HWND q) {
    Choose(q, "Fine");
    EXPECT_EQ(ComboItems(q, IDC_QUALITYLIST),
              (std::vector<std::string>{"  600, 1200", " 1200,  600", "  360,  180"}));
    SendDlgItemMessage(q, IDC_QUALITYLIST, CB_SETCURSEL, 1, 0);
    Click(q, IDC_OK);
  });
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.x, 1200);
  EXPECT_EQ(out.y, 600);
}

TEST_F(PrinterQueryTest, MoreThanTwentyResolutionsListTheFirstTwenty) {
  std::vector<std::pair<int, int>> many;
  for (int i = 1; i <= 25; ++i) many.push_back({i * 50, i * 50});
  ASSERT_TRUE(AddQueue("Many", many, 0));
  ASSERT_TRUE(cups_.SetDefault("Many"));
  Outcome out = Query([](HWND q) {
    auto items = ComboItems(q, IDC_QUALITYLIST);
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items.front(), "   50,   50");
    EXPECT_EQ(items.back(), " 1000, 1000");
    EXPECT_EQ(ComboSelection(q, IDC_QUALITYLIST), 19);
    Click(q, IDC_OK);
  });
  EXPECT_EQ(out.x, 1000);
}

// A cupsd without queues: no default, no printers; the lookup falls back to
// "ERROR,," and its driver cannot be loaded.
TEST_F(PrinterQueryTest, WithNoPrintersTheDriverErrorDrvCannotBeLoaded) {
  Outcome out = Query([](HWND q) {
    EXPECT_TRUE(ComboItems(q, IDC_PRINTERLIST).empty());
    EXPECT_EQ(ComboSelection(q, IDC_PRINTERLIST), CB_ERR);
    EXPECT_TRUE(ComboItems(q, IDC_QUALITYLIST).empty());
    Click(q, IDC_OK);
  });
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "ERROR.DRV");
  EXPECT_EQ(Boxes()[0].caption, "Can't Load");
  EXPECT_EQ(Boxes()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
  EXPECT_EQ(Boxes()[0].owner, 0);
  // Ok with nothing to choose chooses nothing.
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.x, 7);
  EXPECT_EQ(out.y, 8);
}

// The system profile no longer names it, so its lookup falls back to
// "ERROR,," as for any unknown printer.
TEST_F(PrinterQueryTest, APrinterThatHasGoneCannotBeLoadedAndOffersNoResolution) {
  StandardQueues();
  Outcome out = Query([this](HWND q) {
    ASSERT_TRUE(cups_.RemoveQueue("Draft")) << cups_.WhyNot();
    Choose(q, "Draft");
    EXPECT_TRUE(ComboItems(q, IDC_QUALITYLIST).empty());  // not PDF's any more
    Click(q, IDC_OK);
  });
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "ERROR.DRV");
  EXPECT_EQ(Boxes()[0].caption, "Can't Load");
  EXPECT_FALSE(out.ok);
}

// The three steps: the first that yields a pair wins.
TEST_F(PrinterQueryTest, EachStepOfTheQueryStandsInForTheOneBefore) {
  StandardQueues();
  ASSERT_TRUE(cups_.AddQueueWithoutDriver("Bare", "file:///dev/null")) << cups_.WhyNot();
  struct Row {
    const char* name;
    const char* printer;
    int getProcFaults;  // GetProcAddress calls that fail, from the first
    bool noContext;
    std::string entry;
  };
  const Row rows[] = {
      // No DeviceCapabilities: ExtDeviceMode's default resolution.
      {"ExtDeviceMode", "Draft", 1, false, "  150,  150"},
      // Neither export: the printer's device context.
      {"device context", "Draft", 2, false, "  150,  150"},
      // Exports that report nothing: the device context's 300 dpi.
      {"nothing usable", "Bare", 0, false, "  300,  300"},
      // No context either: 0 by 0.
      {"no context", "Draft", 2, true, "     ,     "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Outcome out = Query([&](HWND q) {
      platform::SetFault(platform::Fault::GetProcAddress, row.getProcFaults);
      if (row.noContext) platform::SetFault(platform::Fault::CreatePrinterDC, 1);
      Choose(q, row.printer);
      platform::ClearFaults();
      EXPECT_EQ(ComboItems(q, IDC_QUALITYLIST), (std::vector<std::string>{row.entry}));
      EXPECT_EQ(ComboSelection(q, IDC_QUALITYLIST), 0);
      Click(q, IDC_OK);
    });
    EXPECT_TRUE(out.ok);
  }
  EXPECT_EQ(app.PrinterInfo.xRes, 0);  // the last row's 0 by 0
  EXPECT_EQ(app.PrinterInfo.yRes, 0);
}

TEST_F(PrinterQueryTest, CancelAfterAPrinterChangeReturnsFalseAndKeepsTheResolution) {
  StandardQueues();
  app.PrinterInfo.xRes = 204;
  app.PrinterInfo.yRes = 196;
  Outcome out = Query([](HWND q) {
    Choose(q, "Draft");
    Click(q, IDC_CANCEL);
  });
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.x, 7);
  EXPECT_EQ(app.PrinterInfo.xRes, 204);
  EXPECT_EQ(app.PrinterInfo.yRes, 196);
}

TEST_F(PrinterQueryTest, EnterCancelsAndEscapeDoesNothing) {
  StandardQueues();
  Outcome out = Query([](HWND q) {
    MSG escape{GetDlgItem(q, IDC_PRINTERLIST), WM_KEYDOWN, platform::VK_ESCAPE, 0};
    IsDialogMessage(q, &escape);
    platform::ProcessPendingMessages();
    EXPECT_TRUE(IsWindowVisible(q));
    MSG enter{GetDlgItem(q, IDC_PRINTERLIST), WM_KEYDOWN, platform::VK_RETURN, 0};
    IsDialogMessage(q, &enter);
  });
  EXPECT_FALSE(out.ok);
}

TEST_F(PrinterQueryTest, EachOpeningStartsAgainFromTheDefaultPrinter) {
  StandardQueues();
  Query([](HWND q) {
    Choose(q, "Draft");
    Click(q, IDC_OK);
  });
  Query([](HWND q) {
    EXPECT_EQ(ComboSelectedText(q, IDC_PRINTERLIST), "PDF");
    EXPECT_EQ(ComboItems(q, IDC_QUALITYLIST), kPdfQualities);
    Click(q, IDC_CANCEL);
  });
}

// No memory for the work texts: the dialog ends at once as Cancel does.
TEST_F(PrinterQueryTest, WithoutMemoryForItsWorkTextsTheQueryEndsAsCancelled) {
  StandardQueues();
  // Lets one allocation through and fails the next. Query() is not used here since it expects the
  // dialog to reach `drive`; the block count shows that the first text was freed again.
  platform::SetFaultAfter(platform::Fault::GlobalAlloc, 1, 1);  // the second work text
  uint16_t x = 7, y = 8;
  const int blocks = platform::LiveGlobalBlocks();
  EXPECT_FALSE(SelectPrinterResolution(MainWindow(), &x, &y));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(platform::LiveGlobalBlocks(), blocks);
  EXPECT_EQ(platform::LoadedDriverCount(), 0);
}

// Queue names longer than the old 80- and 16-character fields.
TEST_F(PrinterQueryTest, ALongQueueNameLoadsItsDriver) {
  std::string name(120, 'q');
  name.replace(0, 5, "Long_");
  ASSERT_TRUE(AddQueue(name, {{360, 360}}, 0));
  ASSERT_TRUE(cups_.SetDefault(name));
  Outcome out = Query([&](HWND q) {
    EXPECT_EQ(ComboSelectedText(q, IDC_PRINTERLIST), name);
    EXPECT_EQ(ComboItems(q, IDC_QUALITYLIST), (std::vector<std::string>{"  360,  360"}));
    Click(q, IDC_OK);
  });
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(out.x, 360);
  EXPECT_EQ(std::string(app.PrinterInfo.DriverFile), name + ".DRV");
}

// The print system, asked through a back end that notes the cursor at each
// question.
class CursorWatchingPrinters : public platform::PrinterBackend {
 public:
  // Keeps a plain pointer to the real back end and does not own it; the test reads it back through
  // real() to reinstall it.
  explicit CursorWatchingPrinters(platform::PrinterBackend* real) : real_(real) {}
  std::vector<platform::PrinterQueue> Queues() override { return Note(real_->Queues()); }
  std::string DefaultQueue() override { return Note(real_->DefaultQueue()); }
  bool HasQueue(const std::string& name) override { return Note(real_->HasQueue(name)); }
  std::vector<platform::PrinterResolution> Resolutions(const std::string& name) override {
    return Note(real_->Resolutions(name));
  }
  bool DefaultResolution(const std::string& name, platform::PrinterResolution* r) override {
    return Note(real_->DefaultResolution(name, r));
  }
  std::vector<HCURSOR> cursors;
  platform::PrinterBackend* real() const { return real_; }

 private:
  // The real back end is asked while the argument is evaluated, so the cursor is noted just after
  // the answer has come. The wait cursor must therefore last until the call returns, not just be
  // set before it.
  template <typename T>
  T Note(T value) {
    cursors.push_back(platform::CurrentCursor());
    return value;
  }
  platform::PrinterBackend* real_;
};

TEST_F(PrinterQueryTest, TheWaitCursorShowsWhileThePrintSystemIsAsked) {
  StandardQueues();
  CursorWatchingPrinters watching(platform::Printers());
  platform::SetPrinterBackend(&watching);
  HCURSOR before = platform::CurrentCursor();
  Query([&](HWND q) {
    EXPECT_EQ(platform::CurrentCursor(), before);  // not while the dialog waits for the user
    Choose(q, "Draft");
    EXPECT_EQ(platform::CurrentCursor(), before);
    Click(q, IDC_OK);
  });
  platform::SetPrinterBackend(watching.real());
  ASSERT_FALSE(watching.cursors.empty());
  for (HCURSOR c : watching.cursors) EXPECT_EQ(c, IDC_WAIT);
  EXPECT_EQ(platform::CurrentCursor(), before);
}

TEST_F(PrinterQueryTest, LoadPrinterDriverFillsTheRecordFromTheDevicesEntry) {
  StandardQueues();
  PrinterInfoRecord record;
  HINSTANCE driver = LoadPrinterDriver(0, "Draft", record);
  // By the Windows convention for library handles, values up to 32 are error codes, so only a
  // larger one is a loaded driver.
  EXPECT_GT(driver, 32);
  EXPECT_STREQ(record.DeviceName, "Draft");
  EXPECT_STREQ(record.DriverName, "Draft");
  EXPECT_STREQ(record.DriverFile, "Draft.DRV");
  EXPECT_STREQ(record.Port, "file:///dev/null");
  // The next load releases this one; an empty name loads nothing.
  HINSTANCE next = LoadPrinterDriver(driver, "PDF", record);
  EXPECT_EQ(platform::LoadedDriverCount(), 1);
  // The empty name still releases the driver passed in, bringing the count to 0, but leaves the
  // record as the PDF load filled it.
  EXPECT_EQ(LoadPrinterDriver(next, "", record), 0);
  EXPECT_EQ(platform::LoadedDriverCount(), 0);
  EXPECT_STREQ(record.DeviceName, "PDF");
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
