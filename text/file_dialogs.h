// The open and save dialogs and the file-type rule.
#pragma once

#include "state/app_state.h"
#include "state/ids.h"

extern const char kSaveFilters[];  // pairs of 0-terminated strings, then an empty one
extern const char kOpenFilters[];
// The save list's types: 0, then the OutputType of each pair (.bmp 1, .dib 2,
// .pcx 3, .png 4). Save passes kSaveFileTypeCount to FileTypeOf.
constexpr int16_t kSaveFileTypeCount = 4;
extern const int16_t kSaveFileTypes[kSaveFileTypeCount + 1];

void SetupFileDialog(HWND owner, OPENFILENAME& record, const char* filters, const char* defExt);
BOOL ChooseOpenFile(HWND owner, OPENFILENAME& record, char* buffer);
BOOL ChooseSaveFile(HWND owner, OPENFILENAME& record, char* buffer);
int16_t FileTypeOf(OPENFILENAME& record, char* name, const int16_t* table, int16_t count);
