// The desktop program's run, from its command line to its exit code: the
// body of scribeplot's main (app/main.cpp), once the back ends are chosen.
#pragma once

#include <string>

// Hears the steps of a run a process test waits for, each as a line ending
// in a newline: "instance N" once the single-instance lock is asked for (N
// the previous instance, 0 when this is the only copy), "handed over" when
// the files went to the running copy, and "exit N" with the exit code of a
// run that got that far. The installed program passes none.
using DesktopRunLog = void (*)(const std::string& line);

int RunDesktopProgram(int argc, char** argv, DesktopRunLog log = nullptr);
