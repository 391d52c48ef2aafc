#include "text/source_text.h"

DWORD LoadTextFile(const char*, SourceText&) { return 0; }
DWORD OpenTextFile(HWND, SourceText&) { return 0; }
DWORD LoadDroppedFile(HDROP, SourceText&) { return 0; }
DWORD FileSizeOf(HFILE) { return 0; }
void ResetLineList(SourceText&) {}
void MeasureLineList(SourceText&) {}
DWORD MeasureListText(SourceText&, HFONT, const char*, bool) { return 0; }
void OnLineListNotify(HWND, WORD) {}
void OnSelectAll(HWND) {}
