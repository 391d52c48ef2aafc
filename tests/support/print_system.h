// A print system of the test's own: a cupsd started for one test, with its
// configuration, spool, cache, state, logs and socket in a fresh folder under
// the temporary folder (never the system's), stopped and removed at the end.
//
// Start() points CUPS_SERVER at the new socket, so libcups, Qt's printer
// classes, lpadmin, lpstat and lp in this process and in the processes it
// starts all talk to this cupsd; Stop() puts the old value back. Each
// instance has its own folder and socket, so test processes that run at the
// same time (ctest -j) never share a print system. libcups keeps the server
// it found first in a process: code that asks it in-process after a second
// print system started (several tests in one process) must call
// cupsSetServer(nullptr) first, as the platform's printer back end does.
//
// Where cupsd cannot be started (not installed, or not root), Start() returns
// false and WhyNot() says why; PrintSystemTest then skips its tests with that
// message.
//
//   class MyPrintTest : public testing_support::PrintSystemTest {};
//   TEST_F(MyPrintTest, ListsTheQueues) {
//     // "PDF" (cups-pdf, the default) and "Draft" (75, 150, 300 dpi) exist.
//     ASSERT_TRUE(Cups().AddQueue("Other", "file:///dev/null",
//                                 Cups().WriteResolutionPpd("other", {{600, 600}}, 0)));
//   }
//
// What a job leaves: the files Qt or lp send stay in SpoolFolder() as
// d000NN-001 (also after the job has completed); the cups-pdf queue writes its
// PDF into the job owner's PDF folder (~/PDF of that user: /root/PDF for root).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class PrintSystem {
 public:
  PrintSystem() = default;
  ~PrintSystem();
  PrintSystem(const PrintSystem&) = delete;
  PrintSystem& operator=(const PrintSystem&) = delete;

  // Starts cupsd with no queues and waits until it answers on its socket.
  // False (and nothing left running) when it cannot be started.
  bool Start();
  // Ends cupsd, removes its folder and puts CUPS_SERVER back. Safe to call
  // twice.
  void Stop();
  bool Running() const { return pid_ > 0; }
  // Stops cupsd where it stands (SIGSTOP): its socket still takes
  // connections, but nothing answers. Resume (SIGCONT) lets it go on; Stop
  // does too.
  bool Pause();
  bool Resume();
  const std::string& WhyNot() const { return whyNot_; }

  // Queues, through lpadmin. Each returns false when lpadmin fails (its
  // output is then in WhyNot()).
  bool AddQueue(const std::string& name, const std::string& deviceUri, const std::string& ppdPath);
  // A queue with no driver at all: it names no resolution.
  bool AddQueueWithoutDriver(const std::string& name, const std::string& deviceUri);
  // A cups-pdf queue with cups-pdf's own PPD (resolutions 150 to 2400, 300 by
  // default).
  bool AddPdfQueue(const std::string& name);
  bool SetDefault(const std::string& name);
  bool RemoveQueue(const std::string& name);
  // Accepts jobs but holds them (cupsdisable), so the job file stays as sent.
  bool DisableQueue(const std::string& name);

  // Writes a PostScript printer's PPD whose Resolution option lists the
  // pairs in this order ("XxYdpi", or "Xdpi" when x equals y), the one at
  // defaultIndex as the default; no pairs gives a PPD without a Resolution
  // option. Returns the path (in a folder of its own, not cupsd's ppd/).
  std::string WriteResolutionPpd(const std::string& name,
                                 const std::vector<std::pair<int, int>>& resolutions,
                                 std::size_t defaultIndex);

  // Runs a CUPS command-line tool (lpstat, lp, cancel...) against this
  // print system; its exit status, with standard output and error in *output.
  int Run(const std::vector<std::string>& argv, std::string* output = nullptr) const;

  const std::string& Folder() const { return folder_; }
  std::string Socket() const { return folder_ + "/cups.sock"; }
  std::string SpoolFolder() const { return folder_ + "/spool"; }
  std::string ErrorLog() const { return folder_ + "/log/error_log"; }
  // The PPD cupsd keeps for a queue (its own copy of the one it was given).
  std::string QueuePpd(const std::string& queue) const { return folder_ + "/ppd/" + queue + ".ppd"; }
  // The document files of the jobs sent so far (d*-NNN in the spool), sorted.
  std::vector<std::string> JobFiles() const;

 private:
  bool Fail(const std::string& why);
  bool WaitUntilAnswering(int milliseconds);

  std::string folder_;
  int pid_ = 0;
  std::string whyNot_;
  bool hadServer_ = false;
  std::string oldServer_;
};

// A test whose print system runs for the test: SetUp starts it with two
// queues, "PDF" (cups-pdf, the default destination) and "Draft" (a PostScript
// printer whose PPD lists 75, 150 and 300 dpi, 150 by default, on
// file:///dev/null), or skips the test saying why; TearDown stops it.
class PrintSystemTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  PrintSystem& Cups() { return cups_; }

 private:
  PrintSystem cups_;
};

// Just the print system, without queues (a system with no printers).
class EmptyPrintSystemTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  PrintSystem& Cups() { return cups_; }

 private:
  PrintSystem cups_;
};

}  // namespace testing_support
