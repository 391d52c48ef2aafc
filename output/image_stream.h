// Saving the rendered bitmap as a file without packing the whole image in
// memory first: the rows are packed from the bitmap's own bits a band at a
// time and written as they are packed. The file holds exactly the bytes that
// PackImage and WriteImageFile give for the same bitmap (the packed image's
// layout is the file's); only the whole-image block between them is gone.
#pragma once

#include "platform/platform.h"

// fileType 1 or 2 (.bmp, .dib) and 3 (.pcx) are streamed; 4 (.png) is packed
// whole and written (its encoder wants the image at once). The outcome is a
// ResultPair: RESULT_OK; (title 6, message 4) when memory ran short or the
// bitmap cannot be read, before anything is written (the caller shows
// message 4 as for a failed PackImage); the writers' (11, 16) and (11, 17),
// with an existing file left as it was; (11, 16) for any other type. The
// rendered bitmap stays the caller's.
DWORD SaveImageFile(WORD fileType, HBITMAP bitmap, int16_t rows, COLORREF textColor,
                    COLORREF backgroundColor, uint16_t depth, uint16_t xResolution,
                    uint16_t yResolution, const char* path);

// How many bytes a band of packed rows holds at most (at least one row).
constexpr DWORD kImageBandBytes = 1u << 20;
