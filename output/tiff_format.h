// TIFF images (.tif, .tiff) through libtiff: at depth 1 a bilevel image
// (black is 1, CCITT G4 unless another compression is asked for), at 4 and
// 8 bits a palette image whose palette is the BMP's colour table (entry 0
// the text colour, entry 1 the background, every other entry black), at 24
// bits an RGB image; Deflate at those depths. The save resolution is
// recorded (XResolution, YResolution in dots per inch), and a G3 image has
// its T4 options as fax machines read them. In pages, each page is a
// directory of its own (its own size and resolution, a page of a document
// numbered from 0): at depth 1 with G3 or G4 a multi-page fax file.
#pragma once

#include <cstdint>
#include <span>

#include "output/image_common.h"
#include "platform/platform.h"

// The libtiff compression for a TIFF_ choice of state/ids.h at a depth;
// 0 when the choice does not apply at that depth (G3 and G4 are bilevel).
int TiffCompressionOf(uint16_t choice, uint16_t depth);

// The whole TIFF file in one unlocked block, or 0 when memory ran short, the
// bitmap cannot be read or the compression does not apply at the depth. The
// bitmap stays the caller's.
HGLOBAL PackTiff(const ImageRequest& request, uint16_t compression);
// The same in pages: the rows of the request cut at pageEnds (the row after
// each page, ascending, the last one request.rows), each page a directory
// with its page number. 0 also when the ends do not cover the rows. Without
// page ends, PackTiff's file.
HGLOBAL PackTiffPages(const ImageRequest& request, std::span<const int32_t> pageEnds, uint16_t compression);
// Writes the block's bytes as the file: WritePngFile's outcomes, (11, 16)
// also when the block holds no TIFF file.
DWORD WriteTiffFile(HGLOBAL tiff, const char* path);

// The entry points of the table of formats, with app.tiffCompression.
HGLOBAL PackTiffImage(const ImageRequest& request);
DWORD SaveTiffFile(const ImageRequest& request, const char* path);
DWORD SaveTiffPages(const ImageRequest& request, std::span<const int32_t> pageEnds, const char* path);
