// RecomputeLayout: brings every figure up to date after a change.
#pragma once

#include "app/app_state.h"

// reason: 1044 new text or colours, 1030 text cleared, 1036 selection or
// font, 1032 save resolution, 1068 page setup; any other code does nothing.
void RecomputeLayout(HWND mainWindow, int16_t reason, SourceText& source, LayoutResult& layout);
