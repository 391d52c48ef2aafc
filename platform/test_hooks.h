// Hooks for tests: fault switches that make a platform call fail for real,
// a recorder that takes message boxes instead of showing them, and answers
// for the modal dialogs of the desktop (file, font, colour).
//
// The program's own code never includes this header; tests and the
// command-line front end do.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace platform {

// Each fault makes the named call fail. A count of N fails the next N calls;
// -1 fails every call until cleared; 0 clears.
enum class Fault {
  PreviousInstance,   // the single-instance lock is taken by "another copy"
  NoEnhancedMode,     // GetWinFlags lacks WF_ENHANCED
  CreateDialog,       // CreateDialog / CreateDialogById return 0
  SetTimer,           // SetTimer returns 0
  RegisterClass,      // RegisterClass returns 0 (see FaultClassName)
  GlobalAlloc,        // GlobalAlloc returns 0
  GlobalReAlloc,      // GlobalReAlloc returns 0
  FileOpen,           // _lopen returns HFILE_ERROR
  FileSeek,           // _llseek returns -1
  FileRead,           // _lread returns FILE_IO_ERROR
  FileCreate,         // _lcreat returns HFILE_ERROR
  FileWriteShort,     // _lwrite/_hwrite store fewer bytes than asked (a full disk)
  FileCommit,         // CommitReplacement fails before its rename (a flush that fails)
  ListBoxFull,        // LB_INSERTSTRING / LB_ADDSTRING answer LB_ERRSPACE
  CreateBitmap,       // CreateBitmap returns 0
  CreateDIBitmap,     // CreateDIBitmap returns 0
  GetBitmapBits,      // GetBitmapBits returns 0
  CreateFont,         // CreateFontIndirect returns 0
  OpenClipboard,      // the clipboard is held by someone else
  SetClipboardData,   // SetClipboardData returns 0 (the data were not accepted)
  ProfileWrite,       // the INI store's write of the temporary file fails
  WinExec,            // WinExec returns 2 (file not found)
  StartDoc,           // StartDoc returns SP_ERROR (the print system refuses the job)
  StartPage,          // StartPage returns SP_ERROR
  PrintBand,          // StretchBlt onto a printer's context returns FALSE
  EndPage,            // EndPage returns SP_OUTOFDISK
  PrinterPageHeight,  // GetDeviceCaps(VERTRES) of a printer answers 0
  PrinterNoBitmaps,   // GetDeviceCaps(RASTERCAPS) of a printer lacks RC_BITBLT
  GetProcAddress,     // a printer driver lacks the export asked for
  CreatePrinterDC,    // CreateDC for a printer returns 0
  NoUnnamedFiles,     // replacements find no unnamed files (O_TMPFILE) and use named ones
  ClipboardConvert,   // a clipboard form asked for by another program finds no memory for its
                      // bytes (kept forms are still served)
  Count
};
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

// The process the last successful WinExec started (0: none yet).
int LastWinExecProcess();

// Message boxes. With a recorder installed, MessageBox records the box and
// returns the recorder's answer without showing anything.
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
// Called with each box as it is recorded (nullptr: none), for a test log
// written while the program runs.
void SetMessageBoxObserver(void (*observer)(const MessageBoxRecord& box));
void ObserveMessageBox(const MessageBoxRecord& box);

// Modal common dialogs answered by a test. Each hook gets the record and
// returns what the dialog would return; it fills the record as the dialog
// would (the chosen path, the offsets and filter index; the font; the colour).
using FileDialogHook = std::function<BOOL(OPENFILENAME&, bool save)>;
using FontDialogHook = std::function<BOOL(CHOOSEFONT&)>;
using ColorDialogHook = std::function<BOOL(CHOOSECOLOR&)>;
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
// the dialog returns.
using PrintDialogHook = std::function<BOOL(PRINTDLG&)>;
void SetPrintDialogHook(PrintDialogHook hook);
const PrintDialogHook& GetPrintDialogHook();
// Fills the record for the named print queue (empty: the default one), as
// the print dialog does when the user picks it and presses Print. FALSE when
// there is no such queue or no print back end.
BOOL AnswerPrintDialog(PRINTDLG& record, const std::string& printerName);

// The printing calls a job made, in order, since the newest printer's
// context was made (PrintDlg, AnswerPrintDialog): the
// call's name ("SetAbortProc", "StartDoc", "StartPage", "StretchBlt",
// "EndPage", "EndDoc", "AbortDoc"), its result, and for StretchBlt the
// source's first row and the band's height. The hook (if any) hears each
// call as it is recorded, before the call runs the abort procedure, so a
// test can post a click for the abort procedure to deliver.
struct PrintCall {
  std::string call;
  int32_t result = 0;
  int32_t fromY = 0;
  int32_t height = 0;
};
std::vector<PrintCall>& RecordedPrintCalls();
using PrintCallHook = std::function<void(const PrintCall&)>;
void SetPrintCallHook(PrintCallHook hook);
// The names of the recorded calls, joined by blanks (for short asserts).
std::string PrintCallNames();

// Helper for file dialog hooks: store a chosen path into the record as the
// dialog does (offsets; a name without an extension gets the chosen filter's,
// or the default one: SaveNameExtension).
void FillFileDialogResult(OPENFILENAME& record, const std::string& path);

}  // namespace platform

// Window system helpers (clicks, drops, modal dialogs, timers).
#include "platform/window_test_hooks.h"
