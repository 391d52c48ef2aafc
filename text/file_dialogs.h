// The open and save dialogs and the file-type rule.
#pragma once

#include "state/app_state.h"
#include "state/ids.h"

extern const char kSaveFilters[];  // pairs of 0-terminated strings, then an empty one
extern const char kOpenFilters[];
extern const int16_t kSaveFileTypes[4];  // 0, 1, 2, 3

void SetupFileDialog(HWND owner, OPENFILENAME& record, const char* filters, const char* defExt);
BOOL ChooseOpenFile(HWND owner, OPENFILENAME& record, char* buffer);
BOOL ChooseSaveFile(HWND owner, OPENFILENAME& record, char* buffer);
int16_t FileTypeOf(OPENFILENAME& record, char* name, const int16_t* table, int16_t count);
