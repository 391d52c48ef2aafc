// A print system of the test's own: a cupsd with its configuration, spool
// and socket under a temporary folder, and one cups-pdf queue, the default.
// The queue is disabled, so every job the program sends stays in the queue
// with its document (the file Qt wrote) for the test to read.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct QueuedJob {
  int id = 0;
  std::string title;
  std::string document;  // the job's file in the spool folder
};

class PrintSystem {
 public:
  // Starts cupsd and adds the queue; false (with the reason in Error())
  // when cupsd or the cups-pdf driver is missing.
  bool Start(const std::string& queue = "PDF");
  void Stop();
  ~PrintSystem() { Stop(); }

  const std::string& Queue() const { return queue_; }
  const std::string& Error() const { return error_; }
  // Every job the queue holds or held, oldest first.
  std::vector<QueuedJob> Jobs() const;
  // Runs a shell command against this print system; returns its output.
  std::string Run(const std::string& command) const;

 private:
  std::string dir_, queue_, error_;
  int pid_ = 0;
};

}  // namespace testing_support
