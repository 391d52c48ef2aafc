// The desktop program driven in this process, headless, the way a user
// drives it: start with a settings file, choose the font, open a text, select
// lines, open the size windows, save. What scribeplot-render does is checked
// against what this shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/ids.h"
#include "app/main_window.h"
#include "layout/recompute.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "resources/resources.h"
#include "text/source_text.h"
#include "tests/support/test_support.h"

namespace desktop_run {

struct Setup {
  std::string settings;          // the text of scrplot.ini
  std::vector<int> lines;        // 1-based; empty: Select All
  std::string fontFamily;        // empty: the list font of a new start
  int16_t fontPoints = 0;
  platform::ScreenInfo screen;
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

class Desktop {
 public:
  // Starts the program with `setup.settings` as the user's settings file
  // (in a configuration folder under `dir`) and loads `textPath`.
  Desktop(const Setup& setup, const std::string& dir, const std::string& textPath) {
    std::string config = dir + "/desktop-config";
    std::filesystem::create_directories(config + "/scribeplot");
    testing_support::WriteFile(config + "/scribeplot/scrplot.ini", setup.settings);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    ResetAppState();
    int argc = 1;
    char name[] = "test_cli";
    char* argv[] = {name, nullptr};
    platform::Start(platform::Mode::Headless, argc, argv, setup.screen);
    platform::InstallResources(ProgramResources());
    platform::RecordMessageBoxes(true, IDOK);
    app.instance = 1;
    main_ = StartInstance(1, 0);
    if (!main_) return;
    // What WinMain does before its message loop.
    app.sourceText.listBox = GetDlgItem(main_, IDC_LINELIST);
    ResetLineList(app.sourceText);
    MeasureLineList(app.sourceText);
    RecomputeLayout(main_, REASON_NEWTEXT, app.sourceText, app.layoutResult);
    platform::ProcessPendingMessages();

    if (!setup.fontFamily.empty()) {
      LOGFONT chosen = DialogFont(setup.fontFamily, setup.fontPoints, app.yLogicalRes);
      platform::SetFontDialogHook([chosen](CHOOSEFONT& record) {
        *record.lpLogFont = chosen;
        return TRUE;
      });
      Command(CMD_FONTS);
      platform::SetFontDialogHook(nullptr);
    }

    platform::SetFileDialogHook([textPath](OPENFILENAME& record, bool) {
      platform::FillFileDialogResult(record, textPath);
      return TRUE;
    });
    Command(CMD_OPEN);
    platform::SetFileDialogHook(nullptr);

    HWND list = app.sourceText.listBox;
    if (setup.lines.empty()) {
      Command(CMD_SELECTALL);
    } else {
      for (int line : setup.lines) SendMessage(list, LB_SETSEL, TRUE, line - 1);
      SendMessage(main_, WM_COMMAND, CMD_LINELIST, MAKELPARAM(list, LBN_SELCHANGE));
    }
    platform::ProcessPendingMessages();
  }

  ~Desktop() {
    platform::SetFileDialogHook(nullptr);
    platform::RecordMessageBoxes(false);
    platform::Stop();
    ResetAppState();
  }

  HWND main() const { return main_; }

  void Command(WORD id) {
    SendMessage(main_, WM_COMMAND, id, 0);
    platform::ProcessPendingMessages();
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
  }

  static std::string Text(HWND window, int16_t id) {
    char buffer[64] = {};
    GetDlgItemText(window, id, buffer, sizeof buffer);
    return buffer;
  }

  // Save with the save dialog answering `path`.
  void Save(const std::string& path) {
    platform::SetFileDialogHook([path](OPENFILENAME& record, bool) {
      platform::FillFileDialogResult(record, path);
      return TRUE;
    });
    Command(CMD_SAVE);
    platform::SetFileDialogHook(nullptr);
  }

  std::vector<platform::MessageBoxRecord> Boxes() const { return platform::RecordedMessageBoxes(); }

 private:
  HWND main_ = 0;
};

}  // namespace desktop_run
