#include "layout/font_choice.h"

void ChooseListFont(HWND, int16_t, LOGFONT&) {}
