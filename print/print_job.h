// The print job: the bitmap Print put on the clipboard, printed pixel for
// pixel in bands one printable page high, one band per page, with a small
// modeless dialog that cancels the job while it runs.
#pragma once

#include "platform/platform.h"

// Asks for the printer (the print dialog, from the system's default
// printer), takes the job's own copy of the clipboard's CF_BITMAP and
// empties the clipboard, then prints the copy in page-high bands, each at
// the top left corner of its page, as the document "Clipboard". Resets
// printDlg and docInfo first. The owner is disabled while the cancel dialog
// runs the job. Returns RESULT_OK when the job ended, was cancelled by the
// user, or never started (dialog cancelled, no bitmap on the clipboard, a
// printer that takes no bitmaps); otherwise -1, or the negative code EndPage
// returned. A failed job is aborted and the user is told, under the
// printer's name; a cancel is silent. The clipboard keeps the image when the
// job stops before it takes its copy.
int16_t PrintJob(HWND owner, PRINTDLG& printDlg, DOCINFO& docInfo);

// Prints a bitmap already selected into copyContext (width x height pixels)
// on the printer's context: the bands, the cancel dialog and the abort
// procedure; the document is ended, or aborted after a failure or a cancel.
// Leaves the printer's context and the copy to the caller. Returns 0 when
// the document was printed or cancelled, else -1 or EndPage's code; a
// failure has been shown to the user under printerName, unless the user
// cancelled.
int16_t PrintBands(HWND owner, HDC printer, HDC copyContext, int16_t width, int16_t height,
                   const DOCINFO& docInfo, const char* printerName);

// The cancel dialog's procedure ("SP_CANCELPRINTDLG").
BOOL CANCELPRINTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The abort procedure handed to the printing calls: it dispatches waiting
// messages (the cancel dialog's click among them) and always answers TRUE;
// a cancel takes effect in the job's loop.
BOOL ABORTPRINTPROC(HDC printer, int16_t code);
