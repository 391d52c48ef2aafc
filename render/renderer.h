// Drawing the selected lines into a monochrome bitmap.
#pragma once

#include "state/app_state.h"

// A PageWidth x PageHeight two-tone bitmap of the selected lines (text black,
// everything else white), drawn as the last layout decided: from the left
// margin, cut at LeftMargin + TextAreaWidth, stretched to drawWidth x
// drawHeight when stretchText is set, its lines wrapped at app.wrapWidth when
// that is set. 0 when nothing is selected, when a
// bitmap cannot be made, or when the layout is too large for 16-bit pixel
// figures (app.layoutTooLarge). The caller owns the bitmap.
HBITMAP RenderSelection(SourceText& source, LayoutResult& layout);
// Every selected line, in list order, drawn with `font` into a new width x
// height bitmap filled white from (fillX, fillY), line i at (clipLeft, i x
// line pitch), clipped to the rectangle given. 0 when nothing is selected or
// the bitmap cannot be made. With a wrapWidth above 0 each line is wrapped
// at that width (WrapLine) and its pieces take a row each.
HBITMAP DrawTextBitmap(int16_t fillX, int16_t fillY, int16_t width, int16_t height,
                       int16_t clipLeft, int16_t clipTop, int16_t clipRight, int16_t clipBottom,
                       SourceText& source, const LOGFONT& font, int16_t wrapWidth = 0);
