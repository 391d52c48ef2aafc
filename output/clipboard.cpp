// PutOnClipboard: one image, in one format, on an emptied clipboard.
#include "output/clipboard.h"

#include "output/image_packing.h"
#include "state/ids.h"

namespace {

constexpr DWORD kPcxHeaderBytes = 128;

// The clipboard offers a block's bytes as they stand, and a PCX block is
// grown in steps while it is encoded: it is cut to the header and the data
// length its header gives (bytes 70..73), the bytes a .pcx file holds.
// False when the block is shorter than that or cannot be cut.
bool CutPcxBlock(HANDLE pcx) {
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

}  // namespace

DWORD PutOnClipboard(HWND owner, WORD outputType, HANDLE image) {
  const DWORD unavailable = ResultPair(TITLE_NOTICE, 21);
  if (outputType == OUTPUT_PCX && !CutPcxBlock(image)) return unavailable;
  if (!OpenClipboard(owner)) return unavailable;
  EmptyClipboard();
  HANDLE placed = image;
  switch (outputType) {
    case OUTPUT_DISPLAY:
      placed = SetClipboardData(CF_BITMAP, image);
      break;
    case OUTPUT_BMP:
    case OUTPUT_DIB:
      placed = SetClipboardData(CF_DIB, image);
      break;
    case OUTPUT_PCX:
      placed = SetClipboardData(CF_DSPBITMAP, image);
      break;
    default:
      break;
  }
  // A refused image leaves the clipboard as it was (the emptying is dropped
  // with it) and stays the caller's; so does one the system clipboard did
  // not take at the close.
  const BOOL taken = CloseClipboard();
  return placed && taken ? kResultOk : unavailable;
}
