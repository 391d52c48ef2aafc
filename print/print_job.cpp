// The print job and its cancel dialog.
#include "print/print_job.h"

#include <cstring>

#include "state/app_state.h"
#include "state/ids.h"

namespace {

// Shows a catalogue message under the printer's name (print failures have no
// title of their own in the string table).
void ShowPrintMessage(HWND owner, WORD messageId, const char* printerName) {
  const char* text = LoadCatalogueText(app.instance, messageId);
  if (!text || MessageBox(owner, text, printerName, MB_ICONEXCLAMATION) == 0)
    MessageBox(owner, "Can't show Application Message", "Memory Shortage",
               MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
}

}  // namespace

int16_t PrintBands(HWND owner, HDC printer, HDC copyContext, int16_t width, int16_t height,
                   const DOCINFO& docInfo, const char* printerName) {
  const int16_t pageHeight = GetDeviceCaps(printer, VERTRES);
  int16_t rowsLeft = height;
  int16_t nextRow = 0;
  int16_t result = 0;
  app.printCancelled = 0;

  app.cancelPrintDialog = CreateDialog(app.instance, "SP_CANCELPRINTDLG", owner, CANCELPRINTDLGPROC);
  EnableWindow(owner, FALSE);
  SetAbortProc(printer, ABORTPRINTPROC);
  // The wait cursor for the job; Cancel still takes clicks and keys.
  HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));

  if (StartDoc(printer, &docInfo) <= 0) result = -1;

  // A page height of 0 or less would never advance; the caller refuses
  // such a printer before it gets here, and the loop does not start.
  while (result == 0 && app.printCancelled == 0 && rowsLeft > 0 && pageHeight > 0) {
    if (StartPage(printer) <= 0) {
      result = -1;
      break;
    }
    const int16_t band = rowsLeft < pageHeight ? rowsLeft : pageHeight;
    // Same size on both sides: the band is printed unscaled at the page's
    // top left corner.
    if (!StretchBlt(printer, 0, 0, width, band, copyContext, 0, nextRow, width, band, SRCCOPY))
      result = -1;
    nextRow = static_cast<int16_t>(nextRow + pageHeight);
    rowsLeft = static_cast<int16_t>(rowsLeft - pageHeight);
    if (result == 0 && app.printCancelled == 0) {
      const int16_t ended = EndPage(printer);
      result = ended > 0 ? 0 : ended;
    }
  }

  // EndDoc is where the print system takes the job: a refusal there is a
  // failure the user hears about too.
  if (result != 0 || app.printCancelled)
    AbortDoc(printer);
  else if (EndDoc(printer) <= 0)
    result = -1;

  EnableWindow(owner, TRUE);
  if (app.cancelPrintDialog) DestroyWindow(app.cancelPrintDialog);
  app.cancelPrintDialog = 0;
  SetCursor(previous);

  if (app.printCancelled) return 0;
  if (result != 0) ShowPrintMessage(owner, MSG_PRINT_FAILED, printerName);
  return result;
}

BOOL CANCELPRINTDLGPROC(HWND dialog, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowText(dialog, app.programName);
      return TRUE;
    case WM_COMMAND:  // the button, Enter and Escape alike
      app.printCancelled = 1;
      SetDlgItemText(dialog, IDC_CANCELTEXT, "Printing cancelled...");
      SetDlgItemText(dialog, IDC_CANCELPRINT, "Please Wait");
      // Shown at once: the job's loop pumps no more messages after a cancel.
      UpdateWindow(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL ABORTPRINTPROC(HDC, int16_t) {
  MSG message;
  while (app.printCancelled == 0 && PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
    if (!app.cancelPrintDialog || !IsDialogMessage(app.cancelPrintDialog, &message)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }
  return TRUE;
}
