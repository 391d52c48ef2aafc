// Turning the rendered bitmap into a packed DIB, a display bitmap or a PCX image.
#pragma once

#include "platform/platform.h"

HANDLE PackImage(WORD outputType, HBITMAP bitmap, int16_t rows, COLORREF textColor,
                 COLORREF backgroundColor, uint16_t depth);
HGLOBAL PackDib(HBITMAP bitmap, int16_t rows, COLORREF textColor, COLORREF backgroundColor,
                uint16_t depth);
DWORD DibRowBytes(int16_t width, uint16_t depth);
DWORD DibHeaderBytes(uint16_t depth);
DWORD DibImageBytes(int16_t width, int16_t rows, uint16_t depth);
