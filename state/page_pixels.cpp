#include "state/page_pixels.h"

#include <cmath>

int16_t TruncPixels(double value, bool& tooLarge) {
  if (std::isnan(value)) {
    tooLarge = true;
    return 0;
  }
  double t = std::trunc(value);
  if (t > 32767.0) {
    tooLarge = true;
    return 32767;
  }
  if (t < -32768.0) {
    tooLarge = true;
    return -32768;
  }
  return static_cast<int16_t>(t);
}

int16_t PagePixels(uint16_t xSaveRes, float inches, bool& tooLarge) {
  const double res = xSaveRes;
  return TruncPixels(res * inches, tooLarge);
}

namespace {

constexpr int kFewestDecimals = 3;  // what the settings file has always kept
constexpr int kMostDecimals = 6;    // 65535 dpi needs 5

// The pixels, or 32768 for a figure held at the 16-bit limit (no count).
int32_t PixelsOf(uint16_t xSaveRes, float inches) {
  bool held = false;
  const int16_t pixels = PagePixels(xSaveRes, inches, held);
  return held ? 32768 : pixels;
}

// The smallest value k / 10^decimals (as the float it is stored as) that
// gives `pixels`, or nothing when no value of that many decimals does.
std::optional<float> SmallestWith(int decimals, uint16_t pixels, uint16_t xSaveRes) {
  const double scale = std::pow(10.0, decimals);
  // Start a step below the exact quotient: the float arithmetic may land a
  // value either side of it.
  double k = std::floor(pixels * scale / xSaveRes) - 1.0;
  if (k < 0.0) k = 0.0;
  for (int tries = 0; tries < 4; ++tries, k += 1.0) {
    const float inches = static_cast<float>(k / scale);
    const int32_t got = PixelsOf(xSaveRes, inches);
    if (got == pixels) return inches;
    if (got > pixels) return std::nullopt;  // this pixel falls between two values
  }
  return std::nullopt;
}

}  // namespace

std::optional<float> InchesOfPixels(uint16_t pixels, uint16_t xSaveRes, int* decimals) {
  if (xSaveRes == 0 || pixels > 32767) return std::nullopt;
  for (int d = kFewestDecimals; d <= kMostDecimals; ++d) {
    if (std::optional<float> inches = SmallestWith(d, pixels, xSaveRes)) {
      if (decimals) *decimals = d;
      return inches;
    }
  }
  return std::nullopt;
}

std::optional<uint16_t> PixelsOfStoredInches(float inches, uint16_t xSaveRes, int* decimals) {
  if (xSaveRes == 0 || !(inches >= 0.0f)) return std::nullopt;
  const int32_t pixels = PixelsOf(xSaveRes, inches);
  if (pixels < 0 || pixels > 32767) return std::nullopt;
  std::optional<float> stored = InchesOfPixels(static_cast<uint16_t>(pixels), xSaveRes, decimals);
  if (!stored || *stored != inches) return std::nullopt;
  return static_cast<uint16_t>(pixels);
}

std::optional<uint16_t> ParsePixelLength(const char* text) {
  const char* p = text ? text : "";
  while (*p == ' ' || *p == '\t') ++p;
  uint32_t value = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9' && p - digits < 6) value = value * 10 + static_cast<uint32_t>(*p++ - '0');
  if (p == digits || (*p >= '0' && *p <= '9') || value > 32767) return std::nullopt;
  while (*p == ' ' || *p == '\t') ++p;
  if (p[0] != 'p' || p[1] != 'x') return std::nullopt;
  p += 2;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return std::nullopt;
  return static_cast<uint16_t>(value);
}
