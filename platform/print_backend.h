// Inside the platform layer: how a print back end plugs into the core's
// printing calls.
//
// The core (printing.cpp, no Qt) holds the printer contexts, the document's
// state, the abort procedure, the record of printing calls and the fault
// switches; it cuts what StretchBlt draws into a band the back end can take.
// A print back end (qt_print.cpp: Qt's print dialog, QPrinter over CUPS)
// shows the dialog and puts the bands on real pages. Without one, PrintDlg
// answers FALSE, as a cancelled dialog does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace platform {

// One rectangle of a bitmap on its way to the printer, one pixel per printer
// pixel. A two-tone band is a mask (rows of (width + 7) / 8 bytes, most
// significant bit leftmost, 1 = ink) drawn in `ink` over a `fill`ed
// rectangle, so that it stays a lossless 1-bit image in the job; any other
// band carries its colours.
struct PrintBand {
  int32_t width = 0, height = 0;
  bool twoTone = true;
  COLORREF ink = 0x00000000;
  COLORREF fill = 0x00FFFFFF;
  std::vector<uint8_t> mask;
  std::vector<COLORREF> pixels;  // width x height, rows top-down, when not two-tone

  int32_t MaskRowBytes() const { return (width + 7) / 8; }
};

// A printer chosen in the dialog (or opened by name), for one document.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  virtual const std::string& Name() const = 0;
  // The printable area in printer pixels, and the resolution it is
  // measured in.
  virtual int32_t PageWidth() const = 0;
  virtual int32_t PageHeight() const = 0;
  // The paper, and the printable area's corner on it (the unprintable
  // border at the left and the top), in the same pixels. Draw's origin is
  // the printable area's corner.
  virtual int32_t PaperWidth() const { return PageWidth(); }
  virtual int32_t PaperHeight() const { return PageHeight(); }
  virtual int32_t OffsetX() const { return 0; }
  virtual int32_t OffsetY() const { return 0; }
  virtual int32_t DpiX() const = 0;
  virtual int32_t DpiY() const = 0;
  virtual bool TakesBitmaps() const = 0;
  // The document: its first page starts with it; NewPage starts each
  // further one. EndDocument hands the job to the print system (false when
  // it was refused); AbortDocument throws it away unsent.
  virtual bool BeginDocument(const std::string& title) = 0;
  virtual bool NewPage() = 0;
  virtual bool Draw(const PrintBand& band, int32_t x, int32_t y) = 0;
  virtual bool EndDocument() = 0;
  virtual void AbortDocument() = 0;
  // Why the last of these calls failed, in the print system's words; ""
  // when it gave none.
  virtual std::string FailureReason() const { return {}; }
};

class PrintBackend {
 public:
  virtual ~PrintBackend() = default;
  // Shows the print dialog over the owner, starting on the system's default
  // printer; null when the user cancels or there is no printer.
  virtual std::unique_ptr<PrinterDevice> ChoosePrinter(HWND owner, const PRINTDLG& record) = 0;
  // Whether the print system has any printer at all.
  virtual bool HasPrinters() = 0;
  // The named print queue (empty: the default one) without a dialog; null
  // when there is no such queue.
  virtual std::unique_ptr<PrinterDevice> OpenPrinter(const std::string& name) = 0;
};

// Registers the print back end (it lives as long as the process); returns
// true.
bool RegisterPrintBackend(PrintBackend* backend);
// The registered back end, or nullptr when none is linked in.
PrintBackend* Printing();

// Fills a print dialog record for a chosen printer as the dialog does: the
// device mode and device names blocks, and with PD_RETURNDC the printer's
// context, which takes the device over. FALSE (and nothing made) when the
// blocks cannot be had.
BOOL CompletePrintDialog(PRINTDLG& record, std::unique_ptr<PrinterDevice> device);

}  // namespace platform
