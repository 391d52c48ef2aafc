// "Select Printer  & Resolution" (dialog 7, SELECTPRINTERDLGPROC): offers
// the system's printers and, for the one chosen, the resolutions its driver
// reports, so that the print resolution can be taken from a real printer.
#include "print/printer_query.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr WPARAM kFromTop = static_cast<WPARAM>(-1);  // CB_SELECTSTRING, CB_INSERTSTRING: the end
constexpr int kNameListSize = 4096;
constexpr int kMaxResolutions = 20;
// A [devices] value: the driver's name, a comma, the port.
constexpr int kDevicesValueSize = kPrinterNameSize + 1 + kPortSize;

// The dialog's work texts, made when it starts and freed when it ends: the
// printer names (each ended by a zero byte, an empty one after the last)
// and the current device name.
HGLOBAL gNameList = 0;
HGLOBAL gDeviceName = 0;
PrinterInfoRecord* gRecord = nullptr;

void FreeWorkTexts() {
  if (gNameList) GlobalFree(gNameList);
  if (gDeviceName) GlobalFree(gDeviceName);
  gNameList = gDeviceName = 0;
}

void ReleaseDriver() {
  if (app.printerDriver > 32) FreeLibrary(app.printerDriver);
  app.printerDriver = 0;
}

// Asking the print system can take a while (printers on the network): the
// wait cursor shows meanwhile. Returns the cursor to put back.
HCURSOR ShowWaitCursor() { return SetCursor(LoadCursor(0, IDC_WAIT)); }

// Copies a text, cut to the room there is.
void CopyText(char* to, std::size_t size, const char* from) {
  std::size_t n = ::strnlen(from, size - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}

// Loads the driver of the printer named in the device-name work text and,
// when it loads, lists its resolutions.
void LookUpPrinter(HWND dialog) {
  char* device = reinterpret_cast<char*>(GlobalLock(gDeviceName));
  app.printerDriver = LoadPrinterDriver(app.printerDriver, device, *gRecord);
  GlobalUnlock(gDeviceName);
  if (app.printerDriver > 32) {
    QueryPrinterResolutions(app.printerDriver, dialog, IDC_QUALITYLIST, *gRecord);
  }
}

BOOL OnInitDialog(HWND dialog, LPARAM lParam) {
  gRecord = reinterpret_cast<PrinterInfoRecord*>(lParam);
  gNameList = GlobalAlloc(GHND, kNameListSize);
  gDeviceName = GlobalAlloc(GHND, kPrinterNameSize);
  if (!gNameList || !gDeviceName) {  // no room for the work texts: as Cancel
    FreeWorkTexts();
    EndDialog(dialog, IDC_CANCEL);
    return TRUE;
  }
  char* device = reinterpret_cast<char*>(GlobalLock(gDeviceName));
  char* names = reinterpret_cast<char*>(GlobalLock(gNameList));

  // The default printer: "name,driver,port", cut to its name. With no
  // default the text stays ",,," (it starts with a comma), which names no
  // printer of the list.
  HCURSOR previous = ShowWaitCursor();
  GetProfileString("windows", "device", ",,,", device, kPrinterNameSize);
  if (char* comma = std::strchr(device, ',')) {
    if (comma != device) *comma = 0;
  }
  GetProfileString("devices", nullptr, "", names, kNameListSize);
  SetCursor(previous);

  SendDlgItemMessage(dialog, IDC_PRINTERLIST, CB_RESETCONTENT, 0, 0);
  SendDlgItemMessage(dialog, IDC_QUALITYLIST, CB_RESETCONTENT, 0, 0);
  for (const char* name = names; *name; name += std::strlen(name) + 1) {
    SendDlgItemMessage(dialog, IDC_PRINTERLIST, CB_INSERTSTRING, kFromTop,
                       reinterpret_cast<LPARAM>(name));
  }
  SendDlgItemMessage(dialog, IDC_PRINTERLIST, CB_SELECTSTRING, kFromTop,
                     reinterpret_cast<LPARAM>(device));
  GlobalUnlock(gNameList);
  GlobalUnlock(gDeviceName);

  LookUpPrinter(dialog);
  return TRUE;  // the platform puts the focus on the first control that takes it
}

void OnPrinterChosen(HWND dialog) {
  if (!gDeviceName) return;  // the dialog is ending: its work texts are gone
  LRESULT index = SendDlgItemMessage(dialog, IDC_PRINTERLIST, CB_GETCURSEL, 0, 0);
  char* device = reinterpret_cast<char*>(GlobalLock(gDeviceName));
  device[0] = 0;
  LRESULT length = index < 0 ? CB_ERR
                             : SendDlgItemMessage(dialog, IDC_PRINTERLIST, CB_GETLBTEXTLEN,
                                                  static_cast<WPARAM>(index), 0);
  if (length >= 0 && length < kPrinterNameSize) {
    SendDlgItemMessage(dialog, IDC_PRINTERLIST, CB_GETLBTEXT, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(device));
  }
  GlobalUnlock(gDeviceName);
  // The list shows this printer's resolutions or none: never those of the
  // printer chosen before, which Ok would otherwise return.
  SendDlgItemMessage(dialog, IDC_QUALITYLIST, CB_RESETCONTENT, 0, 0);
  LookUpPrinter(dialog);
}

void OnOk(HWND dialog) {
  LRESULT index = SendDlgItemMessage(dialog, IDC_QUALITYLIST, CB_GETCURSEL, 0, 0);
  ReleaseDriver();
  FreeWorkTexts();
  if (index < 0) {  // no resolution to take: nothing chosen, as Cancel
    EndDialog(dialog, IDC_CANCEL);
    return;
  }
  DWORD data = static_cast<DWORD>(
      SendDlgItemMessage(dialog, IDC_QUALITYLIST, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
  gRecord->xRes = LOWORD(data);
  gRecord->yRes = HIWORD(data);
  EndDialog(dialog, IDC_OK);
}

void OnCancel(HWND dialog) {
  ReleaseDriver();
  FreeWorkTexts();
  EndDialog(dialog, IDC_CANCEL);
}

BOOL OnCommand(HWND dialog, WPARAM id, LPARAM lParam) {
  switch (id) {
    case IDC_PRINTERLIST:
      if (HIWORD(static_cast<DWORD>(lParam)) == CBN_SELCHANGE) OnPrinterChosen(dialog);
      break;
    case IDC_OK: OnOk(dialog); break;
    case IDC_CANCEL: OnCancel(dialog); break;
    default: break;  // Escape's command included: nothing
  }
  return TRUE;
}

struct ResolutionPair {
  uint16_t x, y;
};

// Step 1: the driver's DeviceCapabilities(DC_ENUMRESOLUTIONS).
int FromDeviceCapabilities(HINSTANCE driver, const PrinterInfoRecord& record,
                           ResolutionPair* table) {
  auto query = reinterpret_cast<DEVICECAPABILITIESPROC>(
      GetProcAddress(driver, MAKEINTRESOURCE(ORD_DEVICECAPABILITIES)));
  if (!query) return 0;
  LONG count = static_cast<LONG>(
      query(record.DeviceName, record.Port, DC_ENUMRESOLUTIONS, nullptr, nullptr));
  if (count <= 0 || count > 0x0FFFFFFF) return 0;  // the block's size must fit 32 bits
  HGLOBAL block = GlobalAlloc(GHND, static_cast<DWORD>(count) * 8);
  if (!block) return 0;
  int filled = 0;
  if (BYTE* pairs = GlobalLock(block)) {
    query(record.DeviceName, record.Port, DC_ENUMRESOLUTIONS, reinterpret_cast<char*>(pairs),
          nullptr);
    for (LONG j = 0; j < count && filled < kMaxResolutions; ++j) {
      int32_t xy[2];
      std::memcpy(xy, pairs + 8 * j, sizeof xy);
      table[filled++] = {LOWORD(static_cast<DWORD>(xy[0])), LOWORD(static_cast<DWORD>(xy[1]))};
    }
    GlobalUnlock(block);
  }
  GlobalFree(block);
  return filled;
}

// Step 2: the printer's current mode from the driver's ExtDeviceMode.
int FromExtDeviceMode(HINSTANCE driver, HWND dialog, const PrinterInfoRecord& record,
                      ResolutionPair* table) {
  auto mode = reinterpret_cast<EXTDEVICEMODEPROC>(
      GetProcAddress(driver, MAKEINTRESOURCE(ORD_EXTDEVICEMODE)));
  if (!mode) return 0;
  int16_t size = mode(dialog, driver, nullptr, record.DeviceName, record.Port, nullptr, nullptr, 0);
  if (size <= 0) return 0;
  // The block is as large as the driver asks, but never smaller than the
  // record whose fields are read from it.
  DWORD bytes = static_cast<DWORD>(size) < sizeof(DEVMODE) ? sizeof(DEVMODE)
                                                           : static_cast<DWORD>(size);
  HGLOBAL block = GlobalAlloc(GHND, bytes);
  if (!block) return 0;
  int filled = 0;
  if (BYTE* bytesOfMode = GlobalLock(block)) {
    auto* devMode = reinterpret_cast<DEVMODE*>(bytesOfMode);
    mode(dialog, driver, devMode, record.DeviceName, record.Port, nullptr, nullptr, DM_OUT_BUFFER);
    // A negative print quality names a quality class, not a resolution.
    if (devMode->dmYResolution > 0 && devMode->dmPrintQuality > 0) {
      table[filled++] = {static_cast<uint16_t>(devMode->dmPrintQuality),
                         static_cast<uint16_t>(devMode->dmYResolution)};
    }
    GlobalUnlock(block);
  }
  GlobalFree(block);
  return filled;
}

// Step 3: a device context made for the printer; always one pair (0, 0 when
// no context could be made).
int FromDeviceContext(const PrinterInfoRecord& record, ResolutionPair* table) {
  HDC dc = CreateDC(record.DriverName, record.DeviceName, record.Port, nullptr);
  table[0] = {static_cast<uint16_t>(GetDeviceCaps(dc, LOGPIXELSX)),
              static_cast<uint16_t>(GetDeviceCaps(dc, LOGPIXELSY))};
  if (dc) DeleteDC(dc);
  return 1;
}

}  // namespace

HINSTANCE LoadPrinterDriver(HINSTANCE loaded, const char* name, PrinterInfoRecord& record) {
  if (loaded > 32) FreeLibrary(loaded);
  if (!name || !*name) return 0;
  CopyText(record.DeviceName, sizeof record.DeviceName, name);

  HCURSOR previous = ShowWaitCursor();
  char value[kDevicesValueSize];
  GetProfileString("devices", name, "ERROR,,", value, sizeof value);
  // "driver,port": the driver up to the first comma; the port is the next
  // token, ended by a comma or a blank.
  char* comma = std::strchr(value, ',');
  const char* rest = "";
  if (comma) {
    *comma = 0;
    rest = comma + 1;
  }
  CopyText(record.DriverName, sizeof record.DriverName, value);
  rest += std::strspn(rest, ", ");
  std::size_t portLength = std::strcspn(rest, ", ");
  std::snprintf(record.Port, sizeof record.Port, "%.*s", static_cast<int>(portLength), rest);
  std::snprintf(record.DriverFile, sizeof record.DriverFile, "%s.DRV", record.DriverName);

  HINSTANCE driver = LoadLibrary(record.DriverFile);
  SetCursor(previous);
  if (driver <= 32) MessageBox(0, record.DriverFile, "Can't Load", MB_ICONINFORMATION);
  return driver;
}

void QueryPrinterResolutions(HINSTANCE driver, HWND dialog, int16_t listId,
                             const PrinterInfoRecord& record) {
  ResolutionPair table[kMaxResolutions];
  HCURSOR previous = ShowWaitCursor();
  int count = FromDeviceCapabilities(driver, record, table);
  if (count == 0) count = FromExtDeviceMode(driver, dialog, record, table);
  if (count == 0) count = FromDeviceContext(record, table);
  SetCursor(previous);

  SendDlgItemMessage(dialog, listId, CB_RESETCONTENT, 0, 0);
  for (int j = 0; j < count; ++j) {
    char text[16];
    std::snprintf(text, sizeof text, "%5.0u,%5.0u", static_cast<unsigned>(table[j].x),
                  static_cast<unsigned>(table[j].y));
    SendDlgItemMessage(dialog, listId, CB_INSERTSTRING, kFromTop, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessage(dialog, listId, CB_SETITEMDATA, static_cast<WPARAM>(j),
                       static_cast<LPARAM>(MAKELONG(table[j].x, table[j].y)));
    SendDlgItemMessage(dialog, listId, CB_SETCURSEL, static_cast<WPARAM>(j), 0);
  }
}

BOOL SELECTPRINTERDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog, lParam);
    case WM_COMMAND: return OnCommand(dialog, wParam, lParam);
    default: return FALSE;
  }
}

BOOL SelectPrinterResolution(HWND owner, uint16_t* x, uint16_t* y) {
  int16_t result = DialogBoxParam(app.instance, DLG_SELECTPRINTER, owner, SELECTPRINTERDLGPROC,
                                  reinterpret_cast<LPARAM>(&app.PrinterInfo));
  // However the dialog ended, no driver and no work text outlives it.
  ReleaseDriver();
  FreeWorkTexts();
  if (result != IDC_OK) return FALSE;
  *x = app.PrinterInfo.xRes;
  *y = app.PrinterInfo.yRes;
  return TRUE;
}
