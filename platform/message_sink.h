// Where the program's message boxes go. MessageBox hands each box, its text,
// caption and style as they stand, to the installed sink and returns the
// sink's answer. With no sink installed a box is shown: the desktop back
// end's box, or with no display a line "caption: text" on standard error.
// scribeplot-render installs a sink that keeps its boxes for standard error;
// the tests install one that records them.
#pragma once

#include "platform/win_types.h"

namespace platform {

using MessageSink = int16_t (*)(HWND owner, const char* text, const char* caption, UINT style);
// nullptr puts back the platform's own boxes.
void SetMessageSink(MessageSink sink);
// The platform's own box, as shown with no sink installed.
int16_t ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style);

}  // namespace platform
