// The system's printers, as the old calls see them, over a printer back end
// (printers.h).
//
// Supports: the system profile's [windows] device ("QUEUE,QUEUE,URI" for the
// default queue) and [devices] (every queue as a key, "QUEUE,URI" as its
// value); LoadLibrary of "QUEUE.DRV" (any letter case of the extension),
// which loads the "driver" of that queue when the print system has it;
// GetProcAddress of its two exports by ordinal or name; DeviceCapabilities
// with DC_ENUMRESOLUTIONS (the driver's resolutions, in its order) and
// ExtDeviceMode (the size of a DEVMODE, and DM_OUT_BUFFER: the default
// resolution in dmPrintQuality and dmYResolution).
// Does not support: any other library, DeviceCapabilities indexes other than
// DC_ENUMRESOLUTIONS (they answer -1), ExtDeviceMode's input modes and its
// settings dialog (DM_PROMPT), drivers' own profile sections.
// Fault switch: GetProcAddress (the driver lacks its exports).
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/ini_store.h"
#include "platform/platform.h"
#include "platform/printers.h"
#include "platform/hook_points.h"

namespace platform {
namespace {

PrinterBackend* gBackend = nullptr;

// Loaded driver modules: the handle and the queue it stands for.
struct Drivers {
  std::map<HINSTANCE, std::string> loaded;
  HINSTANCE next = kFirstDriver;
  static constexpr HINSTANCE kFirstDriver = 0x4000;  // far above the program's instance
};
Drivers& D() {
  static Drivers drivers;
  return drivers;
}

bool SameText(const char* a, const char* b) { return a && b && ::strcasecmp(a, b) == 0; }

// "QUEUE.DRV" names the queue QUEUE; other names name no driver.
std::string QueueOfDriverFile(const char* fileName) {
  if (!fileName) return {};
  std::size_t n = std::strlen(fileName);
  if (n <= 4 || ::strcasecmp(fileName + n - 4, ".DRV") != 0) return {};
  return std::string(fileName, n - 4);
}

// The resolutions of the last count asked for. The old calling shape asks
// twice, for the count and then with a block of that size; the second call
// writes exactly the pairs the first one counted, even if the queue changed
// in between, so that it never writes past the block.
struct CountedResolutions {
  std::string device;
  std::vector<PrinterResolution> list;
  bool valid = false;
};
CountedResolutions& Counted() {
  static CountedResolutions counted;
  return counted;
}

DWORD DriverDeviceCapabilities(const char* device, const char*, WORD index, char* output,
                               const DEVMODE*) {
  constexpr DWORD kError = 0xFFFFFFFFu;
  if (index != DC_ENUMRESOLUTIONS || !device || !Printers()) return kError;
  CountedResolutions& counted = Counted();
  std::vector<PrinterResolution> list;
  if (output && counted.valid && counted.device == device) {
    list = counted.list;
  } else {
    list = Printers()->Resolutions(device);
  }
  counted.valid = !output;
  counted.device = device;
  counted.list = list;
  if (output) {
    // Pairs of 32-bit values, x then y, as the old drivers wrote them.
    for (std::size_t i = 0; i < list.size(); ++i) {
      int32_t pair[2] = {list[i].x, list[i].y};
      std::memcpy(output + 8 * i, pair, sizeof pair);
    }
  }
  return static_cast<DWORD>(list.size());
}

int16_t DriverExtDeviceMode(HWND, HINSTANCE, DEVMODE* output, const char* device, const char*,
                            const DEVMODE*, const char*, WORD mode) {
  if (mode == 0) return static_cast<int16_t>(sizeof(DEVMODE));
  if (!(mode & DM_OUT_BUFFER) || !output || !device || !Printers()) return -1;
  if (!Printers()->HasQueue(device)) return -1;
  DEVMODE filled;
  std::strncpy(filled.dmDeviceName, device, CCHDEVICENAME - 1);
  filled.dmSize = sizeof(DEVMODE);
  PrinterResolution resolution;
  // Resolutions past 32767 dpi do not fit the record's signed fields.
  if (Printers()->DefaultResolution(device, &resolution) && resolution.x <= 32767 &&
      resolution.y <= 32767) {
    filled.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
    filled.dmPrintQuality = static_cast<int16_t>(resolution.x);
    filled.dmYResolution = static_cast<int16_t>(resolution.y);
  }
  std::memcpy(output, &filled, sizeof filled);
  return IDOK;
}

const PrinterQueue* FindQueue(const std::vector<PrinterQueue>& queues, const char* name) {
  for (const PrinterQueue& q : queues) {
    if (SameText(q.name.c_str(), name)) return &q;
  }
  return nullptr;
}

}  // namespace

bool RegisterPrinterBackend(PrinterBackend* backend) {
  gBackend = backend;
  return true;
}
void SetPrinterBackend(PrinterBackend* backend) { gBackend = backend; }
PrinterBackend* Printers() { return gBackend; }

bool PrinterProfileString(const char* section, const char* key, const char* defaultText,
                          char* buffer, int16_t bufferSize, int16_t* length) {
  bool device = SameText(section, "windows") && SameText(key, "device");
  bool devices = SameText(section, "devices");
  if (!device && !devices) return false;
  std::vector<PrinterQueue> queues = Printers() ? Printers()->Queues() : std::vector<PrinterQueue>{};
  std::string fallback = defaultText ? defaultText : "";
  if (devices && !key) {
    std::vector<std::string> names;
    for (const PrinterQueue& q : queues) names.push_back(q.name);
    *length = ini::CopyNameList(names, buffer, bufferSize);
    return true;
  }
  std::string answer = fallback;
  if (device) {
    std::string name = Printers() ? Printers()->DefaultQueue() : std::string();
    if (const PrinterQueue* q = name.empty() ? nullptr : FindQueue(queues, name.c_str())) {
      answer = q->name + "," + q->name + "," + q->deviceUri;
    }
  } else if (const PrinterQueue* q = FindQueue(queues, key)) {
    answer = q->name + "," + q->deviceUri;
  }
  *length = ini::CopyValue(answer, buffer, bufferSize);
  return true;
}

bool PrinterDeviceResolution(const std::string& queue, PrinterResolution* resolution) {
  if (!Printers() || queue.empty() || !Printers()->HasQueue(queue)) return false;
  if (Printers()->DefaultResolution(queue, resolution)) return true;
  std::vector<PrinterResolution> list = Printers()->Resolutions(queue);
  *resolution = list.empty() ? PrinterResolution{kUnknownPrinterDpi, kUnknownPrinterDpi}
                             : list.front();
  return true;
}

int LoadedDriverCount() { return static_cast<int>(D().loaded.size()); }
void UnloadAllDrivers() { D().loaded.clear(); }

}  // namespace platform

using platform::D;

HINSTANCE LoadLibrary(const char* fileName) {
  constexpr HINSTANCE kFileNotFound = 2;
  std::string queue = platform::QueueOfDriverFile(fileName);
  if (queue.empty() || !platform::Printers() || !platform::Printers()->HasQueue(queue)) {
    return kFileNotFound;
  }
  auto& drivers = D();
  HINSTANCE handle = drivers.next;
  while (drivers.loaded.count(handle) || handle <= 32) {
    handle = static_cast<HINSTANCE>(handle + 1);
    if (handle < platform::Drivers::kFirstDriver) handle = platform::Drivers::kFirstDriver;
  }
  drivers.next = static_cast<HINSTANCE>(handle + 1);
  drivers.loaded[handle] = queue;
  return handle;
}

void FreeLibrary(HINSTANCE module) { D().loaded.erase(module); }

FARPROC GetProcAddress(HINSTANCE module, const char* procName) {
  if (!D().loaded.count(module)) return nullptr;
  if (platform::FaultHit(platform::Fault::GetProcAddress)) return nullptr;
  uintptr_t ordinal = reinterpret_cast<uintptr_t>(procName);
  bool byOrdinal = ordinal <= 0xFFFF;
  if ((byOrdinal && ordinal == ORD_DEVICECAPABILITIES) ||
      (!byOrdinal && platform::SameText(procName, "DeviceCapabilities"))) {
    return reinterpret_cast<FARPROC>(&platform::DriverDeviceCapabilities);
  }
  if ((byOrdinal && ordinal == ORD_EXTDEVICEMODE) ||
      (!byOrdinal && platform::SameText(procName, "ExtDeviceMode"))) {
    return reinterpret_cast<FARPROC>(&platform::DriverExtDeviceMode);
  }
  return nullptr;
}
