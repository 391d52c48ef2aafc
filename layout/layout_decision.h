// The layout and quality decision: how the selected text is placed at the
// save resolution and how the result is rated. Pure functions of their
// inputs, so every case can be reached without a window or a font.
//
// Sizes are signed 16-bit pixels, ratios 32-bit floats; each expression is
// evaluated in double and rounded to float when it is stored, and every
// conversion to pixels truncates toward zero. A pixel figure that would pass
// 32767 is held at 32767 and marks the layout too large (the output commands
// then refuse the image).
#pragma once

#include "state/app_state.h"
#include "state/ids.h"
#include "state/page_pixels.h"  // TruncPixels, PagePixels

// The colours of the two indicators, as rating levels.
enum class Rating : int16_t { Off, Yellow, DarkGreen, Green };


// The page settings the layout reads.
struct PageSettings {
  int16_t sizeIgnore = kDefaultSizeIgnore;  // 1025: page sizing off
  int16_t sizeEnlarge = kDefaultSizeEnlarge;
  int16_t sizeReduce = kDefaultSizeReduce;
  float pagewidth = kDefaultPagewidth, leftmargin = kDefaultMargin,
        rightmargin = kDefaultMargin;  // inches
  int16_t compromizeQuality = kDefaultCompromizeQuality;
  float maxFontExtentError = kDefaultMaxFontExtentError;
};
PageSettings PageSettingsOf(const AppState& state);

// Step 2: the page geometry and the scale wanted to fit the text between the
// margins.
struct LayoutGeometry {
  bool pageSizing = false;
  int16_t pageWidth = 0, leftMargin = 0, rightMargin = 0, textAreaWidth = 0;
  float fontScale = 1.0f;  // the wanted scale
  // With "Wrap lines" and room between the margins: the width the lines are
  // wrapped at (the text then keeps the font's own size); 0 otherwise.
  int16_t wrapWidth = 0;
  bool tooLarge = false;
  // The page width and the width between the margins without the 16-bit limit.
  double realPageWidth = 0.0, realTextAreaWidth = 0.0;
};
LayoutGeometry ComputeGeometry(const PageSettings& page, uint16_t xSaveRes, float saveTextWidth);

// Step 3: the height and width asked of the font engine for the rendered
// text; never below 1 pixel.
struct RenderSize {
  int16_t height = 1, width = 1;
  bool tooLarge = false;
  double realHeight = 1.0, realWidth = 1.0;  // asked for, without the limit
};
RenderSize RenderFontSize(const TEXTMETRIC& listMetrics, float fontScale, float xSaveRatio,
                          float ySaveRatio);

// Step 5: the decision.
struct LayoutInputs {
  int16_t selectedCount = 0;
  LayoutGeometry geometry;
  float saveTextWidth = 0.0f;
  int16_t measuredWidth = 0, measuredHeight = 0;
  int16_t compromizeQuality = kDefaultCompromizeQuality;
  int16_t sizeReduce = kDefaultSizeReduce;
  float maxFontExtentError = kDefaultMaxFontExtentError;
  bool tooLarge = false;  // the render font or the measurement did not fit 16 bits
  // The measured size without the 16-bit limit; 0 means "as measured".
  double realMeasuredWidth = 0.0, realMeasuredHeight = 0.0;
  // With geometry.wrapWidth: the widest line before wrapping (the measured
  // figures above are those of the wrapped lines), for the font's error.
  int16_t unwrappedWidth = 0;
};

struct LayoutDecision {
  bool anySelected = false;
  LayoutResult result;  // TextHeight is meaningful only when anySelected
  float fontScale = 1.0f;
  float fontError = 0.0f;
  int16_t drawWidth = 0, drawHeight = 0, clippedWidth = 0;
  int16_t stretchText = 0, scaleNotApplied = 0, textClipped = 0;
  int16_t ratingMessage = 48;
  Rating size = Rating::Off, quality = Rating::Off;
  int16_t wrapWidth = 0;  // the lines are drawn wrapped at this width (0: not wrapped)
  bool tooLarge = false;
  // The figures without the 16-bit limit (equal to the held ones when
  // nothing is held).
  double realDrawWidth = 0.0, realDrawHeight = 0.0;
  double realPageWidth = 0.0, realPageHeight = 0.0, realClippedWidth = 0.0;
};
LayoutDecision DecideLayout(const LayoutInputs& in);

// Whether a measured whole-pixel width counts as exactly the width wanted
// (message 52 rather than 51): within one pixel of it, the closest the pixel
// grid can come to a real width.
bool IsExactWidth(float wanted, int16_t measured);
