// Drawing the selected lines into a two-tone bitmap of the computed size.
//
// The page rules come about with three plain means: the bitmap is the whole
// page and starts white (padding), the text is drawn inside a clipping
// rectangle that ends at the right margin (truncation; a right-to-left line
// is placed to end at the right margin and loses its end on the left), and,
// when the layout asks for it, the text is drawn at the font's own size and
// then stretched or shrunk onto the page (exact scaling; black wins when shrinking).
#include "render/renderer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "layout/wrap_lines.h"

namespace {

constexpr int kLineBuffer = 256;  // a line of the list holds at most 255 characters
constexpr int32_t kFillAhead = 64;  // rows filled past what a line needs, so that fills are fewer

// The indices of every selected line, in list order; empty when none.
std::vector<int16_t> SelectedLines(HWND list, int16_t selectedCount) {
  std::vector<int16_t> indices(static_cast<size_t>(selectedCount));
  LRESULT got = SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(selectedCount),
                            reinterpret_cast<LPARAM>(indices.data()));
  indices.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return indices;
}

// Line `index` of the list into `buffer`; returns its length.
int16_t LineText(HWND list, int16_t index, std::vector<char>& buffer) {
  LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return 0;
  if (static_cast<size_t>(length) + 1 > buffer.size()) buffer.resize(static_cast<size_t>(length) + 1);
  buffer[0] = 0;
  if (SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data())) < 0)
    return 0;
  return lstrlen(buffer.data());
}

// The distance from one drawn line's top to the next: the font's cell
// height and its external leading, read from the context the font is in.
int32_t LinePitch(HDC context) {
  TEXTMETRIC tm;
  GetTextMetrics(context, &tm);
  return tm.tmHeight + tm.tmExternalLeading;
}

// The row line i of the list starts at in a text bitmap. Counted in 32
// bits: a line below the bitmap is simply not seen, never drawn over the
// top rows.
int32_t LineTop(size_t i, int32_t pitch) { return static_cast<int32_t>(i) * pitch; }

// The line pitch `font` gives in a memory context like the one the lines
// are drawn in; 0 when none can be made.
int32_t FontPitch(HWND list, const LOGFONT& font) {
  HDC listDc = GetDC(list);
  HDC memory = CreateCompatibleDC(listDc);
  ReleaseDC(list, listDc);
  if (!memory) return 0;
  HFONT created = CreateFontIndirect(&font);
  HGDIOBJ oldFont = created ? SelectObject(memory, created) : 0;
  const int32_t pitch = LinePitch(memory);
  if (created) {
    SelectObject(memory, oldFont);
    DeleteObject(created);
  }
  DeleteDC(memory);
  return pitch;
}

}  // namespace

HBITMAP DrawTextBitmap(int16_t fillX, int16_t fillY, int16_t width, int16_t height,
                       int16_t clipLeft, int16_t clipTop, int16_t clipRight, int16_t clipBottom,
                       SourceText& source, const LOGFONT& font, int16_t wrapWidth) {
  if (source.selectedCount <= 0) return 0;
  // Every selected line, in order: with a selection that has gaps the image
  // holds exactly the selected lines, as many as the layout sized it for.
  const std::vector<int16_t> lines = SelectedLines(source.listBox, source.selectedCount);
  if (lines.empty()) return 0;

  HBITMAP bitmap = CreateBitmap(width, height, 1, 1, nullptr);
  if (!bitmap) return 0;

  HDC listDc = GetDC(source.listBox);
  HDC memory = CreateCompatibleDC(listDc);
  ReleaseDC(source.listBox, listDc);
  if (!memory) {
    DeleteObject(bitmap);
    return 0;
  }

  // A font that cannot be made leaves the context's own font in use.
  HFONT created = CreateFontIndirect(&font);
  HGDIOBJ oldFont = created ? SelectObject(memory, created) : 0;
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);

  const int32_t pitch = LinePitch(memory);

  // The bitmap is filled white (the default brush) a band of rows at a
  // time, just ahead of the lines: the rows a line may change are white
  // before it is drawn, and no row is filled once a line has drawn in it,
  // so the image is the one that filling it whole first gives, while each
  // band is still in the cache when its text is drawn.
  const int32_t fillBottom = std::min<int32_t>(int32_t{fillY} + height, INT16_MAX);  // no bitmap row lies past it
  int32_t filled = fillY;
  HRGN clip = CreateRectRgn(clipLeft, clipTop, clipRight, clipBottom);
  auto fillTo = [&](int32_t end) {
    end = std::min(end, fillBottom);
    if (end <= filled) return;
    SelectClipRgn(memory, 0);  // the fill is not clipped
    PatBlt(memory, fillX, static_cast<int16_t>(filled), width, static_cast<int16_t>(end - filled), PATCOPY);
    SelectClipRgn(memory, clip);
    filled = end;
  };
  SelectClipRgn(memory, clip);

  std::vector<char> buffer(kLineBuffer);
  // Rows are counted in 32 bits: a line below the bitmap is simply not
  // seen, never drawn over the top rows.
  int32_t row = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t top = LineTop(static_cast<size_t>(row), pitch);
    if (top >= height) break;
    int16_t length = LineText(source.listBox, lines[i], buffer);
    // A right-to-left line (or piece) ends at the text area's right edge (and
    // one too long for it loses its end, on the left).
    auto draw = [&](const char* text, int16_t count, int32_t y) {
      if (count <= 0) return;
      int32_t x = clipLeft;
      if (TextIsRightToLeft(text, count)) {
        SIZE extent{};
        GetTextExtentPoint32(memory, text, count, &extent);
        x = std::max<int32_t>(int32_t{clipRight} - extent.cx, INT16_MIN);
      }
      // Every row from the top down to the line's lowest one is filled
      // (those above it were before).
      int32_t top = 0, bottom = 0;
      fillTo(GetTextOutRows(memory, text, count, &top, &bottom) ? y + bottom + kFillAhead : fillBottom);
      TextOut(memory, static_cast<int16_t>(x), static_cast<int16_t>(y), text, count);
    };
    if (wrapWidth <= 0) {
      draw(buffer.data(), length, top);
      ++row;
      continue;
    }
    // Each piece of a wrapped line on a row of its own.
    for (const LinePiece& piece : WrapLine(memory, buffer.data(), length, wrapWidth)) {
      const int32_t y = LineTop(static_cast<size_t>(row), pitch);
      ++row;
      if (y >= height) break;
      draw(buffer.data() + piece.start, static_cast<int16_t>(piece.length), y);
    }
  }

  fillTo(fillBottom);  // below the last line
  DeleteObject(clip);
  if (created) {
    SelectObject(memory, oldFont);
    DeleteObject(created);
  }
  SelectObject(memory, oldBitmap);
  DeleteDC(memory);
  return bitmap;
}

HBITMAP RenderSelection(SourceText& source, LayoutResult& layout) {
  // A layout whose pixel figures passed 16 bits has no image to draw.
  if (app.layoutTooLarge) return 0;
  const int16_t clipRight = static_cast<int16_t>(layout.LeftMargin + layout.TextAreaWidth);

  if (!app.stretchText)
    return DrawTextBitmap(0, 0, layout.PageWidth, layout.PageHeight, layout.LeftMargin, 0, clipRight,
                          layout.PageHeight, source, app.renderFont, app.wrapWidth);

  HBITMAP text = DrawTextBitmap(0, 0, app.measuredWidth, app.measuredHeight, 0, 0, app.measuredWidth,
                                app.measuredHeight, source, app.renderFont);
  if (!text) return 0;
  HBITMAP page = CreateBitmap(layout.PageWidth, layout.PageHeight, 1, 1, nullptr);
  if (!page) {
    DeleteObject(text);
    return 0;
  }

  HDC listDc = GetDC(source.listBox);
  HDC from = CreateCompatibleDC(listDc);
  ReleaseDC(source.listBox, listDc);
  HDC to = from ? CreateCompatibleDC(from) : 0;
  if (!to) {
    if (from) DeleteDC(from);
    DeleteObject(text);
    DeleteObject(page);
    return 0;
  }
  HGDIOBJ oldFrom = SelectObject(from, text);
  HGDIOBJ oldTo = SelectObject(to, page);

  PatBlt(to, 0, 0, layout.PageWidth, layout.PageHeight, PATCOPY);
  HRGN clip = CreateRectRgn(layout.LeftMargin, 0, clipRight, layout.PageHeight);
  SelectClipRgn(to, clip);
  // No stretching mode is set: the default keeps black when shrinking.
  StretchBlt(to, layout.LeftMargin, 0, app.drawWidth, app.drawHeight, from, 0, 0, app.measuredWidth,
             app.measuredHeight, SRCCOPY);

  DeleteObject(clip);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteObject(text);
  DeleteDC(from);
  DeleteDC(to);
  return page;
}

std::vector<int32_t> LineEndRows(SourceText& source, LayoutResult& layout) {
  std::vector<int32_t> ends;
  if (app.layoutTooLarge || source.selectedCount <= 0 || layout.PageHeight <= 0) return ends;
  // Wrapped lines are lines of their own: a page ends after a whole one.
  const size_t lines = app.wrapWidth > 0 ? static_cast<size_t>(app.wrappedLineCount)
                                         : SelectedLines(source.listBox, source.selectedCount).size();
  const int32_t pitch = FontPitch(source.listBox, app.renderFont);
  if (lines == 0 || pitch <= 0) return ends;
  const int32_t pageRows = layout.PageHeight;

  if (!app.stretchText) {
    // Line i fills rows [LineTop(i), LineTop(i + 1)) of the page itself.
    for (size_t i = 0; i < lines && LineTop(i, pitch) < pageRows; ++i)
      ends.push_back(std::min(LineTop(i + 1, pitch), pageRows) - 1);
  } else if (app.measuredHeight > 0 && app.drawHeight > 0) {
    // The text bitmap (measuredHeight rows, lines as above) is stretched
    // onto rows [0, drawHeight) of the page: page row d shows text rows
    // from d * measuredHeight / drawHeight on, as StretchBlt maps them. A
    // line ends on the last page row that starts inside it.
    const int64_t from = app.measuredHeight, to = app.drawHeight;
    const int32_t rows = std::min<int32_t>(app.drawHeight, pageRows);
    auto lineOf = [&](int64_t d) { return (d * from / to) / pitch; };
    for (int32_t d = 0; d < rows; ++d) {
      const int64_t line = lineOf(d);
      if (line >= static_cast<int64_t>(lines)) break;
      if (d + 1 == rows || lineOf(d + 1) != line) ends.push_back(d);
    }
  }
  if (ends.empty() || ends.back() < pageRows - 1) ends.push_back(pageRows - 1);
  return ends;
}

int32_t NextPageCut(const std::vector<int32_t>& lineEnds, int32_t start, int32_t maxHeight) {
  const int64_t limit = int64_t{start} + maxHeight;  // the first row that does not fit
  // The last line end before limit; it must lie inside the page.
  auto after = std::lower_bound(lineEnds.begin(), lineEnds.end(), limit);
  if (after != lineEnds.begin() && *(after - 1) >= start) return *(after - 1) + 1;
  return static_cast<int32_t>(limit);
}

std::vector<int32_t> PageEnds(const std::vector<int32_t>& lineEnds, int32_t height, int32_t maxHeight) {
  std::vector<int32_t> ends;
  if (height <= 0 || maxHeight <= 0) return ends;
  for (int32_t at = 0; at < height;) {
    int32_t next = lineEnds.empty() ? at + maxHeight : NextPageCut(lineEnds, at, maxHeight);
    if (next <= at) next = at + maxHeight;
    next = std::min(next, height);
    ends.push_back(next);
    at = next;
  }
  return ends;
}
