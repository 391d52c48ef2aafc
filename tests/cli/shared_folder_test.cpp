// scribeplot-render saving into a sticky folder that every user may write:
// another user's link or FIFO at the name is refused with the file-creation
// message (the tool neither follows the link nor waits on the FIFO), while
// a FIFO of our own is written, waiting for its reader.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "tests/cli/cli_fixture.h"
#include "tests/support/other_user.h"

using namespace testing_support;
using cli_process::CliProcess;
using cli_process::Outcome;
using namespace std::chrono_literals;

namespace {

const std::string kNotCreated =
    "File System: The File System did not allow creation of the file. The disk is most "
    "likely full, or, in the case of a floppy, not inserted properly. Finally, there could "
    "be a hardware problem.\n";

// Runs the tool; when it has not ended within the time, a reader is opened
// on the FIFO so that it can end, and `waited` says so.
Outcome RunReleasing(const std::function<Outcome()>& run, const std::string& fifo, bool* waited) {
  auto done = std::async(std::launch::async, run);
  *waited = done.wait_for(20s) != std::future_status::ready;
  int reader = -1;
  if (*waited) reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  Outcome o = done.get();
  if (reader >= 0) ::close(reader);
  return o;
}

TEST_F(CliProcess, AnotherUsersLinkOrFifoInAStickyFolderIsRefused) {
  if (!WhyNoOtherUser().empty()) GTEST_SKIP() << WhyNoOtherUser();
  ::chmod(dir_.c_str(), 0755);
  const std::string shared = dir_ + "/tmp";
  ASSERT_TRUE(MakeStickyFolder(shared));
  const std::string victim = WriteFile(dir_ + "/bashrc", "export PS1='$ '\n");
  ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
  const std::string link = shared + "/report.bmp", fifo = shared + "/pipe.bmp";
  ASSERT_TRUE(AsOtherUser([&] {
    return ::symlink(victim.c_str(), link.c_str()) == 0 && ::mkfifo(fifo.c_str(), 0666) == 0;
  }));

  Outcome o = Run({text_, "-o", link, "--no-settings"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, kNotCreated + link + ": Permission denied\n");
  EXPECT_EQ(ReadFile(victim), "export PS1='$ '\n");
  struct stat st{};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  bool waited = false;
  o = RunReleasing([&] { return Run({text_, "-o", fifo, "--no-settings"}); }, fifo, &waited);
  EXPECT_FALSE(waited) << "the tool waited for a reader of another user's FIFO";
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, kNotCreated + fifo + ": Permission denied\n");
}

TEST_F(CliProcess, AFifoOfOurOwnIsWrittenForItsReader) {
  const std::string fifo = dir_ + "/pipe.bmp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto tool = std::async(std::launch::async, [&] { return Run({text_, "-o", fifo, "--no-settings"}); });
  std::this_thread::sleep_for(200ms);  // the tool waits for its reader
  const std::string image = ReadFile(fifo);
  Outcome o = tool.get();
  EXPECT_EQ(o.status, 0) << o.err;
  ASSERT_GE(image.size(), 62u);
  EXPECT_EQ(image.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<unsigned char>(image[2]) | static_cast<unsigned char>(image[3]) << 8 |
                static_cast<unsigned char>(image[4]) << 16,
            static_cast<int>(image.size()))
      << "the whole file came through";
}

}  // namespace
