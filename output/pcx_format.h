// PCX images (.pcx, version 5): the PCX block (the whole file in memory, as
// the clipboard takes it under CF_DSPBITMAP), its run-length encoding, and
// the .pcx writer, from the block or streamed from the rendered bitmap a band
// at a time.
//
// The writers' outcomes are those of output/bmp_format.h: RESULT_OK, (title
// 11, message 16) when the file cannot be created, (11, 17) when it is not
// stored whole; the file is written safely (output/image_file_out.h). The
// writers never free the block.
#pragma once

#include "output/image_common.h"
#include "platform/platform.h"

// The whole PCX file in one unlocked block: the 128-byte header, the
// run-length encoded lines and, at depth 8, the 769-byte palette block. The
// header's bytes 70..73 hold the number of bytes after the header. 0 when
// memory ran short or the bitmap cannot be read; the bitmap stays the
// caller's.
HGLOBAL PackPcx(HBITMAP bitmap, int16_t rows, COLORREF textColor, COLORREF backgroundColor,
                uint16_t depth);
// Encodes rows x planes lines of lineBytes bytes each (the line of plane p of
// scan line r at (r x planes + p) x lineBytes) into a new unlocked block whose
// encoded bytes start at headerBytes; *encodedBytes gets their count. 0 when
// memory ran short.
HGLOBAL EncodePcxRuns(const BYTE* scratch, DWORD lineBytes, int16_t rows, int16_t planes,
                      DWORD* encodedBytes, DWORD headerBytes = 128);
// Bytes per PCX plane line (even), in 32 bits.
DWORD PcxLineBytes(int16_t width, uint16_t depth);
// The block's first 128 + data length bytes.
DWORD WritePcxFile(HGLOBAL pcx, const char* path);

// The pieces of a PCX image, for PackPcx and for writers that stream the same
// bytes into a file. PcxLinePacker::Pack: the planes' unencoded lines of one
// scan line (planes x PcxLineBytes bytes, which should start zeroed: bytes
// the conversion does not reach are left as they are) from one row of the
// rendered bitmap's bits. EncodePcxLine: one plane line run-length encoded
// at out (at most twice its bytes); returns the bytes written. FillPcxHeader:
// the 128-byte header. FillPcxPalette: the 769-byte palette block of depth 8.
class PcxLinePacker {
 public:
  PcxLinePacker(int16_t width, uint16_t depth, COLORREF textColor, COLORREF backgroundColor);
  void Pack(const BYTE* bitmapRow, BYTE* lines) const;
  DWORD LineBytes() const { return lineBytes_; }
  uint16_t Planes() const { return planes_; }

 private:
  uint16_t depth_, planes_;
  DWORD used_, lineBytes_;
  BYTE conversion_[256 * 8];
  BYTE planeBytes_[3][256][8];
};
DWORD EncodePcxLine(const BYTE* line, DWORD bytes, BYTE* out);
void FillPcxHeader(BYTE* header, int16_t width, int16_t rows, uint16_t depth, COLORREF textColor,
                   COLORREF backgroundColor, DWORD dataLength);
void FillPcxPalette(BYTE* palette, COLORREF textColor, COLORREF backgroundColor);

// The entry points of the table of formats (output/image_formats.h).
// PackPcxImage: PackPcx. StreamPcxFile: the file WritePcxFile would write
// from PackPcx's block, encoded from the bitmap's own bits a band at a time;
// (title 6, message 4) when memory ran short or the bitmap cannot be read,
// before anything is written. CutPcxForClipboard: the clipboard offers a
// block's bytes as they stand, and a PCX block may hold unused room behind
// its file: cuts it to the header and the data length its header gives,
// the bytes a .pcx file holds; false when the block is shorter than that or
// cannot be cut.
HGLOBAL PackPcxImage(const ImageRequest& request);
DWORD StreamPcxFile(const ImageRequest& request, const char* path);
bool CutPcxForClipboard(HANDLE pcx);
