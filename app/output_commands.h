// The commands that produce output: Save, Copy, Print and Preview.
#pragma once

#include "platform/platform.h"

void OnSave(HWND window);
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
