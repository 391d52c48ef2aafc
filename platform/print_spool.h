// Inside the platform layer: handing a finished print document to the
// print system.
//
// The Qt print back end (qt_print.cpp) has Qt write each document into a
// private file and gives it to the print system only at EndDoc (an aborted
// document never reaches a queue); the spooler that talks to the print
// system (cups_spool.cpp, on libcups) is chosen by the program
// (UseCupsBackends, backends.h). Without one nothing can be printed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

class PrintSpooler {
 public:
  virtual ~PrintSpooler() = default;
  // Sends the file to the queue as one job under the title, with the
  // options (name, value); false when the print system refuses it, and then
  // *reason holds the print system's words for why.
  virtual bool Submit(const std::string& queue, const std::string& file, const std::string& title,
                      const std::vector<std::pair<std::string, std::string>>& options,
                      std::string* reason) = 0;
};

// Registers the spooler (it lives as long as the process); returns true, so
// that a static object can do it.
bool RegisterPrintSpooler(PrintSpooler* spooler);
// The registered spooler, nullptr when none is linked in.
PrintSpooler* Spooler();

}  // namespace platform
