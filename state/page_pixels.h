// Page widths and margins in pixels at the save resolution, and back.
//
// The page settings are kept in inches; the image's page width and margins
// are trunc(xSaveRes x inches), each expression evaluated in double and
// truncated toward zero. A width typed in pixels ("576px") is stored as the
// smallest inch value with three decimals (more above 1000 dpi, where three
// cannot tell two pixels apart) that gives back exactly that many pixels
// through the same computation, so that the settings file and the dialogs,
// which write inches, keep every pixel.
#pragma once

#include <cstdint>
#include <optional>

// Which page figures were given in pixels (AppState::pagePixelFields): only
// those are shown as "Npx" and written with more than three decimals, so a
// value typed in inches is written as it always was.
constexpr uint16_t kPixelPageWidth = 1, kPixelLeftMargin = 2, kPixelRightMargin = 4;

// Truncates toward zero into a 16-bit pixel figure; a value past the 16-bit
// range (or not a number) is held at the nearest limit and sets tooLarge.
int16_t TruncPixels(double value, bool& tooLarge);

// A page width or margin in pixels at `xSaveRes`: the layout's own figure.
int16_t PagePixels(uint16_t xSaveRes, float inches, bool& tooLarge);

// The smallest inch value, with as few decimals as can (at least three),
// for which PagePixels gives exactly `pixels` at `xSaveRes`. `decimals`
// receives the number of decimals used. Nothing for a resolution of 0 or a
// count past 32767.
std::optional<float> InchesOfPixels(uint16_t pixels, uint16_t xSaveRes, int* decimals = nullptr);

// The pixel count `inches` stands for when it is exactly the value
// InchesOfPixels stores for that count at `xSaveRes`; nothing otherwise.
// `decimals` receives the decimals of that stored value.
std::optional<uint16_t> PixelsOfStoredInches(float inches, uint16_t xSaveRes, int* decimals = nullptr);

// A pixel count as typed: a whole number (0..32767) followed by "px", with
// blanks allowed around the number and the unit ("384px", " 576 px").
// Nothing when the text is not one (inches are read by the caller's rule).
std::optional<uint16_t> ParsePixelLength(const char* text);
