// Placeholder for the file dialogs. Delete when qt_filedialog.cpp lands.
#include "platform/platform.h"

BOOL GetOpenFileName(OPENFILENAME*) { return FALSE; }
BOOL GetSaveFileName(OPENFILENAME*) { return FALSE; }
