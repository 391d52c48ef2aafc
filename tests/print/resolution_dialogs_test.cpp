// The save and print resolution dialogs (commands 1057 and 1083) through
// the real main window: what they show, what Ok stores, the follow rules,
// and the printer query reached from "User defined:" on a print system of
// the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "layout/recompute.h"
#include "platform/platform.h"
#include "platform/resources_registry.h"
#include "platform/test_hooks.h"
#include "resources/resources.h"
#include "state/app_state.h"
#include "state/ids.h"
#include "tests/output/image_readers.h"
#include "tests/print/dialog_helpers.h"
#include "tests/support/app_fixture.h"
#include "tests/support/print_system.h"
#include "tests/support/test_support.h"
#include "text/source_text.h"

using namespace print_tests;

namespace {

class ResolutionDialogsTest : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_NE(StartProgram(), 0);
    ClearBoxes();
  }
  void TearDown() override {
    platform::SetDialogBoxHook(nullptr);
    cups_.Stop();
    AppFixture::TearDown();
  }
  // The print system with its two queues, or false (the test skips).
  bool StartCups() {
    return cups_.Start() && cups_.AddPdfQueue("PDF") &&
           cups_.AddQueue("Draft", "file:///dev/null",
                          cups_.WriteResolutionPpd("Draft", {{75, 75}, {150, 150}, {300, 300}}, 1)) &&
           cups_.SetDefault("PDF");
  }
  // Opens the dialog of `command`, runs `drive` in it, and presses Ok
  // unless `drive` ended it.
  void Run(WORD command, const char* caption, std::function<void(HWND)> drive) {
    Dialogs dialogs;
    bool ran = false;
    dialogs.On(caption, [&](HWND d) {
      ran = true;
      drive(d);
      if (IsWindow(d)) Click(d, IDC_OK);
    });
    Command(command);
    EXPECT_TRUE(ran) << caption;
  }

  testing_support::PrintSystem cups_;
};

#define START_CUPS_OR_SKIP() \
  if (!StartCups()) GTEST_SKIP() << "no print system of our own: " << cups_.WhyNot()

TEST_F(ResolutionDialogsTest, FirstRunBothOpenOnUserDefinedWith96AndOkKeeps96) {
  for (auto [command, caption] : {std::pair{CMD_SAVERES, kSaveCaption}, {CMD_PRINTRES, kPrintCaption}}) {
    SCOPED_TRACE(caption);
    Run(command, caption, [](HWND d) {
      EXPECT_EQ(CheckedRows(d), "00001");
      EXPECT_EQ(Text(d, IDC_RES_X), "96");
      EXPECT_EQ(Text(d, IDC_RES_Y), "96");
    });
  }
  EXPECT_EQ(app.xSaveRes, 96);
  EXPECT_EQ(app.ySaveRes, 96);
  EXPECT_EQ(app.SaveResChoice, 1029);
  EXPECT_EQ(app.xPrintRes, 96);
  EXPECT_EQ(app.yPrintRes, 96);
  EXPECT_EQ(app.PrintResChoice, 1029);
  EXPECT_TRUE(Boxes().empty());
}

// Each fixed row, and what Ok stores from it.
TEST_F(ResolutionDialogsTest, OkStoresTheCheckedRow) {
  app.xDisplayRes = 62;
  app.yDisplayRes = 61;
  app.xPrintRes = 180;
  app.yPrintRes = 170;
  struct Row {
    WORD command;
    const char* caption;
    int16_t button;
    uint16_t x, y;
  };
  const Row rows[] = {
      {CMD_SAVERES, kSaveCaption, 1025, 96, 96},   {CMD_SAVERES, kSaveCaption, 1026, 62, 61},
      {CMD_SAVERES, kSaveCaption, 1027, 180, 170}, {CMD_SAVERES, kSaveCaption, 1028, 300, 300},
      {CMD_PRINTRES, kPrintCaption, 1026, 180, 180}, {CMD_PRINTRES, kPrintCaption, 1027, 204, 196},
      {CMD_PRINTRES, kPrintCaption, 1028, 300, 300}, {CMD_PRINTRES, kPrintCaption, 1025, 96, 96},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.caption) + " " + std::to_string(row.button));
    app.SaveResChoice = 1029;  // no follow rule here
    Run(row.command, row.caption, [&](HWND d) {
      Click(d, row.button);
      std::string want = "00000";
      want[row.button - 1025] = '1';
      EXPECT_EQ(CheckedRows(d), want);
    });
    bool save = row.command == CMD_SAVERES;
    EXPECT_EQ(save ? app.xSaveRes : app.xPrintRes, row.x);
    EXPECT_EQ(save ? app.ySaveRes : app.yPrintRes, row.y);
    EXPECT_EQ(save ? app.SaveResChoice : app.PrintResChoice, row.button);
  }
}

TEST_F(ResolutionDialogsTest, TheFaxRowWithTheFollowRuleGivesTheSaveResolution204By196) {
  app.SaveResChoice = 1027;  // "Same as Print Resolution"
  Run(CMD_PRINTRES, kPrintCaption, [](HWND d) { Click(d, 1027); });
  EXPECT_EQ(app.xPrintRes, 204);
  EXPECT_EQ(app.yPrintRes, 196);
  EXPECT_EQ(app.PrintResChoice, 1027);
  EXPECT_EQ(app.xSaveRes, 204);
  EXPECT_EQ(app.ySaveRes, 196);
  EXPECT_FLOAT_EQ(app.xSaveRatio, 204.0f / 96.0f);  // the layout was redone from 1032

  app.SaveResChoice = 1028;  // any other choice: the save resolution stays
  Run(CMD_PRINTRES, kPrintCaption, [](HWND d) { Click(d, 1028); });
  EXPECT_EQ(app.xPrintRes, 300);
  EXPECT_EQ(app.xSaveRes, 204);
}

// "User defined:" at Ok: each field on its own; anything that is not a
// positive number takes the logical resolution.
TEST_F(ResolutionDialogsTest, UserDefinedFieldsAreReadAtOk) {
  struct Row {
    const char* x;
    const char* y;
    uint16_t wantX, wantY;
  };
  const Row rows[] = {
      {"abc", "150", 96, 150},  {"300", "600", 300, 600}, {"", "", 96, 96},
      {"0", "0", 96, 96},       {"-300", "-1", 96, 96},   {"40000", "32767", 96, 32767},
      {" 200 ", "12abc", 200, 96},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.x) + " / " + row.y);
    Run(CMD_SAVERES, kSaveCaption, [&](HWND d) {
      Click(d, 1029);
      Type(d, IDC_RES_X, row.x);
      Type(d, IDC_RES_Y, row.y);
    });
    EXPECT_EQ(app.xSaveRes, row.wantX);
    EXPECT_EQ(app.ySaveRes, row.wantY);
    EXPECT_EQ(app.SaveResChoice, 1029);
  }
}

TEST_F(ResolutionDialogsTest, ANumberTypedWhileAnotherRowIsCheckedIsIgnored) {
  Run(CMD_SAVERES, kSaveCaption, [](HWND d) {
    Click(d, 1028);
    Type(d, IDC_RES_X, "123");
    Type(d, IDC_RES_Y, "456");
    EXPECT_EQ(CheckedRows(d), "00010");  // typing does not check "User defined:"
  });
  EXPECT_EQ(app.xSaveRes, 300);
  EXPECT_EQ(app.ySaveRes, 300);
  EXPECT_EQ(app.SaveResChoice, 1028);
}

TEST_F(ResolutionDialogsTest, EscapeAndTheCloseRequestLeaveTheDialogOpen) {
  Run(CMD_SAVERES, kSaveCaption, [](HWND d) {
    Click(d, 1028);
    MSG escape{GetDlgItem(d, 1028), WM_KEYDOWN, platform::VK_ESCAPE, 0};
    IsDialogMessage(d, &escape);
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    SendMessage(d, WM_CLOSE, 0, 0);
    platform::ProcessPendingMessages();
    EXPECT_TRUE(IsWindow(d));
    EXPECT_TRUE(IsWindowVisible(d));
    EXPECT_EQ(CheckedRows(d), "00010");
  });
  EXPECT_EQ(app.xSaveRes, 300);  // only Ok ended it
}

TEST_F(ResolutionDialogsTest, RowTwoOffersTheDisplayResolutionAfterACalibration) {
  Dialogs dialogs;
  dialogs.On("Actual Screen Size (Inches)", [](HWND d) {
    Type(d, 1025, "10.00");
    Type(d, 1026, "8.00");
    Click(d, IDC_OK);
  });
  app.xScreenPixels = 1000;
  app.yScreenPixels = 600;
  Command(CMD_CALIBRATE);
  ASSERT_EQ(app.xDisplayRes, 100);
  ASSERT_EQ(app.yDisplayRes, 75);
  dialogs.On(kSaveCaption, [](HWND d) {
    Click(d, 1026);
    Click(d, IDC_OK);
  });
  Command(CMD_SAVERES);
  EXPECT_EQ(app.xSaveRes, 100);
  EXPECT_EQ(app.ySaveRes, 75);
  EXPECT_EQ(app.SaveResChoice, 1026);

  // From now on a calibration carries the save resolution along.
  dialogs.On("Actual Screen Size (Inches)", [](HWND d) {
    Type(d, 1025, "5.00");
    Click(d, IDC_OK);
  });
  Command(CMD_CALIBRATE);
  EXPECT_EQ(app.xSaveRes, 200);
  EXPECT_EQ(app.ySaveRes, 75);
}

// Row 1 and the result slot are taken at the first opening only; the save
// dialog's rows 2 and 3 at every opening.
TEST_F(ResolutionDialogsTest, TheResultSlotKeepsWhatTheDialogLastProduced) {
  Run(CMD_SAVERES, kSaveCaption, [](HWND d) { Click(d, 1028); });
  ASSERT_EQ(app.xSaveRes, 300);
  app.xSaveRes = 123;  // as a follow rule would change it
  app.xPrintRes = 720;
  app.yPrintRes = 360;
  Run(CMD_SAVERES, kSaveCaption, [](HWND d) {
    EXPECT_EQ(CheckedRows(d), "00010");
    EXPECT_EQ(Text(d, IDC_RES_X), "300");  // the slot, not the member
    Click(d, 1027);
  });
  EXPECT_EQ(app.xSaveRes, 720);
  EXPECT_EQ(app.ySaveRes, 360);
}

TEST_F(ResolutionDialogsTest, TheDialogsAreTheirTemplates) {
  Run(CMD_SAVERES, kSaveCaption, [](HWND d) {
    EXPECT_EQ(Text(d, 1025), "Same as Logical dpi");
    EXPECT_EQ(Text(d, 1026), "Same as Display dpi");
    EXPECT_EQ(Text(d, 1027), "Same as Print Resolution");
    EXPECT_EQ(Text(d, 1028), "300 x 300  (Lazer Pr)");
    EXPECT_EQ(Text(d, 1029), "User defined:");
    EXPECT_EQ(Text(d, IDC_OK), "Ok");
  });
  Run(CMD_PRINTRES, kPrintCaption, [](HWND d) {
    EXPECT_EQ(Text(d, 1026), "180 x 180 (24pin)");
    EXPECT_EQ(Text(d, 1027), "204 x 196  (FAX)");
    EXPECT_EQ(Text(d, 1028), "300 x 300  (Lazer Pr)");
  });
}

// A dialog that cannot be made stores nothing: the result slot of the last
// opening does not come back over a resolution changed since.
TEST_F(ResolutionDialogsTest, ADialogThatCannotBeMadeChangesNothing) {
  Run(CMD_SAVERES, kSaveCaption, [](HWND d) { Click(d, 1028); });
  Run(CMD_PRINTRES, kPrintCaption, [](HWND d) { Click(d, 1028); });
  app.xSaveRes = app.ySaveRes = 150;  // as the follow rule would set them
  app.SaveResChoice = 1026;
  app.xPrintRes = app.yPrintRes = 180;
  platform::ResourceSet without = ProgramResources();
  std::vector<const DlgTemplate*> dialogs;
  for (int i = 0; i < without.dialogCount; ++i) {
    int16_t id = without.dialogs[i]->numericId;
    if (id != 3 && id != 5) dialogs.push_back(without.dialogs[i]);
  }
  without.dialogs = dialogs.data();
  without.dialogCount = static_cast<int>(dialogs.size());
  platform::InstallResources(without);
  Command(CMD_SAVERES);
  Command(CMD_PRINTRES);
  platform::InstallResources(ProgramResources());
  EXPECT_EQ(app.xSaveRes, 150);
  EXPECT_EQ(app.SaveResChoice, 1026);
  EXPECT_EQ(app.xPrintRes, 180);
  EXPECT_EQ(app.PrintResChoice, 1028);
  EXPECT_TRUE(Boxes().empty());
}

// A changed save resolution reaches the Saved Size window and the image.
TEST_F(ResolutionDialogsTest, ANewSaveResolutionChangesTheSavedSizeWindowAndTheSavedImage) {
  std::string dir = testing_support::TempDir("resolution-save");
  std::string text;
  for (int i = 0; i < 6; ++i) text += "A line of text " + std::to_string(i) + "\r\n";
  ASSERT_EQ(LoadTextFile(testing_support::WriteFile(dir + "/t.txt", text).c_str(), app.sourceText),
            kResultOk);
  app.SizeIgnore = SIZE_IGNORE;  // the text as it is: the image grows with the resolution
  MeasureLineList(app.sourceText);
  RecomputeLayout(MainWindow(), REASON_NEWTEXT, app.sourceText, app.layoutResult);
  Command(CMD_SELECTALL);
  Command(CMD_SAVEDSIZE);
  ASSERT_NE(app.savedSizeWindow, 0);

  auto saveImage = [&](const std::string& name) {
    platform::SetFileDialogHook([&](OPENFILENAME& record, bool) {
      platform::FillFileDialogResult(record, dir + "/" + name);
      return TRUE;
    });
    Command(CMD_SAVE);
    platform::SetFileDialogHook(nullptr);
    readers::Image image;
    std::string why;
    EXPECT_TRUE(readers::DecodeBmp(testing_support::ReadFile(dir + "/" + name), &image, &why)) << why;
    return image;
  };
  readers::Image at96 = saveImage("at96.bmp");
  Run(CMD_SAVERES, kSaveCaption, [](HWND d) { Click(d, 1028); });
  EXPECT_EQ(Text(app.savedSizeWindow, 1062), "300");
  EXPECT_EQ(Text(app.savedSizeWindow, 1063), "300");
  readers::Image at300 = saveImage("at300.bmp");
  EXPECT_TRUE(Boxes().empty());
  ASSERT_GT(at96.width, 0);
  // Three and an eighth times as many pixels each way, within the rounding
  // of the font's whole-pixel sizes.
  EXPECT_NEAR(at300.width, at96.width * 300.0 / 96.0, at96.width * 300.0 / 96.0 * 0.06);
  EXPECT_NEAR(at300.height, at96.height * 300.0 / 96.0, at96.height * 300.0 / 96.0 * 0.06);
  EXPECT_EQ(at300.width, app.layoutResult.PageWidth);
  EXPECT_EQ(Text(app.savedSizeWindow, 1059), std::to_string(at300.width));
}

TEST_F(ResolutionDialogsTest, PrintResolutionRepaintsThePrintedSizeWindow) {
  Command(CMD_PRINTEDSIZE);
  ASSERT_NE(app.printedSizeWindow, 0);
  Pump();
  Run(CMD_PRINTRES, kPrintCaption, [](HWND d) { Click(d, 1027); });
  Pump();
  EXPECT_EQ(Text(app.printedSizeWindow, 1081), "204");
  EXPECT_EQ(Text(app.printedSizeWindow, 1082), "196");
}

// ---- the printer query from "User defined:" -----------------------------------------------

TEST_F(ResolutionDialogsTest, APrintersResolutionFillsTheFields) {
  START_CUPS_OR_SKIP();
  Dialogs dialogs;
  dialogs.On(kPrintCaption, [](HWND d) {
    Click(d, 1028);
    Click(d, 1029);  // opens the printer query
    EXPECT_EQ(CheckedRows(d), "00001");
    EXPECT_EQ(Text(d, IDC_RES_X), "300");
    EXPECT_EQ(Text(d, IDC_RES_Y), "300");
    Click(d, IDC_OK);
  });
  dialogs.On(kQueryCaption, [](HWND q) {
    platform::UserSelectComboItem(GetDlgItem(q, 1026), 0);  // "Draft"
    ASSERT_EQ(ComboSelectedText(q, 1029), "  300,  300");
    Click(q, IDC_OK);
  });
  Command(CMD_PRINTRES);
  EXPECT_EQ(dialogs.Seen(), (std::vector<std::string>{kPrintCaption, kQueryCaption}));
  EXPECT_EQ(app.xPrintRes, 300);
  EXPECT_EQ(app.yPrintRes, 300);
  EXPECT_EQ(app.PrintResChoice, 1029);
  EXPECT_EQ(platform::LoadedDriverCount(), 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ResolutionDialogsTest, ACancelledPrinterQueryChangesNothing) {
  START_CUPS_OR_SKIP();
  Dialogs dialogs;
  dialogs.On(kPrintCaption, [](HWND d) {
    Type(d, IDC_RES_X, "111");
    Click(d, 1029);
    EXPECT_EQ(CheckedRows(d), "00001");
    EXPECT_EQ(Text(d, IDC_RES_X), "111");  // the fields as they were
    EXPECT_EQ(Text(d, IDC_RES_Y), "96");
    Click(d, IDC_OK);
  });
  dialogs.On(kQueryCaption, [](HWND q) {
    platform::UserSelectComboItem(GetDlgItem(q, 1026), 0);
    Click(q, 1122);
  });
  Command(CMD_PRINTRES);
  EXPECT_EQ(app.xPrintRes, 111);
  EXPECT_EQ(app.yPrintRes, 96);
  EXPECT_EQ(app.PrinterInfo.xRes, 0);
}

// A printer whose device context cannot be made answers 0 by 0: both axes
// take the logical resolution.
TEST_F(ResolutionDialogsTest, APrinterQueryAnsweringZeroGivesTheLogicalResolution) {
  START_CUPS_OR_SKIP();
  platform::SetFault(platform::Fault::GetProcAddress, -1);
  platform::SetFault(platform::Fault::CreatePrinterDC, -1);
  Dialogs dialogs;
  dialogs.On(kPrintCaption, [](HWND d) {
    Type(d, IDC_RES_X, "500");
    Type(d, IDC_RES_Y, "500");
    Click(d, 1029);
    EXPECT_EQ(Text(d, IDC_RES_X), "96");
    EXPECT_EQ(Text(d, IDC_RES_Y), "96");
    Click(d, IDC_OK);
  });
  dialogs.On(kQueryCaption, [](HWND q) {
    EXPECT_EQ(ComboItems(q, 1029), (std::vector<std::string>{"     ,     "}));
    Click(q, IDC_OK);
  });
  Command(CMD_PRINTRES);
  platform::ClearFaults();
  EXPECT_EQ(app.xPrintRes, 96);
  EXPECT_EQ(app.yPrintRes, 96);
}

// The save dialog never asks the printer.
TEST_F(ResolutionDialogsTest, UserDefinedInTheSaveDialogOpensNoPrinterQuery) {
  Dialogs dialogs;
  dialogs.On(kSaveCaption, [](HWND d) {
    Click(d, 1025);
    Click(d, 1029);
    Click(d, IDC_OK);
  });
  Command(CMD_SAVERES);
  EXPECT_EQ(dialogs.Seen(), (std::vector<std::string>{kSaveCaption}));
}

}  // namespace
