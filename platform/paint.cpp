// Filling and framing rectangles with a brush on the bitmap a device
// context draws into.
//
// Supports: colour surfaces (a window's paint surface, CreateDIBitmap
// bitmaps) and monochrome bitmaps, where a colour becomes white when its
// mean intensity is at least half and black otherwise; the context's clip
// rectangle; the null brush draws nothing.
// Does not support: patterned brushes, raster operations other than copy,
// contexts without a selected bitmap (they draw nothing and succeed).
#include <algorithm>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/raster_internal.h"

namespace platform {
namespace {

// The rectangle that may be drawn: the one asked, inside the bitmap and the clip.
bool Visible(const DeviceContext& dc, const BitmapObject& b, const RECT& r, RECT& out) {
  int left = std::max<int>(r.left, 0), top = std::max<int>(r.top, 0);
  int right = std::min<int>(r.right, b.width), bottom = std::min<int>(r.bottom, b.height);
  if (dc.hasClip) {
    left = std::max<int>(left, dc.clip.left);
    top = std::max<int>(top, dc.clip.top);
    right = std::min<int>(right, dc.clip.right);
    bottom = std::min<int>(bottom, dc.clip.bottom);
  }
  if (left >= right || top >= bottom) return false;
  out = RECT{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
             static_cast<int16_t>(bottom)};
  return true;
}

void Fill(BitmapObject& b, const RECT& r, COLORREF color) {
  if (!b.mono) {
    if (b.pixels.size() < static_cast<size_t>(b.width) * b.height) return;
    for (int y = r.top; y < r.bottom; ++y)
      std::fill(b.pixels.begin() + y * b.width + r.left, b.pixels.begin() + y * b.width + r.right,
                color & 0x00FFFFFF);
    return;
  }
  if (b.bits.size() < static_cast<size_t>(b.widthBytes) * b.height) return;
  bool white = (GetRValue(color) + GetGValue(color) + GetBValue(color)) >= 3 * 128;
  // Black here: rows known white start below it at the earliest.
  if (!white) raster::Blackened(b, r.top, r.bottom);
  for (int y = r.top; y < r.bottom; ++y) {
    uint8_t* row = b.bits.data() + static_cast<size_t>(y) * b.widthBytes;
    for (int x = r.left; x < r.right; ++x) {
      uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
      if (white) row[x >> 3] |= mask;
      else row[x >> 3] &= static_cast<uint8_t>(~mask);
    }
  }
}

bool Paint(HDC dc, const RECT& r, HBRUSH brush) {
  DeviceContext* c = DeviceContextOf(dc);
  BrushObject* br = BrushOf(brush);
  if (!c || !br) return false;
  if (br->null) return true;
  BitmapObject* b = TargetOf(*c);
  RECT v;
  if (b && Visible(*c, *b, r, v)) Fill(*b, v, br->color);
  return true;
}

}  // namespace
}  // namespace platform

using namespace platform;

int16_t FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  return Paint(dc, *rect, brush) ? 1 : 0;
}

// A one-pixel frame just inside the rectangle.
int16_t FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  const RECT& r = *rect;
  if (r.right <= r.left || r.bottom <= r.top) return DeviceContextOf(dc) && BrushOf(brush) ? 1 : 0;
  int16_t l = r.left, t = r.top, rr = r.right, bb = r.bottom;
  bool ok = Paint(dc, RECT{l, t, rr, static_cast<int16_t>(t + 1)}, brush);
  ok = Paint(dc, RECT{l, static_cast<int16_t>(bb - 1), rr, bb}, brush) && ok;
  ok = Paint(dc, RECT{l, t, static_cast<int16_t>(l + 1), bb}, brush) && ok;
  ok = Paint(dc, RECT{static_cast<int16_t>(rr - 1), t, rr, bb}, brush) && ok;
  return ok ? 1 : 0;
}
