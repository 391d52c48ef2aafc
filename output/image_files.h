// BMP/DIB, PCX and PNG files, and the PCX image block.
//
// The writers return a ResultPair: RESULT_OK in the low word on success;
// (title 11, message 16) when the file cannot be created; (title 11, message
// 17) when a write stores fewer bytes than asked or the file cannot be flushed,
// closed or put in place. The file is written safely (output/image_file_out.h):
// an existing file stays as it was on every failure, and nothing partial is
// left behind. The writers never free the block.
#pragma once

#include "platform/platform.h"

// fileType 1 or 2: a .bmp/.dib file from a packed DIB; 3: a .pcx file from a
// PCX block; 4: a .png file from a PNG block. Any other type writes nothing
// and gives (11, 16).
DWORD WriteImageFile(WORD fileType, HGLOBAL image, const char* path);
// `count` bytes as a new file, with the outcomes above.
DWORD WriteImageBytes(const char* path, const BYTE* bytes, DWORD count);
// A 14-byte file header, then the DIB block's header, colour table and rows.
DWORD WriteBmpFile(HGLOBAL dib, const char* path);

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
