// The list font kept in the settings file ([ListFont]): the desktop program
// starts with it and names its face on the status line, scribeplot-render
// reads it too and renders the image the desktop saves, and its --font
// options override it.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/desktop_fixture.h"

using namespace testing_support;
using cli_process::CliAndDesktop;
using cli_process::Outcome;

namespace {

class ListFontTest : public CliAndDesktop {};

const char kStoredFont[] =
    "[SaveResDlg]\nxSaveRes=150\nySaveRes=150\n"
    "[ListFont]\nFaceName=DejaVu Serif\nHeight=-19\nWeight=700\nItalic=FALSE\nPitchAndFamily=2\n";

TEST_F(ListFontTest, TheStoredFontIsTheDesktopsAndTheRenderersFont) {
  StartDesktop({kStoredFont, {}, "", 0});
  EXPECT_STREQ(app.listFont.lfFaceName, "DejaVu Serif");
  EXPECT_EQ(app.listFont.lfHeight, -19);
  EXPECT_EQ(app.listFont.lfWeight, 700);
  EXPECT_EQ(app.listFont.lfPitchAndFamily, VARIABLE_PITCH);
  EXPECT_EQ(Text(MainWindow(), IDC_FONTFACE), "DejaVu Serif");
  EXPECT_EQ(Text(MainWindow(), IDC_FONTPOINTS), "14");
  const std::string saved = dir_ + "/saved.bmp";
  Save(saved);
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0].text;

  const std::string ini = WriteFile(dir_ + "/case.ini", kStoredFont);
  std::vector<std::string> args = {text_, "-o", dir_ + "/render.bmp", "--settings", ini};
  for (const std::string& o : ScreenOptions()) args.push_back(o);
  Outcome o = RunCli(args);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string a = ReadFile(dir_ + "/render.bmp"), b = ReadFile(saved);
  ASSERT_GT(b.size(), 128u);
  EXPECT_TRUE(a == b) << a.size() << " bytes against " << b.size();

  // The options override the stored font; a size not given stays the stored one.
  json_reader::Value stored = CliInfo({"--settings", ini});
  EXPECT_EQ(stored["font"]["face"].text, "DejaVu Serif");
  EXPECT_EQ(stored["font"]["points"].number, 14);
  json_reader::Value given = CliInfo({"--settings", ini, "--font", "DejaVu Sans Mono"});
  EXPECT_EQ(given["font"]["face"].text, "DejaVu Sans Mono");
  EXPECT_EQ(given["font"]["points"].number, 14);
  json_reader::Value none = CliInfo({"--no-settings"});
  EXPECT_EQ(none["font"]["face"].text, "FixedSys");
}

// A font chosen in the dialog is written at exit and is the font of the next start.
TEST_F(ListFontTest, AChosenFontIsKeptForTheNextStart) {
  StartDesktop({"", {}, "DejaVu Sans Mono", 16});
  const LOGFONT chosen = app.listFont;
  Command(CMD_CLEAR);
  Command(CMD_EXIT);
  const std::string written = ReadFile(SettingsPath());
  EXPECT_NE(written.find("[ListFont]\nFaceName=DejaVu Sans Mono\nHeight=" + std::to_string(chosen.lfHeight) +
                         "\nWeight=400\nItalic=FALSE\nPitchAndFamily=1\n"),
            std::string::npos)
      << written;
  json_reader::Value info = CliInfo({"--settings", SettingsPath()});
  EXPECT_EQ(info["font"]["face"].text, "DejaVu Sans Mono");
  EXPECT_EQ(info["font"]["points"].number, 16);
}

}  // namespace
