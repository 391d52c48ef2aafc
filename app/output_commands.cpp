#include "app/output_commands.h"

#include "app/app_state.h"

// Save is built with the image writers; Copy, Print and Preview come with
// the clipboard and printing.
void OnSave(HWND) {}
void OnCopy(HWND, LPARAM) {}
void OnPrint(HWND) {}
void OnPreview(HWND) {}
