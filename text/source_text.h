// Text loading, the line list and the selection.
#pragma once

#include "app/app_state.h"

DWORD LoadTextFile(const char* path, SourceText& source);
DWORD OpenTextFile(HWND owner, SourceText& source);
DWORD LoadDroppedFile(HDROP drop, SourceText& source);
DWORD FileSizeOf(HFILE file);
void ResetLineList(SourceText& source);
void MeasureLineList(SourceText& source);
DWORD MeasureListText(SourceText& source, HFONT font, const char* text, bool resetExtent);

// The list's notifications (command 1026, with the notification code).
void OnLineListNotify(HWND mainWindow, WORD code);
// Select All (command 1045).
void OnSelectAll(HWND mainWindow);
