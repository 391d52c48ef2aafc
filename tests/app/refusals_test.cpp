// The main window tells the truth about images it cannot make and about
// settings it could not keep: red indicators with their own explanations,
// Save's refusals, and the settings save at exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "layout/image_checks.h"
#include "layout/recompute.h"
#include "state/catalogue.h"
#include "state/ids.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_support.h"

namespace {

class RefusalsTest : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_NE(StartProgram(), 0);
    LoadLines({"The first line of the text", "a second, longer line of the same text",
               "and a third"});
    app.sourceText.lineCount = 3;
    MeasureAndSelect({0, 1, 2});
  }
  void MeasureAndSelect(const std::vector<int16_t>& lines) {
    RecomputeLayout(MainWindow(), REASON_NEWTEXT, app.sourceText, app.layoutResult);
    platform::UserSelectListItems(Control(IDC_LINELIST), lines);
    Pump();
  }
  void Recompute() { RecomputeLayout(MainWindow(), REASON_SAVERES, app.sourceText, app.layoutResult); }

  // The text the indicator's click shows (one box, titled with the program's name).
  std::string Explanation(WORD indicator) {
    ClearBoxes();
    Command(indicator);
    EXPECT_EQ(Boxes().size(), 1u);
    if (Boxes().empty()) return {};
    EXPECT_EQ(Boxes()[0].caption, "Scribeplot");
    return Boxes()[0].text;
  }
  static std::string Catalogue(WORD id) { return ExpandCatalogueText(LoadCatalogueText(app.instance, id)); }
};

TEST_F(RefusalsTest, AnImageTooLargeTurnsTheSizeIndicatorRedWithItsOwnExplanation) {
  ASSERT_NE(app.sizeColor, app.RatingRed);
  const std::string rating = Catalogue(static_cast<WORD>(app.ratingMessage));
  EXPECT_EQ(Explanation(CMD_SIZEINDICATOR), rating);

  app.SizeIgnore = 0;
  app.xSaveRes = app.ySaveRes = 6000;  // 8.25" at 6000 dpi: 49500 pixels
  Recompute();
  EXPECT_EQ(app.sizeColor, app.RatingRed);
  EXPECT_NE(app.qualityColor, app.RatingRed);
  EXPECT_EQ(app.layoutResult.PageWidth, 32767);
  EXPECT_EQ(app.realPageWidth, 49500.0);
  const std::string size = Explanation(CMD_SIZEINDICATOR);
  EXPECT_EQ(size.substr(0, 27), "The image would be 49500 x ") << size;
  EXPECT_EQ(size, Catalogue(MSG_IMAGETOOLARGE)) << "says what the refusal says";
  // The quality keeps the rating's explanation.
  EXPECT_EQ(Explanation(CMD_QUALITYINDICATOR), Catalogue(static_cast<WORD>(app.ratingMessage)));

  app.xSaveRes = app.ySaveRes = 300;
  Recompute();
  EXPECT_NE(app.sizeColor, app.RatingRed) << "back to the rating once the image fits";
  EXPECT_EQ(CheckImageCanBeMade(app), kResultOk);
}

TEST_F(RefusalsTest, NoRoomTurnsTheSizeIndicatorRed) {
  app.SizeIgnore = 0;
  app.Pagewidth = 4.0f;
  app.Leftmargin = app.Rightmargin = 2.0f;
  Recompute();
  EXPECT_EQ(app.sizeColor, app.RatingRed);
  EXPECT_EQ(Explanation(CMD_SIZEINDICATOR), Catalogue(MSG_NOROOM));
  EXPECT_EQ(CheckImageCanBeMade(app), ResultPair(TITLE_PAGESETUP, MSG_NOROOM));
}

// Red text on dark blue, then Monochrome in the Colors dialog: white on
// white. The list looks empty; the Quality indicator says why and Save
// refuses to write a blank image.
TEST_F(RefusalsTest, MonochromeTurningBothColoursWhiteIsCaughtBeforeSave) {
  platform::SetColorDialogHook([](CHOOSECOLOR& r) {
    r.rgbResult = r.rgbResult == app.txtColor ? RGB(200, 0, 0) : RGB(0, 0, 96);
    return TRUE;
  });
  platform::SetDialogBoxHook([](HWND dialog) {
    platform::ClickButton(GetDlgItem(dialog, 1031));  // 256 colours
    platform::ClickButton(GetDlgItem(dialog, 1026));  // text colour
    platform::ClickButton(GetDlgItem(dialog, 1025));  // background colour
    platform::ClickButton(GetDlgItem(dialog, 1029));  // Monochrome
    platform::ClickButton(GetDlgItem(dialog, 1123));
  });
  Command(CMD_COLORS);
  platform::SetDialogBoxHook(nullptr);
  platform::SetColorDialogHook(nullptr);
  ASSERT_EQ(app.bitsPerPixel, 1);
  ASSERT_EQ(app.txtColor, RGB(255, 255, 255));
  ASSERT_EQ(app.bkgColor, RGB(255, 255, 255));

  EXPECT_EQ(app.qualityColor, app.RatingRed);
  EXPECT_NE(app.sizeColor, app.RatingRed);
  EXPECT_EQ(Explanation(CMD_QUALITYINDICATOR), Catalogue(MSG_QUALITYBLANK));

  const std::string dir = testing_support::TempDir("blank");
  bool asked = false;
  platform::SetFileDialogHook([&](OPENFILENAME& record, bool) {
    asked = true;
    platform::FillFileDialogResult(record, dir + "/blank.bmp");
    return TRUE;
  });
  ClearBoxes();
  Command(CMD_SAVE);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Blank Image");
  EXPECT_EQ(Boxes()[0].text, Catalogue(MSG_BLANKIMAGE));
  EXPECT_EQ(Boxes()[0].style & MB_ICONMASK, MB_ICONSTOP);
  EXPECT_FALSE(asked);
  EXPECT_FALSE(std::filesystem::exists(dir + "/blank.bmp"));

  // Black text mends it.
  app.txtColor = RGB(0, 0, 0);
  RecomputeLayout(MainWindow(), REASON_NEWTEXT, app.sourceText, app.layoutResult);
  EXPECT_NE(app.qualityColor, app.RatingRed);
  EXPECT_EQ(CheckImageCanBeMade(app), kResultOk);
}

// A settings save that fails at exit is told once, with the file and the
// reason, and the program still ends.
TEST_F(RefusalsTest, ASettingsSaveThatFailsAtExitIsToldOnce) {
  Command(CMD_CLEAR);
  platform::SetFault(platform::Fault::ProfileWrite);
  ClearBoxes();
  Command(CMD_EXIT);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Settings Not Saved");
  EXPECT_NE(Boxes()[0].text.find(SettingsPath()), std::string::npos) << Boxes()[0].text;
  EXPECT_NE(Boxes()[0].text.find("Input/output error"), std::string::npos) << Boxes()[0].text;
  EXPECT_FALSE(IsWindow(MainWindow())) << "the program still ends";
  EXPECT_FALSE(SettingsFileExists());
}

TEST_F(RefusalsTest, ASettingsFolderThatIsAFileGivesTheSystemsReason) {
  Command(CMD_CLEAR);
  const std::string folder = std::filesystem::path(SettingsPath()).parent_path().string();
  std::filesystem::remove_all(folder);
  testing_support::WriteFile(folder, "not a folder");
  ClearBoxes();
  Command(CMD_EXIT);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find("Not a directory"), std::string::npos) << Boxes()[0].text;
  EXPECT_FALSE(IsWindow(MainWindow()));
  std::filesystem::remove(folder);
}

TEST_F(RefusalsTest, ASettingsSaveThatWorksSaysNothing) {
  Command(CMD_CLEAR);
  ClearBoxes();
  Command(CMD_EXIT);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(SettingsFileExists());
}

}  // namespace

// Save with a .pbm name at a depth other than 1: refused with message 74
// under "Colour Depth", nothing written; at depth 1 it is saved.
TEST_F(RefusalsTest, APbmIsSavedAtDepthOneOnly) {
  const std::string dir = testing_support::TempDir("pbm");
  const std::string path = dir + "/receipt.pbm";
  platform::SetFileDialogHook([&](OPENFILENAME& record, bool) {
    platform::FillFileDialogResult(record, path);
    return TRUE;
  });
  app.bitsPerPixel = 8;
  app.txtColor = RGB(0, 0, 0);
  app.bkgColor = RGB(255, 255, 255);
  ClearBoxes();
  Command(CMD_SAVE);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "Colour Depth");
  EXPECT_EQ(Boxes()[0].text.substr(0, Catalogue(MSG_DEPTHNOTHELD).size()), Catalogue(MSG_DEPTHNOTHELD));
  EXPECT_FALSE(std::filesystem::exists(path));
  app.bitsPerPixel = 1;
  ClearBoxes();
  Command(CMD_SAVE);
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
  EXPECT_EQ(testing_support::ReadFile(path).substr(0, 3), "P4\n");
  platform::SetFileDialogHook(nullptr);
}
