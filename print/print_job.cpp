// The print job and its cancel dialog.
#include "print/print_job.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "render/renderer.h"
#include "state/app_state.h"
#include "state/catalogue.h"
#include "state/ids.h"

namespace {

// The cancel dialog's text while page `page` of `pages` goes out: its own
// first line, then the page.
void ShowPage(int page, int pages) {
  if (!app.cancelPrintDialog) return;
  char text[96];
  std::snprintf(text, sizeof text, "Press to cancel\nPrinting page %d of %d", page, pages);
  SetDlgItemText(app.cancelPrintDialog, IDC_CANCELTEXT, text);
  UpdateWindow(app.cancelPrintDialog);
}

}  // namespace

int16_t PrintBands(HWND owner, HDC printer, HDC copyContext, int16_t width, int16_t height,
                   const DOCINFO& docInfo, const char* printerName, const PrintImageLayout& image) {
  const int16_t pageHeight = GetDeviceCaps(printer, VERTRES);
  int16_t result = 0;
  app.printCancelled = 0;
  // A page height of 0 or less would never advance; the caller refuses
  // such a printer before it gets here, and no band is cut.
  const std::vector<int32_t> bands =
      pageHeight > 0 ? PageEnds(image.lineEnds, height, pageHeight) : std::vector<int32_t>{};
  // The image's left edge goes on the paper's left edge: the context's
  // origin is the printable area's corner, the border left of it is
  // unprintable. Where the border is wider than the image's white margin,
  // the image moves in by the difference, so that no ink falls on it.
  const int16_t border = std::max<int16_t>(GetDeviceCaps(printer, PHYSICALOFFSETX), 0);
  const int16_t x = static_cast<int16_t>(-std::min<int16_t>(border, std::max<int16_t>(image.leftMargin, 0)));
  SetLastError(0);  // the reason of a failing printing call, not an older one

  app.cancelPrintDialog = CreateDialog(app.instance, DLG_CANCELPRINT, owner, CANCELPRINTDLGPROC);
  EnableWindow(owner, FALSE);
  SetAbortProc(printer, ABORTPRINTPROC);
  // The wait cursor for the job; Cancel still takes clicks and keys.
  HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));

  if (StartDoc(printer, &docInfo) <= 0) result = -1;

  int32_t nextRow = 0;
  for (size_t page = 0; page < bands.size() && result == 0 && app.printCancelled == 0; ++page) {
    ShowPage(static_cast<int>(page + 1), static_cast<int>(bands.size()));
    if (StartPage(printer) <= 0) {
      result = -1;
      break;
    }
    const int16_t band = static_cast<int16_t>(bands[page] - nextRow);
    // Same size on both sides: the band is printed unscaled at the top of
    // its page.
    if (!StretchBlt(printer, x, 0, width, band, copyContext, 0, static_cast<int16_t>(nextRow), width, band,
                    SRCCOPY))
      result = -1;
    nextRow = bands[page];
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

namespace {

// Rows read at a time while the job looks at the clipboard's bitmap.
constexpr int16_t kScanRows = 256;

// The job's own copy of a bitmap selected into `from`: a colour bitmap of
// at most two colours (what Copy makes for Print) becomes a monochrome
// bitmap, white where it holds *paper and black where *ink, read a band of
// rows at a time (*toned then true); any other is copied as it is. 0 when
// memory runs short.
HBITMAP TakeCopy(HDC from, const BITMAP& d, HDC to, COLORREF* ink, COLORREF* paper, bool* toned) {
  *ink = *paper = 0;
  *toned = false;
  bool twoTone = d.bmBitsPixel != 1 && d.bmWidth > 0 && d.bmHeight > 0;
  if (twoTone) {
    BITMAP bandShape = d;
    bandShape.bmHeight = std::min<int16_t>(d.bmHeight, kScanRows);
    HBITMAP band = CreateBitmapIndirect(&bandShape);
    HDC bandContext = band ? CreateCompatibleDC(to) : 0;
    std::vector<COLORREF> row;
    try {
      if (bandContext) row.resize(static_cast<size_t>(d.bmWidth) * bandShape.bmHeight);
    } catch (const std::bad_alloc&) {
      DeleteDC(bandContext);
      bandContext = 0;
    }
    if (!bandContext) {
      if (band) DeleteObject(band);
      return 0;
    }
    COLORREF tones[2] = {0, 0};
    int seen = 0;
    HGDIOBJ old = SelectObject(bandContext, band);
    for (int32_t top = 0; twoTone && top < d.bmHeight; top += kScanRows) {
      const int16_t rows = static_cast<int16_t>(std::min<int32_t>(kScanRows, d.bmHeight - top));
      BitBlt(bandContext, 0, 0, d.bmWidth, rows, from, 0, static_cast<int16_t>(top), SRCCOPY);
      const size_t count = static_cast<size_t>(d.bmWidth) * rows;
      if (GetBitmapBits(band, static_cast<LONG>(count * 4), row.data()) <= 0) twoTone = false;
      for (size_t i = 0; twoTone && i < count; ++i) {
        const COLORREF c = row[i] & 0x00FFFFFF;
        if ((seen > 0 && c == tones[0]) || (seen > 1 && c == tones[1])) continue;
        if (seen == 2) twoTone = false;
        else tones[seen++] = c;
      }
    }
    SelectObject(bandContext, old);
    DeleteDC(bandContext);
    DeleteObject(band);
    if (twoTone) {
      *paper = tones[0];
      *ink = seen == 2 ? tones[1] : tones[0];
      HBITMAP mono = CreateBitmap(d.bmWidth, d.bmHeight, 1, 1, nullptr);
      if (!mono) return 0;
      HGDIOBJ monoOld = SelectObject(to, mono);
      // Colour to monochrome: the source's background colour turns white.
      const COLORREF oldBk = SetBkColor(from, *paper);
      BitBlt(to, 0, 0, d.bmWidth, d.bmHeight, from, 0, 0, SRCCOPY);
      SetBkColor(from, oldBk);
      SelectObject(to, monoOld);
      *toned = true;
      return mono;
    }
  }
  HBITMAP copy = CreateBitmapIndirect(&d);
  if (!copy) return 0;
  HGDIOBJ old = SelectObject(to, copy);
  BitBlt(to, 0, 0, d.bmWidth, d.bmHeight, from, 0, 0, SRCCOPY);
  SelectObject(to, old);
  return copy;
}

}  // namespace

int16_t PrintJob(HWND owner, PRINTDLG& printDlg, DOCINFO& docInfo, const PrintImageLayout& image) {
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

  // The job's own copy of the image Copy just put on the clipboard, taken
  // before the print dialog: another program may take the clipboard while
  // the dialog is open (any clipboard manager does), and the job prints
  // what Copy made all the same.
  if (!OpenClipboard(owner)) return RESULT_OK;
  const HBITMAP onClipboard = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  if (!onClipboard) {
    CloseClipboard();
    return RESULT_OK;
  }
  HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
  BITMAP description;
  GetObject(onClipboard, sizeof description, &description);
  const HDC ownerContext = GetDC(owner);
  const HDC clipContext = CreateCompatibleDC(ownerContext);
  const HDC copyContext = CreateCompatibleDC(ownerContext);
  ReleaseDC(owner, ownerContext);
  COLORREF ink = 0, paper = 0;
  bool monoCopy = false;
  HBITMAP copy = 0;
  if (clipContext && copyContext) {
    const HGDIOBJ clipOld = SelectObject(clipContext, onClipboard);
    copy = TakeCopy(clipContext, description, copyContext, &ink, &paper, &monoCopy);
    SelectObject(clipContext, clipOld);
  }
  if (clipContext) DeleteDC(clipContext);
  CloseClipboard();
  SetCursor(previous);
  if (!copy) {
    // No memory for the copy: the image stays on the clipboard.
    if (copyContext) DeleteDC(copyContext);
    CheckAndReport(0, owner, 4, TITLE_MEMORY, MB_ICONEXCLAMATION);
    return -1;
  }
  const HGDIOBJ copyOld = SelectObject(copyContext, copy);
  auto releaseCopy = [&]() {
    SelectObject(copyContext, copyOld);
    DeleteObject(copy);
    DeleteDC(copyContext);
  };

  // Cancelled or failing: nothing printed, the clipboard untouched.
  if (!PrintDlg(&printDlg)) {
    releaseCopy();
    return RESULT_OK;
  }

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
    releaseCopy();
    return RESULT_OK;
  }
  // A page without height would never advance the bands: refused before
  // the clipboard is touched, so the image stays there.
  if (GetDeviceCaps(printer, VERTRES) <= 0) {
    ShowCatalogueMessageTitled(owner, MSG_NO_PAGE_HEIGHT, printerName, MB_ICONEXCLAMATION);
    DeleteDC(printer);
    releaseCopy();
    return -1;
  }

  // The job owns its copy; the clipboard is emptied, unless another
  // program took it meanwhile (then what it holds is that program's).
  if (OpenClipboard(owner)) {
    if (GetClipboardData(CF_BITMAP) == onClipboard) EmptyClipboard();
    CloseClipboard();
  }

  // A monochrome copy prints black as its ink and white as its paper.
  if (monoCopy) {
    SetTextColor(printer, ink);
    SetBkColor(printer, paper);
  }
  const int16_t result = PrintBands(owner, printer, copyContext, description.bmWidth,
                                    description.bmHeight, docInfo, printerName, image);

  DeleteDC(printer);
  releaseCopy();
  return result != 0 ? result : static_cast<int16_t>(RESULT_OK);
}
