// Drawing the selected lines into a monochrome bitmap.
#pragma once

#include <cstdint>
#include <vector>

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

// Where the drawn lines end in the image RenderSelection makes for the
// current layout: for each selected line that reaches the image (each
// wrapped line when the lines are wrapped), its last
// row (0-based, ascending), as drawn (stretched lines where the stretch puts
// them), and the image's last row as the last entry when rows below the
// last line remain. Empty when nothing would be drawn.
std::vector<int32_t> LineEndRows(SourceText& source, LayoutResult& layout);

// Where a page that starts at image row `start` ends: the row after the last
// line end (lineEnds as LineEndRows gives them) that still fits in
// maxHeight rows from start, so that no line is cut in two; a line taller
// than maxHeight is cut at start + maxHeight, where it must be. Past the
// last line end it is start + maxHeight too. maxHeight must be positive;
// the caller clips the result to the image's height.
int32_t NextPageCut(const std::vector<int32_t>& lineEnds, int32_t start, int32_t maxHeight);

// The pages of an image `height` rows high, each at most maxHeight rows and
// ending after a whole line where one fits (NextPageCut over lineEnds;
// page-high steps without line ends): the row after each page, ascending,
// the last one `height`. Both the saved pages and the print job's bands
// are cut so. Empty for a height or a maxHeight of 0 or less.
std::vector<int32_t> PageEnds(const std::vector<int32_t>& lineEnds, int32_t height, int32_t maxHeight);
