// The print spooler on CUPS (libcups): a finished document goes to its
// queue as one job, under its title, with the options given. Follows
// CUPS_SERVER as it is at each call. Chosen by the desktop program and the
// tests (UseCupsSpooler, backends.h).
#include <cups/cups.h>

#include "platform/backends.h"
#include "platform/print_spool.h"

namespace platform {
namespace {

class CupsSpooler final : public PrintSpooler {
 public:
  bool Submit(const std::string& queue, const std::string& file, const std::string& title,
              const std::vector<std::pair<std::string, std::string>>& options) override {
    cupsSetServer(nullptr);  // the server CUPS_SERVER names now
    int count = 0;
    cups_option_t* list = nullptr;
    for (const auto& [name, value] : options)
      count = cupsAddOption(name.c_str(), value.c_str(), count, &list);
    const int job = cupsPrintFile(queue.c_str(), file.c_str(), title.c_str(), count, list);
    cupsFreeOptions(count, list);
    return job > 0;
  }
};

CupsSpooler gSpooler;
}  // namespace

void UseCupsSpooler() { RegisterPrintSpooler(&gSpooler); }
}  // namespace platform
