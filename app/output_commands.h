// The commands that produce output: Save, Copy, Print and Preview.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// Save: MaySave, the save dialog, then SaveSelectionAs under the wait cursor.
void OnSave(HWND window);
// The checks Save makes before it asks for a name (a selection: message 7;
// an image that can be made: CheckAndReportImage), each failure reported.
// True when Save may go on.
bool MaySave(HWND window);
// Save once the file is named, for the desktop's Save and scribeplot-render
// alike: renders the selection, takes the type from the name's extension
// (FileTypeOf with the save dialog's record as it ended; a name outside the
// save list is message 10 and erased), packs the image a band at a time
// into the file `name` and reports the result (app.lastResult) or a
// shortage of memory (message 4). A givenType of the table of formats
// (scribeplot-render's --format) is taken in place of the name's.
void SaveSelectionAs(HWND window, OPENFILENAME& dialog, char* name, int16_t givenType = 0);
// The pages of the image Save would make for the selection, each at most
// pageHeight rows and ending after a whole line (LineEndRows, PageEnds):
// the row after each page. Empty when no image can be made or pageHeight is
// 0 or less.
std::vector<int32_t> SelectionPageEnds(int32_t pageHeight);
// Save in pages (pageEnds as SelectionPageEnds gives them): as
// SaveSelectionAs, but a format that holds several pages takes them all in
// the file `name` (SaveImagePages), and any other one file a page, page n
// as pageNames[n - 1] (the name's type is the pages' type). The first page
// that fails ends the save and is reported; the pages before it stay.
void SaveSelectionPages(HWND window, OPENFILENAME& dialog, char* name, int16_t givenType,
                        const std::vector<int32_t>& pageEnds, const std::vector<std::string>& pageNames);
void OnCopy(HWND window, LPARAM lParam);
// Print's and Preview's copy step: runs Copy (SendMessage, command 1038)
// with the command's own button as sender and a fixed output type (0 for
// Print: a display bitmap, CF_BITMAP; 2 for Preview: CF_DIB), so no format
// bar is shown; then reports lastResult once more if the copy failed.
// TRUE when the image is on the clipboard. The caller checks the selection
// first.
BOOL CopyForCommand(HWND window, int16_t buttonId, WORD outputType);
void OnPrint(HWND window);
void OnPreview(HWND window);
