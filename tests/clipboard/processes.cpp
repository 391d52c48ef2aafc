/*
 * Runs other programs while this process's Qt event loop keeps turning, so that a child asking
 * this process for data over X gets an answer instead of both waiting on each other. Spawn
 * launches one program and returns its pid, or 0 when that fails. RunPumping and RunAllPumping
 * then alternate event processing, a short poll of the output pipes and a non-blocking waitpid
 * until the children have ended or the time is up. StartBackground launches without capturing
 * output, and its pid is later handed to Stop.
 */
#include "tests/clipboard/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <string>

extern char** environ;

namespace clipboard_tests {
namespace {

// Spawns with stdin from a pipe holding `input` and stdout into *outFd
// (or /dev/null when outFd is null).
int Spawn(const std::vector<std::string>& argv, const std::string& input, int* outFd) {
  int in[2], out[2] = {-1, -1};
  // Close-on-exec keeps these descriptors out of other children, where a stray write end would
  // hold back end of file. The dup2 copies on 0 and 1 do not inherit the flag.
  if (::pipe2(in, O_CLOEXEC) != 0) return 0;
  if (outFd && ::pipe2(out, O_CLOEXEC) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  if (outFd)
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The pointers refer into argv's strings, and argv must hold at least the program name.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  // While this process kept its own copy of the write end, reading would never reach end of file.
  if (outFd) ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    if (outFd) ::close(out[0]);
    return 0;
  }
  // Small inputs: the pipe holds them whole.
  if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
  }
  ::close(in[1]);
  // Non-blocking, so the read loops stop with -1 at an empty pipe instead of hanging.
  if (outFd) {
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    *outFd = out[0];
  }
  return pid;
}

}  // namespace

Output RunPumping(const std::vector<std::string>& argv, const std::string& input, int timeoutMs) {
  Output result;
  int fd = -1;
  pid_t pid = Spawn(argv, input, &fd);
  if (!pid) return result;
  QElapsedTimer clock;
  clock.start();
  bool ended = false, eof = false;
  int status = 0;
  while (!(ended && eof)) {
    QCoreApplication::processEvents();
    pollfd p{fd, POLLIN, 0};
    if (!eof && ::poll(&p, 1, 5) > 0) {
      char buffer[65536];
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) result.out.append(buffer, static_cast<size_t>(n));
      if (n == 0) eof = true;
    }
    if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
    // A process started by the child may still hold the pipe open, so the child's end counts as
    // end of output.
    if (ended && !eof) {
      // Drain what is left.
      char buffer[65536];
      ssize_t n;
      while ((n = ::read(fd, buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<size_t>(n));
      eof = true;
    }
    if (!ended && clock.elapsed() > timeoutMs) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ::close(fd);
      result.status = -1;
      return result;
    }
    if (ended && eof) break;
    // With the pipe at its end, poll no longer paces the loop.
    if (eof && !ended) QThread::msleep(2);
  }
  ::close(fd);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<Output> RunAllPumping(const std::vector<std::vector<std::string>>& argvs, int timeoutMs) {
  struct Child {
    pid_t pid = 0;
    int fd = -1;
    bool ended = false;
    int status = 0;
  };
  std::vector<Output> results(argvs.size());
  std::vector<Child> children(argvs.size());
  // A failed start leaves pid 0 and fd -1; the loop passes over it and its status becomes -1.
  for (size_t i = 0; i < argvs.size(); ++i) children[i].pid = Spawn(argvs[i], "", &children[i].fd);
  QElapsedTimer clock;
  clock.start();
  auto drain = [&results](size_t i, int fd) {
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) results[i].out.append(buffer, static_cast<size_t>(n));
    // 0 means end of file; -1 usually means nothing more for now.
    return n;
  };
  for (;;) {
    QCoreApplication::processEvents();
    std::vector<pollfd> polled;
    // Maps poll entries back to children: with only children 0 and 2 open, polled[1] belongs to
    // child 2.
    std::vector<size_t> which;
    for (size_t i = 0; i < children.size(); ++i)
      if (children[i].fd >= 0) {
        polled.push_back({children[i].fd, POLLIN, 0});
        which.push_back(i);
      }
    if (!polled.empty() && ::poll(polled.data(), polled.size(), 5) > 0)
      for (size_t k = 0; k < polled.size(); ++k)
        if (polled[k].revents && drain(which[k], polled[k].fd) == 0) {
          ::close(polled[k].fd);
          children[which[k]].fd = -1;
        }
    bool running = false;
    for (size_t i = 0; i < children.size(); ++i) {
      Child& c = children[i];
      if (c.pid && !c.ended && ::waitpid(c.pid, &c.status, WNOHANG) == c.pid) c.ended = true;
      if (c.ended && c.fd >= 0) {
        drain(i, c.fd);
        ::close(c.fd);
        c.fd = -1;
      }
      running = running || (c.pid && !c.ended);
    }
    if (!running) break;
    // One clock covers the whole batch, not each child.
    if (clock.elapsed() > timeoutMs) {
      for (Child& c : children)
        if (c.pid && !c.ended) {
          ::kill(c.pid, SIGKILL);
          ::waitpid(c.pid, &c.status, 0);
          // Overwrites the wait status as a mark for the final loop, which reports -1.
          c.status = -1;
          c.ended = true;
        }
      for (Child& c : children)
        if (c.fd >= 0) ::close(c.fd);
      break;
    }
    if (polled.empty()) QThread::msleep(2);
  }
  for (size_t i = 0; i < children.size(); ++i)
    results[i].status = children[i].pid && children[i].status != -1 && WIFEXITED(children[i].status)
                            ? WEXITSTATUS(children[i].status)
                            : -1;
  return results;
}

int StartBackground(const std::vector<std::string>& argv, const std::string& input) {
  return Spawn(argv, input, nullptr);
}

void Stop(int pid) {
  // kill gives 0 and negative pids a wider meaning, such as the caller's whole process group.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // Our own children are reaped here; the program's (WinExec) by the program.
  int status = 0;
  // For a process that is not our child waitpid fails at once, and its end is polled for up to 5
  // seconds.
  if (::waitpid(pid, &status, 0) == pid) return;
  QElapsedTimer clock;
  clock.start();
  while (Alive(pid) && clock.elapsed() < 5000) QThread::msleep(10);
}

bool Alive(int pid) {
  if (pid <= 0 || ::kill(pid, 0) != 0) return false;
  // A process that ended but is not reaped yet is a zombie: state Z.
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return false;
  char state = 0;
  // From "1234 (xclip) S" this skips the pid and name and stores S.
  int n = std::fscanf(f, "%*d (%*[^)]) %c", &state);
  std::fclose(f);
  return n == 1 && state != 'Z';
}

void PumpFor(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}

}  // namespace clipboard_tests
