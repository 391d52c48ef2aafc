/*
 * The packing calls give a null handle and the size calls give 0, whatever the arguments.
 */
#include "render/image_builder.h"

HANDLE PackImage(WORD, HBITMAP, int16_t, COLORREF, COLORREF, uint16_t) { return 0; }
HGLOBAL PackDib(HBITMAP, int16_t, COLORREF, COLORREF, uint16_t) { return 0; }
DWORD DibRowBytes(int16_t, uint16_t) { return 0; }
DWORD DibHeaderBytes(uint16_t) { return 0; }
DWORD DibImageBytes(int16_t, int16_t, uint16_t) { return 0; }
