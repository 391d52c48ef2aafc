#include "resources/resources.h"
#include "state/ids.h"

// The format bar, template 8: a caption and no system menu, a client area
// of one button; the dialog makes its three buttons itself and moves the
// bar next to the main window.
const DlgTemplate kFormatBarDialog = {
    nullptr, DLG_FORMATBAR,
    WS_POPUP | WS_CAPTION | DS_MODALFRAME,
    0, 0, 31, 15,
    nullptr, nullptr,
    "Format", "System", 10,
    nullptr, 0,
};
