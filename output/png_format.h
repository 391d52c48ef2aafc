// PNG images (.png): the rendered bitmap as a PNG file in memory, and its
// writer.
//
// Lossless at the chosen depth: at 1, 4 and 8 bits a palette image whose
// palette is the BMP's colour table (entry 0 the text colour, entry 1 the
// background, every other entry black), at 24 bits an RGB image. The save
// resolution is recorded in the file (pHYs, in pixels per metre).
#pragma once

#include "output/image_common.h"
#include "platform/platform.h"

// The whole PNG file in one unlocked block, or 0 when memory ran short or the
// bitmap cannot be read. xResolution and yResolution are dots per inch; 0
// leaves the resolution out. The bitmap stays the caller's.
HGLOBAL PackPng(HBITMAP bitmap, int16_t rows, COLORREF textColor, COLORREF backgroundColor,
                uint16_t depth, uint16_t xResolution, uint16_t yResolution);
// Dots per inch as PNG's pixels per metre, rounded to the nearest.
uint32_t PixelsPerMeter(uint16_t dotsPerInch);
// Writes the block's bytes as the file. The outcomes are WriteBmpFile's: (11,
// 16) when the file cannot be created or the block holds no PNG file, (11, 17)
// when it is written incompletely.
DWORD WritePngFile(HGLOBAL png, const char* path);

// The entry points of the table of formats (output/image_formats.h).
// PackPngImage: PackPng. SavePngFile: PackPng's block written whole (the
// encoder wants the image at once); (title 6, message 4) when memory ran
// short or the bitmap cannot be read, before anything is written, else
// WritePngFile's outcome.
HGLOBAL PackPngImage(const ImageRequest& request);
DWORD SavePngFile(const ImageRequest& request, const char* path);
