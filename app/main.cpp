// The desktop program: reads its command line, brings up the platform layer,
// installs the program's resources, takes the single-instance lock and runs
// WinMain.
//
// The command line: `scribeplot [FILE...]` loads FILE at start as a drop on
// the main window would (with several files, the first); when another copy
// already runs for this user, the files go to that copy instead and this one
// ends without a word (unless no private folder for the lock was found:
// then there is no hand-over, and the first copy said so at its start).
// --help and --version print and end, before any
// display is opened. Qt takes its own options (-platform, ...) first.
//
// For tests that run the real program as a process: with SCRIBEPLOT_TEST_LOG
// naming a file, message boxes are recorded instead of shown (each answered
// with OK) and written to that file as they come, one line per box, after a
// first line "instance N" (N is the previous instance, 0 when this is the
// only copy) and before a last line "exit N" with the exit code; a copy that
// handed its files over writes "handed over" before its exit line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/desktop_options.h"
#include "app/main_window.h"
#include "app/version.h"
#include "platform/backends.h"
#include "platform/file_handover.h"
#include "platform/resources_registry.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "resources/resources.h"
#include "state/app_state.h"
#include "state/catalogue.h"
#include "state/ids.h"

namespace {

constexpr HINSTANCE kInstance = 1;
constexpr const char* kProgram = "scribeplot";
constexpr int kExitUsage = 2;

class TestLog {
 public:
  static const char* Path() {
    const char* path = std::getenv("SCRIBEPLOT_TEST_LOG");
    return path && *path ? path : nullptr;
  }
  static bool On() { return Path() != nullptr; }
  static void Line(const std::string& line) {
    if (!On()) return;
    if (FILE* f = std::fopen(Path(), "a")) {
      std::fputs(line.c_str(), f);
      std::fclose(f);
    }
  }
  static void Box(const platform::MessageBoxRecord& box) {
    Line("box " + std::to_string(box.style) + "|" + box.caption + "|" + box.text + "\n");
  }
};

// Prints the help or the version when the command line asks for one; true
// when it did.
bool Answered(const DesktopCommandLine& command) {
  if (command.status == DesktopParseStatus::Help) {
    std::fputs(DesktopHelpText(kProgram).c_str(), stdout);
    return true;
  }
  if (command.status == DesktopParseStatus::Version) {
    std::printf("%s (Scribeplot) %s\n", kProgram, kScribeplotVersion);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version need no display: answered before Qt starts, unless
  // Qt's own options are among the arguments (then once Qt took them).
  if (AsksForHelpOrVersion(std::vector<std::string>(argv + 1, argv + argc)) &&
      Answered(ParseDesktopCommandLine(std::vector<std::string>(argv + 1, argv + argc))))
    return 0;

  // Windows, dialogs, the clipboard and printing through Qt; the printers and
  // the spooler from CUPS.
  platform::UseQtBackends();
  platform::UseCupsBackends();
  platform::Start(platform::Mode::Desktop, argc, argv);
  // What Qt left of the command line is ours.
  DesktopCommandLine command = ParseDesktopCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (Answered(command)) {
    platform::Stop();
    return 0;
  }
  if (command.status == DesktopParseStatus::UsageError) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, command.error.c_str(), DesktopUsageText(kProgram).c_str());
    platform::Stop();
    return kExitUsage;
  }

  platform::InstallResources(ProgramResources());
  if (TestLog::On()) {
    platform::RecordMessageBoxes(true, IDOK);
    platform::SetMessageBoxObserver(TestLog::Box);
  }
  HINSTANCE previous = platform::AcquireInstanceLock();
  TestLog::Line("instance " + std::to_string(previous) + "\n");
  if (previous && !command.files.empty() && platform::HandFilesToRunningCopy(command.files)) {
    TestLog::Line("handed over\nexit 0\n");
    platform::Stop();
    return 0;
  }
  if (!previous) {
    platform::ListenForHandedFiles();
    platform::QueueStartFiles(command.files);
    // Once, before the window: why another copy cannot hand files to this one.
    if (platform::InstanceHandoverOff()) {
      app.instance = kInstance;
      ShowCatalogueMessage(0, MSG_NOHANDOVER, TITLE_NOHANDOVER, MB_ICONINFORMATION);
    }
  }
  int16_t code = WinMain(kInstance, previous, "", SW_SHOWNORMAL);
  TestLog::Line("exit " + std::to_string(code) + "\n");
  platform::Stop();
  return code;
}
