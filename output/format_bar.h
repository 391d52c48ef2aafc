// The format bar (dialog 8): stacked buttons, one for each format the table
// of formats offers on it (output/image_formats.h; "bmp", "dib" and "pcx"),
// that Copy shows to ask for the clipboard format.
#pragma once

#include "platform/platform.h"

// The dialog procedure of template 8, run modally with the main window as
// its parent: DialogBox(instance, DLG_FORMATBAR, window, BUTTONBARDLGPROC). The bar
// opens at the parent's horizontal middle, a third of the way down, and
// ends with the id of the button pressed, its format's type: 1 "bmp", 2
// "dib", 3 "pcx". Enter
// presses the focused button ("bmp" at first), Escape gives 2; there is no
// way to cancel.
BOOL BUTTONBARDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
