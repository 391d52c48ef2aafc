// The DIB and its files (.bmp, .dib): the packed DIB (information header,
// colour table, rows bottom-up) that the clipboard takes as CF_DIB and a file
// holds behind a 14-byte file header; the display bitmap made from it
// (CF_BITMAP); the .bmp writer, from a packed block or streamed from the
// rendered bitmap a band at a time.
//
// The writers return a ResultPair: RESULT_OK in the low word on success;
// (title 11, message 16) when the file cannot be created; (title 11, message
// 17) when a write stores fewer bytes than asked or the file cannot be
// flushed, closed or put in place. The file is written safely
// (output/image_file_out.h). The writers never free the block.
#pragma once

#include "output/image_common.h"
#include "platform/platform.h"

// Size rules of the packed DIB, shared with the file writer. All are 32-bit:
// a row of a wide image at 24 bits per pixel is longer than 16 bits can say.
DWORD DibRowBytes(int16_t width, uint16_t depth);
DWORD DibHeaderBytes(uint16_t depth);
DWORD DibImageBytes(int16_t width, int16_t rows, uint16_t depth);

// The pieces of a packed DIB, for PackDib and for writers that stream the
// same bytes into a file. FillDibHeader: the information header and colour
// table (DibHeaderBytes(depth) bytes). DibRowPacker::Pack: one pixel row from
// one row of the rendered bitmap's bits (DibRowBytes bytes).
void FillDibHeader(BYTE* block, int16_t width, int16_t rows, uint16_t depth, COLORREF textColor,
                   COLORREF backgroundColor);
class DibRowPacker {
 public:
  DibRowPacker(int16_t width, uint16_t depth, COLORREF textColor, COLORREF backgroundColor);
  void Pack(const BYTE* bitmapRow, BYTE* dibRow) const;
  DWORD RowBytes() const { return rowBytes_; }

 private:
  uint16_t depth_;
  DWORD per_, used_, rowBytes_;
  BYTE conversion_[256 * 24];
};

// The packed DIB (information header, colour table, rows bottom-up) in one
// unlocked block, or 0. The bitmap stays the caller's.
HGLOBAL PackDib(HBITMAP bitmap, int16_t rows, COLORREF textColor, COLORREF backgroundColor,
                uint16_t depth);
// The display bitmap made from the packed DIB (output type 0), or 0. The
// rendered bitmap is deleted, whether this succeeds or not.
HBITMAP PackDisplayBitmap(HBITMAP bitmap, int16_t rows, COLORREF textColor, COLORREF backgroundColor,
                          uint16_t depth);

// A 14-byte file header, then the DIB block's header, colour table and rows.
DWORD WriteBmpFile(HGLOBAL dib, const char* path);

// The entry points of the table of formats (output/image_formats.h).
// PackDibImage: PackDib. StreamBmpFile: the .bmp file WriteBmpFile would
// write from PackDib's block, packed from the bitmap's own bits a band at a
// time; (title 6, message 4) when memory ran short or the bitmap cannot be
// read, before anything is written.
HGLOBAL PackDibImage(const ImageRequest& request);
DWORD StreamBmpFile(const ImageRequest& request, const char* path);
