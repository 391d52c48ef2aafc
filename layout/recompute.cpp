// RecomputeLayout and its stages: the text's extent in inches, the save
// ratios, and the layout at the save resolution with its rating.
#include "layout/recompute.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "state/ids.h"
#include "layout/image_checks.h"
#include "layout/layout_decision.h"
#include "layout/wrap_lines.h"
#include "text/source_text.h"

namespace {

// A repaint of a whole information window, only when it is open.
void Repaint(HWND window) {
  // InvalidateRect only marks the window: its figures are read from app when WM_PAINT is handled,
  // so a stage may call this before later stages have stored theirs.
  if (window && IsWindow(window)) InvalidateRect(window, nullptr, FALSE);
}

// Red is not among the results: RateProblems puts it over these colours afterwards. Off, and a
// value outside the enumeration, end at the last return.
COLORREF ColorOf(Rating rating) {
  switch (rating) {
    case Rating::Green: return app.RatingGreen;
    case Rating::DarkGreen: return app.RatingDarkGreen;
    case Rating::Yellow: return app.RatingYellow;
    case Rating::Off: break;
  }
  return app.RatingOff;
}

// The font of the list control; the system font when it has none.
HFONT ListFontOf(HWND listBox) {
  HFONT font = static_cast<HFONT>(SendMessage(listBox, WM_GETFONT, 0, 0));
  return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

void StageNewText() { Repaint(app.displaySizeWindow); }

// The path as control 1025 can show it: whole when it fits the control's
// width, otherwise shortened in the middle (keeping the file name).
std::string FittedPath(HWND control, const char* path) {
  std::string whole = path;
  RECT client{};
  GetClientRect(control, &client);
  const int width = client.right - client.left;
  // A missing control leaves the client rectangle at zero, so this return also covers that case,
  // before a DC is taken. An empty path has nothing to shorten.
  if (!control || width <= 0 || whole.empty()) return whole;
  HDC dc = GetDC(control);
  HFONT font = static_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0));
  // A control without a font of its own is measured in the DC's default font, and then there is
  // nothing to put back.
  HGDIOBJ previous = font ? SelectObject(dc, font) : 0;
  auto fits = [&](const std::string& text) {
    return LOWORD(GetTextExtent(dc, text.data(), static_cast<int16_t>(text.size()))) <= width;
  };
  std::string shown = whole;
  // Each pass asks for one character less until the text fits. A path of 20 characters is tried
  // whole, then at 19, 18 and so on down to 3; the form at 3 is taken without another check, and a
  // path of three characters or fewer stays whole.
  for (int chars = static_cast<int>(whole.size()) - 1; chars >= 3 && !fits(shown); --chars)
    shown = ElidePathMiddle(path, chars);
  if (previous) SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return shown;
}

void StageCleared(HWND mainWindow) {
  SetDlgItemText(mainWindow, IDC_FILENAME,
                 FittedPath(GetDlgItem(mainWindow, IDC_FILENAME), app.fileName).c_str());
  Repaint(app.sourceSizeWindow);
}

// The list font's screen metrics, as MeasureLineList measures them.
TEXTMETRIC ListMetrics(const SourceText& source) {
  TEXTMETRIC tm;
  HDC dc = GetDC(source.listBox);
  HGDIOBJ previous = SelectObject(dc, ListFontOf(source.listBox));
  GetTextMetrics(dc, &tm);
  if (previous) SelectObject(dc, previous);
  ReleaseDC(source.listBox, dc);
  return tm;
}

void StageSelection(HWND mainWindow, const SourceText& source) {
  const double xRes = app.xLogicalRes ? app.xLogicalRes : 1;
  const double yRes = app.yLogicalRes ? app.yLogicalRes : 1;
  app.xTextInches = static_cast<float>(source.widestLine / xRes);
  app.yTextInches = static_cast<float>(static_cast<uint16_t>(source.selectionHeight) / yRes);

  // The face as the font dialog shows it: the one the font system chose
  // ("DejaVu Sans Mono" for "FixedSys"), the name asked for when none could be used.
  std::string face = MatchedFontOf(app.listFont).family;
  if (face.empty()) face.assign(app.listFont.lfFaceName, strnlen(app.listFont.lfFaceName, LF_FACESIZE));
  SetDlgItemText(mainWindow, IDC_FONTFACE, face.c_str());
  TEXTMETRIC tm = ListMetrics(source);
  int16_t points = MulDiv(static_cast<int16_t>(tm.tmHeight - tm.tmInternalLeading), 72,
                          static_cast<int16_t>(app.yLogicalRes));
  SetDlgItemInt(mainWindow, IDC_FONTPOINTS, static_cast<UINT>(static_cast<uint16_t>(points)), FALSE);
  Repaint(app.logicalSizeWindow);
}

void StageSaveResolution(const SourceText& source) {
  const double xRes = app.xLogicalRes ? app.xLogicalRes : 1;
  const double yRes = app.yLogicalRes ? app.yLogicalRes : 1;
  // StagePageSetup sizes the font with these ratios and reads saveTextWidth, so they must be
  // stored first. Saving at 300 from a logical 96 gives 3.125, and a widest line of 400 pixels
  // becomes 1250.
  app.xSaveRatio = static_cast<float>(app.xSaveRes / xRes);
  app.ySaveRatio = static_cast<float>(app.ySaveRes / yRes);
  app.saveTextWidth = static_cast<float>(static_cast<double>(source.widestLine) * app.xSaveRatio);
}

// The widest line of the list in 32 bits, with the font of dc.
double WidestLine(HDC dc, const SourceText& source) {
  LONG widest = 0;
  // A line holds up to 255 characters of up to four UTF-8 bytes each.
  std::vector<char> buffer(kLineBuffer);
  char* line = buffer.data();
  for (uint16_t i = 0; i < source.lineCount; ++i) {
    line[0] = 0;
    LRESULT length = SendMessage(source.listBox, LB_GETTEXTLEN, i, 0);
    if (length < 0 || length >= kLineBuffer) continue;
    if (SendMessage(source.listBox, LB_GETTEXT, i, static_cast<LPARAM>(reinterpret_cast<intptr_t>(line))) < 0) continue;
    SIZE extent;
    if (GetTextExtentPoint32(dc, line, lstrlen(line), &extent) && extent.cx > widest) widest = extent.cx;
  }
  return widest;
}

// The lines as wrapped at `width` with the font of dc: the widest piece of
// any line (selected or not, as for the unwrapped width) and how many
// pieces the selected lines make.
struct WrappedText {
  LONG widest = 0;
  int32_t selectedPieces = 0;
};
WrappedText MeasureWrapped(HDC dc, const SourceText& source, int width) {
  WrappedText w;
  std::vector<char> line(kLineBuffer);
  for (uint16_t i = 0; i < source.lineCount; ++i) {
    LRESULT length = SendMessage(source.listBox, LB_GETTEXTLEN, i, 0);
    if (length < 0) continue;
    if (static_cast<size_t>(length) + 1 > line.size()) line.resize(static_cast<size_t>(length) + 1);
    line[0] = 0;
    if (SendMessage(source.listBox, LB_GETTEXT, i, static_cast<LPARAM>(reinterpret_cast<intptr_t>(line.data()))) < 0)
      continue;
    const int bytes = lstrlen(line.data());
    const std::vector<LinePiece> pieces = WrapLine(dc, line.data(), bytes, width);
    for (const LinePiece& piece : pieces) {
      LONG pieceWidth = LOWORD(GetTextExtent(dc, line.data() + piece.start, static_cast<int16_t>(piece.length)));
      if (piece.length > 0 && pieceWidth > w.widest) w.widest = pieceWidth;
    }
    if (SendMessage(source.listBox, LB_GETSEL, i, 0) > 0) w.selectedPieces += static_cast<int32_t>(pieces.size());
  }
  return w;
}

void ApplyDecision(const LayoutDecision& d, LayoutResult& layout) {
  int16_t textHeight = layout.TextHeight;
  layout = d.result;
  if (!d.anySelected) layout.TextHeight = textHeight;
  app.fontScale = d.fontScale;
  app.fontError = d.fontError;
  app.drawWidth = d.drawWidth;
  app.drawHeight = d.drawHeight;
  app.clippedWidth = d.clippedWidth;
  app.stretchText = d.stretchText;
  app.scaleNotApplied = d.scaleNotApplied;
  app.textClipped = d.textClipped;
  app.ratingMessage = d.ratingMessage;
  app.wrapWidth = d.wrapWidth;
  app.sizeColor = ColorOf(d.size);
  app.qualityColor = ColorOf(d.quality);
  app.layoutTooLarge = d.tooLarge ? 1 : 0;
  app.realPageWidth = d.realPageWidth;
  app.realPageHeight = d.realPageHeight;
  app.realDrawWidth = d.realDrawWidth;
  app.realClippedWidth = d.realClippedWidth;
}

// An image that cannot be made turns its indicator red, with an explanation
// of its own: the size for no room or too large, the quality for a blank
// image.
void RateProblems() {
  // Both messages are cleared first, so that one from the previous layout cannot keep an indicator
  // red. No room takes precedence over too large, and a blank image is judged separately, so both
  // indicators can be red at once.
  app.sizeProblemMessage = app.qualityProblemMessage = 0;
  if (ImageHasNoRoom(app))
    app.sizeProblemMessage = MSG_NOROOM;
  else if (ImageIsTooLarge(app))
    app.sizeProblemMessage = MSG_IMAGETOOLARGE;
  if (ImageIsBlank(app)) app.qualityProblemMessage = MSG_QUALITYBLANK;
  if (app.sizeProblemMessage) app.sizeColor = app.RatingRed;
  if (app.qualityProblemMessage) app.qualityColor = app.RatingRed;
}

void StagePageSetup(HWND mainWindow, const SourceText& source, LayoutResult& layout) {
  const PageSettings page = PageSettingsOf(app);
  LayoutInputs in;
  in.selectedCount = source.selectedCount;
  in.compromizeQuality = page.compromizeQuality;
  in.sizeReduce = page.sizeReduce;
  in.maxFontExtentError = page.maxFontExtentError;
  in.saveTextWidth = app.saveTextWidth;

  if (source.selectedCount > 0) {
    HDC listDc = GetDC(source.listBox);
    HDC dc = CreateCompatibleDC(listDc);
    SetMapMode(dc, MM_TEXT);
    HFONT listFont = ListFontOf(source.listBox);

    in.geometry = ComputeGeometry(page, app.xSaveRes, app.saveTextWidth);

    HGDIOBJ previous = SelectObject(dc, listFont);
    TEXTMETRIC listMetrics;
    GetTextMetrics(dc, &listMetrics);
    GetObject(listFont, sizeof(LOGFONT), &app.renderFont);
    RenderSize size = RenderFontSize(listMetrics, in.geometry.fontScale, app.xSaveRatio, app.ySaveRatio);
    app.renderFont.lfHeight = size.height;
    app.renderFont.lfWidth = size.width;
    app.renderFont.lfQuality = PROOF_QUALITY;

    // A font that cannot be created is not reported: the list font measures.
    HFONT scaled = CreateFontIndirect(&app.renderFont);
    if (scaled) SelectObject(dc, scaled);
    TEXTMETRIC tm;
    DWORD extent = MeasureScaledText(dc, source, tm);
    const int32_t height = (int32_t{tm.tmHeight} + tm.tmExternalLeading) * source.selectedCount;
    bool tooLarge = size.tooLarge || height > 32767;
    in.measuredWidth = TruncPixels(LOWORD(extent), tooLarge);
    in.measuredHeight = TruncPixels(height, tooLarge);
    in.tooLarge = tooLarge;
    // Past the limit the real size is measured in 32 bits, and a font held
    // at its largest size is scaled up to the one asked for.
    double realWidth = LOWORD(extent) > 32767 ? WidestLine(dc, source) : LOWORD(extent);
    in.realMeasuredWidth = size.tooLarge ? realWidth * (size.realWidth / size.width) : realWidth;
    in.realMeasuredHeight = size.tooLarge ? height * (size.realHeight / size.height) : height;
    app.wrappedLineCount = source.selectedCount;
    if (in.geometry.wrapWidth > 0) {
      // Wrapped lines: the font at its own size, so nothing is held or
      // scaled; the figures are those of the wrapped lines.
      in.unwrappedWidth = in.measuredWidth;
      WrappedText wrapped = MeasureWrapped(dc, source, in.geometry.wrapWidth);
      const int32_t wrappedHeight = (int32_t{tm.tmHeight} + tm.tmExternalLeading) * wrapped.selectedPieces;
      tooLarge = tooLarge || wrappedHeight > 32767;
      in.measuredWidth = TruncPixels(wrapped.widest, tooLarge);
      in.measuredHeight = TruncPixels(wrappedHeight, tooLarge);
      in.tooLarge = tooLarge;
      in.realMeasuredWidth = wrapped.widest;
      in.realMeasuredHeight = wrappedHeight;
      app.wrappedLineCount = wrapped.selectedPieces;
    }
    SelectObject(dc, listFont);
    if (previous) SelectObject(dc, previous);
    if (scaled) DeleteObject(scaled);

    app.measuredWidth = in.measuredWidth;
    app.measuredHeight = in.measuredHeight;
    DeleteDC(dc);
    ReleaseDC(source.listBox, listDc);
  } else {
    app.measuredWidth = app.measuredHeight = 0;
    app.wrappedLineCount = 0;
  }

  ApplyDecision(DecideLayout(in), layout);
  RateProblems();

  Repaint(app.savedSizeWindow);
  Repaint(app.pageSizeWindow);
  Repaint(app.printedSizeWindow);
  for (int16_t id : {IDC_SIZEINDICATOR, IDC_QUALITYINDICATOR})
    if (HWND indicator = GetDlgItem(mainWindow, id)) InvalidateRect(indicator, nullptr, FALSE);
}

}  // namespace

DWORD MeasureScaledText(HDC dc, const SourceText& source, TEXTMETRIC& metrics) {
  metrics = TEXTMETRIC();
  GetTextMetrics(dc, &metrics);
  // Widths are compared as unsigned words, so a line of 40000 pixels still counts as the wider
  // one; past 32767 StagePageSetup measures again with WidestLine.
  WORD widest = 0;
  std::vector<char> line(kLineBuffer);
  for (uint16_t i = 0; i < source.lineCount; ++i) {
    // Lines are UTF-8: the buffer takes the line's bytes, however many.
    LRESULT length = SendMessage(source.listBox, LB_GETTEXTLEN, i, 0);
    if (length < 0) continue;
    // The buffer only grows, with one byte for the terminator, and is reused for the following
    // lines.
    if (static_cast<size_t>(length) + 1 > line.size()) line.resize(static_cast<size_t>(length) + 1);
    line[0] = 0;
    if (SendMessage(source.listBox, LB_GETTEXT, i, static_cast<LPARAM>(reinterpret_cast<intptr_t>(line.data()))) < 0)
      continue;
    WORD width = LOWORD(GetTextExtent(dc, line.data(), lstrlen(line.data())));
    if (width > widest) widest = width;
  }
  // The product is formed in 32 bits and then held to 0..32767, so it cannot wrap when packed into
  // the high word.
  int32_t height = (int32_t{metrics.tmHeight} + metrics.tmExternalLeading) * source.selectedCount;
  if (height > 32767) height = 32767;
  if (height < 0) height = 0;
  return MAKELONG(widest, static_cast<WORD>(height));
}

void RecomputeLayout(HWND mainWindow, int16_t reason, SourceText& source, LayoutResult& layout) {
  // The reason only picks the entry point. A new save resolution, for instance, leaves the inches
  // alone but redoes the ratios and then the page setup, which depends on them.
  switch (reason) {
    case REASON_NEWTEXT: StageNewText(); [[fallthrough]];
    case REASON_CLEARED: StageCleared(mainWindow); [[fallthrough]];
    case REASON_SELECTION: StageSelection(mainWindow, source); [[fallthrough]];
    case REASON_SAVERES: StageSaveResolution(source); [[fallthrough]];
    case REASON_PAGESETUP: StagePageSetup(mainWindow, source, layout); break;
    default: break;
  }
}
