// The list font chooser.
#pragma once

#include "state/app_state.h"

// Runs the system's font chooser on the current font of the main window's
// control listId and gives the control a font made from what was chosen.
// listFont receives the chosen font's LOGFONT (after Cancel: the current
// font's). The control owns its font; its previous font is deleted. If the
// font cannot be created the control keeps its font. The caller measures the
// list again and calls RecomputeLayout(1036), after OK and after Cancel.
void ChooseListFont(HWND mainWindow, int16_t listId, LOGFONT& listFont);
