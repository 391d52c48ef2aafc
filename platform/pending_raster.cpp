// Placeholder for the raster code. Delete when raster.cpp lands.
#include "platform/platform.h"

// Creates no bitmaps, draws nothing and picks no colour: each call ignores its arguments and
// returns 0 or FALSE. Output buffers and records stay untouched, so callers must test the result
// before reading them.
HBITMAP CreateBitmap(int16_t, int16_t, UINT, UINT, const void*) { return 0; }
LONG GetBitmapBits(HBITMAP, LONG, void*) { return 0; }
HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER*, DWORD, const void*, const void*, UINT) { return 0; }
BOOL PatBlt(HDC, int16_t, int16_t, int16_t, int16_t, DWORD) { return FALSE; }
BOOL StretchBlt(HDC, int16_t, int16_t, int16_t, int16_t, HDC, int16_t, int16_t, int16_t, int16_t, DWORD) { return FALSE; }
BOOL TextOut(HDC, int16_t, int16_t, const char*, int16_t) { return FALSE; }
BOOL ChooseColor(CHOOSECOLOR*) { return FALSE; }
