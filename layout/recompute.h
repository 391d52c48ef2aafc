// RecomputeLayout: brings every figure up to date after a change.
#pragma once

#include "state/app_state.h"

// reason: 1044 new text or colours, 1030 text cleared, 1036 selection or
// font, 1032 save resolution, 1068 page setup. Each stage is followed by all
// later ones in that order; any other code does nothing.
void RecomputeLayout(HWND mainWindow, int16_t reason, SourceText& source, LayoutResult& layout);

// Measures the whole list in the font selected into dc: the width of its
// widest line (every line, selected or not; unsigned, at most 0xFFFF) in the
// low word, (tmHeight + tmExternalLeading) x selectedCount in the high word
// (held at 32767). metrics receives the font's metrics.
DWORD MeasureScaledText(HDC dc, const SourceText& source, TEXTMETRIC& metrics);
