// Placeholder for the font back end. Delete when ft_font.cpp lands.
#include "platform/gdi_internal.h"
#include "platform/platform.h"

namespace platform {
std::shared_ptr<FontFace> OpenFontFace(const LOGFONT&) { return nullptr; }
int32_t TextWidth(const FontFace&, const char*, int) { return 0; }
}  // namespace platform
HFONT CreateFontIndirect(const LOGFONT*) { return 0; }
BOOL GetTextMetrics(HDC, TEXTMETRIC*) { return FALSE; }
DWORD GetTextExtent(HDC, const char*, int16_t) { return 0; }
BOOL ChooseFont(CHOOSEFONT*) { return FALSE; }
