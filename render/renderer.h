// Drawing the selected lines into a monochrome bitmap.
#pragma once

#include "app/app_state.h"

// A PageWidth x PageHeight monochrome bitmap of the selected lines, or 0.
// The caller owns it.
HBITMAP RenderSelection(SourceText& source, LayoutResult& layout);
HBITMAP DrawTextBitmap(int16_t fillX, int16_t fillY, int16_t width, int16_t height,
                       int16_t clipLeft, int16_t clipTop, int16_t clipRight, int16_t clipBottom,
                       SourceText& source, const LOGFONT& font);
