#include "render/renderer.h"

HBITMAP RenderSelection(SourceText&, LayoutResult&) { return 0; }
HBITMAP DrawTextBitmap(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                       SourceText&, const LOGFONT&) {
  return 0;
}
