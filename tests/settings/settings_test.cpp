// The typed settings layer: reading rules on small files, the text forms
// written, a round trip of every member, and files the program did not write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "state/app_state.h"
#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/resources_registry.h"
#include "platform/test_hooks.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "state/ids.h"
#include "state/page_pixels.h"
#include "tests/support/test_support.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Fixture for tests that go through a real file. Each test gets a temporary directory of its own
// as XDG_CONFIG_HOME, so a load or save of scrplot.ini ends up in dir_/scribeplot and the user's
// own settings stay out of reach. The tests work on the global app, which SetUp resets; a test
// that loads more than once must reset it again itself, or values from the earlier round could
// pass as loaded ones.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name makes the directory name differ from test to test, so one test's
    // file is not read by another.
    dir_ = TempDir(std::string("settings-") +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string at once, because the pointer from getenv may no longer be good after
    // the setenv that follows. A variable that was not set is remembered as empty text.
    oldConfig_ = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    ResetAppState();
    // Section names, key names and words such as ScaleUp are looked up in the string table, so the
    // resources have to be installed before the first load or save.
    platform::InstallResources(ProgramResources());
    char name[32];
    // Loads one string only to prove that the table is there. A fatal failure in SetUp keeps the
    // test body from running, which gives this one message instead of a long list of wrong
    // defaults.
    ASSERT_GT(LoadString(app.instance, 32, name, sizeof name), 0) << "no string table";
    // A bare name without a directory; it is resolved below XDG_CONFIG_HOME. The copy comes after
    // ResetAppState, and the tests repeat it after each later reset, before they load or save.
    std::strcpy(app.settingsFileName, "scrplot.ini");
  }
  void TearDown() override {
    // A fault still set here would make saves fail in the tests that run next in this process.
    platform::ClearFaults();
    ::setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
  }
  std::string Path() const { return dir_ + "/scribeplot/scrplot.ini"; }
  // Replaces the whole settings file with the text. The directory is made first, since the
  // temporary one starts without it; tests that only call Save rely on the save to make it.
  void WriteIni(const std::string& text) {
    fs::create_directories(dir_ + "/scribeplot");
    WriteFile(Path(), text);
  }
  std::string ReadIni() const { return ReadFile(Path()); }
  void Load() { LoadSettings(app.settingsFileName); }
  // The result of SaveSettings is dropped: the tests judge a save by the file it leaves.
  void Save() { SaveSettings(app.settingsFileName); }
  // AppState as at start, the settings file still this test's.
  void Fresh() {
    // Only memory is reset. The file on disk stays, so a Load after this shows what the file alone
    // brings back.
    ResetAppState();
    std::strcpy(app.settingsFileName, "scrplot.ini");
  }

  std::string dir_, oldConfig_;
};

// What a save of a fresh start writes: every key, in order, in its form.
const char kFreshSave[] =
    "[PageSizeDlg]\n"
    "CompromizeQuality=FALSE\n"
    "MaxFontExtentError=0.000\n"
    "SizeIgnore=FALSE\n"
    "SizeEnlarge=PadBlanks\n"
    "SizeReduce=Truncate\n"
    "Pagewidth=8.250\n"
    "Leftmargin=0.250\n"
    "Rightmargin=0.250\n"
    "\n"
    "[ActSizeDlg]\n"
    "HorzSize=10.250\n"
    "VertSize=7.690\n"
    "\n"
    "[ColorDlg]\n"
    "BkgColor=255, 255, 255\n"
    "TxtColor=0, 0, 0\n"
    "BitsPerPixel=1\n"
    "\n"
    "[SaveResDlg]\n"
    "xSaveRes=96\n"
    "ySaveRes=96\n"
    "\n"
    "[PrintResDlg]\n"
    "xPrintRes=96\n"
    "yPrintRes=96\n"
    "\n"
    "[FileFormats]\n"
    "DefExtSaveAs=1\n"
    "DefExtOpen=1\n"
    "\n"
    "[Window]\n"
    "PrtSize=OFF\n"
    "SavSize=OFF\n"
    "DspSize=OFF\n"
    "LogSize=OFF\n"
    "SrcSize=OFF\n"
    "PgeSize=OFF\n"
    "MainWnd=0, 0, 0, 0\n";

}  // namespace

TEST_F(SettingsTest, AFirstRunWithoutTheFileGivesTheDefaults) {
  // With no MainWnd stored, the window's rectangle must come from here; the left edge 20 and the
  // bottom edge 380 are looked for below.
  app.templateRect = RECT{20, 40, 420, 380};
  // Values a previous state could have left, to see each one replaced.
  app.SizeIgnore = 1025;
  app.SizeEnlarge = 1030;
  app.SizeReduce = 1032;
  app.MaxFontExtentError = 0.5f;
  app.bitsPerPixel = 8;
  app.depthButton = 1031;
  app.SaveResChoice = app.PrintResChoice = 1026;
  Load();
  EXPECT_EQ(app.SizeIgnore, 0);
  // The same numbers serve different fields: 1031 is PadBlanks for SizeEnlarge but the 8-bit
  // button for depthButton, and 1033 is Truncate for SizeReduce.
  EXPECT_EQ(app.SizeEnlarge, 1031);
  EXPECT_EQ(app.SizeReduce, 1033);
  EXPECT_FLOAT_EQ(app.Pagewidth, 8.25f);
  EXPECT_FLOAT_EQ(app.Leftmargin, 0.25f);
  EXPECT_FLOAT_EQ(app.Rightmargin, 0.25f);
  EXPECT_EQ(app.CompromizeQuality, 0);
  EXPECT_EQ(app.MaxFontExtentError, 0.0f);  // not 0.08
  EXPECT_FLOAT_EQ(app.HorzSize, 10.25f);
  EXPECT_FLOAT_EQ(app.VertSize, 7.69f);
  EXPECT_EQ(app.bkgColor, 0x00FFFFFFu);
  EXPECT_EQ(app.txtColor, 0x00000000u);
  EXPECT_EQ(app.bitsPerPixel, 1);
  EXPECT_EQ(app.depthButton, 1029);
  EXPECT_EQ(app.xSaveRes, 96);
  EXPECT_EQ(app.ySaveRes, 96);
  EXPECT_EQ(app.xPrintRes, 96);
  EXPECT_EQ(app.yPrintRes, 96);
  // The two resolution choices have no key in the file; a load sets them to 1029 whatever they
  // held before, here 1026.
  EXPECT_EQ(app.SaveResChoice, 1029);
  EXPECT_EQ(app.PrintResChoice, 1029);
  EXPECT_EQ(app.saveDialog.nFilterIndex, 1u);
  EXPECT_EQ(app.openDialog.nFilterIndex, 1u);
  for (HWND w : {app.printedSizeWindow, app.savedSizeWindow, app.displaySizeWindow,
                 app.logicalSizeWindow, app.sourceSizeWindow, app.pageSizeWindow})
    EXPECT_EQ(w, 0);
  // No rectangle stored: the main window keeps its template's.
  EXPECT_EQ(app.mainWindowRect.left, 20);
  EXPECT_EQ(app.mainWindowRect.bottom, 380);
  EXPECT_FALSE(fs::exists(Path())) << "reading must not create the file";
}

// AppState starts with the values a first run reads: a program that never
// loads settings (the command-line tool without a file) and one that loads
// none agree.
TEST_F(SettingsTest, AFirstRunKeepsTheValuesAppStateStartsWith) {
  // A separate object built from the member initialisers, so the comparison does not depend on
  // what ResetAppState does to the global app.
  const AppState fresh;
  // Values a previous state could have left, to see each one replaced.
  app.CompromizeQuality = 1;
  app.MaxFontExtentError = 0.5f;
  app.SizeIgnore = 1025;
  app.SizeEnlarge = 1030;
  app.SizeReduce = 1032;
  app.Pagewidth = app.Leftmargin = app.Rightmargin = 3.0f;
  app.HorzSize = app.VertSize = 3.0f;
  app.bkgColor = app.txtColor = RGB(1, 2, 3);
  app.bitsPerPixel = 8;
  app.depthButton = 1031;
  app.xSaveRes = app.ySaveRes = app.xPrintRes = app.yPrintRes = 300;
  app.SaveResChoice = app.PrintResChoice = 1026;
  Load();
  EXPECT_EQ(app.CompromizeQuality, fresh.CompromizeQuality);
  // Compared exactly, not within a tolerance: the starting value and the default used on reading
  // must be the same float, or a program that loads no settings would differ slightly from one
  // that does.
  EXPECT_EQ(app.MaxFontExtentError, fresh.MaxFontExtentError);
  EXPECT_EQ(app.SizeIgnore, fresh.SizeIgnore);
  EXPECT_EQ(app.SizeEnlarge, fresh.SizeEnlarge);
  EXPECT_EQ(app.SizeReduce, fresh.SizeReduce);
  EXPECT_EQ(app.Pagewidth, fresh.Pagewidth);
  EXPECT_EQ(app.Leftmargin, fresh.Leftmargin);
  EXPECT_EQ(app.Rightmargin, fresh.Rightmargin);
  EXPECT_EQ(app.HorzSize, fresh.HorzSize);
  EXPECT_EQ(app.VertSize, fresh.VertSize);
  EXPECT_EQ(app.bkgColor, fresh.bkgColor);
  EXPECT_EQ(app.txtColor, fresh.txtColor);
  EXPECT_EQ(app.bitsPerPixel, fresh.bitsPerPixel);
  EXPECT_EQ(app.depthButton, fresh.depthButton);
  EXPECT_EQ(app.xSaveRes, fresh.xSaveRes);
  EXPECT_EQ(app.ySaveRes, fresh.ySaveRes);
  EXPECT_EQ(app.xPrintRes, fresh.xPrintRes);
  EXPECT_EQ(app.yPrintRes, fresh.yPrintRes);
  EXPECT_EQ(app.SaveResChoice, fresh.SaveResChoice);
  EXPECT_EQ(app.PrintResChoice, fresh.PrintResChoice);
}

TEST_F(SettingsTest, SavingAFreshStartWritesEveryKeyInOrder) {
  // Loading first, with no file there, puts the first-run values into app. No template rectangle
  // is set in this test, which is why the expected text ends with MainWnd=0, 0, 0, 0.
  Load();
  Save();
  EXPECT_EQ(ReadIni(), kFreshSave);
}

// One small settings file and the check to run after loading it. The check takes no arguments
// because it reads the global app; the name goes into the failure trace, since all cases share one
// loop.
struct ReadCase {
  const char* name;
  const char* ini;
  std::function<void()> check;
};

TEST_F(SettingsTest, RulesOnReading) {
  const ReadCase cases[] = {
      {"true in lower case is page sizing on", "[PageSizeDlg]\nSizeIgnore=true\n",
       [] { EXPECT_EQ(app.SizeIgnore, 0); }},
      {"ON turns page sizing off", "[PageSizeDlg]\nSizeIgnore=ON\n",
       [] { EXPECT_EQ(app.SizeIgnore, 1025); }},
      {"YES and TRUE too", "[PageSizeDlg]\nSizeIgnore=YES\nCompromizeQuality=TRUE\n",
       [] {
         // The two switches store "on" differently: SizeIgnore as 1025, CompromizeQuality as 1.
         // Only the capital forms ON, YES and TRUE count, so the lower-case true of the first case
         // means off.
         EXPECT_EQ(app.SizeIgnore, 1025);
         EXPECT_EQ(app.CompromizeQuality, 1);
       }},
      {"names in any case, blanks around the value", "[pagesizedlg]\n sizeignore = TRUE \n",
       [] { EXPECT_EQ(app.SizeIgnore, 1025); }},
      {"scaleup in lower case pads", "[PageSizeDlg]\nSizeEnlarge=scaleup\nSizeReduce=scaledown\n",
       [] {
         // Section and key names match in any letter case, but the words used as values do not.
         // The lower-case word is unknown here, and an unknown word gives the other choice: 1031
         // pads and 1033 truncates.
         EXPECT_EQ(app.SizeEnlarge, 1031);
         EXPECT_EQ(app.SizeReduce, 1033);
       }},
      {"the words themselves scale", "[PageSizeDlg]\nSizeEnlarge=ScaleUp\nSizeReduce=ScaleDown\n",
       [] {
         EXPECT_EQ(app.SizeEnlarge, 1030);
         EXPECT_EQ(app.SizeReduce, 1032);
       }},
      {"MaxFontExtentError -1 becomes 0.08", "[PageSizeDlg]\nMaxFontExtentError=-1\n",
       [] { EXPECT_FLOAT_EQ(app.MaxFontExtentError, 0.08f); }},
      {"MaxFontExtentError 0 stays 0", "[PageSizeDlg]\nMaxFontExtentError=0\n",
       [] { EXPECT_EQ(app.MaxFontExtentError, 0.0f); }},
      {"MaxFontExtentError 0.125", "[PageSizeDlg]\nMaxFontExtentError=0.125\n",
       [] { EXPECT_FLOAT_EQ(app.MaxFontExtentError, 0.125f); }},
      {"page and margins of 0 or less take the defaults",
       "[PageSizeDlg]\nPagewidth=-2\nLeftmargin=0\nRightmargin=abc\n",
       [] {
         // The text abc reads as 0, so it falls under the same rule as a real 0 or a negative
         // number.
         EXPECT_FLOAT_EQ(app.Pagewidth, 8.25f);
         EXPECT_FLOAT_EQ(app.Leftmargin, 0.25f);
         EXPECT_FLOAT_EQ(app.Rightmargin, 0.25f);
       }},
      {"margins wider than the page are kept",
       "[PageSizeDlg]\nPagewidth=2.5\nLeftmargin=2\nRightmargin=3.125in\n",
       [] {
         // The margins add up to 5.125 on a page of 2.5. Each figure is checked only by itself on
         // loading, so code that uses them must cope with margins that leave no room.
         EXPECT_FLOAT_EQ(app.Pagewidth, 2.5f);
         EXPECT_FLOAT_EQ(app.Leftmargin, 2.0f);
         EXPECT_FLOAT_EQ(app.Rightmargin, 3.125f);  // text after the number is ignored
       }},
      {"numbers no float holds read as unreadable",
       "[PageSizeDlg]\nPagewidth=nan\nLeftmargin=1e39\nRightmargin=inf\n",
       [] {
         // 1e39 is above the largest float, about 3.4e38. It reads as 0 like nan and inf, and the
         // rule for 0 then puts in the default.
         EXPECT_FLOAT_EQ(app.Pagewidth, 8.25f);
         EXPECT_FLOAT_EQ(app.Leftmargin, 0.25f);
         EXPECT_FLOAT_EQ(app.Rightmargin, 0.25f);
       }},
      {"HorzSize -3 stays, 0 becomes 10.25", "[ActSizeDlg]\nHorzSize=-3\nVertSize=0\n",
       [] {
         // Only 0 is replaced for these two sizes; a negative one is kept, unlike the page width
         // and the margins.
         EXPECT_FLOAT_EQ(app.HorzSize, -3.0f);
         EXPECT_FLOAT_EQ(app.VertSize, 7.69f);
       }},
      {"a negative xSaveRes reads plus 65536, letters become 96",
       "[SaveResDlg]\nxSaveRes=-25536\nySaveRes=abc\n",
       [] {
         // Resolutions are unsigned 16-bit values written as signed ones: -25536 + 65536 = 40000.
         // This is the reading side of the form that SavedForms expects.
         EXPECT_EQ(app.xSaveRes, 40000);
         EXPECT_EQ(app.ySaveRes, 96);
       }},
      {"integers: text after the number, blanks, 16-bit cut",
       "[PrintResDlg]\nxPrintRes=300dpi\nyPrintRes=70000\n[SaveResDlg]\nxSaveRes=+120\nySaveRes=0\n",
       [] {
         EXPECT_EQ(app.xPrintRes, 300);
         // 70000 does not fit 16 bits and keeps only its low 16, which are 4464. The 0 of ySaveRes
         // below becomes 96, as unreadable text does.
         EXPECT_EQ(app.yPrintRes, 70000 - 65536);
         EXPECT_EQ(app.xSaveRes, 120);
         EXPECT_EQ(app.ySaveRes, 96);
       }},
      {"a colour of 300, 0, 0 is red 44", "[ColorDlg]\nBkgColor=300, 0, 0\nTxtColor=0,0,255\n",
       [] {
         // Each component keeps its low 8 bits: 300 - 256 = 44. Red is the lowest byte of the
         // colour and blue the third, so 0,0,255 reads as 0x00FF0000.
         EXPECT_EQ(app.bkgColor, 44u);
         EXPECT_EQ(app.txtColor, 0x00FF0000u);
       }},
      {"colours: any white space after the comma, none before",
       "[ColorDlg]\nBkgColor=1,\t 2,    3\nTxtColor=10 ,20,30\n",
       [] {
         EXPECT_EQ(app.bkgColor, RGB(1, 2, 3));
         EXPECT_EQ(app.txtColor, RGB(10, 0, 0));  // the scan stops at the blank
       }},
      {"colours: missing components are 0, no number at all is the default",
       "[ColorDlg]\nBkgColor=red\nTxtColor=128, 64\n",
       [] {
         // No number at all leaves the default white. One number is enough to replace the default,
         // and the components not given are then 0.
         EXPECT_EQ(app.bkgColor, 0x00FFFFFFu);
         EXPECT_EQ(app.txtColor, RGB(128, 64, 0));
       }},
      {"depths and their buttons", "[ColorDlg]\nBitsPerPixel=24\n",
       [] {
         EXPECT_EQ(app.bitsPerPixel, 24);
         // The button follows the depth: 1, 4, 8 and 24 bits select 1029, 1030, 1031 and 1032.
         EXPECT_EQ(app.depthButton, 1032);
       }},
      {"depth 8", "[ColorDlg]\nBitsPerPixel=8\n",
       [] {
         EXPECT_EQ(app.bitsPerPixel, 8);
         EXPECT_EQ(app.depthButton, 1031);
       }},
      {"depth 4", "[ColorDlg]\nBitsPerPixel=4\n",
       [] {
         EXPECT_EQ(app.bitsPerPixel, 4);
         EXPECT_EQ(app.depthButton, 1030);
       }},
      {"a depth no image has is monochrome", "[ColorDlg]\nBitsPerPixel=7\n",
       [] {
         // An unknown depth is not moved to the nearest one: 7 gives 1, not 8.
         EXPECT_EQ(app.bitsPerPixel, 1);
         EXPECT_EQ(app.depthButton, 1029);
       }},
      {"filter indices are sign-extended, 0 becomes 1",
       "[FileFormats]\nDefExtSaveAs=-1\nDefExtOpen=0\n",
       [] {
         // -1 is read as a signed 16-bit value and widened with its sign, which fills all 32 bits.
         // Only 0 is replaced by 1.
         EXPECT_EQ(app.saveDialog.nFilterIndex, 0xFFFFFFFFu);
         EXPECT_EQ(app.openDialog.nFilterIndex, 1u);
       }},
      {"filter index 3", "[FileFormats]\nDefExtSaveAs=3\nDefExtOpen=2\n",
       [] {
         EXPECT_EQ(app.saveDialog.nFilterIndex, 3u);
         EXPECT_EQ(app.openDialog.nFilterIndex, 2u);
       }},
      {"reopen flags", "[Window]\nPrtSize=ON\nSavSize=on\nDspSize=TRUE\nPgeSize=YES\nLogSize=OFF\n",
       [] {
         // A flag that is on gives the window member the value 1, a request to open the window and
         // not a handle. The lower-case on of SavSize counts as off, and so does SrcSize, which
         // this file leaves out.
         EXPECT_EQ(app.printedSizeWindow, 1);
         EXPECT_EQ(app.savedSizeWindow, 0);
         EXPECT_EQ(app.displaySizeWindow, 1);
         EXPECT_EQ(app.logicalSizeWindow, 0);
         EXPECT_EQ(app.sourceSizeWindow, 0);
         EXPECT_EQ(app.pageSizeWindow, 1);
       }},
      {"two numbers move the left and top edges only", "[Window]\nMainWnd=10, 20\n",
       [] {
         // The numbers found replace edges from the left, and the rest stay as the template has
         // them (100, 200, 300, 400). The result here is 290 wide and 380 high, so it is accepted.
         EXPECT_EQ(app.mainWindowRect.left, 10);
         EXPECT_EQ(app.mainWindowRect.top, 20);
         EXPECT_EQ(app.mainWindowRect.right, 300);
         EXPECT_EQ(app.mainWindowRect.bottom, 400);
       }},
      {"letters change nothing", "[Window]\nMainWnd=left, top\n",
       [] {
         EXPECT_EQ(app.mainWindowRect.left, 100);
         EXPECT_EQ(app.mainWindowRect.right, 300);
       }},
      {"negative edges stay", "[Window]\nMainWnd=-120, -5, 200, 65636\n",
       [] {
         EXPECT_EQ(app.mainWindowRect.left, -120);
         EXPECT_EQ(app.mainWindowRect.top, -5);
         EXPECT_EQ(app.mainWindowRect.right, 200);
         // Each edge is cut to 16 bits before the size is judged: 65636 becomes 100, which with
         // the top edge at -5 gives a height of 105.
         EXPECT_EQ(app.mainWindowRect.bottom, 65636 - 65536);
       }},
      // A window of such a size would take gigabytes of memory to draw, or
      // could not be seen at all: the rectangle passed in stays.
      {"a size far beyond the screen is not used", "[Window]\nMainWnd=0, 0, 32767, 32767\n",
       [] {
         EXPECT_EQ(app.mainWindowRect.left, 100);
         EXPECT_EQ(app.mainWindowRect.top, 200);
         EXPECT_EQ(app.mainWindowRect.right, 300);
         EXPECT_EQ(app.mainWindowRect.bottom, 400);
       }},
      {"the widest 16-bit span is not used", "[Window]\nMainWnd=-32768, -32768, 32767, 32767\n",
       [] {
         EXPECT_EQ(app.mainWindowRect.left, 100);
         EXPECT_EQ(app.mainWindowRect.right, 300);
       }},
      {"a width beyond the screen alone is not used", "[Window]\nMainWnd=10, 20, 20000, 300\n",
       [] {
         // The height of 280 would do, but the width is 19990. One unusable dimension rejects the
         // whole rectangle, so the left edge goes back to 100 too.
         EXPECT_EQ(app.mainWindowRect.left, 100);
         EXPECT_EQ(app.mainWindowRect.right, 300);
       }},
      {"no width or height is not used", "[Window]\nMainWnd=300, 20, 300, 100\n",
       [] {
         EXPECT_EQ(app.mainWindowRect.left, 100);
         EXPECT_EQ(app.mainWindowRect.top, 200);
       }},
      {"a left edge beyond the kept right edge is not used", "[Window]\nMainWnd=350, 20\n",
       [] {
         // The size is checked after the stored edges are merged with the kept ones: from 350 to
         // the template's 300 is a width of -50.
         EXPECT_EQ(app.mainWindowRect.left, 100);
         EXPECT_EQ(app.mainWindowRect.top, 200);
       }},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAppState();
    std::strcpy(app.settingsFileName, "scrplot.ini");
    // Set before the load, because this is the rectangle that stored edges are merged into and
    // that stays when they are not usable.
    app.templateRect = RECT{100, 200, 300, 400};
    WriteIni(c.ini);
    Load();
    c.check();
  }
}

TEST_F(SettingsTest, SavedForms) {
  app.MaxFontExtentError = 0.08f;
  app.Pagewidth = 8.0f;
  app.xSaveRes = 40000;  // above 32767: written as a negative number
  // All 16 bits set: 65535 - 65536 = -1 in the file.
  app.yPrintRes = 65535;
  app.bkgColor = RGB(1, 2, 3);
  app.txtColor = RGB(255, 128, 0);
  app.SizeIgnore = 1025;
  app.SizeEnlarge = 1030;
  app.SizeReduce = 1032;
  app.CompromizeQuality = 1;
  app.saveDialog.nFilterIndex = 0x00020003;  // the low 16 bits are written
  // Any window number other than 0 is written as ON; the number itself means nothing to the next
  // run.
  app.pageSizeWindow = 77;
  app.mainWindowRect = RECT{-30, 5, 600, 480};
  Save();
  std::string text = ReadIni();
  // Each text starts and ends with a line break, so it matches a whole line and not the tail of a
  // longer key or the start of a longer value.
  for (const char* line :
       {"\nMaxFontExtentError=0.080\n", "\nPagewidth=8.000\n", "\nxSaveRes=-25536\n",
        "\nyPrintRes=-1\n", "\nBkgColor=1, 2, 3\n", "\nTxtColor=255, 128, 0\n",
        "\nSizeIgnore=TRUE\n", "\nSizeEnlarge=ScaleUp\n", "\nSizeReduce=ScaleDown\n",
        "\nCompromizeQuality=TRUE\n", "\nDefExtSaveAs=3\n", "\nPgeSize=ON\n",
        "\nPrtSize=OFF\n", "\nMainWnd=-30, 5, 600, 480\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " not in\n" << text;
}

TEST_F(SettingsTest, EveryMemberComesBackFromTheFile) {
  // Called twice: first to set what is saved, and later to rebuild the same values as the expected
  // side. None of them should be a default, except the windows left at 0, or a key that was never
  // read would go unnoticed.
  auto fill = [] {
    app.CompromizeQuality = 1;
    app.MaxFontExtentError = 0.125f;
    app.SizeIgnore = 1025;
    app.SizeEnlarge = 1030;
    app.SizeReduce = 1032;
    app.Pagewidth = 11.5f;
    app.Leftmargin = 1.25f;
    app.Rightmargin = 0.75f;
    app.HorzSize = -12.5f;
    app.VertSize = 9.375f;
    app.bkgColor = RGB(10, 200, 30);
    app.txtColor = RGB(250, 0, 128);
    app.bitsPerPixel = 8;
    app.xSaveRes = 300;
    // Above 32767, so it makes the trip as a negative number: 65000 is written as -536 and read
    // back as 65000.
    app.ySaveRes = 65000;
    app.xPrintRes = 180;
    app.yPrintRes = 360;
    app.saveDialog.nFilterIndex = 3;
    app.openDialog.nFilterIndex = 2;
    app.printedSizeWindow = 11;
    app.savedSizeWindow = 0;
    app.displaySizeWindow = 13;
    app.logicalSizeWindow = 0;
    app.sourceSizeWindow = 15;
    app.pageSizeWindow = 16;
    app.mainWindowRect = RECT{-40, -1200, 700, 32};
  };
  fill();
  Save();
  ResetAppState();
  std::strcpy(app.settingsFileName, "scrplot.ini");
  // A value that is neither stored nor the expected 1029, to show that the load sets it.
  app.SaveResChoice = 1025;
  Load();
  // The copy is needed because the next call of fill overwrites the global app.
  AppState loaded = app;
  fill();
  EXPECT_EQ(loaded.CompromizeQuality, app.CompromizeQuality);
  EXPECT_EQ(loaded.MaxFontExtentError, app.MaxFontExtentError);
  EXPECT_EQ(loaded.SizeIgnore, app.SizeIgnore);
  EXPECT_EQ(loaded.SizeEnlarge, app.SizeEnlarge);
  EXPECT_EQ(loaded.SizeReduce, app.SizeReduce);
  EXPECT_EQ(loaded.Pagewidth, app.Pagewidth);
  EXPECT_EQ(loaded.Leftmargin, app.Leftmargin);
  EXPECT_EQ(loaded.Rightmargin, app.Rightmargin);
  EXPECT_EQ(loaded.HorzSize, app.HorzSize);
  EXPECT_EQ(loaded.VertSize, app.VertSize);
  EXPECT_EQ(loaded.bkgColor, app.bkgColor);
  EXPECT_EQ(loaded.txtColor, app.txtColor);
  EXPECT_EQ(loaded.bitsPerPixel, app.bitsPerPixel);
  // Compared with a number because fill does not set depthButton; the load derives it from the
  // depth of 8.
  EXPECT_EQ(loaded.depthButton, 1031);
  EXPECT_EQ(loaded.xSaveRes, app.xSaveRes);
  EXPECT_EQ(loaded.ySaveRes, app.ySaveRes);
  EXPECT_EQ(loaded.xPrintRes, app.xPrintRes);
  EXPECT_EQ(loaded.yPrintRes, app.yPrintRes);
  EXPECT_EQ(loaded.SaveResChoice, 1029);
  EXPECT_EQ(loaded.saveDialog.nFilterIndex, app.saveDialog.nFilterIndex);
  EXPECT_EQ(loaded.openDialog.nFilterIndex, app.openDialog.nFilterIndex);
  // Open windows come back as reopen requests.
  EXPECT_EQ(loaded.printedSizeWindow, 1);
  EXPECT_EQ(loaded.savedSizeWindow, 0);
  EXPECT_EQ(loaded.displaySizeWindow, 1);
  EXPECT_EQ(loaded.logicalSizeWindow, 0);
  EXPECT_EQ(loaded.sourceSizeWindow, 1);
  EXPECT_EQ(loaded.pageSizeWindow, 1);
  EXPECT_EQ(loaded.mainWindowRect.left, -40);
  EXPECT_EQ(loaded.mainWindowRect.top, -1200);
  EXPECT_EQ(loaded.mainWindowRect.right, 700);
  EXPECT_EQ(loaded.mainWindowRect.bottom, 32);

  // Reals are kept to three decimals.
  app.Pagewidth = 8.1234f;
  Save();
  Load();
  EXPECT_FLOAT_EQ(app.Pagewidth, 8.123f);
}

TEST_F(SettingsTest, RealsThatDoNotFitThreeDecimalsReadBackAsTheSameFloat) {
  // The rows sit around the switch between the two written forms. Three decimals are used while
  // the text fits 31 characters, otherwise an exponent form: 1e27 has 27 digits and takes 31
  // characters with its decimals, 1e28 would take 32, and -1e26 would too because of its sign.
  struct Row {
    float value;
    const char* text;  // nullptr: only the round trip and the length are checked
  } rows[] = {
      {8.25f, "8.250"},
      {0.08f, "0.080"},
      {-3.0f, "-3.000"},
      {0.0004f, "0.000"},
      {1e26f, "100000002537764290115403776.000"},
      {1e27f, "999999988484154753734934528.000"},  // 31 characters: still fits
      {1e28f, "1e+28"},
      {-1e26f, "-1e+26"},
      {3.4028235e38f, "3.4028235e+38"},
      {-3.4028235e38f, "-3.4028235e+38"},
      {1.2345678e30f, nullptr},
      {-9.87654e35f, nullptr},
  };
  for (const Row& r : rows) {
    char text[32];
    // Filled with a visible character, so that a missing end of string is not hidden by a zero
    // that happened to be in the buffer.
    std::memset(text, '#', sizeof text);
    FormatSettingReal(r.value, text);
    ASSERT_LE(std::strlen(text), 31u);
    if (r.text) {
      EXPECT_STREQ(text, r.text);
    }
    // Small values may lose digits in three decimals, as 0.0004 does when it becomes 0.000. Floats
    // this large have no fraction, so either form must give back exactly the same float.
    if (std::fabs(r.value) >= 1e20f) {
      EXPECT_EQ(ParseSettingReal(text), r.value) << text;
    }
  }
  // Through the file: a page width of 10^30 is written so that it reads back.
  app.Pagewidth = 1e30f;
  // Negative on purpose: HorzSize keeps negative values on reading, while a negative Pagewidth
  // would come back as the default.
  app.HorzSize = -1e28f;
  Save();
  ResetAppState();
  std::strcpy(app.settingsFileName, "scrplot.ini");
  Load();
  EXPECT_EQ(app.Pagewidth, 1e30f);
  EXPECT_EQ(app.HorzSize, -1e28f);
}

TEST_F(SettingsTest, TextForms) {
  // Reading takes leading blanks, at most one sign directly before the digits, and then digits up
  // to the first other character. The low 16 bits are kept, so 32768 gives -32768 and 65537 gives
  // 1; the number far too long to hold gives -1.
  struct IntRow {
    const char* text;
    int16_t value;
  } ints[] = {{"0", 0},       {"", 0},        {"abc", 0},          {"  42", 42},   {"-7x", -7},
              {"+8", 8},      {"--8", 0},     {"- 8", 0},          {"32768", -32768},
              {"65536", 0},   {"65537", 1},   {"999999999999999999999", -1},
              {"\t-32768", -32768}};
  for (const IntRow& r : ints) EXPECT_EQ(ParseSettingInteger(r.text), r.value) << r.text;

  // Text after a complete number is ignored, so +2.5e1x is 25. Whatever is not a finite number in
  // range reads as 0, which lets each key's own rule for 0 choose the default.
  struct RealRow {
    const char* text;
    float value;
  } reals[] = {{"0.0", 0.0f},  {"8.250", 8.25f}, {" -3", -3.0f}, {"+2.5e1x", 25.0f},
               {"1e-50", 0.0f}, {"abc", 0.0f},   {"", 0.0f},     {".5", 0.5f},
               {"-inf", 0.0f}, {"nan", 0.0f},    {"1e400", 0.0f}, {"+-1", 0.0f}};
  // Exact comparison works because these values have exact floats. It also catches a nan, which
  // equals nothing.
  for (const RealRow& r : reals) EXPECT_EQ(ParseSettingReal(r.text), r.value) << r.text;

  uint16_t n[4] = {9, 9, 9, 9};
  EXPECT_EQ(ScanSettingNumbers("1,2, 3,\t4", 4, n), 4);
  EXPECT_EQ(n[3], 4);
  // The scan ends at the first item that is not a number and returns how many it stored; the 7
  // after the x is not reached.
  EXPECT_EQ(ScanSettingNumbers("5, x, 7", 4, n), 1);
  EXPECT_EQ(ScanSettingNumbers("-1, 300", 2, n), 2);
  // Numbers are stored as unsigned 16-bit values, so -1 arrives as 65535 and the caller decides
  // whether to read it as signed.
  EXPECT_EQ(n[0], 65535);
  EXPECT_EQ(n[1], 300);
  // The limit passed in ends the scan, so the array is not written past the count its owner gave.
  EXPECT_EQ(ScanSettingNumbers("1, 2, 3, 4, 5", 3, n), 3);
}

TEST_F(SettingsTest, OtherSectionsAndCommentsSurviveASave) {
  const std::string mine =
      "; Scribeplot settings, edited by hand\n"
      "[Mine]\n"
      "colour=blue ; my own\n"
      "\n";
  // The key is in lower case and [PageSizeDlg] holds an unknown key and a comment, so the save has
  // to update an existing section rather than write a new one.
  WriteIni(mine +
           "[PageSizeDlg]\n"
           "; the page I print on\n"
           "pagewidth=11.000\n"
           "Unknown=kept\n"
           "[Window]\n"
           "SavedSize=1, 2, 3, 4\n");
  Load();
  EXPECT_FLOAT_EQ(app.Pagewidth, 11.0f);
  Save();
  std::string text = ReadIni();
  EXPECT_EQ(text.substr(0, mine.size()), mine);
  // The line is updated in place and keeps the user's spelling of the key; the comment above it
  // and the unknown key below it keep their positions.
  EXPECT_NE(text.find("[PageSizeDlg]\n; the page I print on\npagewidth=11.000\nUnknown=kept\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nSavedSize=1, 2, 3, 4\n"), std::string::npos);
  // This search does tell letter cases apart. It would find a second line in the program's own
  // spelling, which a save that failed to recognise pagewidth would add.
  EXPECT_EQ(text.find("\nPagewidth="), std::string::npos) << "the key was written twice";
  // Loading again gives what was saved.
  ResetAppState();
  std::strcpy(app.settingsFileName, "scrplot.ini");
  Load();
  EXPECT_FLOAT_EQ(app.Pagewidth, 11.0f);
}

TEST_F(SettingsTest, AFailedSaveLeavesTheOldFileWhole) {
  app.Pagewidth = 5.0f;
  Save();
  const std::string before = ReadIni();
  app.Pagewidth = 6.0f;
  // A second changed value in another section, so that a file written only in part would also
  // differ from the old one.
  app.xSaveRes = 300;
  platform::SetFault(platform::Fault::ProfileWrite, -1);
  Save();
  platform::ClearFaults();
  EXPECT_EQ(ReadIni(), before);
  // The directory is listed to show that a failed save leaves no half-written helper file beside
  // the settings.
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir_ + "/scribeplot"))
    files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"scrplot.ini"});
}

TEST_F(SettingsTest, BinaryHugeAndNonsenseFilesGiveTheDefaults) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(99);
  std::string binary(200000, '\0');
  for (char& c : binary) c = static_cast<char>(random());
  // Built from real section and key names, brackets and line ends, so unlike random bytes it gets
  // past the first steps of parsing and may even form settings that count.
  std::string nonsense;
  const char* pieces[] = {"[", "]", "=", "\n", "PageSizeDlg", "Window", "MainWnd", "x",
                          ",", "-", "9", " ", ";", "\r\n", "BkgColor", "\xff"};
  for (int i = 0; i < 20000; ++i) nonsense += pieces[random() % 16];
  // A valid key at the start, followed by 3 MiB of filler that takes the file over the size limit.
  std::string huge = "[ActSizeDlg]\nHorzSize=12\n" + std::string(3u << 20, 'z');
  // The huge file has to stay last, because the two checks after the loop look at the state and
  // the file it leaves.
  for (const std::string* text : {&binary, &nonsense, &huge}) {
    ResetAppState();
    std::strcpy(app.settingsFileName, "scrplot.ini");
    WriteIni(*text);
    Load();
    // These checks hold for any input, since the nonsense text may contain readable settings.
    // Exact defaults can be asked only of the binary text, further down.
    EXPECT_TRUE(app.Pagewidth > 0.0f && std::isfinite(app.Pagewidth));
    EXPECT_NE(app.xSaveRes, 0);
    EXPECT_NE(app.ySaveRes, 0);
    EXPECT_TRUE(app.bitsPerPixel == 1 || app.bitsPerPixel == 4 || app.bitsPerPixel == 8 ||
                app.bitsPerPixel == 24);
    EXPECT_NE(app.HorzSize, 0.0f);
    if (text == &binary) {
      // Bytes that hold no section of ours give exactly the first-run values.
      EXPECT_EQ(app.SizeIgnore, 0);
      EXPECT_EQ(app.SizeEnlarge, 1031);
      EXPECT_EQ(app.SizeReduce, 1033);
      EXPECT_EQ(app.Pagewidth, 8.25f);
      EXPECT_EQ(app.Leftmargin, 0.25f);
      EXPECT_EQ(app.MaxFontExtentError, 0.0f);
      EXPECT_EQ(app.HorzSize, 10.25f);
      EXPECT_EQ(app.VertSize, 7.69f);
      EXPECT_EQ(app.bkgColor, 0x00FFFFFFu);
      EXPECT_EQ(app.bitsPerPixel, 1);
      EXPECT_EQ(app.xPrintRes, 96);
      EXPECT_EQ(app.saveDialog.nFilterIndex, 1u);
      EXPECT_EQ(app.pageSizeWindow, 0);
    }
    Save();  // never crashes; a file over the cap is left as it is
    if (text == &binary) {
      // The bytes that were there are kept, the settings follow them, and
      // they read back.
      std::string saved = ReadIni();
      // The save adds its sections after the existing bytes instead of replacing what it cannot
      // read.
      EXPECT_EQ(saved.substr(0, text->size()), *text);
      app.Pagewidth = 6.5f;
      Save();
      // Changed after the save, so that 6.5 can come only from the file.
      app.Pagewidth = 1.0f;
      Load();
      EXPECT_EQ(app.Pagewidth, 6.5f);
      EXPECT_EQ(ReadIni().substr(0, text->size()), *text);
    }
  }
  EXPECT_FLOAT_EQ(app.HorzSize, 12.0f);  // the start of the huge file was read
  // The size alone shows that nothing was added: a save that went ahead would have appended the
  // missing sections.
  EXPECT_EQ(ReadIni().size(), huge.size());
}

TEST_F(SettingsTest, WindowPlacementKeys) {
  RECT r{1, 2, 3, 4};
  // The two numbers are string table entries: 89 names the section [Window] and 99 the key
  // SavedSize, as the text looked for below shows. Elsewhere 97 stands for MainWnd.
  LoadWindowPlacement(app.settingsFileName, 89, 99, r);  // nothing stored: unchanged
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.bottom, 4);
  // Saving does not judge the rectangle. This one is 65535 wide and -1 high and is written as it
  // is; the checks are made on loading.
  SaveWindowPlacement(app.settingsFileName, 89, 99, RECT{-32768, 0, 32767, -1});
  EXPECT_NE(ReadIni().find("[Window]\nSavedSize=-32768, 0, 32767, -1\n"), std::string::npos);
  // That rectangle has no usable size: loading it changes nothing.
  LoadWindowPlacement(app.settingsFileName, 89, 99, r);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.right, 3);
  // Extreme edges are read as they are; a rectangle that no screen shows
  // then comes onto the primary one with its size (see the next test).
  SaveWindowPlacement(app.settingsFileName, 89, 99, RECT{-32768, -32768, -32000, -32100});
  LoadWindowPlacement(app.settingsFileName, 89, 99, r);
  // The sizes follow from the stored edges: -32000 + 32768 = 768 and -32100 + 32768 = 668. The
  // position is left to the next test, as it depends on the screen.
  EXPECT_EQ(r.right - r.left, 768);
  EXPECT_EQ(r.bottom - r.top, 668);
  // Another key of the same section is not touched by it.
  RECT page{5, 6, 7, 8};
  // Entry 100 is a key with nothing stored under it, so its rectangle keeps the values passed in.
  LoadWindowPlacement(app.settingsFileName, 89, 100, page);
  EXPECT_EQ(page.left, 5);
}

// A rectangle stored on a monitor since removed comes onto the primary
// screen's work area with its size; one partly on some screen stays put.
TEST_F(SettingsTest, ARectangleOffEveryScreenComesOntoThePrimaryOne) {
  platform::ScreenCaps& screen = platform::Screen();
  // Screen returns a reference to state shared by the whole process, and TearDown does not restore
  // it, so the test keeps a copy and puts it back at its end.
  platform::ScreenCaps before = screen;
  // A primary 1024 x 768 screen with a 24-pixel panel on top, and a second
  // one to its right.
  screen.monitors = {{RECT{0, 0, 1024, 768}, RECT{0, 24, 1024, 768}},
                     {RECT{1024, 0, 2304, 1024}, RECT{1024, 0, 2304, 1024}}};
  // A rectangle that no screen shows is moved by the least that brings it into the work area. The
  // first one is 450 wide, so its right edge goes to 1024 and its left to 574, while its height
  // already fits. One larger than the area starts at the area's top left corner, 0, 24, and keeps
  // its size of 1600 by 1000.
  struct Case {
    const char* stored;
    RECT expected;
  } cases[] = {
      {"2400, 100, 2850, 468", {574, 100, 1024, 468}},      // right of both screens
      {"-900, -700, -450, -332", {0, 24, 450, 392}},        // above and left of the primary
      {"100, 900, 550, 1268", {100, 400, 550, 768}},        // below the primary, left of the second
      {"1500, 300, 1950, 668", {1500, 300, 1950, 668}},     // wholly on the second screen
      {"-400, 10, 50, 378", {-400, 10, 50, 378}},           // partly on the primary
      {"1000, 700, 1450, 1068", {1000, 700, 1450, 1068}},   // across the edge of both
      {"3000, 3000, 4600, 4000", {0, 24, 1600, 1024}},      // larger than the work area
  };
  for (const Case& c : cases) {
    WriteIni(std::string("[Window]\nMainWnd=") + c.stored + "\n");
    RECT r{10, 10, 210, 210};
    LoadWindowPlacement(app.settingsFileName, 89, 97, r);
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
  // Nothing stored: the rectangle passed in stays, wherever it is.
  WriteIni("[Window]\n");
  // Far off every screen, yet it is not moved: only a rectangle read from the file is brought back
  // into view.
  RECT kept{5000, 5000, 5100, 5100};
  LoadWindowPlacement(app.settingsFileName, 89, 97, kept);
  EXPECT_EQ(kept.left, 5000);
  screen = before;
}

TEST_F(SettingsTest, WithoutNamesInTheStringTableNothingIsReadOrWritten) {
  // Contains a section and a key without names, which a lookup by an empty name could match if the
  // code did not refuse such names.
  WriteIni("[]\n=x\nScaleUp=1\n[PageSizeDlg]\nSizeEnlarge=\n");
  platform::ResourceSet empty;
  platform::InstallResources(empty);
  Load();
  EXPECT_EQ(app.SizeEnlarge, 1031);  // an empty word matches nothing
  EXPECT_EQ(app.SizeReduce, 1033);
  EXPECT_FLOAT_EQ(app.Pagewidth, 8.25f);
  EXPECT_EQ(app.xSaveRes, 96);
  const std::string before = ReadIni();
  Save();
  // With no names to write under, a save must leave the file alone rather than add nameless
  // sections and keys.
  EXPECT_EQ(ReadIni(), before);
  platform::InstallResources(ProgramResources());
}

// Page figures given in pixels come back as the same pixel counts after a
// save and a load, at 203, 300 and 204 dpi with three decimals and above
// 1000 dpi with as many as they need, a margin of 0 pixels as 0 (not the
// default a 0 in inches reads as); nothing else is written differently.
TEST_F(SettingsTest, PixelFiguresComeBackWithEveryPixel) {
  // The written figure has to give the same count after it is multiplied by the resolution and cut
  // to whole pixels. 576 / 203 is 2.8374; 2.837 would give 575.9 and lose a pixel, 2.838 gives
  // 576.1. At 2400 dpi one pixel is 0.00042 inch; 0.001 would already be 2.4 pixels, so a fourth
  // decimal is used and 0.0005 gives 1.2.
  struct Case {
    uint16_t dpi, page, left, right;
    const char *pageText, *leftText;
  } cases[] = {
      {203, 576, 0, 8, "Pagewidth=2.838\n", nullptr},
      {203, 384, 8, 8, "Pagewidth=1.892\n", "Leftmargin=0.040\n"},
      {300, 1248, 12, 12, "Pagewidth=4.161\n", nullptr},  // 4.160 is 1247.99 pixels
      {204, 1728, 0, 0, "Pagewidth=8.471\n", nullptr},
      {2400, 4801, 1, 3, nullptr, "Leftmargin=0.0005\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + "px at " + std::to_string(c.dpi) + " dpi");
    ResetAppState();
    std::strcpy(app.settingsFileName, "scrplot.ini");
    app.xSaveRes = app.ySaveRes = c.dpi;
    app.Pagewidth = *InchesOfPixels(c.page, c.dpi);
    app.Leftmargin = *InchesOfPixels(c.left, c.dpi);
    app.Rightmargin = *InchesOfPixels(c.right, c.dpi);
    // Marks all three figures as given in pixels, which is what makes the save choose decimals by
    // pixel count. The three flags together are the 7 expected as PixelFields below.
    app.pagePixelFields = kPixelPageWidth | kPixelLeftMargin | kPixelRightMargin;
    Save();
    const std::string text = ReadIni();
    if (c.pageText) {
      EXPECT_NE(text.find(c.pageText), std::string::npos) << text;
    }
    if (c.leftText) {
      EXPECT_NE(text.find(c.leftText), std::string::npos) << text;
    }
    EXPECT_NE(text.find("PixelFields=7\n"), std::string::npos) << text;
    ResetAppState();
    std::strcpy(app.settingsFileName, "scrplot.ini");
    Load();
    bool held = false;
    EXPECT_EQ(app.xSaveRes, c.dpi);
    // Uses the loaded resolution, as the count is right only if both the figure and the dpi came
    // back.
    EXPECT_EQ(PagePixels(app.xSaveRes, app.Pagewidth, held), c.page);
    EXPECT_EQ(PagePixels(app.xSaveRes, app.Leftmargin, held), c.left);
    EXPECT_EQ(PagePixels(app.xSaveRes, app.Rightmargin, held), c.right);
    EXPECT_EQ(app.pagePixelFields, 7);
    // A second save writes the same page figures: no pixel is lost at any
    // restart.
    Save();
    // [PageSizeDlg] is the first section in a file the program starts itself, so the text up to
    // the first blank line is that section.
    auto pageSection = [](const std::string& file) { return file.substr(0, file.find("\n\n")); };
    EXPECT_EQ(pageSection(ReadIni()), pageSection(text));
    // A save updates the file it finds, so each case starts without one.
    fs::remove(Path());
  }
}

TEST_F(SettingsTest, InchesAreWrittenWithThreeDecimalsAndNoPixelKey) {
  // The same value, typed in inches, keeps the three decimals it always had,
  // and a file that had pixel figures loses the key once none is left.
  app.xSaveRes = app.ySaveRes = 2400;
  app.Leftmargin = *InchesOfPixels(1, 2400);  // 0.0005
  app.pagePixelFields = kPixelLeftMargin;
  Save();
  EXPECT_NE(ReadIni().find("Leftmargin=0.0005\n"), std::string::npos);
  // The value stays 0.0005 and only its mark goes. Without the mark it is rounded to 0.001, so the
  // form depends on the flag and not on the number.
  app.pagePixelFields = 0;
  Save();
  const std::string text = ReadIni();
  EXPECT_NE(text.find("Leftmargin=0.001\n"), std::string::npos) << text;
  // The key has to be removed from the existing file, not just left unwritten, or the next load
  // would take the inches for pixel figures.
  EXPECT_EQ(text.find("PixelFields"), std::string::npos) << text;
  fs::remove(Path());
  ResetAppState();
  std::strcpy(app.settingsFileName, "scrplot.ini");
  Save();
  const std::string fresh = kFreshSave;
  EXPECT_EQ(ReadIni().substr(0, fresh.find("\n\n")), fresh.substr(0, fresh.find("\n\n")));
}

// The word must match exactly: other letter cases, a part of the word and an empty value all give
// Truncate, 1033.
TEST_F(SettingsTest, WrapLinesIsAThirdWordOfSizeReduce) {
  const struct {
    const char* word;
    int16_t reads;
  } cases[] = {{"WrapLines", 1034}, {"ScaleDown", 1032}, {"Truncate", 1033},
               {"wraplines", 1033}, {"Wrap", 1033},      {"", 1033}};
  for (const auto& c : cases) {
    ResetAppState();
    std::strcpy(app.settingsFileName, "scrplot.ini");
    WriteIni(std::string("[PageSizeDlg]\nSizeReduce=") + c.word + "\n");
    Load();
    EXPECT_EQ(app.SizeReduce, c.reads) << c.word;
  }
  ResetAppState();
  std::strcpy(app.settingsFileName, "scrplot.ini");
  app.SizeReduce = WrapLines;
  // Removes the last case's file, so the word found below comes from this save.
  fs::remove(Path());
  Save();
  EXPECT_NE(ReadIni().find("\nSizeReduce=WrapLines\n"), std::string::npos);
  ResetAppState();
  std::strcpy(app.settingsFileName, "scrplot.ini");
  Load();
  EXPECT_EQ(app.SizeReduce, WrapLines);
}

// The list font in [ListFont]: the fields the font dialog sets come back; a
// file that never held the section gets none while the font is the starting
// one, and one that holds it keeps it up to date.
TEST_F(SettingsTest, TheListFontComesBackFromItsSection) {
  Load();
  EXPECT_STREQ(app.listFont.lfFaceName, "FixedSys");
  EXPECT_EQ(app.listFont.lfHeight, 12);
  Save();
  // The font is still the starting one and the file has no such section, so the save adds none.
  // This keeps files of users who never chose a font unchanged.
  EXPECT_EQ(ReadIni().find("[ListFont]"), std::string::npos);

  // The name holds two letters of two bytes each in UTF-8, to show that bytes above 127 pass
  // through the file as they are.
  std::strcpy(app.listFont.lfFaceName, "D\xC3\xA9j\xC3\xA0 Vu Serif");
  app.listFont.lfHeight = -27;
  app.listFont.lfWeight = 700;
  app.listFont.lfItalic = 1;
  app.listFont.lfPitchAndFamily = VARIABLE_PITCH;
  Save();
  EXPECT_NE(ReadIni().find("[ListFont]\nFaceName=D\xC3\xA9j\xC3\xA0 Vu Serif\nHeight=-27\nWeight=700\nItalic=TRUE\nPitchAndFamily=2\n"),
            std::string::npos)
      << ReadIni();
  Fresh();
  Load();
  EXPECT_STREQ(app.listFont.lfFaceName, "D\xC3\xA9j\xC3\xA0 Vu Serif");
  EXPECT_EQ(app.listFont.lfHeight, -27);
  EXPECT_EQ(app.listFont.lfWeight, 700);
  EXPECT_EQ(app.listFont.lfItalic, 1);
  EXPECT_EQ(app.listFont.lfPitchAndFamily, VARIABLE_PITCH);

  // Back to the starting font: the section stays, with the starting values.
  Fresh();
  // Set by hand and without a load, which would bring back the font stored above. The file already
  // has the section, so this save must rewrite it although the font is the starting one.
  std::strcpy(app.listFont.lfFaceName, "FixedSys");
  app.listFont.lfHeight = 12;
  app.listFont.lfPitchAndFamily = FIXED_PITCH;
  Save();
  EXPECT_NE(ReadIni().find("[ListFont]\nFaceName=FixedSys\nHeight=12\nWeight=0\nItalic=FALSE\nPitchAndFamily=1\n"),
            std::string::npos)
      << ReadIni();
}

TEST_F(SettingsTest, UnusableListFontValuesGiveTheStartingOnes) {
  const ReadCase cases[] = {
      {"an empty face", "[ListFont]\nFaceName=\nHeight=-20\n",
       [] {
         // Each field falls back by itself: the empty name gives the starting face, while the
         // height beside it is still used.
         EXPECT_STREQ(app.listFont.lfFaceName, "FixedSys");
         EXPECT_EQ(app.listFont.lfHeight, -20);
       }},
      {"a height of 0 or none", "[ListFont]\nFaceName=DejaVu Sans\nHeight=zero\n",
       [] {
         EXPECT_STREQ(app.listFont.lfFaceName, "DejaVu Sans");
         EXPECT_EQ(app.listFont.lfHeight, 12);
       }},
      {"a weight past 1000", "[ListFont]\nFaceName=DejaVu Sans\nWeight=1200\nItalic=yes\n",
       [] {
         // Weights end at 1000, and one beyond that becomes 0 instead of being cut to the limit.
         // The lower-case yes is off, as it is for the other switches.
         EXPECT_EQ(app.listFont.lfWeight, 0);
         EXPECT_EQ(app.listFont.lfItalic, 0);
       }},
      {"a pitch neither fixed nor variable", "[ListFont]\nFaceName=DejaVu Sans\nPitchAndFamily=35\n",
       [] { EXPECT_EQ(app.listFont.lfPitchAndFamily, FIXED_PITCH); }},
      {"a variable pitch with a family", "[ListFont]\nFaceName=DejaVu Sans\nPitchAndFamily=34\n",
       [] { EXPECT_EQ(app.listFont.lfPitchAndFamily, 34); }},
      {"a face longer than a LOGFONT holds", "[ListFont]\nFaceName=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij\n",
       [] { EXPECT_EQ(std::string(app.listFont.lfFaceName), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"); }},
  };
  // The last cases turn on two limits. The low two bits of PitchAndFamily must be 1 (fixed) or 2
  // (variable): 35 has 3 there and is replaced, while 34 has 2 and is kept whole with its family
  // bits. The face name is cut to 31 characters, because the 32nd place in a LOGFONT is for the
  // end of the string.
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    WriteIni(c.ini);
    Load();
    c.check();
  }
}
