// The six size information windows, the page setup and the calibration dialogs.
#pragma once

#include "app/app_state.h"

LRESULT PRINTEDSIZEDLGPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DISPLAYSIZEDLGPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SAVEDSIZEDLGPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT LOGICALSIZEDLGPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SOURCESIZEDLGPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT PAGESIZEDLGPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

BOOL SIZEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);     // dialog 2
BOOL ACTSIZEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);  // dialog 4
