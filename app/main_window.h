// Start-up and the main window.
#pragma once

#include "platform/platform.h"

int16_t WinMain(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine,
                int16_t showCommand);
// WinMain up to but not including its message loop: app.instance,
// StartInstance, the line list into SourceText, ResetLineList,
// MeasureLineList and the first layout (RecomputeLayout, 1044). Returns the
// main window, or 0 when the program must end. The tests start the program
// with it too.
HWND StartProgram(HINSTANCE instance, HINSTANCE previousInstance);
// Returns the main window, or 0 when the program must end.
HWND StartInstance(HINSTANCE instance, HINSTANCE previousInstance);
void RegisterWindowClasses(HINSTANCE instance);
LRESULT MAINDLGBOXPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The screen's logical resolution and size in pixels from a screen context
// into app, as the main window reads them when it is created (the
// command-line renderer too).
void ReadScreenFigures(HDC dc);

// The list font the program starts with into app.listFont and
// app.listFontHandle, as the main window sets it when it is created (the
// command-line renderer too): the one the settings file's [ListFont] gave
// (already in app.listFont), else FixedSys, lfHeight 12, fixed pitch.
void CreateStartingListFont();

// The rating colours and the two indicators' starting colour, as the main
// window sets them when it is created (the command-line renderer too).
void SetRatingColors();

// The free-memory text: kilobytes with "%7.0f k"; the control holds seven
// digits and its unit, so from ten million kilobytes (about 9.5 GB) on the
// figure is megabytes with "%7.0f M".
void FormatFreeMemory(char (&text)[20], float kilobytes);
