// Memory blocks, files and the small kernel calls, with their fault switches.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/platform.h"
#include "platform/test_hooks.h"
#include "tests/support/test_support.h"

namespace platform {
// The block test reads this count before it allocates and after it frees, to show that nothing is
// left over.
int LiveGlobalBlocks();
}

using namespace testing_support;

// Faults outlive the call that sets them, so they are cleared after each test, even one that a
// failed ASSERT ended early; a fault not yet used up cannot reach the next test.
class KernelTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::ClearFaults(); }
};

TEST_F(KernelTest, BlocksLargerThan64KKeepTheirBytesAcrossReallocation) {
  // The count is compared with this starting value, not with zero, so blocks held elsewhere in the
  // process do not matter.
  int before = platform::LiveGlobalBlocks();
  HGLOBAL h = GlobalAlloc(GHND, 200000);
  ASSERT_NE(h, 0);
  EXPECT_EQ(GlobalSize(h), 200000u);
  BYTE* p = GlobalLock(h);
  for (DWORD i = 0; i < 200000; ++i) ASSERT_EQ(p[i], 0) << i;  // zero-filled
  // The last byte lies far past offset 65535, so a size or copy cut to 16 bits would lose this
  // mark when the block grows.
  p[199999] = 0xAB;
  GlobalUnlock(h);
  // The handle must stay the same, but the bytes may move, so the pointer is fetched again with a
  // new lock.
  ASSERT_EQ(GlobalReAlloc(h, 300000, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  p = GlobalLock(h);
  EXPECT_EQ(p[199999], 0xAB);
  EXPECT_EQ(p[299999], 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), 0);
  EXPECT_EQ(platform::LiveGlobalBlocks(), before);
  EXPECT_EQ(GlobalLock(h), nullptr);  // a freed handle names nothing
}

TEST_F(KernelTest, AllocationFaultsFailTheNextCalls) {
  // A count of 1 fails one call only: the first GlobalAlloc gives 0 and the second succeeds.
  platform::SetFault(platform::Fault::GlobalAlloc, 1);
  EXPECT_EQ(GlobalAlloc(GHND, 10), 0);
  HGLOBAL h = GlobalAlloc(GHND, 10);
  EXPECT_NE(h, 0);
  platform::SetFault(platform::Fault::GlobalReAlloc, 1);
  // The 0 is not stored in h, which still owns the old block and is needed to free it.
  EXPECT_EQ(GlobalReAlloc(h, 20, GMEM_MOVEABLE), 0);
  EXPECT_EQ(GlobalSize(h), 10u);  // the block is kept as it was
  GlobalFree(h);
}

TEST_F(KernelTest, FileRoundTripSizeAndSeek) {
  std::string dir = TempDir("kernel-files");
  std::string path = dir + "/a.bin";
  HFILE f = _lcreat(path.c_str(), 0);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(_lwrite(f, "hello", 5), 5);
  std::string big(100000, 'x');
  EXPECT_EQ(_hwrite(f, big.data(), static_cast<LONG>(big.size())), 100000);
  EXPECT_EQ(_lclose(f), 0);

  f = _lopen(path.c_str(), OF_READ | OF_SHARE_DENY_WRITE);
  ASSERT_NE(f, HFILE_ERROR);
  // Seeking to the end returns the file's size, 5 + 100000 = 100005, which shows that both writes
  // landed; the next seek goes back for the read.
  EXPECT_EQ(_llseek(f, 0, SEEK_FROM_END), 100005);
  EXPECT_EQ(_llseek(f, 0, SEEK_FROM_START), 0);
  // Five bytes are read into six zeroed ones, so the text stays terminated for the string
  // comparison.
  char buf[6] = {};
  EXPECT_EQ(_lread(f, buf, 5), 5);
  EXPECT_STREQ(buf, "hello");
  _lclose(f);
  EXPECT_EQ(_lopen((dir + "/missing").c_str(), OF_READ), HFILE_ERROR);
}

TEST_F(KernelTest, FileFaultsBehaveAsTheirRealFailures) {
  std::string dir = TempDir("kernel-faults");
  std::string path = dir + "/b.bin";
  platform::SetFault(platform::Fault::FileCreate, 1);
  EXPECT_EQ(_lcreat(path.c_str(), 0), HFILE_ERROR);

  // The fault was used up by the call above, so the same path can now be created.
  HFILE f = _lcreat(path.c_str(), 0);
  ASSERT_NE(f, HFILE_ERROR);
  platform::SetFault(platform::Fault::FileWriteShort, 1);
  EXPECT_LT(_hwrite(f, "0123456789", 10), 10);  // a full disk stores less
  _lclose(f);

  f = _lopen(path.c_str(), OF_READ);
  platform::SetFault(platform::Fault::FileRead, 1);
  char buf[4];
  EXPECT_EQ(_lread(f, buf, 4), FILE_IO_ERROR);
  _lclose(f);
}

TEST_F(KernelTest, CreatingInAFolderWithoutWritePermissionFails) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  std::string dir = TempDir("kernel-readonly");
  ::chmod(dir.c_str(), 0555);
  // EXPECT, not ASSERT, lets the test go on after a failure and give the folder its write
  // permission back.
  EXPECT_EQ(_lcreat((dir + "/c.bmp").c_str(), 0), HFILE_ERROR);
  ::chmod(dir.c_str(), 0755);
}

TEST_F(KernelTest, MulDivRoundsToNearest) {
  // Rounding is the same on both sides of zero: 13 * 72 / 96 is 9.75 and gives 10, and -13 gives
  // -10. A result that cannot be given is -1.
  struct Row { int16_t n, num, den, expected; } rows[] = {
      {13, 72, 96, 10},   // 9.75
      {12, 72, 96, 9},    // 9.0
      {11, 72, 96, 8},    // 8.25
      {-13, 72, 96, -10},
      {1, 1, 2, 1},       // a half rounds away from zero
      {5, 1, 0, -1},      // division by zero
      {30000, 30000, 1, -1},  // does not fit 16 bits
  };
  for (const Row& r : rows) EXPECT_EQ(MulDiv(r.n, r.num, r.den), r.expected) << r.n << "*" << r.num << "/" << r.den;
}

TEST_F(KernelTest, WinFlagsReportEnhancedModeUnlessTheFaultIsSet) {
  EXPECT_TRUE(GetWinFlags() & WF_ENHANCED);
  platform::SetFault(platform::Fault::NoEnhancedMode, 1);
  EXPECT_FALSE(GetWinFlags() & WF_ENHANCED);
  EXPECT_GT(GetFreeSpace(0), 0u);
}

TEST_F(KernelTest, FreeKilobytesAreNotHeldAtFourGigabytes) {
  unsigned long long kb = 0;
  FILE* f = std::fopen("/proc/meminfo", "r");
  ASSERT_NE(f, nullptr);
  char line[256];
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) break;
  std::fclose(f);
  // Memory moves on its own between the two readings; a tenth is plenty.
  double shown = GetFreeKilobytes();
  EXPECT_NEAR(shown, static_cast<double>(kb), static_cast<double>(kb) / 10);
  // Only a machine with more than 4194304 kB available can show that the figure is not capped
  // there.
  if (kb > 4ull * 1024 * 1024) { EXPECT_GT(shown, 4.0 * 1024 * 1024); }
}

TEST_F(KernelTest, AnsiLowerAndLstrcmp) {
  char name[] = "/Tmp/IMAGE.PCX";
  EXPECT_STREQ(AnsiLower(name), "/tmp/image.pcx");
  EXPECT_EQ(lstrcmp("pcx", "pcx"), 0);
  EXPECT_NE(lstrcmp("pcx", "bmp"), 0);
}

namespace {

// A stand-in program on PATH that writes its arguments to a file and ends.
std::string FakeProgram(const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name;
  // The script writes its own path and then each argument on a line of its own, to ran.txt in its
  // own folder, which it finds by cutting the last part off its path.
  WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"${0%/*}/ran.txt\"\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

// The started program runs on its own, so the file is polled every 10 ms, up to 500 times or about
// five seconds. Text counts only once it ends in a newline; a timeout gives an empty string.
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    std::string text = ReadFile(path);
    if (!text.empty() && text.back() == '\n') return text;
    ::usleep(10000);
  }
  return "";
}

}  // namespace

TEST_F(KernelTest, WinExecStartsTheClipboardViewerForClipbrdWithoutAShell) {
  const std::string dir = TempDir("winexec");
  FakeProgram(dir, "scribeplot-clipview");
  const char* old = std::getenv("PATH");
  // Copied because the setenv below may invalidate the pointer getenv returned.
  const std::string kept = old ? old : "";
  ::setenv("PATH", dir.c_str(), 1);
  struct Case {
    const char* command;
    const char* args;  // what the program received after its own name
  } cases[] = {
      {"clipbrd.exe", ""},
      {"CLIPBRD.EXE", ""},
      {"clipbrd", ""},
      {"clipbrd.exe $(touch hacked) ; *", "$(touch\nhacked)\n;\n*\n"},  // split at blanks only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Without this, the wait below could accept the output of the case before.
    std::remove((dir + "/ran.txt").c_str());
    EXPECT_GT(WinExec(c.command, SW_SHOW), 31);
    EXPECT_GT(platform::LastWinExecProcess(), 0);
    EXPECT_EQ(WaitForFile(dir + "/ran.txt"), dir + "/scribeplot-clipview\n" + c.args);
  }

  // PATH holds only this folder, so removing the program leaves nothing to find there.
  std::remove((dir + "/scribeplot-clipview").c_str());
  EXPECT_LE(WinExec("clipbrd.exe", SW_SHOW), 31) << "no viewer anywhere";
  platform::SetFault(platform::Fault::WinExec, 1);
  // The viewer is put back so that the 2 comes from the fault and not from a missing program.
  FakeProgram(dir, "scribeplot-clipview");
  EXPECT_EQ(WinExec("clipbrd.exe", SW_SHOW), 2);
  ::setenv("PATH", kept.c_str(), 1);
}
