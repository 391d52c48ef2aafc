// The tests' own print system: it is private to the test, holds the queues
// it was given, keeps the jobs sent to it, and leaves nothing behind.
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/print_system.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::PrintSystem;

// Neither fixture adds code: each only gives its tests a suite name of their own, while Cups()
// comes from the support class it derives from.
class PrintSystemFixtureTest : public testing_support::PrintSystemTest {};
class EmptyPrintSystemFixtureTest : public testing_support::EmptyPrintSystemTest {};

TEST_F(PrintSystemFixtureTest, HasItsTwoQueuesWithPdfAsTheDefault) {
  std::string out;
  ASSERT_EQ(Cups().Run({"lpstat", "-d"}, &out), 0) << out;
  EXPECT_NE(out.find("system default destination: PDF"), std::string::npos) << out;
  ASSERT_EQ(Cups().Run({"lpstat", "-v"}, &out), 0) << out;
  EXPECT_NE(out.find("device for PDF: cups-pdf:/"), std::string::npos) << out;
  EXPECT_NE(out.find("device for Draft: "), std::string::npos) << out;
}

// The PPD cupsd took for the queue lists 75, 150 and 300 dpi in that order,
// 150 by default.
TEST_F(PrintSystemFixtureTest, DraftQueueOffersItsThreeResolutions) {
  // QueuePpd() yields a path, so the text searched below is what the file holds on disk.
  std::string ppd = testing_support::ReadFile(Cups().QueuePpd("Draft"));
  EXPECT_NE(ppd.find("*DefaultResolution: 150dpi\n"), std::string::npos) << ppd;
  std::size_t at75 = ppd.find("*Resolution 75dpi/");
  std::size_t at150 = ppd.find("*Resolution 150dpi/");
  std::size_t at300 = ppd.find("*Resolution 300dpi/");
  ASSERT_NE(at75, std::string::npos) << ppd;
  EXPECT_LT(at75, at150);
  EXPECT_LT(at150, at300);
  // npos is the largest size_t, so the comparisons above catch a missing 150 entry (npos is not
  // less than anything) but would accept a missing 300 entry; this check covers that case.
  EXPECT_NE(at300, std::string::npos);
  EXPECT_NE(ppd.find("HWResolution[300 300]"), std::string::npos);
}

TEST_F(PrintSystemFixtureTest, TalksOnlyThroughItsOwnSocket) {
  const char* server = std::getenv("CUPS_SERVER");
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(std::string(server), Cups().Socket());
  // rfind with start 0 can match only at the very beginning, so a result of 0 means "starts with";
  // the folder check further down uses the same form with NE for "does not start with".
  EXPECT_EQ(Cups().Socket().rfind(Cups().Folder() + "/", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(Cups().Socket()));
  EXPECT_NE(Cups().Folder().rfind("/etc/cups", 0), 0u);
}

TEST_F(PrintSystemFixtureTest, KeepsTheFileOfAJobSentToAHeldQueue) {
  // The queue is disabled before lp runs, so the job waits with its file; a job already printed
  // might have no file left to compare.
  ASSERT_TRUE(Cups().DisableQueue("Draft")) << Cups().WhyNot();
  std::string dir = testing_support::TempDir("print-system-job");
  std::string text = testing_support::WriteFile(dir + "/page.txt", "one line\n");
  std::string out;
  ASSERT_EQ(Cups().Run({"lp", "-d", "Draft", text}, &out), 0) << out;
  auto files = Cups().JobFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(testing_support::ReadFile(files[0]), "one line\n");
}

TEST_F(PrintSystemFixtureTest, AddsAndRemovesQueues) {
  // The last argument is an index into the list: 0 makes {600, 1200} the default. Unequal axes are
  // written as "600x1200dpi", while an equal pair such as Draft's 150 by 150 is shortened to
  // "150dpi".
  ASSERT_TRUE(Cups().AddQueue("Fine", "file:///dev/null",
                              Cups().WriteResolutionPpd("Fine", {{600, 1200}, {300, 300}}, 0)))
      << Cups().WhyNot();
  std::string out;
  ASSERT_EQ(Cups().Run({"lpstat", "-v", "Fine"}, &out), 0) << out;
  std::string ppd = testing_support::ReadFile(Cups().QueuePpd("Fine"));
  EXPECT_NE(ppd.find("*DefaultResolution: 600x1200dpi\n"), std::string::npos) << ppd;
  EXPECT_NE(ppd.find("HWResolution[600 1200]"), std::string::npos) << ppd;
  ASSERT_TRUE(Cups().RemoveQueue("Fine")) << Cups().WhyNot();
  // Here a failing lpstat is the expected result, since it is asked for a queue that no longer
  // exists.
  EXPECT_NE(Cups().Run({"lpstat", "-v", "Fine"}, &out), 0) << out;
}

TEST_F(EmptyPrintSystemFixtureTest, HasNoQueues) {
  std::string out;
  // The exit status is left unchecked here and below; only the printed text decides.
  Cups().Run({"lpstat", "-v"}, &out);
  EXPECT_EQ(out.find("device for"), std::string::npos) << out;
  Cups().Run({"lpstat", "-d"}, &out);
  EXPECT_NE(out.find("no system default destination"), std::string::npos) << out;
}

TEST(PrintSystemLifeTest, TwoAtOnceAreApartAndStopLeavesNothing) {
  const char* before = std::getenv("CUPS_SERVER");
  // The value is copied because later changes to the environment may invalidate the pointer from
  // getenv; from here on `before` serves only to tell set from unset.
  std::string original = before ? before : "";
  PrintSystem first, second;
  // Only the first start may skip the test. Once it has succeeded, a cupsd is known to be
  // available, so a failing second start counts as an error.
  if (!first.Start()) GTEST_SKIP() << "no print system of our own: " << first.WhyNot();
  std::string firstFolder = first.Folder();
  ASSERT_TRUE(first.AddQueue("OnlyInFirst", "file:///dev/null",
                             first.WriteResolutionPpd("one", {{300, 300}}, 0)))
      << first.WhyNot();
  ASSERT_TRUE(second.Start()) << second.WhyNot();
  EXPECT_NE(first.Folder(), second.Folder());
  EXPECT_NE(first.Socket(), second.Socket());
  std::string out;
  // CUPS_SERVER now names the second; the first is still there at its socket.
  second.Run({"lpstat", "-v"}, &out);
  EXPECT_EQ(out.find("OnlyInFirst"), std::string::npos) << out;
  ::setenv("CUPS_SERVER", first.Socket().c_str(), 1);
  // With the variable switched back, the same question has to find the queue that the second
  // system did not list.
  ASSERT_EQ(first.Run({"lpstat", "-v"}, &out), 0) << out;
  EXPECT_NE(out.find("OnlyInFirst"), std::string::npos) << out;

  second.Stop();
  first.Stop();
  EXPECT_FALSE(first.Running());
  EXPECT_FALSE(std::filesystem::exists(firstFolder));
  const char* after = std::getenv("CUPS_SERVER");
  // CUPS_SERVER must be set or unset just as before both starts; the values are compared only when
  // both pointers are non-null, as a std::string cannot be built from null.
  EXPECT_EQ(after != nullptr, before != nullptr);
  if (after && before) {
    EXPECT_EQ(std::string(after), original);
  }
}

}  // namespace
