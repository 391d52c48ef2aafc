// The open and save dialogs and the file-type rule.
#pragma once

#include "state/app_state.h"
#include "state/ids.h"

// The open dialog's filter list: pairs of 0-terminated strings (a
// description and a pattern; several patterns are separated by ';'), then an
// empty one. The save dialog's list is built from the table of image formats
// (kSaveFilters, output/image_formats.h).
extern const char kOpenFilters[];

void SetupFileDialog(HWND owner, OPENFILENAME& record, const char* filters, const char* defExt);
BOOL ChooseOpenFile(HWND owner, OPENFILENAME& record, char* buffer);
BOOL ChooseSaveFile(HWND owner, OPENFILENAME& record, char* buffer);
// The type of a name by its extension: table[k + 1] for the last of the
// record's first `count` filter pairs k that has a pattern "*.ext" with the
// name's extension, in any case; -1, with the name emptied, for none.
int16_t FileTypeOf(OPENFILENAME& record, char* name, const int16_t* table, int16_t count);
