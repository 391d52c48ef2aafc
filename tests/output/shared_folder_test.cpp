// Saving into folders that other users share, and Saves that are killed:
// another user's link or FIFO at the name is refused as the kernel's
// sticky-folder rules refuse it, the desktop program never waits on a FIFO,
// and a killed Save leaves nothing beside its target.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "output/image_file_out.h"
#include "output/image_formats.h"
#include "platform/file_paths.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "state/ids.h"
#include "tests/output/image_readers.h"
#include "tests/support/other_user.h"
#include "tests/support/saved_images.h"
#include "tests/support/test_support.h"

using namespace readers;
using testing_support::AsOtherUser;
using testing_support::kOtherUser;
using testing_support::MakeStickyFolder;
using testing_support::NamesIn;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WhyNoOtherUser;
using testing_support::WriteFile;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const DWORD kNotCreated = ResultPair(TITLE_FILESYSTEM, 16);

bool IsBmpOfWidth(const std::string& bytes, int width) {
  Image img;
  std::string why;
  return DecodeBmp(bytes, &img, &why) && img.width == width;
}

class SharedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ::chmod(dir_.c_str(), 0755);
    image_ = Packed(OUTPUT_BMP, 24, 9, 1);
    ASSERT_NE(image_, 0);
  }
  void TearDown() override {
    GlobalFree(image_);
    platform::ClearFaults();
    platform::SetDeviceWrites(platform::DeviceWrites::Wait);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Saves the test's image; the outcome and the reason of a refusal.
  DWORD Save(const std::string& path, DWORD* reason = nullptr) {
    SetLastError(0);
    const DWORD result = WriteImageFile(OUTPUT_BMP, image_, path.c_str());
    if (reason) *reason = GetLastError();
    return result;
  }
  std::string dir_;
  HGLOBAL image_ = 0;
};

// The rule itself, in the kernel's terms: in a sticky folder every user may
// write, only a link (or FIFO) that is ours or the folder owner's.
TEST(StickyFolderRuleTest, FollowsOnlyWhatTheKernelsProtectedRuleFollows) {
  constexpr unsigned kRoot = 0, kAlice = 1000, kBob = 1001;
  struct Row {
    const char* name;
    unsigned owner, folderMode, folderOwner, us;
    bool allowed;
  } rows[] = {
      {"another user's link in /tmp, followed by root", kBob, S_IFDIR | 01777, kRoot, kRoot, false},
      {"another user's link in /tmp", kBob, S_IFDIR | 01777, kRoot, kAlice, false},
      {"our own link in /tmp", kAlice, S_IFDIR | 01777, kRoot, kAlice, true},
      {"the folder owner's link in his sticky folder", kBob, S_IFDIR | 01777, kBob, kAlice, true},
      {"sticky and set-group-id, writable by all", kBob, S_IFDIR | 03777, kRoot, kAlice, false},
      {"writable by all but not sticky", kBob, S_IFDIR | 0777, kRoot, kAlice, true},
      {"sticky but writable only by the group", kBob, S_IFDIR | 01775, kRoot, kAlice, true},
      {"sticky, writable by the owner alone", kBob, S_IFDIR | 01755, kRoot, kAlice, true},
      {"an ordinary folder of another user", kBob, S_IFDIR | 0755, kBob, kAlice, true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(platform::StickyFolderAllows(r.owner, r.folderMode, r.folderOwner, r.us), r.allowed)
        << r.name;
}

// For real: links made by a second user and by us, in shared and private
// folders, at the name a root-owned private file is saved through.
TEST_F(SharedFolderTest, AnotherUsersLinkInAStickyFolderIsRefusedOthersAreFollowed) {
  if (!WhyNoOtherUser().empty()) GTEST_SKIP() << WhyNoOtherUser();
  struct Row {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    bool linkByOther;
    bool followed;
  } rows[] = {
      {"another user's link in a sticky folder", 01777, 0, true, false},
      {"our link in a sticky folder", 01777, 0, false, true},
      {"the folder owner's link in his sticky folder", 01777, kOtherUser, true, true},
      {"another user's link in a folder without the sticky bit", 0777, 0, true, true},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string folder = Path("shared" + std::to_string(n));
    const std::string victim = Path("victim" + std::to_string(n++));
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), r.folderOwner, r.folderOwner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), r.folderMode), 0);
    WriteFile(victim, "root's own settings");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    const std::string link = folder + "/report.bmp";
    auto makeLink = [&] { return ::symlink(victim.c_str(), link.c_str()) == 0; };
    ASSERT_TRUE(r.linkByOther ? AsOtherUser(makeLink) : makeLink());

    DWORD reason = 0;
    const DWORD result = Save(link, &reason);
    struct stat st{};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"report.bmp"}) << "nothing beside it";
    ASSERT_EQ(::stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (r.followed) {
      EXPECT_EQ(result, kResultOk);
      EXPECT_TRUE(IsBmpOfWidth(ReadFile(victim), 24)) << "the target behind the link is replaced";
    } else {
      EXPECT_EQ(result, kNotCreated);
      EXPECT_EQ(reason, static_cast<DWORD>(EACCES));
      EXPECT_EQ(ReadFile(victim), "root's own settings");
    }
  }
}

// A link behind our own link is judged in its own folder; a loop ends.
TEST_F(SharedFolderTest, EveryLinkOfAChainIsJudgedAndALoopIsRefused) {
  if (!WhyNoOtherUser().empty()) GTEST_SKIP() << WhyNoOtherUser();
  const std::string shared = Path("shared");
  ASSERT_TRUE(MakeStickyFolder(shared));
  const std::string victim = Path("victim");
  WriteFile(victim, "keep");
  ASSERT_TRUE(AsOtherUser([&] { return ::symlink(victim.c_str(), (shared + "/x.bmp").c_str()) == 0; }));
  ASSERT_EQ(::symlink((shared + "/x.bmp").c_str(), Path("mine.bmp").c_str()), 0);
  DWORD reason = 0;
  EXPECT_EQ(Save(Path("mine.bmp"), &reason), kNotCreated);
  EXPECT_EQ(reason, static_cast<DWORD>(EACCES));
  EXPECT_EQ(ReadFile(victim), "keep");

  ASSERT_EQ(::symlink("loop-b.bmp", Path("loop-a.bmp").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a.bmp", Path("loop-b.bmp").c_str()), 0);
  EXPECT_EQ(Save(Path("loop-a.bmp"), &reason), kNotCreated);
  EXPECT_EQ(reason, static_cast<DWORD>(ELOOP));
}

// Everything a descriptor holds for reading now (it is made non-blocking).
std::string Drain(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

// One of our descriptors named through /proc (/dev/fd/N, /proc/self/fd/N)
// is written through, by either program, though its link names no file; a
// link to one that another user put in a sticky folder is refused as any
// such link is, ours there is followed; a descriptor not open for writing,
// or not open at all, is EBADF.
TEST_F(SharedFolderTest, OurDescriptorsAreWrittenThroughUnderTheLinkRule) {
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  const std::string writeEnd = std::to_string(pipe[1]);
  for (platform::DeviceWrites writes : {platform::DeviceWrites::Wait, platform::DeviceWrites::NeverWait}) {
    SCOPED_TRACE(writes == platform::DeviceWrites::Wait ? "scribeplot-render" : "the desktop program");
    platform::SetDeviceWrites(writes);
    for (const std::string& name : {"/dev/fd/" + writeEnd, "/proc/self/fd/" + writeEnd}) {
      DWORD reason = 0;
      EXPECT_EQ(platform::NamedDescriptor(name.c_str()), pipe[1]) << name;
      EXPECT_EQ(Save(name, &reason), kResultOk) << name << " " << reason;
      EXPECT_TRUE(IsBmpOfWidth(Drain(pipe[0]), 24)) << name;
    }
  }
  platform::SetDeviceWrites(platform::DeviceWrites::Wait);
  EXPECT_EQ(platform::NamedDescriptor(Path("pic.bmp").c_str()), -1);

  if (WhyNoOtherUser().empty()) {
    const std::string shared = Path("shared");
    ASSERT_TRUE(MakeStickyFolder(shared));
    const std::string theirs = shared + "/theirs.bmp", ours = shared + "/ours.bmp";
    const std::string target = "/dev/fd/" + writeEnd;
    ASSERT_TRUE(AsOtherUser([&] { return ::symlink(target.c_str(), theirs.c_str()) == 0; }));
    ASSERT_EQ(::symlink(target.c_str(), ours.c_str()), 0);
    DWORD reason = 0;
    EXPECT_EQ(Save(theirs, &reason), kNotCreated);
    EXPECT_EQ(reason, static_cast<DWORD>(EACCES));
    EXPECT_EQ(platform::NamedDescriptor(theirs.c_str()), -1);
    EXPECT_EQ(Drain(pipe[0]), "") << "nothing went through another user's link";
    EXPECT_EQ(Save(ours, &reason), kResultOk);
    EXPECT_TRUE(IsBmpOfWidth(Drain(pipe[0]), 24));
    EXPECT_EQ(NamesIn(shared), (std::vector<std::string>{"ours.bmp", "theirs.bmp"}));
  }

  DWORD reason = 0;
  EXPECT_EQ(Save("/dev/fd/" + std::to_string(pipe[0]), &reason), kNotCreated) << "the reading end";
  EXPECT_EQ(reason, static_cast<DWORD>(EBADF));
  ::close(pipe[0]);
  ::close(pipe[1]);
  // A closed number: whatever the save itself opens may take it meanwhile.
  EXPECT_EQ(Save("/dev/fd/" + writeEnd, &reason), kNotCreated) << "a closed descriptor";
  EXPECT_EQ(reason, static_cast<DWORD>(EBADF));
}

// Runs a save on another thread; when it has not returned within the time,
// a reader is opened on the FIFO so that it can end, and false is returned.
bool SavesWithoutWaiting(const std::string& fifo, const std::function<DWORD()>& save, DWORD* result) {
  auto done = std::async(std::launch::async, save);
  if (done.wait_for(5s) == std::future_status::ready) {
    *result = done.get();
    return true;
  }
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  done.wait();
  if (reader >= 0) ::close(reader);
  return false;
}

TEST_F(SharedFolderTest, AnotherUsersFifoInAStickyFolderIsRefusedWithoutWaiting) {
  if (!WhyNoOtherUser().empty()) GTEST_SKIP() << WhyNoOtherUser();
  const std::string shared = Path("shared");
  ASSERT_TRUE(MakeStickyFolder(shared));
  const std::string fifo = shared + "/report.bmp";
  ASSERT_TRUE(AsOtherUser([&] { return ::mkfifo(fifo.c_str(), 0666) == 0; }));
  for (platform::DeviceWrites writes : {platform::DeviceWrites::Wait, platform::DeviceWrites::NeverWait}) {
    SCOPED_TRACE(writes == platform::DeviceWrites::Wait ? "scribeplot-render" : "the desktop program");
    platform::SetDeviceWrites(writes);
    DWORD result = 0, reason = 0;
    ASSERT_TRUE(SavesWithoutWaiting(fifo, [&] { return Save(fifo, &reason); }, &result))
        << "the save waited for a reader of another user's FIFO";
    EXPECT_EQ(result, kNotCreated);
    EXPECT_EQ(reason, static_cast<DWORD>(EACCES));
    struct stat st{};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}

TEST_F(SharedFolderTest, TheDesktopProgramRefusesAFifoWithoutAReaderAndWritesOneWithAReader) {
  platform::SetDeviceWrites(platform::DeviceWrites::NeverWait);
  const std::string fifo = Path("pipe.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  DWORD result = 0, reason = 0;
  ASSERT_TRUE(SavesWithoutWaiting(fifo, [&] { return Save(fifo, &reason); }, &result))
      << "the desktop program waited for a reader";
  EXPECT_EQ(result, kNotCreated);
  EXPECT_EQ(reason, static_cast<DWORD>(ENXIO));

  // With a reader there, the image goes through the FIFO.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
  auto received = std::async(std::launch::async, [reader] {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    // Until a writer came and went (before one comes, a read finds the end).
    while ((n = ::read(reader, buffer, sizeof buffer)) > 0 || (n == 0 && bytes.empty())) {
      if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
      if (n == 0) std::this_thread::sleep_for(1ms);
    }
    ::close(reader);
    return bytes;
  });
  ASSERT_TRUE(SavesWithoutWaiting(fifo, [&] { return Save(fifo, &reason); }, &result));
  EXPECT_EQ(reason, 0u);
  EXPECT_EQ(result, kResultOk);
  EXPECT_TRUE(IsBmpOfWidth(received.get(), 24));
  struct stat st{};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A child writes a large image through the writer and is killed in the
// middle: beside the old target nothing stays. `prepare` runs in the child
// first; the names left in the folder are returned.
std::vector<std::string> KilledSave(const std::string& folder, const std::string& target,
                                    const std::function<void()>& prepare) {
  int ready[2];
  if (::pipe(ready) != 0) return {"no pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    prepare();
    ImageFileOut out;
    if (OpenImageFile(&out, (folder + "/" + target).c_str()) != kResultOk) ::_exit(1);
    std::string piece(1 << 20, 'x');
    for (int i = 0;; ++i) {
      if (!PutImageBytes(&out, piece.data(), static_cast<DWORD>(piece.size()))) ::_exit(2);
      if (i == 8) (void)!::write(ready[1], "w", 1);  // 8 MB in: kill me now
    }
  }
  ::close(ready[1]);
  char byte = 0;
  const bool writing = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!writing || !WIFSIGNALED(status)) return {"the child did not get to write"};
  return NamesIn(folder);
}

bool HasUnnamedFiles(const std::string& folder) {
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
#else
  return false;
#endif
}

TEST_F(SharedFolderTest, AKilledSaveLeavesNothingBesideTheTarget) {
  if (!HasUnnamedFiles(dir_)) GTEST_SKIP() << "this file system has no unnamed files (O_TMPFILE)";
  WriteFile(Path("big.bmp"), "the image saved before");
  for (int run = 0; run < 3; ++run)
    EXPECT_EQ(KilledSave(dir_, "big.bmp", [] {}), std::vector<std::string>{"big.bmp"}) << run;
  EXPECT_EQ(ReadFile(Path("big.bmp")), "the image saved before");
}

// Where the file system has no unnamed files, a killed Save leaves its
// named temporary file; once an hour old, the next Save there removes it,
// and only it.
TEST_F(SharedFolderTest, ANamedLeftoverOlderThanAnHourGoesAtTheNextSave) {
  WriteFile(Path("pic.bmp"), "old");
  const std::vector<std::string> left =
      KilledSave(dir_, "pic.bmp", [] { platform::SetFault(platform::Fault::NoUnnamedFiles); });
  ASSERT_EQ(left.size(), 2u) << "the named temporary file stays after the kill";
  const std::string leftover = left[0] == "pic.bmp" ? left[1] : left[0];
  ASSERT_EQ(leftover.rfind(".pic.bmp.", 0), 0u) << leftover;

  const time_t now = ::time(nullptr);
  auto age = [&](const std::string& name, time_t seconds) {
    struct timespec times[2] = {{now - seconds, 0}, {now - seconds, 0}};
    return ::utimensat(AT_FDCWD, Path(name).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
  };
  // Beside it: one just as old that is not ours by its name, and a fresh one.
  WriteFile(Path(".pic.bmp.abc12"), "five letters: not our pattern");
  WriteFile(Path(".other.bmp.abcdef"), "another target's");
  WriteFile(Path(".pic.bmp.Fresh1"), "a Save still writing");
  for (const std::string& name : {leftover, std::string(".pic.bmp.abc12"), std::string(".other.bmp.abcdef")})
    ASSERT_TRUE(age(name, 2 * 3600)) << name;
  ASSERT_TRUE(age(".pic.bmp.Fresh1", 30 * 60));

  EXPECT_EQ(Save(Path("pic.bmp")), kResultOk);
  EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{".other.bmp.abcdef", ".pic.bmp.Fresh1", ".pic.bmp.abc12",
                                                   "pic.bmp"}));
  EXPECT_TRUE(IsBmpOfWidth(ReadFile(Path("pic.bmp")), 24));
}

// The unnamed file keeps today's modes: a replaced file its own, a new one
// what the umask allows; and a failure at the commit leaves nothing.
TEST_F(SharedFolderTest, TheNamedAndTheUnnamedRoadKeepModesAndLeaveNothingOnFailure) {
  const mode_t oldMask = ::umask(027);
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    const std::string old = Path(named ? "old-n.bmp" : "old-u.bmp");
    const std::string fresh = Path(named ? "new-n.bmp" : "new-u.bmp");
    WriteFile(old, "old");
    ASSERT_EQ(::chmod(old.c_str(), 0604), 0);
    if (named) platform::SetFault(platform::Fault::NoUnnamedFiles);
    EXPECT_EQ(Save(old), kResultOk);
    EXPECT_EQ(Save(fresh), kResultOk);
    struct stat st{};
    ASSERT_EQ(::stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    platform::SetFault(platform::Fault::FileCommit, 1);
    EXPECT_EQ(Save(old), ResultPair(TITLE_FILESYSTEM, 17));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EIO));
    platform::ClearFaults();
    EXPECT_TRUE(IsBmpOfWidth(ReadFile(old), 24));
  }
  EXPECT_EQ(NamesIn(dir_), (std::vector<std::string>{"new-n.bmp", "new-u.bmp", "old-n.bmp", "old-u.bmp"}));
  ::umask(oldMask);
}

}  // namespace
