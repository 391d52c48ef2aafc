// The "Change Colors" dialog (template 6): the text colour, the background
// colour and the colour depth of the images, changed in AppState the moment
// they are chosen.
#pragma once

#include "platform/platform.h"

// Runs dialog 6 modally with COLORDLGPROC over `owner` (the main window);
// returns when the user presses "Ok" (or Enter). There is no Cancel: Escape
// leaves the dialog open. The caller then rebuilds what depends on the
// colours (the list brush, the list, the layout with reason 1044).
void ShowColorDialog(HWND owner);
// TRUE for every message it handles, FALSE otherwise.
BOOL COLORDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

