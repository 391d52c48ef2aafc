// BMP/DIB and PCX files.
#pragma once

#include "platform/platform.h"

DWORD WriteImageFile(WORD fileType, HGLOBAL image, const char* path);
DWORD WriteBmpFile(HGLOBAL dib, const char* path);

HGLOBAL PackPcx(HBITMAP bitmap, int16_t rows, COLORREF textColor, COLORREF backgroundColor,
                uint16_t depth);
// Encoded block (bytes start at headerBytes) and the encoded count, or 0.
HGLOBAL EncodePcxRuns(const BYTE* scratch, DWORD lineBytes, int16_t rows, int16_t planes,
                      DWORD* encodedBytes, DWORD headerBytes = 128);
DWORD PcxLineBytes(int16_t width, uint16_t depth);
DWORD WritePcxFile(HGLOBAL pcx, const char* path);
