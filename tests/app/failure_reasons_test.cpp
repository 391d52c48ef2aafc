// The desktop program names the file and the system's reason under every
// message a file, a folder or a device caused: Save into a missing folder,
// a folder it may not write, /proc, a link loop, another user's link in a
// sticky folder, a FIFO without a reader, a FIFO whose reader quits halfway
// (the program lives on: SIGPIPE is ignored), a disk that fills; Open and a drop
// of a folder, a missing text, a FIFO, a text too large. Each box holds the
// catalogue's text unchanged and then one line "PATH: REASON".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "layout/recompute.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"
#include "platform/window_test_hooks.h"
#include "state/app_state.h"
#include "state/catalogue.h"
#include "state/ids.h"
#include "tests/support/app_fixture.h"
#include "tests/support/failure_cases.h"
#include "tests/support/test_support.h"
#include "text/source_text.h"

namespace {

class FailureReasons : public testing_support::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_NE(StartProgram(), 0);
  }

  // A text of twelve lines, all selected, as a 24-bit image at 300 dpi:
  // several megabytes, more than the small disk holds.
  void LoadAndSelect(const std::string& dir) {
    std::string text;
    for (int i = 0; i < 12; ++i) text += "Line " + std::to_string(i) + " of the text to save |||\r\n";
    const std::string source = testing_support::WriteFile(dir + "/source.txt", text);
    ASSERT_EQ(LoadTextFile(source.c_str(), app.sourceText), kResultOk);
    MeasureLineList(app.sourceText);
    app.bitsPerPixel = 24;
    app.xSaveRes = app.ySaveRes = 300;
    RecomputeLayout(MainWindow(), REASON_NEWTEXT, app.sourceText, app.layoutResult);
    std::vector<int16_t> all;
    for (int16_t i = 0; i < 12; ++i) all.push_back(i);
    platform::UserSelectListItems(Control(IDC_LINELIST), all);
    ASSERT_EQ(app.sourceText.selectedCount, 12);
  }

  void AnswerDialog(const std::string& path) {
    platform::SetFileDialogHook([path](OPENFILENAME& record, bool) -> BOOL {
      platform::FillFileDialogResult(record, path);
      return TRUE;
    });
  }

  // The one box shown: the catalogue text as written, then the reason line.
  void ExpectReason(const failure_cases::Case& c, const std::string& path) {
    ASSERT_EQ(Boxes().size(), 1u);
    const char* text = LoadCatalogueText(app.instance, static_cast<UINT>(c.message));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Boxes()[0].text, std::string(text) + "\n" + path + ": " + c.reason);
    EXPECT_EQ(Boxes()[0].caption, c.title);
    EXPECT_EQ(Boxes()[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
  }
};

TEST_F(FailureReasons, EachFailureShowsItsMessageAndTheReasonLine) {
  const std::vector<failure_cases::Case> cases = failure_cases::Cases();
  for (size_t k = 0; k < cases.size(); ++k) {
    const failure_cases::Case& c = cases[k];
    SCOPED_TRACE(c.name);
    const std::string dir = testing_support::TempDir("reasons-desktop-" + std::to_string(k));
    const failure_cases::Made made = c.make(dir);
    if (!made.skip.empty()) {
      std::printf("  [ skipped ] %s: %s\n", c.name, made.skip.c_str());
      failure_cases::Unmount(dir);
      continue;
    }
    if (c.action == failure_cases::Action::Save) {
      LoadAndSelect(dir);
      AnswerDialog(made.path);
      ClearBoxes();
      Command(CMD_SAVE);
      ExpectReason(c, made.path);
      EXPECT_EQ(HIWORD(app.lastResult), c.message);
      if (c.leftBehind && !*c.leftBehind) {
        EXPECT_FALSE(std::filesystem::exists(made.path));
      }
      if (c.leftBehind && *c.leftBehind) {
        EXPECT_EQ(testing_support::ReadFile(made.path), c.leftBehind);
      }
      Command(CMD_CLEAR);
    } else {
      // File > Open, then the same path dropped on the window.
      AnswerDialog(made.path);
      ClearBoxes();
      Command(CMD_OPEN);
      ExpectReason(c, made.path);
      EXPECT_EQ(app.sourceText.lineCount, 0);
      ClearBoxes();
      platform::DropFiles(MainWindow(), {made.path});
      Pump();
      ExpectReason(c, made.path);
      EXPECT_EQ(app.sourceText.lineCount, 0);
    }
    failure_cases::Unmount(dir);
  }
}

// A dropped path longer than the program takes is not opened under a cut
// name: the whole of it is named, with the system's reason.
TEST_F(FailureReasons, ADroppedPathTooLongIsNamedWhole) {
  std::string path = "/tmp";
  while (path.size() < PATH_BUFFER + 10) path += "/" + std::string(200, 'd');
  path += "/notes.txt";
  platform::DropFiles(MainWindow(), {path});
  Pump();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text,
            std::string(LoadCatalogueText(app.instance, 19)) + "\n" + path + ": File name too long");
  EXPECT_EQ(app.sourceText.lineCount, 0);
}

// A message that no file caused never carries an earlier failure's reason.
TEST_F(FailureReasons, AReasonGoesOnlyWithTheMessageItWasNotedFor) {
  const std::string dir = testing_support::TempDir("reasons-desktop-stale");
  AnswerDialog(dir + "/missing.txt");
  Command(CMD_OPEN);
  ASSERT_EQ(Boxes().size(), 1u);
  ClearBoxes();
  // Save with nothing selected: message 7 as written.
  Command(CMD_SAVE);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, LoadCatalogueText(app.instance, 7));
  // A note for message 16 is not shown under message 19.
  NoteFailure(16, "/x.bmp", "No such file or directory");
  ClearBoxes();
  CheckAndReport(0, MainWindow(), 19, TITLE_FILESYSTEM, MB_ICONEXCLAMATION);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, LoadCatalogueText(app.instance, 19));
}

}  // namespace
