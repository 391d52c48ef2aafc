#include "app/program_start.h"

#include <csignal>

#include "platform/resources_registry.h"
#include "resources/resources.h"
#include "state/app_state.h"
#include "state/ids.h"

void StartProgramPlatform(platform::Mode mode, int& argc, char** argv, const platform::ScreenInfo& screen) {
  // A FIFO or pipe whose reader goes away mid-write must not end the
  // program: the write fails with EPIPE, and Save says so (message 78).
  std::signal(SIGPIPE, SIG_IGN);
  platform::Start(mode, argc, argv, screen);
  platform::InstallResources(ProgramResources());
}

void LoadProgramStrings(HINSTANCE instance) {
  LoadString(instance, STR_PROGRAM, app.programName, sizeof app.programName);
  LoadString(instance, STR_SETTINGSFILE, app.settingsFileName, sizeof app.settingsFileName);
  LoadString(instance, STR_HELPFILE, app.helpFileName, sizeof app.helpFileName);
  LoadString(instance, STR_CLIPBOARDVIEWER, app.clipboardViewerName, sizeof app.clipboardViewerName);
}
