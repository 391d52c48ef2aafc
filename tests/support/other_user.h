// Another user for the tests of folders that users share: the work is done
// in a child process that drops to `nobody`. Needs root (as CI runs).
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testing_support {

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;

// Empty when the tests can act as another user; else why not.
inline std::string WhyNoOtherUser() {
  return ::geteuid() == 0 ? "" : "needs root to act as a second user (uid 65534)";
}

// Runs `work` as the other user in a child process; true when it returned
// true there.
inline bool AsOtherUser(const std::function<bool()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const bool dropped = ::setresgid(kOtherGroup, kOtherGroup, kOtherGroup) == 0 &&
                         ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
    ::_exit(dropped && work() ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder every user may write, with the sticky bit (as /tmp is), owned by
// `owner`.
inline bool MakeStickyFolder(const std::string& path, uid_t owner = 0) {
  return ::mkdir(path.c_str(), 0700) == 0 && ::chmod(path.c_str(), 01777) == 0 &&
         ::chown(path.c_str(), owner, owner) == 0;
}

}  // namespace testing_support
