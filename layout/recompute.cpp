#include "layout/recompute.h"

void RecomputeLayout(HWND, int16_t, SourceText&, LayoutResult&) {}
