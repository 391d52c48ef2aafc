// The DIB and its files: packing the rendered two-tone bitmap into a DIB at
// the chosen depth and colours, the display bitmap made from it, and the
// .bmp/.dib file, written from the block or streamed.
#include "output/bmp_format.h"

#include <algorithm>
#include <cstring>

#include "output/image_file_out.h"
#include "output/pixel_groups.h"
#include "state/ids.h"

namespace {

const DWORD kNoMemory = ResultPair(TITLE_MEMORY, 4);
// Also the answer of WriteBmpFile when the block cannot be locked or is too short, not only when a
// file cannot be created.
const DWORD kCannotCreate = ResultPair(TITLE_FILESYSTEM, 16);

}  // namespace

// Bits are rounded up to whole bytes, then to a multiple of four, as DIB rows require. A width of
// 100 at depth 4 is 400 bits, 50 bytes, so 52; at depth 1 it is 13 bytes, so 16. An unknown depth
// counts as 1.
DWORD DibRowBytes(int16_t width, uint16_t depth) {
  DWORD bits = static_cast<DWORD>(static_cast<uint16_t>(width)) * ImageDepth(depth);
  return (((bits + 7) >> 3) + 3) & ~DWORD{3};
}

// The 40-byte information header plus four bytes for each colour table entry: 48 bytes at depth 1,
// 104 at 4, 1064 at 8 and 40 at 24, which has no table.
DWORD DibHeaderBytes(uint16_t depth) { return 40 + 4 * DWORD{ColorTableEntries(ImageDepth(depth))}; }

DWORD DibImageBytes(int16_t width, int16_t rows, uint16_t depth) {
  return DibRowBytes(width, depth) * static_cast<uint16_t>(rows);
}

// Needs DibHeaderBytes of writable space at block. Fields are put byte by byte in little-endian
// order at their fixed offsets, so the result is the same in memory and in a file.
void FillDibHeader(BYTE* block, int16_t width, int16_t rows, uint16_t requestedDepth, COLORREF textColor,
                   COLORREF backgroundColor) {
  const uint16_t depth = ImageDepth(requestedDepth);
  const uint16_t tableEntries = ColorTableEntries(depth);
  std::memset(block, 0, DibHeaderBytes(depth));
  Put32LE(block + 0, 40);
  Put32LE(block + 4, static_cast<uint32_t>(static_cast<int32_t>(width)));
  // A positive height declares the rows bottom-up, which is why both packing loops start from the
  // last line.
  Put32LE(block + 8, static_cast<uint32_t>(static_cast<int32_t>(rows)));
  Put16LE(block + 12, 1);
  Put16LE(block + 14, depth);
  Put32LE(block + 16, 0);
  // The image size stays 0, which is allowed for uncompressed rows; WriteBmpFile then works it out
  // from width, height and depth.
  Put32LE(block + 20, 0);
  Put32LE(block + 24, 0);
  Put32LE(block + 28, 0);
  Put32LE(block + 32, tableEntries);
  Put32LE(block + 36, 2);
  if (tableEntries) {
    BYTE* table = block + 40;  // blue, green, red, 0; entries past 1 stay 0
    // Entry 0 is the text colour and entry 1 the background, because a 0 bit in the rendered
    // bitmap is text. The order must agree with BuildConversionTable, whose pixels at depths 4 and
    // 8 are these indexes.
    table[0] = GetBValue(textColor);
    table[1] = GetGValue(textColor);
    table[2] = GetRValue(textColor);
    table[4] = GetBValue(backgroundColor);
    table[5] = GetGValue(backgroundColor);
    table[6] = GetRValue(backgroundColor);
  }
}

// The other members are computed from depth_, so it must stay declared first in the class. used_
// counts the source bytes that hold pixels, without the source row's own padding: 13 for a width
// of 100.
DibRowPacker::DibRowPacker(int16_t width, uint16_t requestedDepth, COLORREF textColor,
                           COLORREF backgroundColor)
    : depth_(ImageDepth(requestedDepth)),
      per_(BytesPerSourceByte(depth_)),
      used_((static_cast<DWORD>(static_cast<uint16_t>(width)) + 7) / 8),
      rowBytes_(DibRowBytes(width, depth_)) {
  BuildConversionTable(depth_, textColor, backgroundColor, false, conversion_);
}

// Writes exactly rowBytes_ bytes to dst. At depth 24 a width of 100 converts 13 source bytes to
// 312, of which the row keeps 300.
void DibRowPacker::Pack(const BYTE* src, BYTE* dst) const {
  DWORD at = 0;
  if (depth_ == 1) {
    at = used_ < rowBytes_ ? used_ : rowBytes_;
    std::memcpy(dst, src, at);
  } else {
    // Converted output that would run past the row is dropped.
    at = CopyPixelGroups(conversion_, per_, src, used_, rowBytes_, dst);
  }
  // Pads the row to its four-byte boundary; at depth 1 a width of 100 leaves 3 bytes to fill.
  if (at < rowBytes_) std::memset(dst + at, 0xFF, rowBytes_ - at);
}

HGLOBAL PackDib(HBITMAP bitmap, int16_t rows, COLORREF textColor, COLORREF backgroundColor,
                uint16_t requestedDepth) {
  const uint16_t depth = ImageDepth(requestedDepth);

  BITMAP bm;
  // CopyBitmapBits also refuses a bitmap that is not two-tone and a row count outside 1 to its
  // height, so the casts of rows below never see a negative number.
  HGLOBAL copy = CopyBitmapBits(bitmap, rows, &bm);
  if (!copy) return 0;

  const DWORD headerBytes = DibHeaderBytes(depth);
  const DWORD rowBytes = DibRowBytes(bm.bmWidth, depth);
  const DWORD imageBytes = DibImageBytes(bm.bmWidth, rows, depth);
  HGLOBAL dib = GlobalAlloc(GHND, headerBytes + imageBytes);
  if (!dib) {
    GlobalFree(copy);
    return 0;
  }

  BYTE* block = GlobalLock(dib);
  FillDibHeader(block, bm.bmWidth, rows, depth, textColor, backgroundColor);
  const DibRowPacker packer(bm.bmWidth, depth, textColor, backgroundColor);
  const BYTE* bits = GlobalLock(copy);
  // Source rows run backwards: with 3 rows, d = 0 reads row 2 and d = 2 reads row 0. When rows is
  // less than the bitmap's height, only its top rows are packed.
  for (DWORD d = 0; d < static_cast<DWORD>(rows); ++d) {
    // The bottom line of the text is the first row in memory.
    const BYTE* src = bits + static_cast<DWORD>(rows - 1 - d) * static_cast<DWORD>(bm.bmWidthBytes);
    packer.Pack(src, block + headerBytes + d * rowBytes);
  }
  GlobalUnlock(copy);
  GlobalFree(copy);
  GlobalUnlock(dib);
  return dib;
}

// Takes over the rendered bitmap, unlike PackDib, so the caller must not use it after the call.
HBITMAP PackDisplayBitmap(HBITMAP bitmap, int16_t rows, COLORREF textColor, COLORREF backgroundColor,
                          uint16_t depth) {
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP result = 0;
  HGLOBAL dib = PackDib(bitmap, rows, textColor, backgroundColor, depth);
  if (dib) {
    BYTE* block = GlobalLock(dib);
    BITMAPINFOHEADER header;
    // The block holds little-endian bytes, so the fields are read one at a time rather than by
    // casting the block to the structure.
    header.biSize = Get32LE(block + 0);
    header.biWidth = static_cast<LONG>(Get32LE(block + 4));
    header.biHeight = static_cast<LONG>(Get32LE(block + 8));
    header.biPlanes = static_cast<WORD>(Get16LE(block + 12));
    header.biBitCount = static_cast<WORD>(Get16LE(block + 14));
    header.biCompression = Get32LE(block + 16);
    header.biSizeImage = Get32LE(block + 20);
    header.biClrUsed = Get32LE(block + 32);
    header.biClrImportant = Get32LE(block + 36);
    // The block itself serves as the BITMAPINFO, since its colour table follows the header, and
    // the pixels start right behind that table. The new bitmap has its own pixels, so the DIB can
    // be freed afterwards.
    result = CreateDIBitmap(display, &header, CBM_INIT, block + DibHeaderBytes(header.biBitCount), block,
                            DIB_RGB_COLORS);
    GlobalUnlock(dib);
    GlobalFree(dib);
  }
  if (display) DeleteDC(display);
  DeleteObject(bitmap);
  return result;
}

DWORD WriteBmpFile(HGLOBAL dib, const char* path) {
  BYTE* block = GlobalLock(dib);
  if (!block) return kCannotCreate;
  // The depth comes from the block, not from the current settings, so the sizes fit the image as
  // it was packed.
  const uint16_t depth = static_cast<uint16_t>(Get16LE(block + 14));
  const DWORD headerBytes = DibHeaderBytes(depth);
  DWORD imageBytes = Get32LE(block + 20);
  if (imageBytes == 0)
    imageBytes = DibImageBytes(static_cast<int16_t>(Get32LE(block + 4)),
                               static_cast<int16_t>(Get32LE(block + 8)), depth);
  // A block shorter than the image it describes is never written.
  if (GlobalSize(dib) < headerBytes || GlobalSize(dib) - headerBytes < imageBytes) {
    GlobalUnlock(dib);
    return kCannotCreate;
  }

  BYTE fileHeader[14] = {'B', 'M'};
  // The total file size, then at offset 10 the place where the pixels begin. A 100 by 10 image at
  // depth 1 has 48 header and 160 image bytes: size 222, pixels at 62.
  Put32LE(fileHeader + 2, 14 + headerBytes + imageBytes);
  Put16LE(fileHeader + 6, 0);
  Put16LE(fileHeader + 8, 0);
  Put32LE(fileHeader + 10, 14 + headerBytes);

  DWORD result = WriteImageParts(path, fileHeader, sizeof fileHeader, block,
                                 static_cast<UINT>(headerBytes), block + headerBytes, imageBytes);
  GlobalUnlock(dib);
  return result;
}

HGLOBAL PackDibImage(const ImageRequest& r) {
  return PackDib(r.bitmap, r.rows, r.textColor, r.backgroundColor, r.depth);
}

DWORD StreamBmpFile(const ImageRequest& request, const char* path) {
  const HBITMAP bitmap = request.bitmap;
  const int16_t rows = request.rows;
  const COLORREF textColor = request.textColor, backgroundColor = request.backgroundColor;
  const uint16_t depth = request.depth;
  BITMAP bm;
  // These are the bitmap's own bits, not a copy, so there is nothing to free and the bitmap must
  // live until the last band is packed.
  const BYTE* bits = BitmapRows(bitmap, rows, &bm);
  if (!bits) return kNoMemory;
  const DWORD headerBytes = DibHeaderBytes(depth);
  const DWORD rowBytes = DibRowBytes(bm.bmWidth, depth);
  const DWORD imageBytes = DibImageBytes(bm.bmWidth, rows, depth);
  // The packed DIB would be one block: one that 32 bits cannot size fails
  // as its allocation would.
  if (uint64_t{headerBytes} + uint64_t{rowBytes} * static_cast<uint16_t>(rows) > 0xFFFFFFFFull)
    return kNoMemory;

  DWORD bandRows = 0;
  BYTE* band = nullptr;
  // One block holds the headers and, behind them, room for bandRows rows; BandBuffer gives at
  // least one row and at most all of them.
  HGLOBAL buffer = BandBuffer(rowBytes, headerBytes, rows, &bandRows, &band);
  if (!buffer) return kNoMemory;
  // The information header and colour table go first, in the same block.
  BYTE* rowsAt = band + headerBytes;
  FillDibHeader(band, bm.bmWidth, rows, depth, textColor, backgroundColor);
  BYTE fileHeader[14] = {'B', 'M'};
  Put32LE(fileHeader + 2, 14 + headerBytes + imageBytes);
  Put32LE(fileHeader + 10, 14 + headerBytes);

  ImageFileOut out;
  // The file is opened only once all memory is in hand, so running short leaves the path
  // untouched.
  const DWORD opened = OpenImageFile(&out, path);
  if (opened != kResultOk) {
    FreeBand(buffer);
    return opened;
  }
  PutImageBytes(&out, fileHeader, sizeof fileHeader);
  PutImageBytes(&out, band, headerBytes);
  const DibRowPacker packer(bm.bmWidth, depth, textColor, backgroundColor);
  // Rows bottom-up: the bottom line of the text is the first row in the file.
  for (DWORD d = 0; d < static_cast<DWORD>(rows) && out.stored;) {
    // The last band may be shorter: 25 rows in bands of 10 go out as 10, 10 and 5. The inner loop
    // advances d, so the outer one has no step of its own.
    const DWORD n = std::min<DWORD>(bandRows, static_cast<DWORD>(rows) - d);
    for (DWORD k = 0; k < n; ++k, ++d)
      packer.Pack(bits + static_cast<size_t>(rows - 1 - d) * static_cast<size_t>(bm.bmWidthBytes),
                  rowsAt + static_cast<size_t>(k) * rowBytes);
    PutImageBytes(&out, rowsAt, n * rowBytes);
  }
  FreeBand(buffer);
  // Reached after a failed write as well, since the loop merely stops when out.stored turns false;
  // the result comes from here in both cases.
  return FinishImageFile(&out);
}
