// The desktop program and scribeplot-render side by side: the program is
// driven in this process through the shared program fixture, the way a user
// drives it (settings file, font dialog, open dialog, selection, View
// commands, save dialog), and scribeplot-render runs as a process on the same
// text with the same settings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "state/ids.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/app_fixture.h"

namespace cli_process {

struct DesktopSetup {
  std::string settings;    // the text of the user's scrplot.ini
  std::vector<int> lines;  // 1-based; empty: Select All
  std::string fontFamily;  // empty: the list font of a new start
  int16_t fontPoints = 0;
};

// The font the font dialog hands back for a family and a point size.
inline LOGFONT DialogFont(const std::string& family, int16_t points, uint16_t logicalDpiY) {
  LOGFONT lf;
  lf.lfHeight = static_cast<int16_t>(-MulDiv(points, static_cast<int16_t>(logicalDpiY), 72));
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfPitchAndFamily = FIXED_PITCH;  // the families used here are monospaced
  std::strncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
  return lf;
}

class CliAndDesktop : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '-';
    dir_ = TempDir("cli-desktop-" + name);
    config_ = dir_ + "/config";
    std::filesystem::create_directories(config_);
    text_ = WriteFile(dir_ + "/six.txt", kSixLines);
  }

  Outcome RunCli(const std::vector<std::string>& args) {
    return cli_process::Run(args, dir_, {"XDG_CONFIG_HOME=" + config_, "HOME=" + dir_});
  }
  Value CliInfo(std::vector<std::string> options) {
    options.insert(options.begin(), {text_, "--info"});
    Outcome o = RunCli(options);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    return json_reader::Parse(o.out);
  }

  // The program started with the settings, the font chosen, the text opened
  // and the lines selected.
  void StartDesktop(const DesktopSetup& setup) {
    std::filesystem::create_directories(std::filesystem::path(SettingsPath()).parent_path());
    WriteFile(SettingsPath(), setup.settings);
    ASSERT_NE(StartProgram(), 0);
    if (!setup.fontFamily.empty()) {
      LOGFONT chosen = DialogFont(setup.fontFamily, setup.fontPoints, app.yLogicalRes);
      platform::SetFontDialogHook([chosen](CHOOSEFONT& record) {
        *record.lpLogFont = chosen;
        return TRUE;
      });
      Command(CMD_FONTS);
    }
    std::string text = text_;
    platform::SetFileDialogHook([text](OPENFILENAME& record, bool) {
      platform::FillFileDialogResult(record, text);
      return TRUE;
    });
    Command(CMD_OPEN);
    HWND list = app.sourceText.listBox;
    if (setup.lines.empty()) {
      Command(CMD_SELECTALL);
    } else {
      for (int line : setup.lines) SendMessage(list, LB_SETSEL, TRUE, line - 1);
      Command(CMD_LINELIST, MAKELPARAM(list, LBN_SELCHANGE));
    }
  }

  // What scribeplot-render is told so that it computes for the screen the
  // desktop program runs on.
  std::vector<std::string> ScreenOptions() const {
    return {"--logical-dpi",
            std::to_string(app.xLogicalRes) + "x" + std::to_string(app.yLogicalRes),
            "--screen-pixels",
            std::to_string(app.xScreenPixels) + "x" + std::to_string(app.yScreenPixels)};
  }

  // Opens the six size windows (those not open yet) and paints them.
  void OpenSizeWindows() {
    struct {
      WORD command;
      HWND AppState::*member;
    } windows[] = {{CMD_DISPLAYSIZE, &AppState::displaySizeWindow},
                   {CMD_SOURCESIZE, &AppState::sourceSizeWindow},
                   {CMD_LOGICALSIZE, &AppState::logicalSizeWindow},
                   {CMD_SAVEDSIZE, &AppState::savedSizeWindow},
                   {CMD_PRINTEDSIZE, &AppState::printedSizeWindow},
                   {CMD_PAGESIZE, &AppState::pageSizeWindow}};
    for (const auto& w : windows) {
      if (!(app.*w.member)) Command(w.command);
      if (app.*w.member) SendMessage(app.*w.member, WM_PAINT, 0, 0);
    }
    Pump();
  }

  static std::string Text(HWND window, int16_t id) {
    char buffer[64] = {};
    GetDlgItemText(window, id, buffer, sizeof buffer);
    return buffer;
  }

  // Save, with the save dialog answering `path`.
  void Save(const std::string& path) {
    platform::SetFileDialogHook([path](OPENFILENAME& record, bool) {
      platform::FillFileDialogResult(record, path);
      return TRUE;
    });
    Command(CMD_SAVE);
  }

  std::string dir_, config_, text_;
};

}  // namespace cli_process
