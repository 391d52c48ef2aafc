// The Qt back end's pieces, as qt_startup.cpp puts them together into the
// desktop back end. Nothing outside the Qt back end includes this header.
#pragma once

#include "platform/win_types.h"

namespace platform {

class WindowBackend;

// qt_window.cpp: the window back end, and the screen the program is on.
WindowBackend* MakeQtBackend();
void UpdateScreenFromQt();

// qt_filedialog.cpp, qt_fontdialog.cpp, qt_colordialog.cpp: the common
// dialogs. Without a QApplication they answer FALSE.
BOOL QtFileDialog(OPENFILENAME* record, bool save);
BOOL QtFontDialog(CHOOSEFONT* record);
BOOL QtColorDialog(CHOOSECOLOR* record);

}  // namespace platform
