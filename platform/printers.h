// Inside the platform layer: the system's printers.
//
// The core (printer_core.cpp) answers the old calls — the system profile's
// [windows] device and [devices], printer drivers loaded as modules with
// their DeviceCapabilities and ExtDeviceMode exports, device contexts made
// for a printer — from a printer back end. The back end that talks to the
// print system (cups_printers.cpp, on libcups) is chosen by the programs
// that want printers (UseCupsBackends, backends.h): the desktop program and
// the tests. Without
// one (scribeplot-render, which links neither libcups nor Qt) the system has
// no printers.
//
// The program itself never includes this header.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

namespace platform {

struct PrinterQueue {
  std::string name;       // the queue's name: printer, driver and driver file at once
  std::string deviceUri;  // where the queue sends its jobs: the "port"
};

struct PrinterResolution {
  uint16_t x = 0, y = 0;  // dots per inch
};

class PrinterBackend {
 public:
  virtual ~PrinterBackend() = default;
  // Every queue, in the print system's order.
  virtual std::vector<PrinterQueue> Queues() = 0;
  // The default queue's name, empty when there is none.
  virtual std::string DefaultQueue() = 0;
  // True when the print system has this queue now.
  virtual bool HasQueue(const std::string& name) = 0;
  // The resolutions the queue's driver offers, in the driver's order (empty
  // when it names none or the queue is gone).
  virtual std::vector<PrinterResolution> Resolutions(const std::string& name) = 0;
  // The resolution the queue prints at unless told otherwise; false when
  // its driver names none (or the queue is gone).
  virtual bool DefaultResolution(const std::string& name, PrinterResolution* resolution) = 0;
};

// Registers the back end (it lives as long as the process); returns true.
bool RegisterPrinterBackend(PrinterBackend* backend);
// The back end in use, nullptr when none is linked in (no printers).
PrinterBackend* Printers();
// Tests: use this back end instead (nullptr: no printers).
void SetPrinterBackend(PrinterBackend* backend);

// The libcups back end (cups_printers.cpp). One per process; it follows
// CUPS_SERVER and the user's CUPS configuration as they are at each call.
PrinterBackend* CupsPrinterBackend();

// The system profile's printer entries, for GetProfileString: true when the
// section and key are the printers' ([windows] device, [devices]), with the
// answer copied as GetProfileString copies it and its length in *length.
bool PrinterProfileString(const char* section, const char* key, const char* defaultText,
                          char* buffer, int16_t bufferSize, int16_t* length);

// The resolution a device context made for a printer reports (LOGPIXELSX,
// LOGPIXELSY): the queue's default resolution, else its first one, else
// kUnknownPrinterDpi. False when the print system has no such queue.
constexpr uint16_t kUnknownPrinterDpi = 300;
bool PrinterDeviceResolution(const std::string& queue, PrinterResolution* resolution);

// Tests: the driver modules loaded now (LoadLibrary without FreeLibrary).
int LoadedDriverCount();
void UnloadAllDrivers();

}  // namespace platform
