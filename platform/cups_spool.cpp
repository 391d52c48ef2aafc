// The print spooler on CUPS (libcups): a finished document goes to its
// queue as one job, under its title, with the options given. Follows
// CUPS_SERVER as it is at each call. Chosen by the desktop program and the
// tests (UseCupsSpooler, backends.h).
#include <cups/cups.h>

#include "platform/backends.h"
#include "platform/print_spool.h"

namespace platform {
namespace {

// Why the server refused a job: its answer, and what the queue itself says
// (the reason given to cupsreject or cupsdisable) when that adds to it; a
// queue that is gone, in the server's words for that.
std::string RefusalOf(const std::string& queue) {
  const char* said = cupsLastErrorString();
  std::string reason = said && *said ? said : ippErrorString(cupsLastError());
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", queue.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-state-message");
  ipp_t* answer = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
    const char* gone = cupsLastErrorString();
    if (gone && *gone) reason = gone;
  } else if (ipp_attribute_t* state = ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT)) {
    const char* words = ippGetString(state, 0, nullptr);
    if (words && *words && reason.find(words) == std::string::npos) reason += std::string(" (") + words + ")";
  }
  ippDelete(answer);
  return reason;
}

class CupsSpooler final : public PrintSpooler {
 public:
  bool Submit(const std::string& queue, const std::string& file, const std::string& title,
              const std::vector<std::pair<std::string, std::string>>& options,
              std::string* reason) override {
    cupsSetServer(nullptr);  // the server CUPS_SERVER names now
    int count = 0;
    cups_option_t* list = nullptr;
    for (const auto& [name, value] : options)
      count = cupsAddOption(name.c_str(), value.c_str(), count, &list);
    const int job = cupsPrintFile(queue.c_str(), file.c_str(), title.c_str(), count, list);
    cupsFreeOptions(count, list);
    if (job <= 0 && reason) *reason = RefusalOf(queue);
    return job > 0;
  }
};

CupsSpooler gSpooler;
}  // namespace

void UseCupsSpooler() { RegisterPrintSpooler(&gSpooler); }
}  // namespace platform
