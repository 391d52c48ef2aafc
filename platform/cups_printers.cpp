// The printer back end on CUPS (libcups). The desktop program and the
// tests choose it (UseCupsPrinters, backends.h).
//
// Supports: the destinations CUPS lists for this user (local queues, and
// the printers it finds on the network), the user's default destination
// (lpoptions before the server's), each queue's device URI (the printer URI
// where a destination has no device of its own), and the resolutions its
// driver offers and uses by default, as the scheduler reports them over IPP
// (printer-resolution-supported and -default: for a queue with a PPD, the
// PPD's Resolution choices in the PPD's order).
// Does not support: printer instances ("queue/instance" destinations are
// left out), resolutions in dots per centimetre that do not come to a whole
// number of dots per inch (rounded), resolutions past 65535 dpi (left out).
// Every call asks the print system afresh, with the server named by
// CUPS_SERVER and the CUPS configuration as they are at that moment.
#include <cups/cups.h>

#include <cmath>

#include "platform/backends.h"
#include "platform/printers.h"

namespace platform {
namespace {

class CupsPrinters final : public PrinterBackend {
 public:
  std::vector<PrinterQueue> Queues() override {
    std::vector<PrinterQueue> queues;
    Dests dests;
    for (int i = 0; i < dests.count; ++i) {
      const cups_dest_t& d = dests.list[i];
      if (d.instance) continue;
      queues.push_back({d.name, UriOf(d)});
    }
    return queues;
  }

  std::string DefaultQueue() override {
    Dests dests;
    for (int i = 0; i < dests.count; ++i) {
      if (dests.list[i].is_default) return dests.list[i].name;
    }
    return {};
  }

  bool HasQueue(const std::string& name) override {
    if (name.empty()) return false;
    Follow();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (!dest) return false;
    cupsFreeDests(1, dest);
    return true;
  }

  std::vector<PrinterResolution> Resolutions(const std::string& name) override {
    std::vector<PrinterResolution> list;
    Info info(name);
    if (!info.ok()) return list;
    ipp_attribute_t* supported =
        cupsFindDestSupported(CUPS_HTTP_DEFAULT, info.dest, info.info, "printer-resolution");
    for (int i = 0, n = ippGetCount(supported); supported && i < n; ++i) {
      PrinterResolution r;
      if (Read(supported, i, &r)) list.push_back(r);
    }
    return list;
  }

  bool DefaultResolution(const std::string& name, PrinterResolution* resolution) override {
    Info info(name);
    if (!info.ok()) return false;
    ipp_attribute_t* value =
        cupsFindDestDefault(CUPS_HTTP_DEFAULT, info.dest, info.info, "printer-resolution");
    return value && Read(value, 0, resolution);
  }

 private:
  // The server as CUPS_SERVER and the client configuration name it now
  // (libcups otherwise keeps the one it found first).
  static void Follow() { cupsSetServer(nullptr); }

  struct Dests {
    cups_dest_t* list = nullptr;
    int count = 0;
    Dests() {
      Follow();
      count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list);
    }
    ~Dests() { cupsFreeDests(count, list); }
  };

  struct Info {
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    explicit Info(const std::string& name) {
      if (name.empty()) return;
      Follow();
      dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
      if (dest) info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    }
    ~Info() {
      if (info) cupsFreeDestInfo(info);
      if (dest) cupsFreeDests(1, dest);
    }
    bool ok() const { return dest && info; }
  };

  static std::string UriOf(const cups_dest_t& d) {
    const char* uri = cupsGetOption("device-uri", d.num_options, d.options);
    if (!uri) uri = cupsGetOption("printer-uri-supported", d.num_options, d.options);
    return uri ? uri : "";
  }

  static bool Read(ipp_attribute_t* attribute, int index, PrinterResolution* r) {
    ipp_res_t units = IPP_RES_PER_INCH;
    int y = 0;
    int x = ippGetResolution(attribute, index, &y, &units);
    double fx = x, fy = y;
    if (units == IPP_RES_PER_CM) {
      fx = std::round(x * 2.54);
      fy = std::round(y * 2.54);
    }
    if (fx < 1 || fy < 1 || fx > 65535 || fy > 65535) return false;
    r->x = static_cast<uint16_t>(fx);
    r->y = static_cast<uint16_t>(fy);
    return true;
  }
};

}  // namespace

PrinterBackend* CupsPrinterBackend() {
  static CupsPrinters printers;
  return &printers;
}

void UseCupsPrinters() { RegisterPrinterBackend(CupsPrinterBackend()); }

}  // namespace platform
