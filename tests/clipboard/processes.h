// Other programs for the clipboard tests (xclip, ImageMagick, xdotool, the
// viewer), run while this process keeps answering the X server: the data
// they ask for come from this process's event loop.
#pragma once

#include <string>
#include <vector>

namespace clipboard_tests {

struct Output {
  int status = -1;  // exit status, -1 when it did not end in time or did not start
  std::string out;  // standard output
};

// Runs the program (searched on PATH; no shell) with `input` on its standard
// input, pumping Qt events until it ends or the time is up (then it is
// killed).
Output RunPumping(const std::vector<std::string>& argv, const std::string& input = "",
                  int timeoutMs = 10000);

// Runs the programs at once, each with an empty standard input, pumping Qt
// events until all have ended or the time is up (those still running are
// then killed); their outputs in the same order.
std::vector<Output> RunAllPumping(const std::vector<std::vector<std::string>>& argvs, int timeoutMs = 120000);

// Starts a program in the background with `input` on its standard input;
// its process id, or 0. Stop ends it.
int StartBackground(const std::vector<std::string>& argv, const std::string& input = "");
void Stop(int pid);
// True while the process runs (a process that ended is not alive, reaped
// or not).
bool Alive(int pid);

// Pumps Qt events for about this long.
void PumpFor(int milliseconds);

}  // namespace clipboard_tests
