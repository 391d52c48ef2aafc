// The commands that produce output: Save, Copy, Print and Preview.
#pragma once

#include "platform/platform.h"

void OnSave(HWND window);
void OnCopy(HWND window, LPARAM lParam);
void OnPrint(HWND window);
void OnPreview(HWND window);
