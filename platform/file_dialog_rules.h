// Rules the file dialogs share, whoever answers them (Qt's dialog or a test's
// hook). No Qt here.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace platform {

// The extension a save dialog adds to a name typed without one: that of the
// filter at nFilterIndex when its pattern names one ("*.pcx" gives "pcx";
// of several plain patterns the first, "*.tif;*.tiff" gives "tif"),
// otherwise the record's default extension. None at all ("") when the record
// has no default extension, as the old dialogs did.
std::string SaveNameExtension(const OPENFILENAME& record);

// Stores a chosen path into the record as the dialog does when it ends with
// OK: the name into lpstrFile, the offsets set, and a name without an
// extension given the chosen filter's, or the default one
// (SaveNameExtension). For the answers of a test's dialog and for
// scribeplot-render, which takes the name from its command line.
void FillFileDialogResult(OPENFILENAME& record, const std::string& path);

}  // namespace platform
