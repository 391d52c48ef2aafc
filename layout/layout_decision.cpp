#include "layout/layout_decision.h"

#include <cmath>
#include <cstdint>

namespace {

// A 32-bit figure held in the 16-bit range.
int16_t Held(int32_t value, bool& tooLarge) { return TruncPixels(static_cast<double>(value), tooLarge); }

// A pixel figure without the 16-bit limit: truncated toward zero.
double Real(double value) { return std::isnan(value) ? 0.0 : std::trunc(value); }

}  // namespace

PageSettings PageSettingsOf(const AppState& s) {
  PageSettings p;
  p.sizeIgnore = s.SizeIgnore;
  p.sizeEnlarge = s.SizeEnlarge;
  p.sizeReduce = s.SizeReduce;
  p.pagewidth = s.Pagewidth;
  p.leftmargin = s.Leftmargin;
  p.rightmargin = s.Rightmargin;
  p.compromizeQuality = s.CompromizeQuality;
  p.maxFontExtentError = s.MaxFontExtentError;
  return p;
}

LayoutGeometry ComputeGeometry(const PageSettings& page, uint16_t xSaveRes, float saveTextWidth) {
  LayoutGeometry g;
  if (page.sizeIgnore == SIZE_IGNORE) return g;  // scale 1.0, no margins

  g.pageSizing = true;
  const double res = xSaveRes;
  g.leftMargin = PagePixels(xSaveRes, page.leftmargin, g.tooLarge);
  g.rightMargin = PagePixels(xSaveRes, page.rightmargin, g.tooLarge);
  g.pageWidth = PagePixels(xSaveRes, page.pagewidth, g.tooLarge);
  g.textAreaWidth = Held(int32_t{g.pageWidth} - g.leftMargin - g.rightMargin, g.tooLarge);
  g.realPageWidth = Real(res * page.pagewidth);
  g.realTextAreaWidth =
      g.realPageWidth - Real(res * page.leftmargin) - Real(res * page.rightmargin);

  // A fitting scale only when there is text and room between the margins:
  // with margins as wide as the page nothing could fit, and the text is
  // rated at its own size instead.
  // Wrapped lines keep the font's own size: no scale is wanted either way.
  if (page.sizeReduce == WrapLines) {
    if (g.textAreaWidth > 0) g.wrapWidth = g.textAreaWidth;
    return g;
  }
  if (saveTextWidth > 0.0f && g.textAreaWidth > 0) {
    bool ignored = false;
    const int16_t width = TruncPixels(saveTextWidth, ignored);  // held, compared as 16-bit
    const bool enlarge = page.sizeEnlarge == ScaleUp && width < g.textAreaWidth;
    const bool reduce = !enlarge && page.sizeReduce == ScaleDown && width > g.textAreaWidth;
    if (enlarge || reduce)
      g.fontScale = static_cast<float>(static_cast<double>(g.textAreaWidth) / saveTextWidth);
  }
  return g;
}

RenderSize RenderFontSize(const TEXTMETRIC& tm, float fontScale, float xSaveRatio, float ySaveRatio) {
  RenderSize r;
  r.realHeight = Real(static_cast<double>(tm.tmHeight) * fontScale * ySaveRatio);
  r.realWidth = Real(static_cast<double>(tm.tmAveCharWidth) * fontScale * xSaveRatio);
  int16_t height = TruncPixels(static_cast<double>(tm.tmHeight) * fontScale * ySaveRatio, r.tooLarge);
  int16_t width = TruncPixels(static_cast<double>(tm.tmAveCharWidth) * fontScale * xSaveRatio, r.tooLarge);
  // 0 would ask for the default size and a negative height for a character
  // height: the smallest font is 1 pixel.
  r.height = height < 1 ? 1 : height;
  r.width = width < 1 ? 1 : width;
  return r;
}

bool IsExactWidth(float wanted, int16_t measured) {
  return std::fabs(static_cast<double>(wanted) - measured) < 1.0;
}

LayoutDecision DecideLayout(const LayoutInputs& in) {
  LayoutDecision d;
  if (in.selectedCount <= 0) {
    // Nothing to draw: an empty image, the indicators off.
    d.fontScale = 1.0f;
    d.ratingMessage = 48;
    return d;
  }
  d.anySelected = true;
  d.tooLarge = in.tooLarge || in.geometry.tooLarge;

  const LayoutGeometry& g = in.geometry;
  const int16_t measured = in.measuredWidth;
  const double realMeasuredWidth = in.realMeasuredWidth != 0.0 ? in.realMeasuredWidth : measured;
  const double realMeasuredHeight =
      in.realMeasuredHeight != 0.0 ? in.realMeasuredHeight : in.measuredHeight;
  const bool compromize = in.compromizeQuality != 0;
  // The reference is the exact width unless a fitting scale was wanted.
  const bool byArea = g.fontScale != 1.0f;
  const double reference = byArea ? static_cast<double>(g.textAreaWidth) : in.saveTextWidth;

  // Every line empty gives a reference of 0: an empty measurement is then
  // exact, anything else wholly off.
  if (reference > 0.0)
    d.fontError = static_cast<float>(std::fabs(reference - measured) / reference);
  else
    d.fontError = measured == 0 ? 0.0f : 1.0f;
  const bool above = d.fontError > in.maxFontExtentError;
  // Nothing measured cannot be stretched to a width.
  const bool canStretch = measured > 0 && reference > 0.0;
  const float exactScale =
      canStretch ? static_cast<float>(reference / measured) : g.fontScale;

  auto stretch = [&](int16_t width, double realWidth) {
    d.stretchText = 1;
    d.scaleNotApplied = 0;
    d.textClipped = 0;
    d.drawWidth = width;
    d.drawHeight = TruncPixels(static_cast<double>(in.measuredHeight) * d.fontScale, d.tooLarge);
    d.realDrawWidth = realWidth;
    // Held figures give a scale of their own; the real ones ask for this one.
    const bool held = in.tooLarge || g.tooLarge;
    const double realScale =
        held && realMeasuredWidth > 0.0 ? realWidth / realMeasuredWidth : d.fontScale;
    d.realDrawHeight = Real(realMeasuredHeight * realScale);
  };
  auto natural = [&] {
    d.stretchText = 0;
    d.drawWidth = measured;
    d.drawHeight = in.measuredHeight;
    d.realDrawWidth = realMeasuredWidth;
    d.realDrawHeight = realMeasuredHeight;
  };
  auto rate = [&](int16_t message, Rating size, Rating quality) {
    d.ratingMessage = message;
    d.size = size;
    d.quality = quality;
  };

  if (g.wrapWidth > 0) {
    // Wrapped at the margin, at the font's own size: never scaled nor
    // stretched, narrower lines padded. The error is the font's, of the
    // widest line before wrapping against its exact width.
    const double exact = in.saveTextWidth;
    const int16_t unwrapped = in.unwrappedWidth;
    if (exact > 0.0)
      d.fontError = static_cast<float>(std::fabs(exact - unwrapped) / exact);
    else
      d.fontError = unwrapped == 0 ? 0.0f : 1.0f;
    d.fontScale = 1.0f;
    d.wrapWidth = g.wrapWidth;
    natural();
    // Only a single character wider than the margins is cut.
    rate(MSG_WRAPPEDLINES, measured <= g.textAreaWidth ? Rating::Green : Rating::Yellow, Rating::Green);
  } else if (!byArea) {
    if (above) {
      d.fontScale = exactScale;
      if (compromize && canStretch) {
        stretch(TruncPixels(in.saveTextWidth, d.tooLarge), Real(in.saveTextWidth));
        rate(49, Rating::Green, Rating::Yellow);
      } else {
        natural();
        d.scaleNotApplied = 1;
        rate(50, Rating::Yellow, Rating::Green);
      }
    } else {
      d.fontScale = g.fontScale;
      natural();
      if (IsExactWidth(in.saveTextWidth, measured))
        rate(52, Rating::Green, Rating::Green);
      else
        rate(51, Rating::DarkGreen, Rating::Green);
    }
    // Margins that leave no room: whatever is drawn is cut off, and when
    // reducing was asked for that is against the Reduce setting.
    if (g.pageSizing && g.textAreaWidth <= 0 && d.drawWidth > 0) {
      d.size = Rating::Yellow;
      if (in.sizeReduce == ScaleDown) d.textClipped = 1;
    }
  } else {
    const int16_t area = g.textAreaWidth;
    if (above) {
      d.fontScale = exactScale;
      if (area > measured) {
        if (compromize && canStretch) {
          stretch(area, g.realTextAreaWidth);
          rate(56, Rating::Green, Rating::Yellow);
        } else {
          natural();
          d.scaleNotApplied = 1;
          rate(58, Rating::Yellow, Rating::Green);
        }
      } else if (compromize) {
        stretch(area, g.realTextAreaWidth);
        rate(59, Rating::Green, Rating::Yellow);
      } else {
        natural();
        d.scaleNotApplied = 1;
        d.textClipped = 1;
        rate(60, Rating::Yellow, Rating::Green);
      }
    } else if (area < measured) {
      d.fontScale = exactScale;
      if (compromize) {
        stretch(area, g.realTextAreaWidth);
        rate(61, Rating::Green, Rating::DarkGreen);
      } else {
        natural();
        d.scaleNotApplied = 1;
        d.textClipped = 1;
        rate(62, Rating::Yellow, Rating::Green);
      }
    } else {
      d.fontScale = g.fontScale;
      natural();
      if (area - measured <= 2)
        rate(63, Rating::Green, Rating::Green);
      else
        rate(64, Rating::DarkGreen, Rating::Green);
    }
  }

  LayoutResult& r = d.result;
  if (g.pageSizing) {
    r.PageWidth = g.pageWidth;
    r.LeftMargin = g.leftMargin;
    r.RightMargin = g.rightMargin;
    r.TextAreaWidth = g.textAreaWidth;
  } else {
    r.PageWidth = r.TextAreaWidth = d.drawWidth;
  }
  r.PageHeight = r.TextHeight = d.drawHeight;
  d.clippedWidth =
      r.TextAreaWidth < d.drawWidth ? Held(int32_t{d.drawWidth} - r.TextAreaWidth, d.tooLarge) : 0;

  d.realPageWidth = g.pageSizing ? g.realPageWidth : d.realDrawWidth;
  d.realPageHeight = d.realDrawHeight;
  const double realArea = g.pageSizing ? g.realTextAreaWidth : d.realDrawWidth;
  d.realClippedWidth = realArea < d.realDrawWidth ? d.realDrawWidth - realArea : 0.0;
  return d;
}
