// The "Change Colors" dialog (template 6).
#pragma once

#include "platform/platform.h"

void ShowColorDialog(HWND owner);
BOOL COLORDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
