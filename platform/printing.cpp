// Printing: PrintDlg, printer contexts, SetAbortProc, StartDoc, StartPage,
// StretchBlt onto a printer, EndPage, EndDoc, AbortDoc.
//
// Supports: one document at a time per printer context, pages in order,
// unscaled bitmaps (monochrome ones in the context's text colour over its
// background colour, colour ones with their own colours; a rectangle of at
// most two colours goes to the back end as a two-tone mask and fill), the
// abort procedure run from inside StartPage, StretchBlt (also between the
// pieces of a long band) and EndPage, as the old printing system did, a
// point where a test hears every printing call, and fault switches for each call
// that can fail.
// Does not support: scaling onto a printer (StretchBlt with different sizes
// fails), drawing other than bitmaps, Escape, banding by the driver.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/print_backend.h"
#include "platform/print_spool.h"
#include "platform/hook_points.h"
#include "platform/printers.h"
#include "platform/window_core.h"

namespace platform {

namespace {

// Rows of a band converted between two runs of the abort procedure.
constexpr int32_t kBandPieceRows = 256;

struct PrinterJob {
  std::unique_ptr<PrinterDevice> device;
  ABORTPROC abortProc = nullptr;
  bool documentOpen = false;
  bool pageOpen = false;
  int32_t pagesStarted = 0;
};

struct PrintState {
  std::map<HDC, PrinterJob> jobs;
  PrintBackend* backend = nullptr;
};

PrintState& P() {
  static PrintState state;
  return state;
}

PrinterJob* JobOf(HDC printer) {
  DeviceContext* c = DeviceContextOf(printer);
  if (!c || !c->printer) return nullptr;
  auto it = P().jobs.find(printer);
  return it == P().jobs.end() ? nullptr : &it->second;
}

// Runs the abort procedure; FALSE when it asks for the job to stop.
BOOL RunAbortProc(HDC printer, PrinterJob& job) {
  if (!job.abortProc) return TRUE;
  return job.abortProc(printer, 0);
}

void Record(const char* call, int32_t result, int32_t fromY = 0, int32_t height = 0) {
  if (printCallPoint) printCallPoint(PrintCall{call, result, fromY, height});
}

void PutString(char* block, size_t& at, const std::string& text) {
  std::memcpy(block + at, text.c_str(), text.size() + 1);
  at += text.size() + 1;
}

}  // namespace

namespace {
PrintSpooler*& RegisteredSpooler() {
  static PrintSpooler* spooler = nullptr;
  return spooler;
}
}  // namespace

bool RegisterPrintSpooler(PrintSpooler* spooler) {
  RegisteredSpooler() = spooler;
  return true;
}
PrintSpooler* Spooler() { return RegisteredSpooler(); }

bool RegisterPrintBackend(PrintBackend* backend) {
  P().backend = backend;
  return true;
}
PrintBackend* Printing() { return P().backend; }

BOOL CompletePrintDialog(PRINTDLG& record, std::unique_ptr<PrinterDevice> device) {
  if (!device) return FALSE;
  const std::string& name = device->Name();
  HGLOBAL mode = GlobalAlloc(GHND, sizeof(DEVMODE));
  static const std::string kDriver = "CUPS";
  const DWORD namesBytes = static_cast<DWORD>(sizeof(DEVNAMES) + kDriver.size() + 1 + name.size() + 1 + 1);
  HGLOBAL names = mode ? GlobalAlloc(GHND, namesBytes) : 0;
  if (!mode || !names) {
    if (mode) GlobalFree(mode);
    return FALSE;
  }
  DEVMODE dm;
  std::strncpy(dm.dmDeviceName, name.c_str(), CCHDEVICENAME - 1);
  dm.dmSize = sizeof(DEVMODE);
  dm.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
  dm.dmPrintQuality = static_cast<int16_t>(std::clamp<int32_t>(device->DpiX(), 0, 32767));
  dm.dmYResolution = static_cast<int16_t>(std::clamp<int32_t>(device->DpiY(), 0, 32767));
  std::memcpy(GlobalLock(mode), &dm, sizeof dm);
  GlobalUnlock(mode);

  char* block = reinterpret_cast<char*>(GlobalLock(names));
  DEVNAMES dn;
  size_t at = sizeof(DEVNAMES);
  dn.wDriverOffset = static_cast<WORD>(at);
  PutString(block, at, kDriver);
  dn.wDeviceOffset = static_cast<WORD>(at);
  PutString(block, at, name);
  dn.wOutputOffset = static_cast<WORD>(at);
  PutString(block, at, "");
  std::memcpy(block, &dn, sizeof dn);
  GlobalUnlock(names);

  record.hDevMode = mode;
  record.hDevNames = names;
  record.hDC = 0;
  if (record.Flags & PD_RETURNDC) {
    DeviceContext dc;
    dc.printer = true;
    HDC handle = NewDeviceContext(dc);
    if (!handle) {
      GlobalFree(mode);
      GlobalFree(names);
      record.hDevMode = record.hDevNames = 0;
      return FALSE;
    }
    P().jobs[handle].device = std::move(device);
    record.hDC = handle;
    // A new context: a test's record starts again with its job.
    if (printCallPoint) printCallPoint(PrintCall{});
  }
  return TRUE;
}

bool PrinterDeviceCaps(HDC printer, int16_t index, int16_t* value) {
  PrinterJob* job = JobOf(printer);
  if (!job || !job->device) return false;
  const PrinterDevice& d = *job->device;
  auto small = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); };
  switch (index) {
    case RASTERCAPS:
      *value = (d.TakesBitmaps() && !FaultHit(Fault::PrinterNoBitmaps)) ? RC_BITBLT : 0;
      return true;
    case HORZRES: *value = small(d.PageWidth()); return true;
    case VERTRES: *value = FaultHit(Fault::PrinterPageHeight) ? 0 : small(d.PageHeight()); return true;
    case PHYSICALWIDTH: *value = small(d.PaperWidth()); return true;
    case PHYSICALHEIGHT: *value = small(d.PaperHeight()); return true;
    case PHYSICALOFFSETX: *value = small(d.OffsetX()); return true;
    case PHYSICALOFFSETY: *value = small(d.OffsetY()); return true;
    case LOGPIXELSX: *value = small(d.DpiX()); return true;
    case LOGPIXELSY: *value = small(d.DpiY()); return true;
    default: return false;
  }
}

BOOL PrintBitmapRect(HDC printer, int16_t x, int16_t y, int16_t width, int16_t height,
                     const BitmapObject& source, int16_t fromX,
                     int16_t fromY, int16_t fromWidth, int16_t fromHeight) {
  PrinterJob* job = JobOf(printer);
  auto fail = [&]() {
    Record("StretchBlt", FALSE, fromY, height);
    return FALSE;
  };
  if (!job || !job->pageOpen) return fail();
  if (width != fromWidth || height != fromHeight || width < 0 || height < 0) return fail();
  // Only the part of the rectangle inside the bitmap is drawn.
  const int32_t left = std::max<int32_t>(fromX, 0);
  const int32_t top = std::max<int32_t>(fromY, 0);
  const int32_t right = std::min<int32_t>(int32_t{fromX} + width, source.width);
  const int32_t bottom = std::min<int32_t>(int32_t{fromY} + height, source.height);

  PrintBand band;
  band.width = std::max<int32_t>(right - left, 0);
  band.height = std::max<int32_t>(bottom - top, 0);
  const size_t count = static_cast<size_t>(band.width) * static_cast<size_t>(band.height);
  // A monochrome bitmap takes the printer context's colours: text colour
  // for black, background colour for white.
  const DeviceContext* to = DeviceContextOf(printer);
  const COLORREF textColor = (to ? to->textColor : 0) & 0x00FFFFFF;
  const COLORREF bkColor = (to ? to->bkColor : 0x00FFFFFF) & 0x00FFFFFF;
  auto colourAt = [&](int32_t sx, int32_t sy) -> COLORREF {
    if (source.mono) {
      const uint8_t byte = source.bits[static_cast<size_t>(sy) * source.widthBytes + sx / 8];
      const bool white = (byte >> (7 - sx % 8)) & 1;
      return white ? bkColor : textColor;
    }
    return source.pixels[static_cast<size_t>(sy) * source.width + sx] & 0x00FFFFFF;
  };

  // The colours the rectangle holds: at most two make a mask over a fill
  // (the commoner one), any more go as they are.
  COLORREF tones[2] = {0x00FFFFFF, 0};
  size_t toneCount[2] = {0, 0};
  int tonesSeen = 0;
  try {
    for (int32_t sy = top; sy < bottom && tonesSeen <= 2; ++sy)
      for (int32_t sx = left; sx < right; ++sx) {
        const COLORREF c = colourAt(sx, sy);
        if (tonesSeen > 0 && c == tones[0]) {
          ++toneCount[0];
        } else if (tonesSeen > 1 && c == tones[1]) {
          ++toneCount[1];
        } else if (tonesSeen < 2) {
          tones[tonesSeen] = c;
          toneCount[tonesSeen] = 1;
          ++tonesSeen;
        } else {
          tonesSeen = 3;
          break;
        }
      }
    band.twoTone = tonesSeen <= 2;
    if (band.twoTone) {
      const int fillIndex = toneCount[1] > toneCount[0] ? 1 : 0;
      band.fill = tones[fillIndex];
      band.ink = tonesSeen == 2 ? tones[1 - fillIndex] : tones[fillIndex];
      band.mask.assign(static_cast<size_t>(band.MaskRowBytes()) * band.height, 0);
    } else {
      band.pixels.resize(count);
    }
  } catch (const std::bad_alloc&) {
    return fail();
  }

  // The band is converted in pieces; the abort procedure runs between them.
  for (int32_t pieceTop = 0; pieceTop < band.height; pieceTop += kBandPieceRows) {
    if (pieceTop > 0 && !RunAbortProc(printer, *job)) return fail();
    const int32_t pieceEnd = std::min(band.height, pieceTop + kBandPieceRows);
    for (int32_t r = pieceTop; r < pieceEnd; ++r) {
      const int32_t sy = top + r;
      if (band.twoTone) {
        uint8_t* row = band.mask.data() + static_cast<size_t>(r) * band.MaskRowBytes();
        for (int32_t c = 0; c < band.width; ++c)
          if (colourAt(left + c, sy) != band.fill) row[c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
      } else {
        COLORREF* row = band.pixels.data() + static_cast<size_t>(r) * band.width;
        for (int32_t c = 0; c < band.width; ++c) row[c] = colourAt(left + c, sy);
      }
    }
  }
  if (FaultHit(Fault::PrintBand)) return fail();
  if (band.width > 0 && band.height > 0 &&
      !job->device->Draw(band, int32_t{x} + (left - fromX), int32_t{y} + (top - fromY)))
    return fail();
  Record("StretchBlt", TRUE, fromY, height);
  if (!RunAbortProc(printer, *job)) return FALSE;
  return TRUE;
}

void ReleasePrinter(HDC printer) {
  auto it = P().jobs.find(printer);
  if (it == P().jobs.end()) return;
  if (it->second.documentOpen && it->second.device) it->second.device->AbortDocument();
  P().jobs.erase(it);
}

void ResetPrinting() {
  for (auto& [handle, job] : P().jobs)
    if (job.documentOpen && job.device) job.device->AbortDocument();
  P().jobs.clear();
}

}  // namespace platform

using platform::JobOf;
using platform::PrinterJob;
using platform::Record;

BOOL PrintDlg(PRINTDLG* record) {
  if (!record) return FALSE;
  platform::ModalCursorLift cursor;
  if (const platform::PrintDialogHook& hook = platform::DialogHooks().print) return hook(*record);
  platform::PrintBackend* backend = platform::Printing();
  if (!backend) return FALSE;
  // A print system that does not answer says so (message 75), rather than
  // freezing the dialog, or passing for one with no printer.
  if (!platform::PrintSystemAnswers(record->hwndOwner)) return FALSE;
  // As the old dialog did, it says so itself when there is nothing to
  // choose from, and ends as if cancelled.
  if (!backend->HasPrinters()) {
    MessageBox(record->hwndOwner,
               "There is no printer to print on.\r\rAdd a printer in the system's printer "
               "settings, then print again.",
               "Print", MB_ICONEXCLAMATION);
    return FALSE;
  }
  return platform::CompletePrintDialog(*record, backend->ChoosePrinter(record->hwndOwner, *record));
}

namespace platform {
BOOL AnswerPrintDialog(PRINTDLG& record, const std::string& printerName) {
  PrintBackend* backend = Printing();
  if (!backend) return FALSE;
  return CompletePrintDialog(record, backend->OpenPrinter(printerName));
}
}  // namespace platform

int16_t SetAbortProc(HDC printer, ABORTPROC proc) {
  PrinterJob* job = JobOf(printer);
  Record("SetAbortProc", job ? 1 : SP_ERROR);
  if (!job) return SP_ERROR;
  job->abortProc = proc;
  return 1;
}

namespace {
// A printing call failed: the reason the print system gave for it, if any,
// is the last error's (a stale one from an earlier call is never kept).
void NoteRefusal(const PrinterJob* job) {
  SetLastErrorText(job && job->device ? job->device->FailureReason().c_str() : "");
}
}  // namespace

int16_t StartDoc(HDC printer, const DOCINFO* document) {
  PrinterJob* job = JobOf(printer);
  int16_t result = 1;
  if (!job || !document || job->documentOpen || platform::FaultHit(platform::Fault::StartDoc)) {
    result = SP_ERROR;
  } else {
    const std::string title = document->lpszDocName ? document->lpszDocName : "";
    if (job->device->BeginDocument(title)) {
      job->documentOpen = true;
      job->pageOpen = false;
      job->pagesStarted = 0;
    } else {
      result = SP_ERROR;
    }
  }
  if (result <= 0) NoteRefusal(job);
  Record("StartDoc", result);
  return result;
}

int16_t StartPage(HDC printer) {
  PrinterJob* job = JobOf(printer);
  int16_t result = 1;
  if (!job || !job->documentOpen || job->pageOpen || platform::FaultHit(platform::Fault::StartPage)) {
    result = SP_ERROR;
  } else if (job->pagesStarted > 0 && !job->device->NewPage()) {
    result = SP_ERROR;
  } else {
    job->pageOpen = true;
    ++job->pagesStarted;
  }
  if (result <= 0) NoteRefusal(job);
  Record("StartPage", result);
  if (result > 0 && !platform::RunAbortProc(printer, *job)) return SP_APPABORT;
  return result;
}

int16_t EndPage(HDC printer) {
  PrinterJob* job = JobOf(printer);
  if (job && job->pageOpen && !platform::RunAbortProc(printer, *job)) {
    Record("EndPage", SP_APPABORT);
    return SP_APPABORT;
  }
  int16_t result = 1;
  if (!job || !job->pageOpen) {
    result = SP_ERROR;
  } else if (platform::FaultHit(platform::Fault::EndPage)) {
    result = SP_OUTOFDISK;
  } else {
    job->pageOpen = false;
  }
  Record("EndPage", result);
  return result;
}

int16_t EndDoc(HDC printer) {
  PrinterJob* job = JobOf(printer);
  int16_t result = 1;
  if (!job || !job->documentOpen) {
    result = SP_ERROR;
  } else {
    job->documentOpen = false;
    job->pageOpen = false;
    if (!job->device->EndDocument()) result = SP_ERROR;
  }
  if (result <= 0) NoteRefusal(job);
  Record("EndDoc", result);
  return result;
}

int16_t AbortDoc(HDC printer) {
  PrinterJob* job = JobOf(printer);
  int16_t result = 1;
  if (!job || !job->documentOpen) {
    result = SP_ERROR;
  } else {
    job->documentOpen = false;
    job->pageOpen = false;
    job->device->AbortDocument();
  }
  Record("AbortDoc", result);
  return result;
}
