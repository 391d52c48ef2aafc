// Streaming Save: rows packed from the rendered bitmap into the file a band
// at a time.
#include "output/image_stream.h"

#include <algorithm>
#include <cstring>

#include "output/image_file_out.h"
#include "output/image_files.h"
#include "output/image_packing.h"
#include "state/ids.h"

namespace {

const DWORD kNoMemory = ResultPair(TITLE_MEMORY, 4);
const DWORD kCannotCreate = ResultPair(TITLE_FILESYSTEM, 16);
constexpr DWORD kPcxHeaderBytes = 128;
constexpr DWORD kPcxPaletteBlockBytes = 769;

// The rendered bitmap as the packers read it: the same checks as
// CopyBitmapBits (a two-tone bitmap with a width and a height, rows within
// it), its bits in place. Null when any fails.
const BYTE* BitmapRows(HBITMAP bitmap, int16_t rows, BITMAP* info) {
  BITMAP bm;
  if (GetObject(bitmap, sizeof bm, &bm) == 0) return nullptr;
  if (bm.bmWidth <= 0 || bm.bmHeight <= 0 || bm.bmWidthBytes <= 0) return nullptr;
  if (bm.bmPlanes != 1 || bm.bmBitsPixel != 1) return nullptr;
  if (rows <= 0 || rows > bm.bmHeight) return nullptr;
  const BYTE* bits = PeekBitmapBits(bitmap);
  if (bits) *info = bm;
  return bits;
}

// A block for bands of `rowBytes`-byte rows, locked; *bandRows gets how many
// rows a band holds. 0 when memory ran short.
HGLOBAL BandBuffer(DWORD rowBytes, DWORD extra, int16_t rows, DWORD* bandRows, BYTE** data) {
  *bandRows = std::clamp<DWORD>(kImageBandBytes / std::max<DWORD>(rowBytes, 1), 1, static_cast<DWORD>(rows));
  const uint64_t bytes = uint64_t{*bandRows} * rowBytes + extra;
  HGLOBAL block = bytes > 0xFFFFFFFFull ? 0 : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(bytes));
  *data = block ? GlobalLock(block) : nullptr;
  return block;
}

void FreeBand(HGLOBAL block) {
  GlobalUnlock(block);
  GlobalFree(block);
}

DWORD StreamBmp(HBITMAP bitmap, int16_t rows, COLORREF textColor, COLORREF backgroundColor,
                uint16_t depth, const char* path) {
  BITMAP bm;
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
  HGLOBAL buffer = BandBuffer(rowBytes, headerBytes, rows, &bandRows, &band);
  if (!buffer) return kNoMemory;
  // The information header and colour table go first, in the same block.
  BYTE* rowsAt = band + headerBytes;
  FillDibHeader(band, bm.bmWidth, rows, depth, textColor, backgroundColor);
  BYTE fileHeader[14] = {'B', 'M'};
  Put32LE(fileHeader + 2, 14 + headerBytes + imageBytes);
  Put32LE(fileHeader + 10, 14 + headerBytes);

  ImageFileOut out;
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
    const DWORD n = std::min<DWORD>(bandRows, static_cast<DWORD>(rows) - d);
    for (DWORD k = 0; k < n; ++k, ++d)
      packer.Pack(bits + static_cast<size_t>(rows - 1 - d) * static_cast<size_t>(bm.bmWidthBytes),
                  rowsAt + static_cast<size_t>(k) * rowBytes);
    PutImageBytes(&out, rowsAt, n * rowBytes);
  }
  FreeBand(buffer);
  return FinishImageFile(&out);
}

DWORD StreamPcx(HBITMAP bitmap, int16_t rows, COLORREF textColor, COLORREF backgroundColor,
                uint16_t requestedDepth, const char* path) {
  const uint16_t depth = ImageDepth(requestedDepth);
  BITMAP bm;
  const BYTE* bits = BitmapRows(bitmap, rows, &bm);
  if (!bits) return kNoMemory;
  const PcxLinePacker packer(bm.bmWidth, depth, textColor, backgroundColor);
  const DWORD lineBytes = packer.LineBytes();
  const DWORD scanBytes = lineBytes * packer.Planes();
  // Encoded, a scan line takes at most twice its bytes.
  DWORD bandRows = 0;
  BYTE* band = nullptr;
  HGLOBAL buffer = BandBuffer(2 * scanBytes, scanBytes + kPcxHeaderBytes + kPcxPaletteBlockBytes, rows,
                              &bandRows, &band);
  if (!buffer) return kNoMemory;
  BYTE* lines = band;  // one scan line, unencoded; bytes it never reaches stay 0
  BYTE* header = band + scanBytes;
  BYTE* encoded = header + kPcxHeaderBytes + kPcxPaletteBlockBytes;
  auto packRow = [&](DWORD r) { packer.Pack(bits + static_cast<size_t>(r) * bm.bmWidthBytes, lines); };

  // The header holds the data length: a first pass counts the encoded bytes.
  uint64_t dataLength = 0;
  for (DWORD r = 0; r < static_cast<DWORD>(rows); ++r) {
    packRow(r);
    for (DWORD p = 0; p < packer.Planes(); ++p) dataLength += EncodePcxLine(lines + p * lineBytes, lineBytes, encoded);
  }
  if (depth == 8) dataLength += kPcxPaletteBlockBytes;
  // The PCX block would hold header and data in 32 bits.
  if (kPcxHeaderBytes + dataLength > 0xFFFFFFFFull) {
    FreeBand(buffer);
    return kNoMemory;
  }
  FillPcxHeader(header, bm.bmWidth, rows, depth, textColor, backgroundColor, static_cast<DWORD>(dataLength));

  ImageFileOut out;
  const DWORD opened = OpenImageFile(&out, path);
  if (opened != kResultOk) {
    FreeBand(buffer);
    return opened;
  }
  PutImageBytes(&out, header, kPcxHeaderBytes);
  for (DWORD r = 0; r < static_cast<DWORD>(rows) && out.stored;) {
    const DWORD n = std::min<DWORD>(bandRows, static_cast<DWORD>(rows) - r);
    DWORD at = 0;
    for (DWORD k = 0; k < n; ++k, ++r) {
      packRow(r);
      for (DWORD p = 0; p < packer.Planes(); ++p) at += EncodePcxLine(lines + p * lineBytes, lineBytes, encoded + at);
    }
    PutImageBytes(&out, encoded, at);
  }
  if (depth == 8) {
    BYTE* palette = header + kPcxHeaderBytes;
    FillPcxPalette(palette, textColor, backgroundColor);
    PutImageBytes(&out, palette, kPcxPaletteBlockBytes);
  }
  FreeBand(buffer);
  return FinishImageFile(&out);
}

}  // namespace

DWORD SaveImageFile(WORD fileType, HBITMAP bitmap, int16_t rows, COLORREF textColor,
                    COLORREF backgroundColor, uint16_t depth, uint16_t xResolution,
                    uint16_t yResolution, const char* path) {
  switch (fileType) {
    case OUTPUT_BMP:
    case OUTPUT_DIB:
      return StreamBmp(bitmap, rows, textColor, backgroundColor, depth, path);
    case OUTPUT_PCX:
      return StreamPcx(bitmap, rows, textColor, backgroundColor, depth, path);
    case OUTPUT_PNG: {
      HGLOBAL image = PackImage(fileType, bitmap, rows, textColor, backgroundColor, depth, xResolution,
                                yResolution);
      if (!image) return kNoMemory;
      const DWORD result = WriteImageFile(fileType, image, path);
      GlobalFree(image);
      return result;
    }
    default:
      return kCannotCreate;
  }
}
