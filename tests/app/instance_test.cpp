// One running copy per user, shown with two real processes of the desktop
// program on the offscreen platform.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

class Program {
 public:
  Program(const std::string& runtime, const std::string& config, const std::string& log,
          const std::vector<std::string>& args = {}) {
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime,
                                    "XDG_CONFIG_HOME=" + config, "HOME=" + config,
                                    "SCRIBEPLOT_TEST_LOG=" + log};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = std::string(SCRIBEPLOT_BINARY_DIR) + "/scribeplot";
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argp.data(), envp.data()) != 0) pid_ = 0;
  }
  ~Program() { Kill(); }
  bool started() const { return pid_ > 0; }
  // The exit status once it ended within the time, else -1.
  int WaitExit(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    return waitpid(pid_, &status, WNOHANG) == 0;
  }
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = 0;
    }
  }

 private:
  pid_t pid_ = 0;
};

bool WaitForText(const std::string& path, const std::string& text, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (testing_support::ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

TEST(InstanceTest, ASecondCopyIsRefusedAndTheFirstRunsOn) {
  const std::string dir = testing_support::TempDir("instance");
  const std::string runtime = dir + "/runtime";
  const std::string config = dir + "/config";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(config.c_str(), 0700), 0);

  Program first(runtime, config, dir + "/first.log");
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(WaitForText(dir + "/first.log", "instance 0\n", 15s))
      << testing_support::ReadFile(dir + "/first.log");

  // A file named on the command line makes no difference.
  Program second(runtime, config, dir + "/second.log", {dir + "/some.txt"});
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.WaitExit(15s), 0);
  const std::string log = testing_support::ReadFile(dir + "/second.log");
  EXPECT_EQ(log.find("instance 0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("box 16|Scribeplot|Only one copy may run at a time.\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("exit 0\n"), std::string::npos) << log;
  EXPECT_TRUE(first.Running());

  // The lock goes with the process, also when it dies.
  first.Kill();
  Program third(runtime, config, dir + "/third.log");
  EXPECT_TRUE(WaitForText(dir + "/third.log", "instance 0\n", 15s))
      << testing_support::ReadFile(dir + "/third.log");
  EXPECT_TRUE(third.Running());
}

}  // namespace
