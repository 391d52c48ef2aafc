// Wrapping a line of text at a width, for the "Wrap lines" page setting.
//
// A line wider than the width is broken at the last blank before the width
// (the blanks at a break belong to neither piece), and a word wider than
// the width at the width itself, always between grapheme clusters (a letter
// and its marks, an emoji sequence stay whole on one piece). The pieces are
// measured with the font selected into the device context, at its own size:
// the layout measures with the render font, and the renderer draws with it.
#pragma once

#include <vector>

#include "platform/platform.h"

// Bytes [start, start + length) of the line.
struct LinePiece {
  int start = 0, length = 0;
};

// The pieces of `text` (UTF-8, `length` bytes) no wider than `width` pixels
// with the font of dc; a piece is wider only when it is a single grapheme
// cluster wider than the width. An empty line, or a width of 0 or less, gives one
// piece: the whole line. Never empty.
std::vector<LinePiece> WrapLine(HDC dc, const char* text, int length, int width);

// The places where a line may be broken: every byte offset from 0 to length
// at which a grapheme cluster begins (GraphemeBreaks), and length itself.
std::vector<int> ClusterBoundaries(const char* text, int length);
