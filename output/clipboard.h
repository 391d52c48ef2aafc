// Putting a packed image on the clipboard.
#pragma once

#include "platform/platform.h"

// Puts the image PackImage made for outputType on the clipboard, in its one
// format, after emptying it: 0, the display bitmap, as CF_BITMAP; a format
// of the table as its row's clipboard format (1 and 2: CF_DIB; 3: the PCX
// block under CF_DSPBITMAP); owner becomes the clipboard's owner. Returns
// RESULT_OK in the low word when the image is there: it then belongs to the
// clipboard and the caller must not free it. Returns (title 7, message 21)
// when the clipboard cannot be opened or does not take the image: nothing
// changed, and the image is still the caller's. Any other type, or a format
// the clipboard takes in no form, places nothing and empties the clipboard.
DWORD PutOnClipboard(HWND owner, WORD outputType, HANDLE image);
