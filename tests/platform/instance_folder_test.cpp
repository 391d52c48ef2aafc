// The folder of the instance lock and the hand-over socket: used only when
// it is ours, a real folder and of mode 0700; else the lock goes to the
// configuration folder and there is no hand-over. Folders made first by a
// second user, and links, are refused for real.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/file_handover.h"
#include "platform/startup.h"
#include "tests/support/other_user.h"
#include "tests/support/test_support.h"

using testing_support::AsOtherUser;
using testing_support::kOtherUser;
using testing_support::MakeStickyFolder;
using testing_support::TempDir;
using testing_support::WhyNoOtherUser;

namespace fs = std::filesystem;

namespace {

TEST(PrivateFolderRuleTest, OnlyOurOwnRealFolderOfMode0700) {
  constexpr unsigned kUs = 1000, kOther = 1001;
  struct Row {
    const char* name;
    unsigned mode, owner;
    const char* problem;
  } rows[] = {
      {"ours, 0700", S_IFDIR | 0700, kUs, ""},
      {"another user's, 0700", S_IFDIR | 0700, kOther, "it belongs to user 1001"},
      {"ours but open to the group", S_IFDIR | 0750, kUs, "its mode is 0750, not 0700"},
      {"ours but writable by all", S_IFDIR | 0777, kUs, "its mode is 0777, not 0700"},
      {"ours but sticky", S_IFDIR | 01700, kUs, "its mode is 1700, not 0700"},
      {"ours but not even ours to write", S_IFDIR | 0500, kUs, "its mode is 0500, not 0700"},
      {"a symbolic link", S_IFLNK | 0777, kUs, "it is a symbolic link"},
      {"a file", S_IFREG | 0700, kUs, "it is not a folder"},
  };
  for (const Row& r : rows) EXPECT_EQ(platform::PrivateFolderProblem(r.mode, r.owner, kUs), r.problem) << r.name;
}

// Sets an environment variable for one test (unset for nullopt) and puts the
// old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// True when someone holds the lock on the file (we cannot take it too).
bool LockIsHeld(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

class InstanceFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TempDir("if");  // short: the socket's path must fit 107 bytes
    ::chmod(dir_.c_str(), 0755);
    shared_ = dir_ + "/tmp";  // stands in for /tmp
    config_ = dir_ + "/config";
    ASSERT_TRUE(MakeStickyFolder(shared_));
    ASSERT_EQ(::mkdir(config_.c_str(), 0700), 0);
    ours_ = shared_ + "/scribeplot-" + std::to_string(::geteuid());
  }
  void TearDown() override { platform::Stop(); }
  void StartPlatform() {
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    platform::Start(platform::Mode::Headless, argc, argv);
  }
  std::string dir_, shared_, config_, ours_;
};

// With no runtime folder, the one under the shared temporary folder is made
// 0700 and holds the lock and the socket.
TEST_F(InstanceFolderTest, WithoutARuntimeFolderOurOwnIsMadeUnderTheSharedOne) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt), tmp("TMPDIR", shared_), config("XDG_CONFIG_HOME", config_);
  StartPlatform();
  const mode_t oldMask = ::umask(0);
  EXPECT_EQ(platform::AcquireInstanceLock(), 0);
  ::umask(oldMask);
  struct stat st{};
  ASSERT_EQ(::lstat(ours_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(LockIsHeld(ours_ + "/scribeplot.lock"));
  EXPECT_FALSE(platform::InstanceHandoverOff());
  EXPECT_EQ(platform::HandoverSocketPath(), ours_ + "/scribeplot.sock");
  EXPECT_TRUE(platform::ListenForHandedFiles());
  platform::StopListening();
}

// Each folder another user made first, or that is a link, or that is too
// open, is refused: the lock goes to the configuration folder, nothing is
// made through the other user's folder, and there is no socket.
TEST_F(InstanceFolderTest, AFolderThatIsNotOursOrIsALinkIsRefused) {
  if (!WhyNoOtherUser().empty()) GTEST_SKIP() << WhyNoOtherUser();
  const std::string victim = dir_ + "/victim_profile";  // where the other user's link points
  const std::string mine = dir_ + "/mine";             // a private folder of ours
  ASSERT_EQ(::mkdir(mine.c_str(), 0700), 0);
  struct Row {
    const char* name;
    std::function<bool()> prepare;  // makes the shared folder's scribeplot-<uid>
    std::optional<std::string> runtime;
  } rows[] = {
      {"made first by another user, the lock a link to our file",
       [&] {
         return AsOtherUser([&] {
           return ::mkdir(ours_.c_str(), 0777) == 0 && ::chmod(ours_.c_str(), 0777) == 0 &&
                  ::symlink(victim.c_str(), (ours_ + "/scribeplot.lock").c_str()) == 0;
         });
       },
       std::nullopt},
      {"made first by another user, mode 0700",
       [&] { return AsOtherUser([&] { return ::mkdir(ours_.c_str(), 0700) == 0; }); }, std::nullopt},
      {"another user's link to a folder of ours",
       [&] { return AsOtherUser([&] { return ::symlink(mine.c_str(), ours_.c_str()) == 0; }); },
       std::nullopt},
      {"our own link to a folder of ours", [&] { return ::symlink(mine.c_str(), ours_.c_str()) == 0; },
       std::nullopt},
      {"the runtime folder is another user's, the shared one a link",
       [&] {
         return ::mkdir((dir_ + "/theirs").c_str(), 0700) == 0 &&
                ::chown((dir_ + "/theirs").c_str(), kOtherUser, kOtherUser) == 0 &&
                ::symlink(mine.c_str(), ours_.c_str()) == 0;
       },
       dir_ + "/theirs"},
      {"the runtime folder is ours but 0755, the shared one a link",
       [&] {
         return ::mkdir((dir_ + "/open").c_str(), 0755) == 0 && ::chmod((dir_ + "/open").c_str(), 0755) == 0 &&
                ::symlink(mine.c_str(), ours_.c_str()) == 0;
       },
       dir_ + "/open"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(ours_);
    fs::remove(ours_);
    fs::remove_all(config_ + "/scribeplot");
    ASSERT_TRUE(r.prepare());
    ScopedEnv runtime("XDG_RUNTIME_DIR", r.runtime), tmp("TMPDIR", shared_), config("XDG_CONFIG_HOME", config_);
    StartPlatform();
    EXPECT_EQ(platform::AcquireInstanceLock(), 0) << "this copy runs";
    EXPECT_TRUE(platform::InstanceHandoverOff());
    EXPECT_TRUE(LockIsHeld(config_ + "/scribeplot/scribeplot.lock")) << "locked in the configuration folder";
    EXPECT_FALSE(Exists(victim)) << "nothing made through the other user's link";
    EXPECT_FALSE(Exists(mine + "/scribeplot.lock")) << "nothing made through a link";
    if (r.runtime) {
      EXPECT_FALSE(Exists(*r.runtime + "/scribeplot.lock"));
    }
    EXPECT_EQ(platform::HandoverSocketPath(), "");
    EXPECT_FALSE(platform::ListenForHandedFiles()) << "no socket without a private folder";
    EXPECT_FALSE(platform::HandFilesToRunningCopy({dir_ + "/any.txt"}, 500));
    platform::Stop();
    EXPECT_FALSE(LockIsHeld(config_ + "/scribeplot/scribeplot.lock")) << "Stop releases it";
  }
}

}  // namespace
