// The desktop program's run: reads its command line, brings up the platform
// layer, installs the program's resources, takes the single-instance lock
// and runs WinMain. scribeplot's main is this run; the process tests run it
// as well, in a program of their own (tests/support/programs).
//
// The command line: `scribeplot [FILE...]` loads FILE at start as a drop on
// the main window would (with several files, the first); when another copy
// already runs for this user, the files go to that copy instead and this one
// ends without a word (unless no private folder for the lock was found:
// then there is no hand-over, and the first copy said so at its start).
// --help and --version print and end, before any
// display is opened. Qt takes its own options (-platform, ...) first.
#include "app/desktop_main.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/desktop_options.h"
#include "app/main_window.h"
#include "app/program_start.h"
#include "app/version.h"
#include "platform/file_handover.h"
#include "platform/startup.h"
#include "state/app_state.h"
#include "state/catalogue.h"
#include "state/ids.h"

namespace {

constexpr const char* kProgram = "scribeplot";
constexpr int kExitUsage = 2;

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

int RunDesktopProgram(int argc, char** argv, DesktopRunLog log) {
  auto say = [log](const std::string& line) {
    if (log) log(line);
  };
  // --help and --version need no display: answered before Qt starts, unless
  // Qt's own options are among the arguments (then once Qt took them).
  if (AsksForHelpOrVersion(std::vector<std::string>(argv + 1, argv + argc)) &&
      Answered(ParseDesktopCommandLine(std::vector<std::string>(argv + 1, argv + argc))))
    return 0;

  StartProgramPlatform(platform::Mode::Desktop, argc, argv);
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

  HINSTANCE previous = platform::AcquireInstanceLock();
  say("instance " + std::to_string(previous) + "\n");
  if (previous && !command.files.empty() && platform::HandFilesToRunningCopy(command.files)) {
    say("handed over\nexit 0\n");
    platform::Stop();
    return 0;
  }
  if (!previous) {
    platform::ListenForHandedFiles();
    platform::QueueStartFiles(command.files);
    // Once, before the window: why another copy cannot hand files to this one.
    if (platform::InstanceHandoverOff()) {
      app.instance = kProgramInstance;
      ShowCatalogueMessage(0, MSG_NOHANDOVER, TITLE_NOHANDOVER, MB_ICONINFORMATION);
    }
  }
  int16_t code = WinMain(kProgramInstance, previous, "", SW_SHOWNORMAL);
  say("exit " + std::to_string(code) + "\n");
  platform::Stop();
  return code;
}
