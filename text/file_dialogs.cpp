#include "text/file_dialogs.h"

const char kSaveFilters[] = "Bitmap Files (*.bmp)\0*.bmp\0Dib Files (*.dib)\0*.dib\0PCX Files (*.pcx)\0*.pcx\0";
const char kOpenFilters[] =
    "Text Files (*.txt)\0*.txt\0Doc Files (*.doc)\0*.doc\0Readme Files (*.me)\0*.me\0All Files (*.*)\0*.*\0";
const int16_t kSaveFileTypes[4] = {0, 1, 2, 3};

void SetupFileDialog(HWND, OPENFILENAME&, const char*, const char*) {}
BOOL ChooseOpenFile(HWND, OPENFILENAME&, char*) { return FALSE; }
BOOL ChooseSaveFile(HWND, OPENFILENAME&, char*) { return FALSE; }
int16_t FileTypeOf(OPENFILENAME&, char*, const int16_t*, int16_t) { return -1; }
