// The start of every run of the program: the platform layer with the
// program's resources, and the program's names from its string table. One
// routine for the desktop program (desktop_main.cpp), scribeplot-render
// (render_cli.cpp) and the tests (tests/support/app_fixture.cpp); the main
// window's own start-up is StartProgram (main_window.h).
#pragma once

#include "platform/platform.h"
#include "platform/startup.h"

// The instance handle the program runs as.
constexpr HINSTANCE kProgramInstance = 1;

// Brings up the platform layer in the mode given (Qt takes its own options
// from argc/argv in Desktop mode) and installs the program's resources.
// SIGPIPE is ignored from here on: a write to a reader that went away fails
// with EPIPE instead of ending the program.
void StartProgramPlatform(platform::Mode mode, int& argc, char** argv,
                          const platform::ScreenInfo& screen = platform::ScreenInfo());

// From the string table into app: the program's name, its settings
// file, its help file and the clipboard viewer it starts.
void LoadProgramStrings(HINSTANCE instance);
