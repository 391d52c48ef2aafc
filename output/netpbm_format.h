// netpbm images: .pbm (P4, raw bitmap: 1 is black, depth 1 only) and .ppm
// (P6, raw pixmap: the image's colours, red first, at every depth). Neither
// records a resolution.
#pragma once

#include "output/image_common.h"
#include "platform/platform.h"

// The whole file in one unlocked block, or 0 when memory ran short or the
// bitmap cannot be read. A .pbm shows a colour darker than middle grey as
// black (at depth 1 the colours are black and white). The bitmap stays the
// caller's.
HGLOBAL PackPbmImage(const ImageRequest& request);
HGLOBAL PackPpmImage(const ImageRequest& request);
// Writes the block's bytes as the file: WritePngFile's outcomes, (11, 16)
// also when the block holds no file of that kind.
DWORD WritePbmFile(HGLOBAL image, const char* path);
DWORD WritePpmFile(HGLOBAL image, const char* path);
// Save: the packed block written whole; (6, 4) when memory ran short or the
// bitmap cannot be read, before anything is written.
DWORD SavePbmFile(const ImageRequest& request, const char* path);
DWORD SavePpmFile(const ImageRequest& request, const char* path);
