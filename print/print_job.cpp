// The print job and its cancel dialog.
#include "print/print_job.h"

#include <cstring>

#include "state/app_state.h"
#include "state/catalogue.h"
#include "state/ids.h"

int16_t PrintBands(HWND owner, HDC printer, HDC copyContext, int16_t width, int16_t height,
                   const DOCINFO& docInfo, const char* printerName) {
  const int16_t pageHeight = GetDeviceCaps(printer, VERTRES);
  int16_t rowsLeft = height;
  int16_t nextRow = 0;
  int16_t result = 0;
  app.printCancelled = 0;
  SetLastError(0);  // the reason of a failing printing call, not an older one

  app.cancelPrintDialog = CreateDialog(app.instance, DLG_CANCELPRINT, owner, CANCELPRINTDLGPROC);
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

  // A cancel by the user is silent. A failure says what the print system
  // answered, under the printer's name.
  if (result != 0 && !app.printCancelled) {
    NoteFailure(MSG_PRINT_FAILED, printerName, LastErrorReason());
    ShowCatalogueMessageTitled(owner, MSG_PRINT_FAILED, printerName, MB_ICONEXCLAMATION);
  }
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

int16_t PrintJob(HWND owner, PRINTDLG& printDlg, DOCINFO& docInfo) {
  printDlg = PRINTDLG{};
  printDlg.lStructSize = 52;
  printDlg.hwndOwner = owner;
  printDlg.Flags = PD_RETURNDC | PD_HIDEPRINTTOFILE;
  printDlg.nFromPage = 1;
  printDlg.nToPage = 1;
  printDlg.nMinPage = 0;
  printDlg.nMaxPage = 10;
  docInfo = DOCINFO{};
  docInfo.cbSize = 10;
  docInfo.lpszDocName = "Clipboard";

  // Cancelled or failing: nothing printed, the clipboard untouched.
  if (!PrintDlg(&printDlg)) return RESULT_OK;

  char printerName[64] = "Print Driver";
  if (printDlg.hDevMode) {
    if (const DEVMODE* mode = reinterpret_cast<const DEVMODE*>(GlobalLock(printDlg.hDevMode))) {
      size_t length = strnlen(mode->dmDeviceName, CCHDEVICENAME);
      if (length > sizeof printerName - 1) length = sizeof printerName - 1;
      std::memcpy(printerName, mode->dmDeviceName, length);
      printerName[length] = 0;
      GlobalUnlock(printDlg.hDevMode);
    }
    GlobalFree(printDlg.hDevMode);
    printDlg.hDevMode = 0;
  }
  if (printDlg.hDevNames) {
    GlobalFree(printDlg.hDevNames);
    printDlg.hDevNames = 0;
  }
  const HDC printer = printDlg.hDC;

  if (!(GetDeviceCaps(printer, RASTERCAPS) & RC_BITBLT)) {
    MessageBox(owner, "This printer cannot print Bitmap data.", printerName, MB_OK);
    DeleteDC(printer);
    return RESULT_OK;
  }
  // A page without height would never advance the bands: refused before
  // the clipboard is touched, so the image stays there.
  if (GetDeviceCaps(printer, VERTRES) <= 0) {
    ShowCatalogueMessageTitled(owner, MSG_NO_PAGE_HEIGHT, printerName, MB_ICONEXCLAMATION);
    DeleteDC(printer);
    return -1;
  }

  if (!OpenClipboard(owner)) {
    DeleteDC(printer);
    return RESULT_OK;
  }
  // Another program may have taken the clipboard since Copy: then there is
  // nothing of ours to print.
  const HBITMAP onClipboard = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  if (!onClipboard) {
    CloseClipboard();
    DeleteDC(printer);
    return RESULT_OK;
  }

  // The job's own copy of the bitmap; then the clipboard is emptied.
  HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
  BITMAP description;
  GetObject(onClipboard, sizeof description, &description);
  const HBITMAP copy = CreateBitmapIndirect(&description);
  const HDC ownerContext = GetDC(owner);
  const HDC clipContext = CreateCompatibleDC(ownerContext);
  const HDC copyContext = CreateCompatibleDC(ownerContext);
  ReleaseDC(owner, ownerContext);
  if (!copy || !clipContext || !copyContext) {
    // No memory for the copy: the image stays on the clipboard.
    if (copy) DeleteObject(copy);
    if (clipContext) DeleteDC(clipContext);
    if (copyContext) DeleteDC(copyContext);
    CloseClipboard();
    DeleteDC(printer);
    SetCursor(previous);
    CheckAndReport(0, owner, 4, TITLE_MEMORY, MB_ICONEXCLAMATION);
    return -1;
  }
  const HGDIOBJ clipOld = SelectObject(clipContext, onClipboard);
  const HGDIOBJ copyOld = SelectObject(copyContext, copy);
  BitBlt(copyContext, 0, 0, description.bmWidth, description.bmHeight, clipContext, 0, 0, SRCCOPY);
  SelectObject(clipContext, clipOld);
  DeleteDC(clipContext);
  EmptyClipboard();
  CloseClipboard();
  SetCursor(previous);

  const int16_t result = PrintBands(owner, printer, copyContext, description.bmWidth,
                                    description.bmHeight, docInfo, printerName);

  SelectObject(copyContext, copyOld);
  DeleteObject(copy);
  DeleteDC(printer);
  DeleteDC(copyContext);
  return result != 0 ? result : static_cast<int16_t>(RESULT_OK);
}
