// The points where a test can stand in for the world: a platform call that
// fails, a modal dialog answered without a user, the printing calls heard as
// they are made. Each point starts empty, and an empty point is the real
// behaviour; nothing in the programs fills one. The setters live in
// platform/test_hooks.cpp, a library only the test programs link.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "platform/win_types.h"

namespace platform {

// The calls a test can make fail (SetFault in test_hooks.h).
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

// Asked by each call that can be made to fail; `name` is the class name for
// RegisterClass, nullptr otherwise. True: the call fails.
using FaultPoint = bool (*)(Fault fault, const char* name);
extern FaultPoint faultPoint;
inline bool FaultHit(Fault fault, const char* name = nullptr) {
  return faultPoint != nullptr && faultPoint(fault, name);
}

// Modal common dialogs: each hook gets the record and returns what the
// dialog would return, filling the record as the dialog would.
using FileDialogHook = std::function<BOOL(OPENFILENAME&, bool save)>;
using FontDialogHook = std::function<BOOL(CHOOSEFONT&)>;
using ColorDialogHook = std::function<BOOL(CHOOSECOLOR&)>;
using PrintDialogHook = std::function<BOOL(PRINTDLG&)>;
struct DialogHookPoints {
  FileDialogHook file;
  FontDialogHook font;
  ColorDialogHook color;
  PrintDialogHook print;
};
DialogHookPoints& DialogHooks();

// Called with each modal dialog (DialogBox) once it is up and initialised,
// before its loop runs (SetDialogBoxHook in window_test_hooks.h).
using DialogBoxHook = std::function<void(HWND dialog)>;

// A printing call as it is made: the call's name ("SetAbortProc",
// "StartDoc", "StartPage", "StretchBlt", "EndPage", "EndDoc", "AbortDoc"),
// its result, and for StretchBlt the source's first row and the band's height.
struct PrintCall {
  std::string call;
  int32_t result = 0;
  int32_t fromY = 0;
  int32_t height = 0;
};
// Hears each printing call before it runs the abort procedure, and each new
// printer context (PrintDlg, AnswerPrintDialog) as a call with no name.
using PrintCallPoint = void (*)(const PrintCall& call);
extern PrintCallPoint printCallPoint;

// Whether StretchBlt's two-tone path may put destination words together with
// the processor's bit gather and scatter instructions (used only where the
// processor has them fast); false: shifts and masks only, as elsewhere.
extern std::atomic<bool> bitGatherAllowed;

}  // namespace platform
