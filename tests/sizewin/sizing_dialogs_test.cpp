// The page setup dialog (2) and the calibration dialog (4), driven through
// the real main window and its commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "state/ids.h"
#include "layout/layout_decision.h"
#include "layout/size_windows.h"
#include "settings/settings.h"
#include "state/page_pixels.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"
#include "tests/support/app_fixture.h"

namespace {

constexpr WPARAM kEscapeKey = 0x1B;

std::string Text(HWND window, int16_t id) {
  char text[64] = {};
  GetDlgItemText(window, id, text, sizeof text);
  return text;
}

class SizingDialogsTest : public testing_support::AppFixture {
 protected:
  void TearDown() override {
    platform::SetDialogBoxHook(nullptr);
    AppFixture::TearDown();
  }
  // Runs a command whose modal dialog the function drives; returns the
  // dialog's handle as it was while open.
  HWND WithDialog(WORD command, std::function<void(HWND)> drive) {
    HWND seen = 0;
    platform::SetDialogBoxHook([&](HWND dialog) {
      seen = dialog;
      drive(dialog);
    });
    Command(command);
    platform::SetDialogBoxHook(nullptr);
    return seen;
  }
  static void Type(HWND dialog, int16_t id, const char* text) { SetDlgItemText(dialog, id, text); }
  static void Click(HWND dialog, int16_t id) { platform::ClickButton(GetDlgItem(dialog, id)); }
};

}  // namespace

TEST_F(SizingDialogsTest, PageSetupShowsTheSettings) {
  ASSERT_NE(StartProgram(), 0);
  app.Pagewidth = 8.5f;
  app.Leftmargin = 1.0f;
  app.Rightmargin = 0.75f;
  app.MaxFontExtentError = 0.08f;
  app.CompromizeQuality = 1;
  app.SizeEnlarge = 1030;
  app.SizeReduce = 1033;
  HWND d = WithDialog(CMD_PAGESETUP, [](HWND dialog) {
    char caption[40];
    GetWindowText(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Page Sizing Options");
    EXPECT_EQ(Text(dialog, 1026), "8.50");
    EXPECT_EQ(Text(dialog, 1027), "1.00");
    EXPECT_EQ(Text(dialog, 1028), "0.75");
    EXPECT_EQ(Text(dialog, 1029), "6.75");
    EXPECT_EQ(Text(dialog, 1038), "8.00");  // the template's "5" is replaced
    // No text loaded: 0 pixels, 0.00 inches with the inch mark and two blanks.
    EXPECT_EQ(Text(dialog, 1035), "0");
    EXPECT_EQ(Text(dialog, 1036), "0.00\"  ");
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1025), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1037), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1030), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1031), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1032), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1033), 1u);
    for (int16_t id = 1026; id <= 1033; ++id) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    // The dialog does not place the focus on a control of its own.
    HWND focus = GetFocus();
    EXPECT_TRUE(focus == 0 || GetParent(focus) != dialog);
    // Typing in the margins does not change the Between Margins figure.
    Type(dialog, 1027, "2");
    Type(dialog, 1028, "2");
    EXPECT_EQ(Text(dialog, 1029), "6.75");
    Click(dialog, 1123);
  });
  EXPECT_NE(d, 0);
  EXPECT_FALSE(IsWindow(d));
  EXPECT_FLOAT_EQ(app.Leftmargin, 2.0f);
  EXPECT_FLOAT_EQ(app.Rightmargin, 2.0f);
  EXPECT_FLOAT_EQ(app.Pagewidth, 8.5f);

  // With a text: its widest line in pixels and inches.
  app.sourceText.widestLine = 600;
  WithDialog(CMD_PAGESETUP, [](HWND dialog) {
    EXPECT_EQ(Text(dialog, 1035), "600");
    EXPECT_EQ(Text(dialog, 1036), "6.25\"  ");
    EXPECT_EQ(Text(dialog, 1029), "4.50");
    Click(dialog, 1123);
  });
}

TEST_F(SizingDialogsTest, PageSetupStoresTheLimitInPercentAndTheDefaultsOfEmptyFields) {
  ASSERT_NE(StartProgram(), 0);
  WithDialog(CMD_PAGESETUP, [](HWND dialog) {
    Type(dialog, 1038, "12.5");
    Type(dialog, 1026, "11 inches");
    Type(dialog, 1027, "-1");
    Type(dialog, 1028, "abc");
    Click(dialog, 1123);
  });
  EXPECT_FLOAT_EQ(app.MaxFontExtentError, 0.125f);
  EXPECT_FLOAT_EQ(app.Pagewidth, 11.0f);
  EXPECT_FLOAT_EQ(app.Leftmargin, -1.0f);  // stored as read
  EXPECT_FLOAT_EQ(app.Rightmargin, 0.0f);  // no number reads as 0

  WithDialog(CMD_PAGESETUP, [](HWND dialog) {
    for (int16_t id : {1026, 1027, 1028, 1038}) Type(dialog, id, "");
    Click(dialog, 1123);
  });
  EXPECT_FLOAT_EQ(app.MaxFontExtentError, 0.08f);
  EXPECT_FLOAT_EQ(app.Pagewidth, 8.25f);
  EXPECT_FLOAT_EQ(app.Leftmargin, 0.25f);
  EXPECT_FLOAT_EQ(app.Rightmargin, 0.25f);
  WithDialog(CMD_PAGESETUP, [](HWND dialog) {
    EXPECT_EQ(Text(dialog, 1038), "8.00");
    // A field holds at most 19 characters: the rest is not read.
    Type(dialog, 1026, "1234567890123456789999");
    Click(dialog, 1123);
  });
  EXPECT_FLOAT_EQ(app.Pagewidth, 1234567890123456789.0f);
}

// Ok refuses a page without room for the text, names the fields, and the
// dialog stays open with nothing of the four fields stored; with page
// sizing off the greyed fields play no part.
TEST_F(SizingDialogsTest, PageSetupOkRefusesAPageWithoutRoomForTheText) {
  ASSERT_NE(StartProgram(), 0);
  struct Case {
    const char *page, *left, *right;
  } cases[] = {{"4", "2", "2"}, {"-1", "0.25", "0.25"}, {"0", "0.25", "0.25"},
               {"3", "2", "2"}, {"", "5", "4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " / " + c.left + " / " + c.right);
    app.Pagewidth = 8.25f;
    app.Leftmargin = app.Rightmargin = 0.25f;
    app.MaxFontExtentError = 0.0f;
    bool stayedOpen = false;
    std::vector<platform::MessageBoxRecord> refusal;
    WithDialog(CMD_PAGESETUP, [&](HWND dialog) {
      Type(dialog, 1026, c.page);
      Type(dialog, 1027, c.left);
      Type(dialog, 1028, c.right);
      Type(dialog, 1038, "12");
      ClearBoxes();
      Click(dialog, 1123);
      refusal = Boxes();
      stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
      EXPECT_EQ(app.Pagewidth, 8.25f) << "nothing is stored";
      EXPECT_EQ(app.Leftmargin, 0.25f);
      EXPECT_EQ(app.MaxFontExtentError, 0.0f);
      // Mended, the same Ok closes the dialog.
      Type(dialog, 1026, "8.5");
      Type(dialog, 1027, "1");
      Type(dialog, 1028, "1");
      Click(dialog, 1123);
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(refusal.size(), 1u);
    EXPECT_EQ(refusal[0].caption, "Page Setup");
    EXPECT_EQ(refusal[0].text,
              "The page leaves no room for the text.\r\rTotal Page Width must be more than 0, "
              "and\rmore than Left Margin and Right Margin\rtogether.");
    EXPECT_EQ(refusal[0].style & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(app.Pagewidth, 8.5f);
    EXPECT_EQ(app.Leftmargin, 1.0f);
    EXPECT_FLOAT_EQ(app.MaxFontExtentError, 0.12f);
  }
  // Page sizing off: the fields are greyed, and Ok takes them as they are.
  app.SizeIgnore = SIZE_IGNORE;
  ClearBoxes();
  WithDialog(CMD_PAGESETUP, [&](HWND dialog) {
    Type(dialog, 1026, "4");
    Type(dialog, 1027, "2");
    Type(dialog, 1028, "2");
    Click(dialog, 1123);
  });
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(app.Pagewidth, 4.0f);
}

// The limit is the number typed divided by 100 and then kept as a float: the
// division is made on the number as read, not on its float (99.998 as a
// float, divided by 100 and rounded again, is one step off).
TEST_F(SizingDialogsTest, TheLimitIsTheTypedNumberDividedBy100RoundedOnce) {
  ASSERT_NE(StartProgram(), 0);
  for (const char* typed : {"99.998", "8.1", "0.3", "12.5", "7.77 %", "-2.2"}) {
    SCOPED_TRACE(typed);
    WithDialog(CMD_PAGESETUP, [typed](HWND dialog) {
      Type(dialog, 1038, typed);
      Click(dialog, 1123);
    });
    EXPECT_EQ(app.MaxFontExtentError, static_cast<float>(std::strtod(typed, nullptr) / 100.0));
  }
}

// A figure too long for its field is shown so that "Ok" reads it back: a
// page width of 10^20 (a valid setting) or a screen measured 5 x 10^19
// inches must not turn into 0 or 1.0 by opening the dialog and pressing Ok.
TEST_F(SizingDialogsTest, FiguresTooLongForTheirFieldSurviveOpeningAndOk) {
  ASSERT_NE(StartProgram(), 0);
  app.Pagewidth = 1e20f;
  app.Leftmargin = -2.5e17f;
  app.MaxFontExtentError = 1e16f;
  WithDialog(CMD_PAGESETUP, [](HWND dialog) {
    EXPECT_EQ(Text(dialog, 1026), "1e+20");
    EXPECT_EQ(Text(dialog, 1027), "-2.5e+17");
    Click(dialog, 1123);
  });
  EXPECT_EQ(app.Pagewidth, 1e20f);
  EXPECT_EQ(app.Leftmargin, -2.5e17f);
  EXPECT_FLOAT_EQ(app.MaxFontExtentError, 1e16f);  // shown x 100, read / 100
  app.HorzSize = 5e19f;
  app.VertSize = 7.69f;
  WithDialog(CMD_CALIBRATE, [](HWND dialog) {
    EXPECT_EQ(Text(dialog, 1025), "5e+19");
    Click(dialog, 1123);
  });
  EXPECT_EQ(app.HorzSize, 5e19f);
  EXPECT_FLOAT_EQ(app.VertSize, 7.69f);
}

TEST_F(SizingDialogsTest, NoPageSizingGreysThePageControlsAndTheButtonsActAtOnce) {
  ASSERT_NE(StartProgram(), 0);
  app.SizeIgnore = 1025;
  WithDialog(CMD_PAGESETUP, [](HWND dialog) {
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1025), 1u);
    for (int16_t id = 1026; id <= 1033; ++id) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1038)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1037)));
    Click(dialog, 1025);
    EXPECT_EQ(app.SizeIgnore, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1025), 0u);
    for (int16_t id = 1026; id <= 1033; ++id) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    Click(dialog, 1030);
    EXPECT_EQ(app.SizeEnlarge, 1030);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1030), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1031), 0u);
    Click(dialog, 1032);
    EXPECT_EQ(app.SizeReduce, 1032);
    Click(dialog, 1033);
    EXPECT_EQ(app.SizeReduce, 1033);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1032), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1033), 1u);
    Click(dialog, 1037);
    EXPECT_EQ(app.CompromizeQuality, 1);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1037), 1u);
    Click(dialog, 1037);
    EXPECT_EQ(app.CompromizeQuality, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1037), 0u);
    Click(dialog, 1025);
    EXPECT_EQ(app.SizeIgnore, 1025);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1026)));
    Click(dialog, 1123);
  });
  EXPECT_EQ(app.SizeIgnore, 1025);
  EXPECT_EQ(app.SizeEnlarge, 1030);
  EXPECT_EQ(app.SizeReduce, 1033);
}

TEST_F(SizingDialogsTest, EscapeLeavesEitherDialogOpen) {
  ASSERT_NE(StartProgram(), 0);
  for (int16_t dialogId : {2, 4}) {
    SCOPED_TRACE(dialogId);
    platform::SetDialogBoxHook([dialogId](HWND dialog) {
      SetDlgItemText(dialog, dialogId == 2 ? 1026 : 1025, "3.5");
      // Escape first, then Ok: if Escape ended the dialog, Ok would never
      // be handled and the typed value not stored.
      PostMessage(dialog, WM_KEYDOWN, kEscapeKey, 0);
      PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      PostMessage(dialog, WM_COMMAND, 1123, 0);
    });
    int16_t result = DialogBox(app.instance, dialogId, MainWindow(),
                               dialogId == 2 ? SIZEDLGPROC : ACTSIZEDLGPROC);
    EXPECT_EQ(result, 1);
    EXPECT_FLOAT_EQ(dialogId == 2 ? app.Pagewidth : app.HorzSize, 3.5f);
  }
}

TEST_F(SizingDialogsTest, CalibrationSetsTheDisplayResolution) {
  ASSERT_NE(StartProgram(), 0);
  app.xScreenPixels = 640;
  app.yScreenPixels = 480;
  struct Case {
    const char *width, *height;
    float horz, vert;
    uint16_t xRes, yRes;
  } cases[] = {
      {"10.25", "7.69", 10.25f, 7.69f, 62, 62},
      {"0.5", "", 1.0f, 1.0f, 640, 480},
      {"1", "abc", 1.0f, 1.0f, 640, 480},
      {"  12.5 in", "-4", 12.5f, 1.0f, 51, 480},
      {"1e999", "9.5", 1.0f / 0.0f, 9.5f, 1, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    HWND seen = WithDialog(CMD_CALIBRATE, [&](HWND dialog) {
      char caption[40];
      GetWindowText(dialog, caption, sizeof caption);
      EXPECT_STREQ(caption, "Actual Screen Size (Inches)");
      // The dialog manager placed the focus (the first edit).
      EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1025));
      Type(dialog, 1025, c.width);
      Type(dialog, 1026, c.height);
      Click(dialog, 1123);
    });
    EXPECT_NE(seen, 0);
    EXPECT_FLOAT_EQ(app.HorzSize, c.horz);
    EXPECT_FLOAT_EQ(app.VertSize, c.vert);
    EXPECT_EQ(app.xDisplayRes, c.xRes);
    EXPECT_EQ(app.yDisplayRes, c.yRes);
  }
  app.HorzSize = 10.25f;
  app.VertSize = 7.69f;
  WithDialog(CMD_CALIBRATE, [](HWND dialog) {
    EXPECT_EQ(Text(dialog, 1025), "10.25");
    EXPECT_EQ(Text(dialog, 1026), "7.69");
    Click(dialog, 1123);
  });
  EXPECT_EQ(app.xDisplayRes, 62);
}

TEST_F(SizingDialogsTest, TheSaveResolutionFollowsTheDisplayOnlyWhenChosenSo) {
  ASSERT_NE(StartProgram(), 0);
  app.xScreenPixels = 640;
  app.yScreenPixels = 480;
  Command(CMD_SAVEDSIZE);
  Command(CMD_DISPLAYSIZE);
  ASSERT_NE(app.savedSizeWindow, 0);
  ASSERT_NE(app.displaySizeWindow, 0);
  auto calibrate = [this](const char* w, const char* h) {
    WithDialog(CMD_CALIBRATE, [&](HWND dialog) {
      Type(dialog, 1025, w);
      Type(dialog, 1026, h);
      Click(dialog, 1123);
    });
  };
  for (uint16_t choice : {1025, 1027, 1028, 1029}) {
    app.SaveResChoice = choice;
    app.xSaveRes = 300;
    app.ySaveRes = 300;
    calibrate("10.25", "7.69");
    EXPECT_EQ(app.xSaveRes, 300) << choice;
    EXPECT_EQ(Text(app.displaySizeWindow, 1086), "62");  // repainted all the same
  }
  app.SaveResChoice = 1026;
  calibrate("8", "6");
  EXPECT_EQ(app.xSaveRes, 80);
  EXPECT_EQ(app.ySaveRes, 80);
  EXPECT_EQ(Text(app.savedSizeWindow, 1062), "80");
  EXPECT_EQ(Text(app.savedSizeWindow, 1063), "80");
  EXPECT_EQ(Text(app.displaySizeWindow, 1086), "80");
  EXPECT_EQ(Text(app.displaySizeWindow, 1087), "80");
}

// Pixels typed as "Npx" give exactly that page width and those margins, the
// dialog shows them again as "Npx", and neither Ok on an untouched dialog
// nor a save and a load of the settings moves them by a pixel.
TEST_F(SizingDialogsTest, PixelFiguresAreKeptThroughTheDialogAndARestart) {
  struct Case {
    uint16_t dpi;
    const char *page, *left, *right;
    int16_t pageWidth, leftMargin, rightMargin;
  } cases[] = {
      {203, "576px", "0px", "0px", 576, 0, 0},     {203, "384px", "8px", "8px", 384, 8, 8},
      {300, "1248px", " 12 px", "12px", 1248, 12, 12}, {204, "1728px", "0px", "0px", 1728, 0, 0},
      {2400, "4801px", "1px", "3px", 4801, 1, 3},
  };
  ASSERT_NE(StartProgram(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " at " + std::to_string(c.dpi) + " dpi");
    app.SizeIgnore = 0;
    app.xSaveRes = app.ySaveRes = c.dpi;
    WithDialog(CMD_PAGESETUP, [&](HWND dialog) {
      Type(dialog, 1026, c.page);
      Type(dialog, 1027, c.left);
      Type(dialog, 1028, c.right);
      Click(dialog, 1123);
    });
    auto expectPixels = [&] {
      LayoutGeometry g = ComputeGeometry(PageSettingsOf(app), app.xSaveRes, 100.0f);
      EXPECT_EQ(g.pageWidth, c.pageWidth);
      EXPECT_EQ(g.leftMargin, c.leftMargin);
      EXPECT_EQ(g.rightMargin, c.rightMargin);
    };
    expectPixels();
    const float page = app.Pagewidth, left = app.Leftmargin, right = app.Rightmargin;
    auto reopen = [&] {
      WithDialog(CMD_PAGESETUP, [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, 1026), std::to_string(c.pageWidth) + "px");
        EXPECT_EQ(Text(dialog, 1027), std::to_string(c.leftMargin) + "px");
        EXPECT_EQ(Text(dialog, 1028), std::to_string(c.rightMargin) + "px");
        Click(dialog, 1123);
      });
      EXPECT_EQ(app.Pagewidth, page);
      EXPECT_EQ(app.Leftmargin, left);
      EXPECT_EQ(app.Rightmargin, right);
      expectPixels();
    };
    reopen();
    // A restart: the settings written and read back.
    ASSERT_EQ(SaveSettings(app.settingsFileName), 0u);
    app.Pagewidth = app.Leftmargin = app.Rightmargin = 1.0f;
    app.pagePixelFields = 0;
    app.xSaveRes = 96;
    LoadSettings(app.settingsFileName);
    EXPECT_EQ(app.xSaveRes, c.dpi);
    reopen();
  }
}

TEST_F(SizingDialogsTest, AnUntouchedFieldKeepsItsExactValueAndTypedInchesDropTheMark) {
  ASSERT_NE(StartProgram(), 0);
  app.SizeIgnore = 0;
  app.xSaveRes = app.ySaveRes = 203;
  app.Pagewidth = 1.892f;  // 384 pixels; shown as 1.89, which would be 383
  app.pagePixelFields = 0;
  WithDialog(CMD_PAGESETUP, [](HWND dialog) {
    EXPECT_EQ(Text(dialog, 1026), "1.89");
    Click(dialog, 1123);
  });
  EXPECT_EQ(app.Pagewidth, 1.892f);
  // Typed in inches, the value is the number typed and no pixel figure.
  app.Pagewidth = *InchesOfPixels(384, 203);
  app.pagePixelFields = kPixelPageWidth;
  WithDialog(CMD_PAGESETUP, [](HWND dialog) {
    EXPECT_EQ(Text(dialog, 1026), "384px");
    Type(dialog, 1026, "1.89");
    Click(dialog, 1123);
  });
  EXPECT_FLOAT_EQ(app.Pagewidth, 1.89f);
  EXPECT_EQ(app.pagePixelFields, 0);
  // A change of the save resolution keeps the inches, shown as inches.
  app.Pagewidth = *InchesOfPixels(384, 203);
  app.pagePixelFields = kPixelPageWidth;
  app.xSaveRes = 300;
  WithDialog(CMD_PAGESETUP, [](HWND dialog) {
    EXPECT_EQ(Text(dialog, 1026), "1.89");
    Click(dialog, 1123);
  });
  EXPECT_EQ(app.Pagewidth, *InchesOfPixels(384, 203));
}

TEST_F(SizingDialogsTest, WrapLinesIsTheThirdReduceButton) {
  ASSERT_NE(StartProgram(), 0);
  app.SizeIgnore = 0;
  app.SizeReduce = 1034;
  WithDialog(CMD_PAGESETUP, [](HWND dialog) {
    char text[32] = {};
    GetWindowText(GetDlgItem(dialog, 1034), text, sizeof text);
    EXPECT_STREQ(text, "Wrap lines");
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1034), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1033), 0u);
    Click(dialog, 1032);
    EXPECT_EQ(app.SizeReduce, 1032);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1034), 0u);
    Click(dialog, 1034);
    EXPECT_EQ(app.SizeReduce, 1034);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1032), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1033), 0u);
    Click(dialog, 1025);  // no page sizing greys it with the others
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1034)));
    Click(dialog, 1025);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1034)));
    Click(dialog, 1123);
  });
  EXPECT_EQ(app.SizeReduce, 1034);
}
