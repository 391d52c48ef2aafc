// The print job: the bitmap Print put on the clipboard, printed pixel for
// pixel in bands one printable page high, one band per page, with a small
// modeless dialog that cancels the job while it runs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

// What the job knows of the image beside its pixels: where its drawn lines
// end (LineEndRows of the renderer), so that no page cuts a line in two,
// and its left margin in pixels, the white columns that may fall on the
// printer's unprintable border. Empty line ends: page-high bands.
struct PrintImageLayout {
  std::vector<int32_t> lineEnds;
  int16_t leftMargin = 0;
};

// Takes the job's own copy of the clipboard's CF_BITMAP at once (a two-tone
// bitmap as one bit a pixel and its two colours), then asks for the printer
// (the print dialog, from the system's default printer), empties the
// clipboard if it still holds that bitmap, and prints the copy in bands as
// the document "Clipboard": each band as many whole lines as the printable
// height takes (image.lineEnds), at the top of its page, the image's left
// edge on the paper's left edge where the printer can print there. So what
// another program does with the clipboard while the dialog is open changes
// nothing. Resets printDlg and docInfo first. The owner is disabled while
// the cancel dialog runs the job. Returns RESULT_OK when the job ended, was
// cancelled by the user, or never started (dialog cancelled, no bitmap on
// the clipboard, a printer that takes no bitmaps); otherwise -1, or the
// negative code EndPage returned. A failed job is aborted and the user is
// told, under the printer's name; a cancel is silent. The clipboard keeps
// the image when the dialog is cancelled.
int16_t PrintJob(HWND owner, PRINTDLG& printDlg, DOCINFO& docInfo, const PrintImageLayout& image = {});

// Prints a bitmap already selected into copyContext (width x height pixels)
// on the printer's context: the bands (cut after whole lines where
// image.lineEnds tells where they end, else page-high), the cancel dialog
// ("Printing page N of M" under its first line) and the abort procedure;
// the document is ended, or aborted after a failure or a cancel.
// Leaves the printer's context and the copy to the caller. Returns 0 when
// the document was printed or cancelled, else -1 or EndPage's code; a
// failure has been shown to the user under printerName, unless the user
// cancelled.
int16_t PrintBands(HWND owner, HDC printer, HDC copyContext, int16_t width, int16_t height,
                   const DOCINFO& docInfo, const char* printerName, const PrintImageLayout& image = {});

// The cancel dialog's procedure ("SP_CANCELPRINTDLG").
BOOL CANCELPRINTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The abort procedure handed to the printing calls: it dispatches waiting
// messages (the cancel dialog's click among them) and always answers TRUE;
// a cancel takes effect in the job's loop.
BOOL ABORTPRINTPROC(HDC printer, int16_t code);
