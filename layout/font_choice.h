// The list font chooser.
#pragma once

#include "app/app_state.h"

void ChooseListFont(HWND mainWindow, int16_t listId, LOGFONT& listFont);
