// The selection commands of the line list: they change the selection
// (kept in the list and SourceText) and then redo the layout.
#pragma once

#include "platform/platform.h"

// The list's notifications (command 1026, with the notification code).
void OnLineListNotify(HWND mainWindow, WORD code);
// Select All (command 1045).
void OnSelectAll(HWND mainWindow);
