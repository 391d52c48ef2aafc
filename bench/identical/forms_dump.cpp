// What the desktop program hands on besides its image files, written into
// a folder so that render_set.sh can compare it with an earlier build:
//
// - the clipboard's DIB (image/bmp) and PCX (image/x-pcx) bytes after a Copy
//   from the real main window, for Windows-1252 and UTF-8 texts at every
//   depth;
// - the settings file the program writes when it closes, after starting
//   with each of the golden settings files in bench/identical/settings/.
//
//   IDENTITY_OUT=DIR QT_QPA_PLATFORM=offscreen identity_forms
//
// Every step is checked: a Copy that shows a message box, a clipboard
// without the form asked for or a settings file that is not written fails
// the run instead of leaving a file out.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "layout/recompute.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"
#include "state/app_state.h"
#include "state/ids.h"
#include "tests/support/app_fixture.h"
#include "tests/support/depth_colours.h"
#include "tests/support/test_support.h"
#include "text/source_text.h"

namespace {

namespace fs = std::filesystem;

std::string OutDir() {
  const char* out = std::getenv("IDENTITY_OUT");
  return out ? out : "";
}

void Put(const std::string& name, const std::string& bytes) {
  ASSERT_FALSE(bytes.empty()) << name;
  testing_support::WriteFile(OutDir() + "/" + name, bytes);
}

std::string Offered(const char* type) {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  if (!m || !m->hasFormat(QLatin1String(type))) return {};
  const QByteArray b = m->data(QLatin1String(type));
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// The two texts: CR LF lines with bytes 0x80..0xFF read as Windows-1252, and
// LF lines of UTF-8 in Latin, Greek, Cyrillic and box drawing.
std::string Cp1252Text() {
  std::string t;
  for (int i = 0; i < 12; ++i)
    t += "Line " + std::to_string(i) + " \t{}[] PACK MY BOX \xe9\xe8\xfc\x80\x93\x94\xa9\xff\r\n";
  return t;
}

std::string Utf8Text() {
  return "Ärger über Öl, façade, naïve, Œuvre — “quoted” ‘text’ …\n"
         "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. ΑΒΓΔ αβγδ\n"
         "Съешь же ещё этих мягких французских булок, да выпей чаю.\n"
         "┌──────┬──────┐\n"
         "│ box  │ ╔══╗ │\n"
         "├──────┼──╢  ║─┤\n"
         "└──────┴──╚══╝─┘\n"
         "\tTabbed ÆØÅ æøå ß ĳ ŀ ő ű\n";
}

struct ClipCase {
  const char* name;
  bool utf8;
};

class ClipboardForms : public testing_support::AppFixture,
                       public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipboardForms, DibAndPcxAtEveryDepth) {
  if (OutDir().empty()) GTEST_SKIP() << "IDENTITY_OUT names no folder";
  const ClipCase& c = GetParam();
  HWND window = StartProgram();
  ASSERT_NE(window, 0);
  const std::string dir = testing_support::TempDir(std::string("forms-") + c.name);
  const std::string source =
      testing_support::WriteFile(dir + "/source.txt", c.utf8 ? Utf8Text() : Cp1252Text());
  ASSERT_EQ(LoadTextFile(source.c_str(), app.sourceText), kResultOk);
  MeasureLineList(app.sourceText);
  RecomputeLayout(window, REASON_NEWTEXT, app.sourceText, app.layoutResult);
  platform::UserSelectListItems(Control(IDC_LINELIST), {0, 1, 2, 4, 5, 6, 7});
  ASSERT_EQ(app.sourceText.selectedCount, 7);

  for (const testing_support::DepthColours& d : testing_support::kEveryDepth) {
    app.bitsPerPixel = d.depth;
    app.txtColor = d.text;
    app.bkgColor = d.background;
    for (int16_t button : {int16_t{2}, int16_t{3}}) {
      ClearBoxes();
      platform::SetDialogBoxHook(
          [button](HWND bar) { platform::ClickButton(GetDlgItem(bar, button)); });
      Command(CMD_COPY, MAKELPARAM(Control(CMD_COPY), BN_CLICKED));
      platform::SetDialogBoxHook(nullptr);
      ASSERT_TRUE(Boxes().empty()) << Boxes()[0].text;
      const std::string stem = std::string("clip-") + c.name + "-" + std::to_string(d.depth);
      if (button == 2)
        Put(stem + ".dib", Offered("image/bmp"));
      else
        Put(stem + ".pcx", Offered("image/x-pcx"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ClipboardForms,
                         ::testing::Values(ClipCase{"cp1252", false}, ClipCase{"utf8", true}),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> GoldenSettings() {
  std::vector<std::string> names;
  const fs::path dir = fs::path(SCRIBEPLOT_SOURCE_DIR) / "bench/identical/settings";
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".ini") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SettingsWritten : public testing_support::AppFixture,
                        public ::testing::WithParamInterface<std::string> {};

// The program starts with the golden file as its settings, runs its first
// messages and closes with no text loaded, which writes the settings back.
TEST_P(SettingsWritten, AfterStartAndClose) {
  if (OutDir().empty()) GTEST_SKIP() << "IDENTITY_OUT names no folder";
  const fs::path golden =
      fs::path(SCRIBEPLOT_SOURCE_DIR) / "bench/identical/settings" / (GetParam() + ".ini");
  fs::create_directories(fs::path(SettingsPath()).parent_path());
  testing_support::WriteFile(SettingsPath(), testing_support::ReadFile(golden.string()));
  HWND window = StartProgram();
  ASSERT_NE(window, 0);
  Pump();  // the size windows that were open at the last exit open again
  Send(WM_CLOSE);
  ASSERT_FALSE(IsWindow(window)) << "the program closed";
  ASSERT_EQ(app.settingsSaveError, 0u);
  Put("settings-" + GetParam() + ".ini", testing_support::ReadFile(SettingsPath()));
}

INSTANTIATE_TEST_SUITE_P(Golden, SettingsWritten, ::testing::ValuesIn(GoldenSettings()),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
