// The rules of a batch's jobs that need no process: the memory grants, the
// progress line's text, the default number of jobs.
#include <gtest/gtest.h>
#include <sched.h>

#include "app/cli_jobs.h"

TEST(CliJobs, AJobStartsOnlyWhileTheImagesFitTheCapAndAloneAlways) {
  constexpr uint64_t kCap = 1000;
  struct Row {
    uint64_t need, granted;
    size_t running;
    bool starts;
  } rows[] = {
      {400, 0, 0, true},      // the first
      {400, 600, 2, true},    // fits exactly
      {401, 600, 2, false},   // one byte over
      {5000, 0, 0, true},     // larger than the cap, but alone
      {5000, 1, 1, false},    // larger than the cap, with another running
      {0, 1000, 3, true},     // nothing to make
      {1, 1000, 3, false},    // the cap is taken
      {1, 1200, 1, false},    // a lone large one is over the cap already
      {UINT64_MAX, 1, 1, false},  // no overflow in the sum
  };
  for (const Row& r : rows)
    EXPECT_EQ(CliMayStart(r.need, r.granted, r.running, kCap), r.starts)
        << r.need << " with " << r.granted << " granted to " << r.running;
}

TEST(CliJobs, AnImagesMemoryIsItsBitmapOfWholeRowsTwice) {
  // Rows of whole 32-bit words: 1 bit x 33 pixels is 8 bytes a row.
  EXPECT_EQ(CliImageBytes(33, 10, 1), 2u * 8 * 10);
  EXPECT_EQ(CliImageBytes(32, 10, 1), 2u * 4 * 10);
  EXPECT_EQ(CliImageBytes(3, 2, 24), 2u * 12 * 2);
  EXPECT_EQ(CliImageBytes(0, 10, 1), 0u);
  // The largest image the program makes: 32767 x 32767 at 24 bits, past 4 GB.
  EXPECT_EQ(CliImageBytes(32767, 32767, 24), 2ull * 98304 * 32767);
}

TEST(CliJobs, TheProgressLineCountsFilesDoneAndFailed) {
  EXPECT_EQ(CliProgressText(37, 200, 2), "37/200 files, 2 failed");
  EXPECT_EQ(CliProgressText(0, 3, 0), "0/3 files, 0 failed");
}

TEST(CliJobs, TheDefaultIsTheProcessorsThisProcessMayRunOn) {
  cpu_set_t set;
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_EQ(CliDefaultJobs(), static_cast<unsigned>(CPU_COUNT(&set)));
  // Pinned to one processor, one job.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(CliDefaultJobs(), 1u);
  ASSERT_EQ(::sched_setaffinity(0, sizeof set, &set), 0);
}
