#include "tests/support/app_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "state/ids.h"
#include "tests/support/test_support.h"
#include "app/main_window.h"
#include "layout/recompute.h"
#include "platform/resources_registry.h"
#include "platform/startup.h"
#include "resources/resources.h"
#include "text/source_text.h"

namespace testing_support {

namespace {

constexpr HINSTANCE kInstance = 1;

// One private settings folder per test process; emptied for every test.
const std::string& ConfigHome() {
  static const std::string dir = [] {
    namespace fs = std::filesystem;
    fs::path d = testing_support::ProcessTempRoot() / ("appfixture-" + std::to_string(::getpid())) / "config";
    fs::create_directories(d);
    return d.string();
  }();
  return dir;
}

void ResetHooks() {
  platform::ClearFaults();
  platform::SetFaultClassName("");
  platform::SetFileDialogHook(nullptr);
  platform::SetFontDialogHook(nullptr);
  platform::SetColorDialogHook(nullptr);
  platform::SetPrintDialogHook(nullptr);
  platform::SetPrintCallHook(nullptr);
  platform::RecordedPrintCalls().clear();
  // The window system keeps this one across its resets; a hook left by one
  // test would answer the next test's dialogs with that test's gone locals.
  platform::SetDialogBoxHook(nullptr);
  platform::RecordedMessageBoxes().clear();
}

}  // namespace

void AppFixture::SetUp() {
  namespace fs = std::filesystem;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
  fs::remove_all(fs::path(ConfigHome()) / "scribeplot");
  static int argc = 1;
  static char name[] = "scribeplot-test";
  static char* argv[] = {name, nullptr};
  ResetAppState();
  ResetHooks();
  platform::Start(platform::Mode::Desktop, argc, argv);
  platform::InstallResources(ProgramResources());
  platform::RecordMessageBoxes(true, IDOK);
}

void AppFixture::TearDown() {
  if (app.mainWindow && IsWindow(app.mainWindow)) DestroyWindow(app.mainWindow);
  Pump();
  ResetHooks();
  platform::RecordMessageBoxes(false);
  ResetAppState();
  platform::Stop();
}

HWND AppFixture::StartProgram(HINSTANCE previousInstance) {
  app.instance = kInstance;
  HWND window = StartInstance(kInstance, previousInstance);
  if (!window) return 0;
  app.sourceText.listBox = GetDlgItem(window, IDC_LINELIST);
  ResetLineList(app.sourceText);
  MeasureLineList(app.sourceText);
  RecomputeLayout(window, REASON_NEWTEXT, app.sourceText, app.layoutResult);
  return window;
}

HWND AppFixture::Control(int16_t id) const { return GetDlgItem(app.mainWindow, id); }

std::string AppFixture::ControlText(int16_t id) const {
  char text[512] = {};
  GetDlgItemText(app.mainWindow, id, text, sizeof text);
  return text;
}

void AppFixture::Pump() { platform::ProcessPendingMessages(); }

LRESULT AppFixture::Command(WORD id, LPARAM lParam) { return Send(WM_COMMAND, id, lParam); }

LRESULT AppFixture::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = SendMessage(app.mainWindow, message, wParam, lParam);
  Pump();
  return result;
}

void AppFixture::LoadLines(std::initializer_list<const char*> lines) {
  HWND list = Control(IDC_LINELIST);
  for (const char* line : lines) {
    SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                static_cast<LPARAM>(reinterpret_cast<intptr_t>(line)));
  }
  app.sourceText.lineCount = static_cast<uint16_t>(SendMessage(list, LB_GETCOUNT, 0, 0));
}

std::vector<platform::MessageBoxRecord>& AppFixture::Boxes() const {
  return platform::RecordedMessageBoxes();
}

void AppFixture::ClearBoxes() { platform::RecordedMessageBoxes().clear(); }

std::string AppFixture::SettingsPath() const {
  return ConfigHome() + "/scribeplot/scrplot.ini";
}

bool AppFixture::SettingsFileExists() const { return std::filesystem::exists(SettingsPath()); }

}  // namespace testing_support
