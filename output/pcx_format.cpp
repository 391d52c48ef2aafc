// PCX images: the PCX block, its run-length encoding, and the .pcx file,
// written from the block or streamed.
#include "output/pcx_format.h"

#include <algorithm>
#include <cstring>

#include "output/image_file_out.h"
#include "output/pixel_groups.h"
#include "state/ids.h"

namespace {

constexpr DWORD kPcxHeaderBytes = 128;
constexpr DWORD kPcxPaletteBlockBytes = 769;  // 0x0C and 256 x (red, green, blue)

const DWORD kNoMemory = ResultPair(TITLE_MEMORY, 4);
const DWORD kCannotCreate = ResultPair(TITLE_FILESYSTEM, 16);

// What one depth means for a PCX image.
struct PcxDepth {
  uint16_t depth;
  uint16_t planes;
  uint16_t bitsPerPlanePixel;  // header byte 3
  uint16_t paletteInfo;        // header word 68
  uint16_t bytesPerSourceByte; // depths 1, 4, 8: bytes one source byte becomes
};
constexpr PcxDepth kPcxDepths[] = {
    {1, 1, 1, 0, 1}, {4, 1, 4, 0, 4}, {8, 1, 8, 1, 8}, {24, 3, 8, 0, 0}};

const PcxDepth& PcxDepthOf(uint16_t depth) {
  for (const PcxDepth& d : kPcxDepths)
    if (d.depth == depth) return d;
  return kPcxDepths[0];
}

// Encodes one plane line; returns the bytes written at out.
DWORD EncodeLine(const BYTE* line, DWORD bytes, BYTE* out) {
  BYTE* start = out;
  DWORD i = 0;
  while (i < bytes) {
    const BYTE v = line[i];
    const DWORD limit = bytes - i < 63 ? bytes - i : 63;
    DWORD n = 1;
    // Long runs of paper are the common case: look eight bytes at a time.
    const uint64_t eight = 0x0101010101010101ull * v;
    for (uint64_t next; n + 8 <= limit; n += 8) {
      std::memcpy(&next, line + i + n, 8);
      if (next != eight) break;
    }
    while (n < limit && line[i + n] == v) ++n;
    if (n > 1) {
      *out++ = static_cast<BYTE>(0xC0 + n);
      *out++ = v;
    } else if (v >= 0xC0) {
      *out++ = 0xC1;
      *out++ = v;
    } else {
      *out++ = v;
    }
    i += n;
  }
  return static_cast<DWORD>(out - start);
}

}  // namespace

DWORD PcxLineBytes(int16_t width, uint16_t requestedDepth) {
  const uint16_t depth = ImageDepth(requestedDepth);
  const DWORD w = static_cast<uint16_t>(width);
  if (depth == 24) return w + (w & 1);
  return (((w * depth + 7) >> 3) + 1) & ~DWORD{1};
}

HGLOBAL EncodePcxRuns(const BYTE* scratch, DWORD lineBytes, int16_t rows, int16_t planes,
                      DWORD* encodedBytes, DWORD headerBytes) {
  *encodedBytes = 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, headerBytes);
  if (!block) return 0;
  // The most one scan line can take after encoding: twice its bytes.
  const uint64_t worstLine = 2ull * lineBytes * static_cast<uint16_t>(planes);
  DWORD encoded = 0;
  for (int32_t i = 0; i < rows; ++i) {
    const uint64_t need = headerBytes + uint64_t{encoded} + worstLine;
    if (need > 0xFFFFFFFFull) {
      GlobalFree(block);
      return 0;
    }
    if (GlobalSize(block) < need) {
      // Grown to at least twice its size, so that the copies a growth may
      // make add up to a few times the final size, whatever the rows.
      const uint64_t doubled = std::min<uint64_t>(2ull * GlobalSize(block), 0xFFFFFFFFull);
      if (!GlobalReAlloc(block, static_cast<DWORD>(std::max(need, doubled)), GMEM_MOVEABLE)) {
        GlobalFree(block);
        return 0;
      }
    }
    BYTE* out = GlobalLock(block) + headerBytes + encoded;
    for (int32_t j = 0; j < planes; ++j) {
      const BYTE* line = scratch + (static_cast<uint64_t>(i) * planes + j) * lineBytes;
      DWORD n = EncodeLine(line, lineBytes, out);
      out += n;
      encoded += n;
    }
    GlobalUnlock(block);
  }
  // Trimmed once to the bytes used. A block that cannot be made smaller is
  // kept as it is: it holds everything, with unused room behind.
  if (GlobalSize(block) > headerBytes + encoded) GlobalReAlloc(block, headerBytes + encoded, GMEM_MOVEABLE);
  *encodedBytes = encoded;
  return block;
}

PcxLinePacker::PcxLinePacker(int16_t width, uint16_t requestedDepth, COLORREF textColor,
                             COLORREF backgroundColor)
    : depth_(ImageDepth(requestedDepth)),
      planes_(PcxDepthOf(depth_).planes),
      used_((static_cast<DWORD>(static_cast<uint16_t>(width)) + 7) / 8),
      lineBytes_(PcxLineBytes(width, depth_)) {
  if (depth_ == 24) {
    // Per plane, the 8 bytes of each source byte value: that component of
    // the text colour for bit 0, of the background colour for bit 1.
    const BYTE component[3][2] = {
        {GetRValue(textColor), GetRValue(backgroundColor)},
        {GetGValue(textColor), GetGValue(backgroundColor)},
        {GetBValue(textColor), GetBValue(backgroundColor)}};
    for (int p = 0; p < 3; ++p)
      for (int v = 0; v < 256; ++v)
        for (int b = 0; b < 8; ++b) planeBytes_[p][v][b] = component[p][(v >> (7 - b)) & 1];
    return;
  }
  // Index 0 for ink, 1 for paper.
  const DWORD per = PcxDepthOf(depth_).bytesPerSourceByte;
  for (int v = 0; v < 256; ++v) {
    BYTE* out = conversion_ + v * per;
    for (int p = 0; p < 8; ++p) {
      int bit = (v >> (7 - p)) & 1;
      if (depth_ == 1) out[0] = static_cast<BYTE>(v);
      if (depth_ == 4) out[p / 2] = static_cast<BYTE>(p % 2 ? out[p / 2] | bit : bit << 4);
      if (depth_ == 8) out[p] = static_cast<BYTE>(bit);
    }
  }
}

void PcxLinePacker::Pack(const BYTE* src, BYTE* lines) const {
  const DWORD lineBytes = lineBytes_, used = used_;
  if (depth_ == 24) {
    BYTE* line = lines;
    // Pixel x goes to byte x of the plane line; pixels at or past L are dropped.
    for (int p = 0; p < 3; ++p, line += lineBytes)
      CopyPixelGroups(reinterpret_cast<const BYTE*>(planeBytes_[p]), 8, src, used, lineBytes, line);
    return;
  }
  if (depth_ == 1) {
    std::memcpy(lines, src, used < lineBytes ? used : lineBytes);
    return;
  }
  CopyPixelGroups(conversion_, PcxDepthOf(depth_).bytesPerSourceByte, src, used, lineBytes, lines);
}

void FillPcxHeader(BYTE* h, int16_t width, int16_t rows, uint16_t requestedDepth, COLORREF textColor,
                   COLORREF backgroundColor, DWORD dataLength) {
  const uint16_t depth = ImageDepth(requestedDepth);
  const PcxDepth& layout = PcxDepthOf(depth);
  std::memset(h, 0, kPcxHeaderBytes);
  h[0] = 10;  // manufacturer
  h[1] = 5;   // version
  h[2] = 1;   // run-length encoding
  h[3] = static_cast<BYTE>(layout.bitsPerPlanePixel);
  Put16LE(h + 4, 0);
  Put16LE(h + 6, 0);
  Put16LE(h + 8, static_cast<uint16_t>(width - 1));
  Put16LE(h + 10, static_cast<uint16_t>(rows - 1));
  Put16LE(h + 12, 640);
  Put16LE(h + 14, 480);
  h[16] = GetRValue(textColor);
  h[17] = GetGValue(textColor);
  h[18] = GetBValue(textColor);
  h[19] = GetRValue(backgroundColor);
  h[20] = GetGValue(backgroundColor);
  h[21] = GetBValue(backgroundColor);
  h[65] = static_cast<BYTE>(layout.planes);
  Put16LE(h + 66, PcxLineBytes(width, depth));
  Put16LE(h + 68, layout.paletteInfo);
  Put32LE(h + 70, dataLength);
}

void FillPcxPalette(BYTE* palette, COLORREF textColor, COLORREF backgroundColor) {
  std::memset(palette, 0, kPcxPaletteBlockBytes);
  palette[0] = 0x0C;
  palette[1] = GetRValue(textColor);
  palette[2] = GetGValue(textColor);
  palette[3] = GetBValue(textColor);
  palette[4] = GetRValue(backgroundColor);
  palette[5] = GetGValue(backgroundColor);
  palette[6] = GetBValue(backgroundColor);
}

DWORD EncodePcxLine(const BYTE* line, DWORD bytes, BYTE* out) { return EncodeLine(line, bytes, out); }

HGLOBAL PackPcx(HBITMAP bitmap, int16_t rows, COLORREF textColor, COLORREF backgroundColor,
                uint16_t requestedDepth) {
  const uint16_t depth = ImageDepth(requestedDepth);
  const PcxDepth& layout = PcxDepthOf(depth);
  const uint16_t planes = layout.planes;

  BITMAP bm;
  HGLOBAL copy = CopyBitmapBits(bitmap, rows, &bm);
  if (!copy) return 0;

  const DWORD lineBytes = PcxLineBytes(bm.bmWidth, depth);
  const uint64_t scratchBytes = uint64_t{lineBytes} * planes * static_cast<uint16_t>(rows);
  HGLOBAL scratch = scratchBytes > 0xFFFFFFFFull ? 0 : GlobalAlloc(GHND, static_cast<DWORD>(scratchBytes));
  if (!scratch) {
    GlobalFree(copy);
    return 0;
  }

  // Lay the pixels out unencoded, one plane line after another.
  const BYTE* bits = GlobalLock(copy);
  BYTE* lines = GlobalLock(scratch);
  const PcxLinePacker packer(bm.bmWidth, depth, textColor, backgroundColor);
  for (DWORD r = 0; r < static_cast<DWORD>(rows); ++r)
    packer.Pack(bits + r * static_cast<DWORD>(bm.bmWidthBytes), lines + uint64_t{r} * planes * lineBytes);
  GlobalUnlock(copy);
  GlobalFree(copy);

  DWORD encoded = 0;
  HGLOBAL pcx = EncodePcxRuns(lines, lineBytes, rows, static_cast<int16_t>(planes), &encoded,
                              kPcxHeaderBytes);
  GlobalUnlock(scratch);
  GlobalFree(scratch);
  if (!pcx) return 0;

  DWORD dataLength = encoded;
  if (depth == 8) {
    if (!GlobalReAlloc(pcx, kPcxHeaderBytes + encoded + kPcxPaletteBlockBytes,
                       GMEM_MOVEABLE | GMEM_ZEROINIT)) {
      GlobalFree(pcx);
      return 0;
    }
    dataLength += kPcxPaletteBlockBytes;
  }

  BYTE* block = GlobalLock(pcx);
  FillPcxHeader(block, bm.bmWidth, rows, depth, textColor, backgroundColor, dataLength);
  if (depth == 8) FillPcxPalette(block + kPcxHeaderBytes + encoded, textColor, backgroundColor);
  GlobalUnlock(pcx);
  return pcx;
}

DWORD WritePcxFile(HGLOBAL pcx, const char* path) {
  BYTE* block = GlobalLock(pcx);
  if (!block) return kCannotCreate;
  const DWORD dataLength = GlobalSize(pcx) >= kPcxHeaderBytes ? Get32LE(block + 70) : 0xFFFFFFFFu;
  // A block shorter than the file it describes is never written.
  if (GlobalSize(pcx) < kPcxHeaderBytes || GlobalSize(pcx) - kPcxHeaderBytes < dataLength) {
    GlobalUnlock(pcx);
    return kCannotCreate;
  }
  DWORD result = WriteImageParts(path, block, kPcxHeaderBytes, nullptr, 0,
                                 block + kPcxHeaderBytes, dataLength);
  GlobalUnlock(pcx);
  return result;
}

HGLOBAL PackPcxImage(const ImageRequest& r) {
  return PackPcx(r.bitmap, r.rows, r.textColor, r.backgroundColor, r.depth);
}

DWORD StreamPcxFile(const ImageRequest& request, const char* path) {
  const HBITMAP bitmap = request.bitmap;
  const int16_t rows = request.rows;
  const COLORREF textColor = request.textColor, backgroundColor = request.backgroundColor;
  const uint16_t depth = ImageDepth(request.depth);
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

bool CutPcxForClipboard(HANDLE pcx) {
  const DWORD size = GlobalSize(pcx);
  const BYTE* block = GlobalLock(pcx);
  if (!block || size < kPcxHeaderBytes) {
    if (block) GlobalUnlock(pcx);
    return false;
  }
  const DWORD dataLength = Get32LE(block + 70);
  GlobalUnlock(pcx);
  if (size - kPcxHeaderBytes < dataLength) return false;
  const DWORD fileBytes = kPcxHeaderBytes + dataLength;
  return fileBytes == size || GlobalReAlloc(pcx, fileBytes, GMEM_MOVEABLE) != 0;
}
