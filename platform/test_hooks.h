// Hooks for tests: fault switches that make a platform call fail for real,
// a recorder that takes message boxes instead of showing them, answers for
// the modal dialogs of the desktop (file, font, colour, print), and a record
// of the printing calls.
//
// These fill the empty points of hook_points.h and the message sink; they
// live in scribeplot_test_hooks, a library only the test programs link. The
// programs themselves never include this header.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/file_dialog_rules.h"
#include "platform/hook_points.h"
#include "platform/win_types.h"

namespace platform {

// Each fault makes the named call fail. A count of N fails the next N calls;
// -1 fails every call until cleared; 0 clears.
void SetFault(Fault fault, int count = -1);
// Lets the next `pass` calls succeed, then fails `count` calls (-1: every
// later call). For a failure deep inside an operation (the third allocation).
void SetFaultAfter(Fault fault, int pass, int count = 1);
void ClearFaults();
// Used by the platform: true when this call must fail (and counts it down).
bool FaultHit(Fault fault);
// RegisterClass fails only for this class name while the fault is set
// (empty: every class).
void SetFaultClassName(const std::string& className);
const std::string& FaultClassName();

// StretchBlt's two-tone path puts destination words together with the
// processor's bit gather and scatter instructions where it has fast ones;
// false makes it use shifts and masks only, as on other processors.
void UseBitGatherInstructions(bool on);
// True when the processor has them and they are allowed.
bool GathersBitsWithInstructions();

// The process the last successful WinExec started (0: none yet; kept by
// kernel_misc.cpp).
int LastWinExecProcess();

// Message boxes. With the recorder on (it is the message sink then),
// MessageBox records the box and returns the recorder's answer without
// showing anything; off puts back the platform's own boxes.
struct MessageBoxRecord {
  HWND owner;
  std::string text;
  std::string caption;
  UINT style;
};
void RecordMessageBoxes(bool on, int16_t answer = IDOK);
std::vector<MessageBoxRecord>& RecordedMessageBoxes();
bool RecordingMessageBoxes();
int16_t RecordedMessageBoxAnswer();

// Modal common dialogs answered by a test. Each hook gets the record and
// returns what the dialog would return; it fills the record as the dialog
// would (the chosen path, the offsets and filter index; the font; the colour).
void SetFileDialogHook(FileDialogHook hook);
void SetFontDialogHook(FontDialogHook hook);
void SetColorDialogHook(ColorDialogHook hook);
const FileDialogHook& GetFileDialogHook();
const FontDialogHook& GetFontDialogHook();
const ColorDialogHook& GetColorDialogHook();

// The sizes of the platform's handle tables: what is alive at this moment.
// Tests (and the soak) take them before a run of operations and compare
// after it; a count that grows is a leak.
struct HandleCounts {
  int windows = 0;         // windows, dialogs and controls
  int gdiObjects = 0;      // fonts, bitmaps, brushes and regions (not stock objects)
  int deviceContexts = 0;  // GetDC, CreateDC and CreateCompatibleDC contexts
  int memoryBlocks = 0;    // GlobalAlloc blocks not yet freed
  int openFiles = 0;       // files opened by _lopen, _lcreat or CreateReplacement
  bool operator==(const HandleCounts&) const = default;
};
HandleCounts CurrentHandleCounts();
// "windows 3, gdi objects 5, ..." for a test's message.
std::string DescribeHandleCounts(const HandleCounts& counts);

// The print dialog answered by a test: the hook fills the record as the
// dialog would (AnswerPrintDialog does, for a named queue) and returns what
// the dialog returns. AnswerPrintDialog is the print dialog's own ending
// (printing.cpp).
void SetPrintDialogHook(PrintDialogHook hook);
const PrintDialogHook& GetPrintDialogHook();
// Fills the record for the named print queue (empty: the default one), as
// the print dialog does when the user picks it and presses Print. FALSE when
// there is no such queue or no print back end.
BOOL AnswerPrintDialog(PRINTDLG& record, const std::string& printerName);

// The printing calls a job made (PrintCall), in order, since the newest
// printer's context was made (PrintDlg, AnswerPrintDialog). The hook (if any) hears each
// call as it is recorded, before the call runs the abort procedure, so a
// test can post a click for the abort procedure to deliver.
std::vector<PrintCall>& RecordedPrintCalls();
using PrintCallHook = std::function<void(const PrintCall&)>;
void SetPrintCallHook(PrintCallHook hook);
// The names of the recorded calls, joined by blanks (for short asserts).
std::string PrintCallNames();

}  // namespace platform

// Window system helpers (clicks, drops, modal dialogs, timers).
#include "platform/window_test_hooks.h"
