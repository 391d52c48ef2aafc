// Runs the built scribeplot-render as a process and keeps what it printed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

extern char** environ;

namespace cli_process {

struct Outcome {
  int status = -1;  // the exit status; -1 when the process did not exit normally
  std::string out, err;
};

inline std::string Binary() { return SCRIBEPLOT_BINARY_DIR "/scribeplot-render"; }

// Runs the program with `args`; standard output and error go to files in
// `dir` and are read back. `env` entries (NAME=value) are added to, or
// replace, the test's own environment.
inline Outcome Run(const std::vector<std::string>& args, const std::string& dir,
                   const std::vector<std::string>& env = {}) {
  std::string outPath = dir + "/stdout.txt", errPath = dir + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string binary = Binary();
  std::vector<char*> argv{binary.data()};
  std::vector<std::string> copies(args);
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& extra : env)
      if (entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0) replaced = true;
    if (!replaced) environment.push_back(entry);
  }
  for (const std::string& extra : env) environment.push_back(extra);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  Outcome outcome;
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = testing_support::ReadFile(outPath);
  outcome.err = testing_support::ReadFile(errPath);
  return outcome;
}

}  // namespace cli_process
