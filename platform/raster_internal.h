// The raster code's shared pieces: the box everything is clipped to, pixel
// access to bitmaps, and big-endian 64-bit words of two-tone rows. Used by
// raster.cpp, raster_stretch.cpp and raster_bmi2.cpp only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/platform.h"

namespace platform::raster {

struct Box {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
};

inline Box Intersect(Box a, const Box& b) {
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  a.right = std::min(a.right, b.right);
  a.bottom = std::min(a.bottom, b.bottom);
  return a;
}

// Where a context may draw: its bitmap, cut to its clipping rectangle.
inline Box DrawableBox(const DeviceContext& dc, const BitmapObject& bm) {
  Box box{0, 0, bm.width, bm.height};
  if (dc.hasClip) box = Intersect(box, Box{dc.clip.left, dc.clip.top, dc.clip.right, dc.clip.bottom});
  return box;
}

inline bool IsLight(COLORREF c) {
  uint32_t luminance = GetRValue(c) * 299u + GetGValue(c) * 587u + GetBValue(c) * 114u;
  return luminance >= 128u * 1000u;
}

inline bool MonoBit(const BitmapObject& bm, int32_t x, int32_t y) {
  return (bm.bits[static_cast<size_t>(y) * bm.widthBytes + (x >> 3)] >> (7 - (x & 7))) & 1;
}

inline void SetMonoBit(BitmapObject& bm, int32_t x, int32_t y, bool white) {
  BYTE& b = bm.bits[static_cast<size_t>(y) * bm.widthBytes + (x >> 3)];
  BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
  if (white)
    b |= mask;
  else
    b &= static_cast<BYTE>(~mask);
}

inline void SetPixel(BitmapObject& bm, int32_t x, int32_t y, COLORREF color) {
  if (bm.mono)
    SetMonoBit(bm, x, y, IsLight(color));
  else
    bm.pixels[static_cast<size_t>(y) * bm.width + x] = color;
}

// Black may have gone into rows [top, bottom) of a two-tone bitmap: they
// are no longer known to be white (nor, to keep it simple, those above
// them in the known range).
inline void Blackened(BitmapObject& bm, int32_t top, int32_t bottom) {
  if (top < bottom && top < bm.whiteTo && bottom > bm.whiteFrom) bm.whiteFrom = std::max(bm.whiteFrom, bottom);
}

// Rows [top, bottom) of a two-tone bitmap are now white across its whole
// width: they join the known range when they meet it, or become it.
inline void Whitened(BitmapObject& bm, int32_t top, int32_t bottom) {
  if (top >= bottom) return;
  if (bm.whiteFrom >= bm.whiteTo || bottom < bm.whiteFrom || top > bm.whiteTo) {
    bm.whiteFrom = top;
    bm.whiteTo = bottom;
  } else {
    bm.whiteFrom = std::min(bm.whiteFrom, top);
    bm.whiteTo = std::max(bm.whiteTo, bottom);
  }
}

inline uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

inline void StoreBigEndian64(uint8_t* p, uint64_t v) {
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

}  // namespace platform::raster
