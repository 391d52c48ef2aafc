// The six size information windows, the page setup and the calibration
// dialogs.
#pragma once

#include "state/app_state.h"

// Class procedures of the six modeless size windows (classes "Printed_Size",
// "Display_Size", "Saved_Size", "Logical_Size", "Source_Size", "Page_Size").
// Each takes its rectangle from the settings file when created, follows its
// moves, repaints every figure from AppState on WM_PAINT, and stores its
// rectangle when destroyed; WM_CLOSE destroys it, unchecks its View item and
// clears its handle member.
LRESULT PRINTEDSIZEDLGPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DISPLAYSIZEDLGPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SAVEDSIZEDLGPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT LOGICALSIZEDLGPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SOURCESIZEDLGPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT PAGESIZEDLGPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// "Page Sizing Options" (dialog 2): edits the page settings in AppState; the
// check boxes and radio buttons act at once, the four edits are stored by
// "Ok", the only way out. Ends with 1.
BOOL SIZEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// "Actual Screen Size (Inches)" (dialog 4): stores HorzSize and VertSize (at
// least 1.0) and the display resolution derived from them. Ends with 1.
BOOL ACTSIZEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The leading decimal number of a text (blanks, sign, digits, a decimal
// point, an exponent); anything after it is ignored, and a text without one
// reads as 0. Independent of the locale.
float ReadLeadingNumber(const char* text);
// The display resolution of a screen of `pixels` measured `inches` wide:
// the quotient truncated toward zero, never 0 (at least 1 dpi).
uint16_t DisplayResolutionOf(uint16_t pixels, float inches);
