/*
 * Each function here returns 0 without using its arguments: no file is opened, no block allocated,
 * and EncodePcxRuns leaves *encodedBytes as it was.
 */
#include "output/image_files.h"

DWORD WriteImageFile(WORD, HGLOBAL, const char*) { return 0; }
DWORD WriteBmpFile(HGLOBAL, const char*) { return 0; }
HGLOBAL PackPcx(HBITMAP, int16_t, COLORREF, COLORREF, uint16_t) { return 0; }
HGLOBAL EncodePcxRuns(const BYTE*, DWORD, int16_t, int16_t, DWORD*, DWORD) { return 0; }
DWORD PcxLineBytes(int16_t, uint16_t) { return 0; }
DWORD WritePcxFile(HGLOBAL, const char*) { return 0; }
