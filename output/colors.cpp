#include "output/colors.h"

void ShowColorDialog(HWND) {}
BOOL COLORDLGPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
