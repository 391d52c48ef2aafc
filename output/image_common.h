// What every image format uses: the request a format is made from, the
// depths and their conversion tables, reading the rendered bitmap, bands of
// rows for streaming, and the little-endian fields of the file headers.
//
// The rendered bitmap has two tones: bit 0 is ink (text), bit 1 is paper
// (background). The formats are the one place where the text colour, the
// background colour and the depth are applied to the picture.
#pragma once

#include "platform/platform.h"

// What a format makes an image from: the rendered bitmap (it stays the
// caller's), the rows to use from its top (1 to its height), the two colours,
// the depth and the save resolution in dots per inch (0 when the image
// records none; only some formats record it).
struct ImageRequest {
  HBITMAP bitmap = 0;
  int16_t rows = 0;
  COLORREF textColor = 0;
  COLORREF backgroundColor = 0;
  uint16_t depth = 1;
  uint16_t xResolution = 0;
  uint16_t yResolution = 0;
};

// The depth the builders use: 1, 4, 8 and 24 are kept; any other value (an
// edited settings file) is built as 1, the depth the colour dialog then shows
// checked ("Monochrome").
uint16_t ImageDepth(uint16_t depth);

// The depths as a set, one bit each (bit d for depth d).
constexpr uint32_t DepthBit(uint16_t depth) { return depth < 32 ? 1u << depth : 0; }
constexpr uint32_t kAllImageDepths = DepthBit(1) | DepthBit(4) | DepthBit(8) | DepthBit(24);

// The bytes one source byte (8 pixels) becomes at a depth the builders use
// (1, 4, 8 or 24), and the entries of a colour table at that depth (2, 16,
// 256; none at 24).
uint16_t BytesPerSourceByte(uint16_t depth);
uint16_t ColorTableEntries(uint16_t depth);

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
// The rendered bitmap as a streaming writer reads it: the same checks as
// CopyBitmapBits (a two-tone bitmap with a width and a height, rows within
// it), its bits in place. Null when any fails.
const BYTE* BitmapRows(HBITMAP bitmap, int16_t rows, BITMAP* info);
// Rows [top, top + rows) of a two-tone bitmap as a new bitmap of its width
// (a page of the rendered image), the caller's; 0 when the rows do not lie
// inside it, its bits cannot be read or memory ran short.
HBITMAP CopyBitmapRows(HBITMAP bitmap, int32_t top, int16_t rows);

// How many bytes a band of packed rows holds at most (at least one row).
constexpr DWORD kImageBandBytes = 1u << 20;
// A block for bands of `rowBytes`-byte rows and `extra` bytes more, locked at
// *data; *bandRows gets how many rows a band holds. 0 when memory ran short.
HGLOBAL BandBuffer(DWORD rowBytes, DWORD extra, int16_t rows, DWORD* bandRows, BYTE** data);
// Unlocks and frees a band buffer.
void FreeBand(HGLOBAL block);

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
