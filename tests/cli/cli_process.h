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

// A run started and not yet waited for.
struct Started {
  pid_t pid = -1;
  std::string outPath, errPath;
};

// Starts the program with `args`; standard output and error go to files in
// `dir` (standard error to `errFd` instead when one is given). `env` entries
// (NAME=value) are added to, or replace, the test's own environment.
inline Started Start(const std::vector<std::string>& args, const std::string& dir,
                     const std::vector<std::string>& env = {}, int errFd = -1) {
  Started started;
  started.outPath = dir + "/stdout.txt";
  started.errPath = dir + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, started.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (errFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, started.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
  if (posix_spawn(&started.pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
    started.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (errFd >= 0) started.errPath.clear();
  return started;
}

// Waits for a started run and reads back what it printed (standard error
// only when it went to a file).
inline Outcome Finish(const Started& started) {
  Outcome outcome;
  if (started.pid > 0) {
    int wstatus = 0;
    waitpid(started.pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
  }
  outcome.out = testing_support::ReadFile(started.outPath);
  if (!started.errPath.empty()) outcome.err = testing_support::ReadFile(started.errPath);
  return outcome;
}

// Runs the program with `args` to its end (as Start, then Finish).
inline Outcome Run(const std::vector<std::string>& args, const std::string& dir,
                   const std::vector<std::string>& env = {}) {
  return Finish(Start(args, dir, env));
}

}  // namespace cli_process
