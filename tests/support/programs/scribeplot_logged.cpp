// scribeplot-logged: the desktop program for the tests that run it as a
// process; built with the tests, never installed. It is the program's own
// run (RunDesktopProgram) on its back ends; with SCRIBEPLOT_TEST_LOG naming a file, message
// boxes are written to that file instead of shown (each answered with OK),
// one line "box STYLE|CAPTION|TEXT" per box as they come, after a first line
// "instance N" (N is the previous instance, 0 when this is the only copy)
// and before a last line "exit N" with the exit code; a copy that handed its
// files over writes "handed over" before its exit line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/desktop_main.h"
#include "platform/backends.h"
#include "platform/message_sink.h"

namespace {

const char* logPath = nullptr;

void WriteLine(const std::string& line) {
  if (FILE* f = std::fopen(logPath, "a")) {
    std::fputs(line.c_str(), f);
    std::fclose(f);
  }
}

int16_t LogBox(HWND, const char* text, const char* caption, UINT style) {
  WriteLine("box " + std::to_string(style) + "|" + caption + "|" + text + "\n");
  return IDOK;
}

}  // namespace

int main(int argc, char** argv) {
  // The back ends the desktop program chooses (app/main.cpp).
  platform::UseQtBackends();
  platform::UseCupsBackends();
  const char* path = std::getenv("SCRIBEPLOT_TEST_LOG");
  if (!path || !*path) return RunDesktopProgram(argc, argv);
  logPath = path;
  platform::SetMessageSink(LogBox);
  return RunDesktopProgram(argc, argv, WriteLine);
}
