/*
 * Gives a test a running platform layer and drives the real main window through messages. SetUp
 * must clear settings, state and hooks before the platform starts; StartProgram then creates the
 * window, and the helpers reach it through the shared app.mainWindow. Command and Send pump posted
 * messages before returning, so a test sees their effects too. TearDown goes from the window back
 * to the platform, which stops last.
 */
#include "tests/support/app_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "state/ids.h"
#include "app/main_window.h"
#include "app/program_start.h"
#include "platform/startup.h"

namespace testing_support {

namespace {

// One private settings folder per test process; emptied for every test.
const std::string& ConfigHome() {
  static const std::string dir = [] {
    namespace fs = std::filesystem;
    // Process id 4242 gives scribeplot-appfixture-4242/config under the temporary folder, so
    // parallel test processes stay apart.
    fs::path d = fs::temp_directory_path() /
                 ("scribeplot-appfixture-" + std::to_string(::getpid())) / "config";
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
  // Only the program's subfolder goes: ConfigHome creates its folder once per process and would
  // not make it again.
  fs::remove_all(fs::path(ConfigHome()) / "scribeplot");
  // Static because Qt needs argc and argv to stay valid as long as its application object lives.
  static int argc = 1;
  static char name[] = "scribeplot-test";
  static char* argv[] = {name, nullptr};
  ResetAppState();
  ResetHooks();
  StartProgramPlatform(platform::Mode::Desktop, argc, argv);
  platform::RecordMessageBoxes(true, IDOK);
}

void AppFixture::TearDown() {
  // A test may have closed the window itself, so the handle is checked first.
  if (app.mainWindow && IsWindow(app.mainWindow)) DestroyWindow(app.mainWindow);
  Pump();
  ResetHooks();
  platform::RecordMessageBoxes(false);
  ResetAppState();
  platform::Stop();
}

HWND AppFixture::StartProgram(HINSTANCE previousInstance) {
  // The leading :: is needed, or the name would find this one-argument method.
  return ::StartProgram(kProgramInstance, previousInstance);
}

HWND AppFixture::Control(int16_t id) const { return GetDlgItem(app.mainWindow, id); }

std::string AppFixture::ControlText(int16_t id) const {
  // Holds 511 characters and the terminator; longer text is cut.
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
  // Counted from the list, not from the argument: loading 3 lines and then 2 gives 5.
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
