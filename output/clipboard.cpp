// PutOnClipboard: one image, in one format, on an emptied clipboard.
#include "output/clipboard.h"

#include "output/image_formats.h"
#include "state/ids.h"

DWORD PutOnClipboard(HWND owner, WORD outputType, HANDLE image) {
  const DWORD unavailable = ResultPair(TITLE_NOTICE, 21);
  // The display bitmap goes as CF_BITMAP; a format's block as the table says.
  const ImageFormat* format = outputType == OUTPUT_DISPLAY ? nullptr : FindImageFormat(outputType);
  if (format && format->forClipboard && !format->forClipboard(image)) return unavailable;
  if (!OpenClipboard(owner)) return unavailable;
  EmptyClipboard();
  HANDLE placed = image;
  if (outputType == OUTPUT_DISPLAY)
    placed = SetClipboardData(CF_BITMAP, image);
  else if (format && format->clipboardFormat)
    placed = SetClipboardData(format->clipboardFormat, image);
  // A refused image leaves the clipboard as it was (the emptying is dropped
  // with it) and stays the caller's; so does one the system clipboard did
  // not take at the close.
  const BOOL taken = CloseClipboard();
  return placed && taken ? kResultOk : unavailable;
}
