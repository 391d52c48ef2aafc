// One running copy per user, shown with two real processes of the desktop
// program on the offscreen platform.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/other_user.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

class Program {
 public:
  // An empty runtime leaves XDG_RUNTIME_DIR unset; extraEnv adds "NAME=value"s.
  Program(const std::string& runtime, const std::string& config, const std::string& log,
          const std::vector<std::string>& args = {}, const std::vector<std::string>& extraEnv = {},
          const std::string& errors = "") {
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + config,
                                    "HOME=" + config, "SCRIBEPLOT_TEST_LOG=" + log};
    if (!runtime.empty()) env.push_back("XDG_RUNTIME_DIR=" + runtime);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The installed program's own run, with its boxes written to the log
    // (tests/support/programs/scribeplot_logged.cpp).
    std::string path = std::string(SCRIBEPLOT_BINARY_DIR) + "/scribeplot-logged";
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errors.empty()) posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  pid_t pid() const { return pid_; }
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
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = 0;  // waited for: its id may soon be another process's, never to be killed
    return false;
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

  // Without a file to hand over, the second copy only says no.
  Program second(runtime, config, dir + "/second.log");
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

// Two copies' folders, and a text to hand around.
class TwoCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::TempDir("handover");
    runtime_ = dir_ + "/runtime";
    config_ = dir_ + "/config";
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(config_.c_str(), 0700), 0);
    text_ = testing_support::WriteFile(dir_ + "/notes.txt", "one\ntwo\n");
    other_ = testing_support::WriteFile(dir_ + "/other.txt", "three\n");
  }
  std::unique_ptr<Program> Run(const std::string& name, const std::vector<std::string>& args = {}) {
    return std::make_unique<Program>(runtime_, config_, dir_ + "/" + name + ".log", args,
                                     std::vector<std::string>{}, dir_ + "/" + name + ".err");
  }
  std::string Errors(const std::string& name) { return testing_support::ReadFile(dir_ + "/" + name + ".err"); }
  std::string Log(const std::string& name) { return testing_support::ReadFile(dir_ + "/" + name + ".log"); }
  bool WaitForLog(const std::string& name, const std::string& text) {
    return WaitForText(dir_ + "/" + name + ".log", text, 15s);
  }
  // The first copy writes "instance 0" before it listens for hand-overs: on
  // a loaded machine a second copy (or a stop) may come in between. True
  // once its socket takes a connection (closed at once, as a copy that
  // changed its mind would).
  bool WaitForListening() {
    const std::string path = runtime_ + "/scribeplot.sock";
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < deadline) {
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      const bool listening = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(fd);
      if (listening) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // A second copy with these arguments hands them over and ends quietly.
  void HandOver(const std::string& name, const std::vector<std::string>& args) {
    auto copy = Run(name, args);
    ASSERT_TRUE(copy->started());
    EXPECT_EQ(copy->WaitExit(45s), 0);
    EXPECT_EQ(Log(name), "instance 1\nhanded over\nexit 0\n");
    EXPECT_EQ(Errors(name), "");
  }
  // A second copy whose file the first copy's window refused: exit 1, and
  // the refusal (the first copy's message box: title, then text) on its
  // standard error.
  void Refused(const std::string& name, const std::vector<std::string>& args, const std::string& box) {
    auto copy = Run(name, args);
    ASSERT_TRUE(copy->started());
    EXPECT_EQ(copy->WaitExit(45s), 1);
    EXPECT_EQ(Log(name), "instance 1\nrefused\nexit 1\n");
    const std::string errors = Errors(name);
    EXPECT_NE(errors.find("did not take the file"), std::string::npos) << errors;
    EXPECT_NE(errors.find(box), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Only one copy"), std::string::npos) << errors;
  }

  // What the two copies left, for a hand-over that went wrong: whether the
  // first still lives (a stopped one does), its lock and socket, and what
  // each copy wrote.
  std::string Situation(Program& first) {
    struct stat st;
    return std::string("first copy ") + (first.Running() ? "alive" : "gone") + "; lock " +
           (stat((runtime_ + "/scribeplot.lock").c_str(), &st) == 0 ? "there" : "missing") + ", socket " +
           (stat((runtime_ + "/scribeplot.sock").c_str(), &st) == 0 ? "there" : "missing") + "\nfirst log:\n" +
           Log("first") + "first errors:\n" + Errors("first") + "second log:\n" + Log("second") +
           "second errors:\n" + Errors("second");
  }

  std::string dir_, runtime_, config_, text_, other_;
};

const char kHoldsAText[] = "box 16|Scribeplot contains a File !|";
const char kNotFound[] = "box 48|File System|";
const char kHoldsATextRefusal[] = "Scribeplot contains a File !\n";
const char kNotFoundRefusal[] = "File System\n";

TEST_F(TwoCopies, ASecondCopyHandsItsFileToTheFirst) {
  auto first = Run("first");
  ASSERT_TRUE(WaitForLog("first", "instance 0\n")) << Log("first");
  ASSERT_TRUE(WaitForListening()) << Log("first");
  HandOver("second", {text_});
  // The first copy took the file as a drop and now holds its text: the next
  // file handed over is refused with message 6, as a second drop would be,
  // there and in the copy that handed it.
  Refused("third", {other_}, kHoldsATextRefusal);
  EXPECT_TRUE(WaitForLog("first", kHoldsAText)) << Log("first");
  EXPECT_EQ(Log("first").find("box", Log("first").find(kHoldsAText) + 1), std::string::npos) << Log("first");
  EXPECT_TRUE(first->Running());
}

TEST_F(TwoCopies, AFileNamedAtStartIsLoadedAsADrop) {
  auto first = Run("first", {text_, other_});
  ASSERT_TRUE(WaitForLog("first", "instance 0\n")) << Log("first");
  ASSERT_TRUE(WaitForListening()) << Log("first");
  Refused("second", {text_}, kHoldsATextRefusal);
  EXPECT_TRUE(WaitForLog("first", kHoldsAText)) << Log("first");
  EXPECT_TRUE(first->Running());
}

TEST_F(TwoCopies, AFileThatCannotBeLoadedGivesItsMessage) {
  // A missing file handed over: the first copy says why.
  auto first = Run("first");
  ASSERT_TRUE(WaitForLog("first", "instance 0\n")) << Log("first");
  ASSERT_TRUE(WaitForListening()) << Log("first");
  Refused("second", {dir_ + "/missing.txt"}, kNotFoundRefusal);
  EXPECT_TRUE(WaitForLog("first", kNotFound)) << Log("first");
  EXPECT_TRUE(first->Running());
}

// A FIFO named at start is refused at once with message 19: the program
// never waits for a writer.
TEST_F(TwoCopies, AFifoIsRefusedWithinASecond) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto first = Run("first", {fifo});
  ASSERT_TRUE(WaitForLog("first", "instance 0\n")) << Log("first");
  ASSERT_TRUE(WaitForListening()) << Log("first");
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitForLog("first", kNotFound)) << Log("first");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  // Still answering: the next file loads, and one more is refused as a second text.
  HandOver("second", {text_});
  Refused("third", {other_}, kHoldsATextRefusal);
  EXPECT_TRUE(WaitForLog("first", kHoldsAText)) << Log("first");
}

// Connections that send nothing, more than the queue holds and kept open:
// the first copy takes them without waiting on any, and a real hand-over
// among them is taken, never answered "only one copy".
TEST_F(TwoCopies, SilentConnectionsNeitherBlockNorCrowdOutAHandOver) {
  auto first = Run("first");
  ASSERT_TRUE(WaitForLog("first", "instance 0\n")) << Log("first");
  ASSERT_TRUE(WaitForListening()) << Log("first");
  const std::string path = runtime_ + "/scribeplot.sock";
  std::vector<int> silent;
  for (int i = 0; i < 50; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      silent.push_back(fd);
    else
      close(fd);  // the queue is full: the very moment a second copy meets
  }
  ASSERT_GE(silent.size(), 8u);
  HandOver("second", {text_});
  Refused("third", {other_}, kHoldsATextRefusal);
  for (int fd : silent) close(fd);
  EXPECT_TRUE(first->Running());
}

// A first copy busy for longer than a moment (stopped for 7 s, as in a long
// Save) answers the second copy once it goes on, with the verdict.
TEST_F(TwoCopies, ABusyFirstCopyStillGivesItsVerdict) {
  auto first = Run("first");
  ASSERT_TRUE(WaitForLog("first", "instance 0\n")) << Log("first");
  ASSERT_TRUE(WaitForListening()) << Log("first");
  ASSERT_EQ(kill(first->pid(), SIGSTOP), 0);
  auto second = Run("second", {text_});
  std::this_thread::sleep_for(7s);
  EXPECT_TRUE(second->Running()) << Situation(*first);
  ASSERT_EQ(kill(first->pid(), SIGCONT), 0);
  EXPECT_EQ(second->WaitExit(30s), 0) << Situation(*first);
  EXPECT_EQ(Log("second"), "instance 1\nhanded over\nexit 0\n");
  Refused("third", {other_}, kHoldsATextRefusal);
}

// A first copy that gives no verdict in time: message 77 in the second
// copy, exit 1, and never "only one copy".
TEST_F(TwoCopies, AFirstCopyThatNeverAnswersGivesMessage77) {
  auto first = Run("first");
  ASSERT_TRUE(WaitForLog("first", "instance 0\n")) << Log("first");
  ASSERT_TRUE(WaitForListening()) << Log("first");
  ASSERT_EQ(kill(first->pid(), SIGSTOP), 0);
  auto second = Run("second", {text_});
  EXPECT_EQ(second->WaitExit(60s), 1) << Situation(*first);
  kill(first->pid(), SIGCONT);
  const std::string log = Log("second");
  EXPECT_NE(log.find("box 48|No Answer|The running copy did not answer within\r30 seconds"), std::string::npos) << log;
  EXPECT_EQ(log.find("Only one copy"), std::string::npos) << log;
  EXPECT_NE(Errors("second").find("did not answer"), std::string::npos) << Errors("second");
}

TEST(DesktopCommandLine, HelpAndVersionNeedNoDisplay) {
  for (const char* arg : {"--help", "--version"}) {
    SCOPED_TRACE(arg);
    std::string out = testing_support::TempDir("help") + "/out.txt";
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '" +
                          std::string(SCRIBEPLOT_BINARY_DIR) + "/scribeplot' " + arg + " > '" + out + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string text = testing_support::ReadFile(out);
    if (std::string(arg) == "--version")
      EXPECT_EQ(text, "scribeplot (Scribeplot) 3.0\n");
    else
      EXPECT_EQ(text.rfind("usage: scribeplot [FILE...]\n", 0), 0u) << text;
  }
}

// With Qt's options among them, --help is answered once Qt took its own; an
// option neither knows is a usage error (exit 2), and nothing starts.
TEST(DesktopCommandLine, QtOptionsFirstThenOurs) {
  const std::string dir = testing_support::TempDir("options");
  // A runtime folder Qt takes (0700); it would make one of its own in the
  // temporary folder instead.
  ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
  // timeout: a copy that started its window instead would never end.
  const std::string program =
      "XDG_RUNTIME_DIR='" + dir + "' timeout 20 '" + std::string(SCRIBEPLOT_BINARY_DIR) + "/scribeplot'";
  struct Row {
    std::string args;
    int status;
    std::string start;  // of what it printed
  } rows[] = {
      {"-platform offscreen --help", 0, "usage: scribeplot [FILE...]\n\nScribeplot turns"},
      {"--version -platform offscreen", 0, "scribeplot (Scribeplot) 3.0\n"},
      {"-platform offscreen -z", 2, "scribeplot: unknown option -z\nusage: scribeplot [FILE...]\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.args);
    std::string out = dir + "/out.txt";
    int status = std::system((program + " " + r.args + " > '" + out + "' 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), r.status);
    std::string text = testing_support::ReadFile(out);
    // Qt may say something of its own first; ours starts a line.
    size_t at = text.find(r.start);
    EXPECT_TRUE(at != std::string::npos && (at == 0 || text[at - 1] == '\n')) << text;
  }
}

// Another user's process that made our folder under the shared temporary
// folder first and holds a lock in it, until the object ends.
class OtherUsersLock {
 public:
  explicit OtherUsersLock(const std::string& folder) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      bool ok = setresgid(testing_support::kOtherGroup, testing_support::kOtherGroup, testing_support::kOtherGroup) == 0 &&
                setresuid(testing_support::kOtherUser, testing_support::kOtherUser, testing_support::kOtherUser) == 0 &&
                mkdir(folder.c_str(), 0777) == 0 && chmod(folder.c_str(), 0777) == 0;
      const int fd = ok ? open((folder + "/scribeplot.lock").c_str(), O_RDWR | O_CREAT, 0666) : -1;
      ok = fd >= 0 && fchmod(fd, 0666) == 0 && flock(fd, LOCK_EX) == 0;
      if (write(ready[1], ok ? "1" : "0", 1) != 1) _exit(1);
      char byte;
      while (read(release[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 0;
    holding_ = read(ready[0], &answer, 1) == 1 && answer == '1';
    close(ready[0]);
  }
  ~OtherUsersLock() {
    if (release_ >= 0) close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

// Without a private folder for the lock (another user made the shared one
// first and holds a lock there, or planted a link, or it is a link), the
// first copy runs on a lock in the configuration folder and says once that
// hand-over is off; a second copy, also one with a file, is refused: two
// copies never run at once, and nothing is made through another's link.
TEST(InstanceTest, WithoutAPrivateFolderTheLockIsInTheConfigurationFolderAndHandOverIsOff) {
  if (!testing_support::WhyNoOtherUser().empty()) GTEST_SKIP() << testing_support::WhyNoOtherUser();
  enum Kind { HoldsLock, LinkedLock, LinkToTheirs };
  struct Row {
    const char* name;
    Kind kind;
  } rows[] = {{"made first by another user, who holds a lock in it", HoldsLock},
              {"made first by another user, the lock a link to our file", LinkedLock},
              {"a link to another user's folder", LinkToTheirs}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string dir = testing_support::TempDir("noprivate" + std::to_string(r.kind));
    ::chmod(dir.c_str(), 0755);
    const std::string shared = dir + "/tmp";
    const std::string config = dir + "/config";
    const std::string victim = dir + "/bash_profile";
    ASSERT_TRUE(testing_support::MakeStickyFolder(shared));
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    const std::string ours = shared + "/scribeplot-" + std::to_string(geteuid());
    const std::string theirs = shared + "/theirs";
    std::unique_ptr<OtherUsersLock> holder;
    if (r.kind == HoldsLock) {
      holder = std::make_unique<OtherUsersLock>(ours);
      ASSERT_TRUE(holder->holding());
    } else {
      ASSERT_TRUE(testing_support::AsOtherUser([&] {
        const std::string folder = r.kind == LinkToTheirs ? theirs : ours;
        return mkdir(folder.c_str(), 0777) == 0 && chmod(folder.c_str(), 0777) == 0 &&
               symlink(victim.c_str(), (folder + "/scribeplot.lock").c_str()) == 0 &&
               (r.kind != LinkToTheirs || symlink(theirs.c_str(), ours.c_str()) == 0);
      }));
    }
    const std::vector<std::string> env = {"TMPDIR=" + shared};
    const std::string text = testing_support::WriteFile(dir + "/a.txt", "a line\n");

    Program first("", config, dir + "/first.log", {}, env);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(WaitForText(dir + "/first.log", "instance 0\n", 15s)) << testing_support::ReadFile(dir + "/first.log");
    ASSERT_TRUE(WaitForText(dir + "/first.log", "box 64|No File Hand-over|Scribeplot could not find", 15s))
        << testing_support::ReadFile(dir + "/first.log");
    Program second("", config, dir + "/second.log", {text}, env);
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.WaitExit(15s), 0);
    const std::string log = testing_support::ReadFile(dir + "/second.log");
    EXPECT_EQ(log.find("instance 0\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("handed over"), std::string::npos) << log;
    EXPECT_NE(log.find("box 16|Scribeplot|Only one copy may run at a time.\n"), std::string::npos) << log;
    EXPECT_TRUE(first.Running());
    const std::string firstLog = testing_support::ReadFile(dir + "/first.log");
    EXPECT_EQ(firstLog.find("No File Hand-over"), firstLog.rfind("No File Hand-over")) << "said once";
    struct stat st;
    EXPECT_NE(lstat(victim.c_str(), &st), 0) << "the other user's link made nothing";
    EXPECT_EQ(lstat((config + "/scribeplot/scribeplot.lock").c_str(), &st), 0);
    first.Kill();
  }
}

}  // namespace
