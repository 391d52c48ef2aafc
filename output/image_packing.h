// Turning the rendered bitmap into a packed DIB, a display bitmap or a PCX image.
//
// The rendered bitmap has two tones: bit 0 is ink (text), bit 1 is paper
// (background). These builders are the one place where the text colour, the
// background colour and the depth are applied to the picture.
#pragma once

#include "platform/platform.h"

// outputType 0: a display bitmap made from the DIB (the rendered bitmap is
// deleted, whether this succeeds or not); 1 and 2: the packed DIB block; 3:
// the PCX block; 4: the PNG file's block, which records xResolution and
// yResolution (dots per inch; the other types record none). Any other type
// gives 0. The result is the caller's, 0 when memory ran short. For types 1
// to 4 the rendered bitmap stays the caller's.
HANDLE PackImage(WORD outputType, HBITMAP bitmap, int16_t rows, COLORREF textColor,
                 COLORREF backgroundColor, uint16_t depth, uint16_t xResolution = 0,
                 uint16_t yResolution = 0);
// The packed DIB (information header, colour table, rows bottom-up) in one
// unlocked block, or 0. The bitmap stays the caller's.
HGLOBAL PackDib(HBITMAP bitmap, int16_t rows, COLORREF textColor, COLORREF backgroundColor,
                uint16_t depth);

// Size rules of the packed DIB, shared with the file writer. All are 32-bit:
// a row of a wide image at 24 bits per pixel is longer than 16 bits can say.
DWORD DibRowBytes(int16_t width, uint16_t depth);
DWORD DibHeaderBytes(uint16_t depth);
DWORD DibImageBytes(int16_t width, int16_t rows, uint16_t depth);

// The depth the builders use: 1, 4, 8 and 24 are kept; any other value (an
// edited settings file) is built as 1, the depth the colour dialog then shows
// checked ("Monochrome").
uint16_t ImageDepth(uint16_t depth);

// The bytes of the 8 pixels of every source byte value at a depth the
// builders use (depth bytes each: table holds 256 x depth), most significant
// bit first: bit 0 (ink) is index 0 / the text colour, bit 1 (paper) index 1
// / the background colour; at 24 bits the colours themselves, blue first as
// in a DIB or, redFirst, red first as in a PNG.
void BuildConversionTable(uint16_t depth, COLORREF text, COLORREF background, bool redFirst, BYTE* table);

// Reads the rendered bitmap for a builder: its record into *info and a copy of
// all its bits (rows top-down, info->bmWidthBytes each) into a new unlocked
// block, which the caller frees. 0 when the bitmap cannot be queried, has a
// zero width or height, rows is not within 1 to its height, memory runs
// short, or the bits cannot be read.
HGLOBAL CopyBitmapBits(HBITMAP bitmap, int16_t rows, BITMAP* info);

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

// Little-endian fields of the file formats.
inline void Put16LE(BYTE* at, uint32_t v) {
  at[0] = static_cast<BYTE>(v);
  at[1] = static_cast<BYTE>(v >> 8);
}
inline void Put32LE(BYTE* at, uint32_t v) {
  at[0] = static_cast<BYTE>(v);
  at[1] = static_cast<BYTE>(v >> 8);
  at[2] = static_cast<BYTE>(v >> 16);
  at[3] = static_cast<BYTE>(v >> 24);
}
inline uint32_t Get16LE(const BYTE* at) { return at[0] | (static_cast<uint32_t>(at[1]) << 8); }
inline uint32_t Get32LE(const BYTE* at) {
  return at[0] | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}
