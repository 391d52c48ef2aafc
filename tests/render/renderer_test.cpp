// RenderSelection on the real DejaVu fonts, compared pixel for pixel with a
// page composed here from the font's glyphs: margins and padding white,
// truncation exactly at LeftMargin + TextAreaWidth, empty lines as white
// bands, selections with gaps, stretching and black-wins shrinking, and the
// failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "layout/wrap_lines.h"
#include "render/renderer.h"

namespace {

// Pixels, true = black.
using Page = std::vector<std::vector<bool>>;

// Copies the bitmap's raw bits out and turns them into a Page. Rows lie bmWidthBytes apart, which
// can be more than the width needs, so the row offset uses that and not bmWidth / 8.
Page Read(HBITMAP bm) {
  BITMAP info;
  EXPECT_EQ(GetObject(bm, sizeof info, &info), static_cast<int16_t>(sizeof info));
  std::vector<uint8_t> bits(static_cast<size_t>(info.bmWidthBytes) * info.bmHeight);
  EXPECT_EQ(GetBitmapBits(bm, static_cast<LONG>(bits.size()), bits.data()), static_cast<LONG>(bits.size()));
  Page p(info.bmHeight, std::vector<bool>(info.bmWidth));
  // The leftmost pixel is the high bit of its byte: x = 10 is byte 1, shift 5. A set bit is white
  // in the bitmap, hence the negation to get true for black.
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x)
      p[y][x] = !((bits[y * info.bmWidthBytes + x / 8] >> (7 - x % 8)) & 1);
  return p;
}

// Both ranges are half open, so neighbouring bands share no pixel. Nothing is bounds checked: the
// caller must keep the rectangle inside the page.
int BlackIn(const Page& p, int x0, int x1, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += p[y][x];
  return n;
}

// Probes each handle value from 1 to 0xFEFF and counts those that resolve to an object. Tests
// compare the count before and after a render, so a bitmap, font or context left behind shows as a
// difference.
int LiveGdiObjects() {
  int n = 0;
  for (uint32_t h = 1; h < 0xFF00; ++h)
    if (platform::GdiObjectOf(static_cast<HGDIOBJ>(h))) ++n;
  return n;
}

// Sets up one list box, one font and the global app state for each test. The helpers depend on
// order: SetLines measures the text, the Layout helpers copy those measurements into app, and only
// then can RenderSelection and Expected agree on a page.
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int argc = 1;
    static char name[] = "test_render";
    char* argv[] = {name, nullptr};
    platform::Start(platform::Mode::Headless, argc, argv);
    ResetAppState();
    // LB_SETSEL works only on a list box that allows several selections, so SetLines relies on
    // LBS_EXTENDEDSEL here.
    list_ = CreateWindow("listbox", "", WS_VSCROLL | LBS_EXTENDEDSEL | LBS_HASSTRINGS | LBS_NOTIFY, 0, 0,
                         300, 200, 0, 0, 0, nullptr);
    ASSERT_NE(list_, 0);
    app.sourceText.listBox = list_;
    LOGFONT lf{};
    lf.lfHeight = 20;
    lf.lfPitchAndFamily = FIXED_PITCH;
    lf.lfQuality = PROOF_QUALITY;
    std::strcpy(lf.lfFaceName, "DejaVu Sans Mono");
    app.renderFont = lf;
    // Opened from the same LOGFONT that went into app.renderFont, so the expected glyphs and the
    // rendered ones come from one font description.
    face_ = platform::OpenFontFace(lf);
    ASSERT_NE(face_, nullptr);
    // The distance from one text row to the next. Expected places rows by it, and the tests use it
    // to address the band of a single line.
    pitch_ = face_->Metrics().tmHeight + face_->Metrics().tmExternalLeading;
  }
  // The face is released while the platform still runs, and faults are cleared first so that none
  // reaches the next test.
  void TearDown() override {
    platform::ClearFaults();
    face_.reset();
    platform::Stop();
  }

  // Fills the list box and mirrors its counts into app. Give the selected indices in ascending
  // order, without duplicates: drawn_ takes them as given, and Expected gives each entry its own
  // row in that order.
  void SetLines(const std::vector<std::string>& lines, const std::vector<int>& selected) {
    SendMessage(list_, LB_RESETCONTENT, 0, 0);
    for (const std::string& l : lines) SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.c_str()));
    for (int i : selected) SendMessage(list_, LB_SETSEL, TRUE, i);
    app.sourceText.lineCount = static_cast<uint16_t>(lines.size());
    app.sourceText.selectedCount = static_cast<int16_t>(selected.size());
    drawn_.clear();
    for (int i : selected) drawn_.push_back(lines[i]);
    // The width covers all lines, not just the selected ones, while the height below counts
    // selected rows only. With kText the long W line therefore sets the page width even in tests
    // that do not select it.
    int widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, Width(l));
    app.measuredWidth = static_cast<int16_t>(widest);
    app.measuredHeight = static_cast<int16_t>(pitch_ * selected.size());
  }

  int Width(const std::string& s) const {
    int w = 0;
    // The cast keeps characters above 127 from turning into negative glyph indices where char is
    // signed.
    for (char c : s) w += face_->GlyphOf(static_cast<uint8_t>(c)).advance;
    return w;
  }

  // Natural size, no page: PageWidth = measuredWidth.
  void LayoutNatural() {
    app.stretchText = 0;
    LayoutResult& l = app.layoutResult;
    l.PageWidth = l.TextAreaWidth = app.measuredWidth;
    l.PageHeight = l.TextHeight = app.measuredHeight;
    l.LeftMargin = l.RightMargin = 0;
    app.drawWidth = app.measuredWidth;
    app.drawHeight = app.measuredHeight;
  }

  // Keeps the natural height and gives the text what the margins leave of the width. A text area
  // narrower than measuredWidth makes a truncation case, a wider one a padding case.
  void LayoutPage(int16_t pageWidth, int16_t left, int16_t right) {
    LayoutNatural();
    LayoutResult& l = app.layoutResult;
    l.PageWidth = pageWidth;
    l.LeftMargin = left;
    l.RightMargin = right;
    l.TextAreaWidth = static_cast<int16_t>(pageWidth - left - right);
  }

  // The page as it should be: white, then each drawn line's glyph ink from
  // the left margin on, cut at the right edge of the text area.
  Page Expected(int width, int height, int left, int clipRight) const {
    Page p(height, std::vector<bool>(width, false));
    for (size_t i = 0; i < drawn_.size(); ++i) {
      int pen = left;
      for (char c : drawn_[i]) {
        // Glyph bits have the opposite sense to the bitmap bits in Read: here a set bit is ink.
        const platform::Glyph& g = face_->GlyphOf(static_cast<uint8_t>(c));
        for (int r = 0; r < g.height; ++r)
          for (int col = 0; col < g.width; ++col) {
            // g.left and g.top shift the ink from the pen position and the top of the row, so a
            // glyph may start left of the pen; the test below drops whatever falls outside the
            // text area or the page.
            int x = pen + g.left + col, y = static_cast<int>(i) * pitch_ + g.top + r;
            bool ink = (g.bits[r * g.rowBytes + col / 8] >> (7 - col % 8)) & 1;
            if (ink && x >= left && x < clipRight && x < width && y >= 0 && y < height) p[y][x] = true;
          }
        // Moves on even when a glyph has no ink, which is how spaces keep their width.
        pen += g.advance;
      }
    }
    return p;
  }

  // Stops at the first differing pixel, so a shifted page gives one message and not thousands. The
  // size checks come first because the loops index both pages alike. A failed ASSERT leaves only
  // this helper; the calling test goes on.
  static void ExpectSame(const Page& got, const Page& want) {
    ASSERT_EQ(got.size(), want.size());
    ASSERT_FALSE(got.empty());
    ASSERT_EQ(got[0].size(), want[0].size());
    for (size_t y = 0; y < got.size(); ++y)
      for (size_t x = 0; x < got[y].size(); ++x)
        ASSERT_EQ(got[y][x], want[y][x]) << "pixel " << x << "," << y << (want[y][x] ? " should be black" : " should be white");
  }

  HWND list_ = 0;
  std::shared_ptr<platform::FontFace> face_;
  int pitch_ = 0;
  // Text of the selected lines, one entry per drawn row; SetLines fills it and Expected reads it.
  std::vector<std::string> drawn_;
};

// The tests pick lines by index: 2 must stay empty, and 4 must stay wide enough to be cut in half.
const std::vector<std::string> kText = {"The quick brown fox", "jumps over |||", "", "the lazy dog.",
                                        "WWWWWWWWWWWWWWWWWWWWWW", "end"};

TEST_F(RendererTest, NaturalSizeDrawsTheSelectedLines) {
  SetLines(kText, {0, 1, 2, 3});
  LayoutNatural();
  HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
  ASSERT_NE(bm, 0);
  Page got = Read(bm);
  ExpectSame(got, Expected(app.measuredWidth, app.measuredHeight, 0, app.measuredWidth));
  // Guards against two blank pages comparing equal.
  EXPECT_GT(BlackIn(got, 0, app.measuredWidth, 0, pitch_), 100);
  DeleteObject(bm);
}

// Lines whose glyphs reach into the next lines' rows (marks stacked below a
// descender) are drawn as on a page filled white first:
// no line's ink is lost to the white of the rows below it. The page
// expected is made here that way, the whole page filled before any line.
TEST_F(RendererTest, InkReachingIntoTheNextLinesRowsIsKept) {
  const std::string above = "A\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81 A", below = "g\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96 g";
  const std::vector<std::string> lines = {"plain", below, above, below, "|||", above};
  SetLines(lines, {0, 1, 2, 3, 4, 5});
  LayoutPage(160, 12, 8);
  const int16_t width = 160, height = app.measuredHeight;
  HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
  ASSERT_NE(bm, 0);
  Page got = Read(bm);
  DeleteObject(bm);

  HBITMAP want = CreateBitmap(width, height, 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ oldBitmap = SelectObject(dc, want);
  HFONT font = CreateFontIndirect(&app.renderFont);
  HGDIOBJ oldFont = SelectObject(dc, font);
  PatBlt(dc, 0, 0, width, height, PATCOPY);
  HRGN clip = CreateRectRgn(12, 0, 152, height);
  SelectClipRgn(dc, clip);
  int outOfCell = 0;  // rows of other lines a line's glyphs reach
  for (size_t i = 0; i < lines.size(); ++i) {
    const int16_t n = static_cast<int16_t>(lines[i].size()), y = static_cast<int16_t>(i * pitch_);
    int32_t top = 0, bottom = 0;
    ASSERT_TRUE(GetTextOutRows(dc, lines[i].data(), n, &top, &bottom));
    outOfCell += std::max(0, -top) + std::max(0, bottom - pitch_);
    TextOut(dc, 12, y, lines[i].data(), n);
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(clip);
  DeleteObject(font);
  DeleteDC(dc);
  const Page expected = Read(want);
  DeleteObject(want);
  ASSERT_GT(outOfCell, 4) << "the marks must leave their lines for the case to mean anything";
  ExpectSame(got, expected);
}

TEST_F(RendererTest, PaddingLeavesTheMarginsAndTheRestWhite) {
  SetLines(kText, {0, 1, 3});
  const int16_t margin = 75;
  // The 400 extra columns less two margins of 75 leave a text area 250 wider than the widest line,
  // so nothing is cut.
  LayoutPage(static_cast<int16_t>(app.measuredWidth + 400), margin, margin);
  HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
  ASSERT_NE(bm, 0);
  Page got = Read(bm);
  const LayoutResult& l = app.layoutResult;
  ExpectSame(got, Expected(l.PageWidth, l.PageHeight, margin, margin + l.TextAreaWidth));
  EXPECT_EQ(BlackIn(got, 0, margin, 0, l.PageHeight), 0);
  EXPECT_EQ(BlackIn(got, l.PageWidth - margin, l.PageWidth, 0, l.PageHeight), 0);
  // The two spare columns allow for ink that reaches past the last glyph's advance.
  EXPECT_EQ(BlackIn(got, margin + Width(kText[0]) + 2, l.PageWidth, 0, pitch_), 0);
  EXPECT_GT(BlackIn(got, margin, margin + 20, 0, pitch_), 0);
  DeleteObject(bm);
}

TEST_F(RendererTest, TruncationCutsExactlyAtTheEndOfTheTextArea) {
  SetLines(kText, {4, 5});
  const int16_t margin = 30;
  // About half the line, moved by 3 columns. If the line were 220 wide with an advance of 10, the
  // area would be 113 and the cut would fall inside the twelfth glyph.
  const int16_t area = static_cast<int16_t>(Width(kText[4]) / 2 + 3);
  LayoutPage(static_cast<int16_t>(margin + area + 40), margin, 40);
  ASSERT_EQ(app.layoutResult.TextAreaWidth, area);
  HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
  ASSERT_NE(bm, 0);
  Page got = Read(bm);
  const LayoutResult& l = app.layoutResult;
  ExpectSame(got, Expected(l.PageWidth, l.PageHeight, margin, margin + area));
  // The unclipped line has ink on both sides of the cut, so the cut is real.
  Page whole = Expected(l.PageWidth + 1000, l.PageHeight, margin, 100000);
  EXPECT_GT(BlackIn(whole, margin + area, margin + area + 10, 0, pitch_), 0);
  EXPECT_GT(BlackIn(got, margin + area - 10, margin + area, 0, pitch_), 0);
  EXPECT_EQ(BlackIn(got, margin + area, l.PageWidth, 0, l.PageHeight), 0);
  DeleteObject(bm);
}

TEST_F(RendererTest, AnEmptySelectedLineIsAWhiteBand) {
  SetLines(kText, {1, 2, 3});
  LayoutNatural();
  HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
  ASSERT_NE(bm, 0);
  Page got = Read(bm);
  ExpectSame(got, Expected(app.measuredWidth, app.measuredHeight, 0, app.measuredWidth));
  EXPECT_EQ(BlackIn(got, 0, app.measuredWidth, pitch_, 2 * pitch_), 0);
  EXPECT_GT(BlackIn(got, 0, app.measuredWidth, 0, pitch_), 0);
  EXPECT_GT(BlackIn(got, 0, app.measuredWidth, 2 * pitch_, 3 * pitch_), 0);
  DeleteObject(bm);
}

TEST_F(RendererTest, ASelectionWithGapsDrawsExactlyTheSelectedLinesInOrder) {
  SetLines(kText, {0, 3, 5});
  LayoutNatural();
  HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
  ASSERT_NE(bm, 0);
  // Lines 0, 3 and 5, not 0, 1 and 2.
  ExpectSame(Read(bm), Expected(app.measuredWidth, app.measuredHeight, 0, app.measuredWidth));
  DeleteObject(bm);
}

TEST_F(RendererTest, NothingSelectedGivesNoBitmap) {
  SetLines(kText, {0, 1});
  LayoutNatural();
  // Index -1 clears the selection of the whole list. The layout is already set to a real page
  // size, so the missing selection is what must prevent the bitmap.
  SendMessage(list_, LB_SETSEL, FALSE, -1);
  app.sourceText.selectedCount = 0;
  const int objects = LiveGdiObjects();
  EXPECT_EQ(RenderSelection(app.sourceText, app.layoutResult), 0);
  // Repeats the check with stretching on; the object count below covers both renders.
  app.stretchText = 1;
  EXPECT_EQ(RenderSelection(app.sourceText, app.layoutResult), 0);
  EXPECT_EQ(LiveGdiObjects(), objects);
}

// The black-wins picture of `natural` stretched to w x h, computed here.
Page Stretched(const Page& natural, int w, int h) {
  const int nw = static_cast<int>(natural[0].size()), nh = static_cast<int>(natural.size());
  Page p(h, std::vector<bool>(w, false));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Each target pixel covers the source range from y * nh / h up to (y + 1) * nh / h.
      // Shrinking 10 rows to 4 gives 0-1, 2-4, 5-6 and 7-9, so no row is skipped. When enlarging,
      // the range can be empty, and the max widens it to one pixel.
      int y0 = y * nh / h, y1 = std::max((y + 1) * nh / h, y0 + 1);
      int x0 = x * nw / w, x1 = std::max((x + 1) * nw / w, x0 + 1);
      bool black = false;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) black = black || natural[sy][sx];
      p[y][x] = black;
    }
  return p;
}

TEST_F(RendererTest, StretchingFillsDrawWidthByDrawHeightFromTheLeftMargin) {
  SetLines(kText, {0, 1, 3});
  const Page natural = Expected(app.measuredWidth, app.measuredHeight, 0, app.measuredWidth);
  const int16_t margin = 12;
  app.stretchText = 1;
  app.drawWidth = static_cast<int16_t>(app.measuredWidth * 2);
  // Multiplies before dividing, since 3 / 2 alone would be 1 in integers.
  app.drawHeight = static_cast<int16_t>(app.measuredHeight * 3 / 2);
  LayoutResult& l = app.layoutResult;
  l.LeftMargin = margin;
  l.RightMargin = 10;
  l.TextAreaWidth = app.drawWidth;
  l.PageWidth = static_cast<int16_t>(margin + app.drawWidth + 10);
  l.PageHeight = l.TextHeight = app.drawHeight;
  HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
  ASSERT_NE(bm, 0);
  Page got = Read(bm);
  // Starts all white with the stretched picture placed at the margin, so the comparison checks
  // both margins too.
  Page want(l.PageHeight, std::vector<bool>(l.PageWidth, false));
  Page s = Stretched(natural, app.drawWidth, app.drawHeight);
  for (int y = 0; y < app.drawHeight; ++y)
    for (int x = 0; x < app.drawWidth; ++x) want[y][margin + x] = s[y][x];
  ExpectSame(got, want);
  DeleteObject(bm);
}

TEST_F(RendererTest, ShrinkingKeepsOnePixelStrokesAndIsCutAtTheRightMargin) {
  SetLines({"|l|i|!|", "||||||||"}, {0, 1});
  const Page natural = Expected(app.measuredWidth, app.measuredHeight, 0, app.measuredWidth);
  app.stretchText = 1;
  app.drawWidth = static_cast<int16_t>(app.measuredWidth / 3);
  app.drawHeight = static_cast<int16_t>(app.measuredHeight / 2);
  LayoutResult& l = app.layoutResult;
  l.LeftMargin = 5;
  l.TextAreaWidth = static_cast<int16_t>(app.drawWidth - 4);  // cut 4 columns short
  l.RightMargin = 5;
  l.PageWidth = static_cast<int16_t>(l.LeftMargin + l.TextAreaWidth + l.RightMargin);
  l.PageHeight = app.drawHeight;
  HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
  ASSERT_NE(bm, 0);
  Page got = Read(bm);
  // Stretched to the full drawWidth and then cut to TextAreaWidth: the text must lose its last 4
  // columns, not be squeezed into the narrower area.
  Page s = Stretched(natural, app.drawWidth, app.drawHeight);
  Page want(l.PageHeight, std::vector<bool>(l.PageWidth, false));
  for (int y = 0; y < app.drawHeight; ++y)
    for (int x = 0; x < l.TextAreaWidth; ++x) want[y][l.LeftMargin + x] = s[y][x];
  ExpectSame(got, want);
  DeleteObject(bm);

  // Uncut, every one-pixel bar of the second line is still there after
  // shrinking to a third: as many black runs across its middle as before.
  l.TextAreaWidth = app.drawWidth;
  l.PageWidth = static_cast<int16_t>(l.LeftMargin + l.TextAreaWidth + l.RightMargin);
  bm = RenderSelection(app.sourceText, app.layoutResult);
  ASSERT_NE(bm, 0);
  got = Read(bm);
  // Counts the black pixels whose left neighbour is white or missing, which is the number of
  // separate strokes in the row.
  auto runs = [](const std::vector<bool>& row) {
    int n = 0;
    for (size_t x = 0; x < row.size(); ++x) n += row[x] && (x == 0 || !row[x - 1]);
    return n;
  };
  const int naturalRow = pitch_ + pitch_ / 2;
  ASSERT_EQ(runs(natural[naturalRow]), 8);
  int thinnest = 1000;
  // Runs one step past the last column so that a stroke touching the right edge is also closed and
  // measured.
  for (int x = 0, run = 0; x <= app.measuredWidth; ++x) {
    if (x < app.measuredWidth && natural[naturalRow][x]) ++run;
    else if (run) thinnest = std::min(thinnest, run), run = 0;
  }
  // Strokes this thin could fall between the samples if a shrink to a third took just one source
  // column in three, so the count of 8 below tests the black-wins rule.
  EXPECT_LE(thinnest, 2) << "the bars are thin strokes";
  // Maps the sampled row to the shrunken page: with a pitch of 24, row 36 of 48 becomes row 18 of
  // 24.
  EXPECT_EQ(runs(got[naturalRow * app.drawHeight / app.measuredHeight]), 8);
  DeleteObject(bm);
}

TEST_F(RendererTest, ABitmapThatCannotBeMadeGivesNoneAndLeavesNothing) {
  SetLines(kText, {0, 1});
  LayoutNatural();
  const int objects = LiveGdiObjects();
  platform::SetFault(platform::Fault::CreateBitmap, 1);
  EXPECT_EQ(RenderSelection(app.sourceText, app.layoutResult), 0);
  EXPECT_EQ(LiveGdiObjects(), objects);
  // Stretching: the text bitmap is made, the page bitmap is not.
  app.stretchText = 1;
  app.drawWidth = static_cast<int16_t>(app.measuredWidth / 2);
  app.drawHeight = static_cast<int16_t>(app.measuredHeight / 2);
  app.layoutResult.PageWidth = app.layoutResult.TextAreaWidth = app.drawWidth;
  app.layoutResult.PageHeight = app.drawHeight;
  // Pass 0 fails the first bitmap. Pass 1 lets that one through and fails the next, so the render
  // must release the bitmap it already has.
  for (int pass : {0, 1}) {
    platform::SetFaultAfter(platform::Fault::CreateBitmap, pass, 1);
    EXPECT_EQ(RenderSelection(app.sourceText, app.layoutResult), 0) << pass;
    EXPECT_EQ(LiveGdiObjects(), objects) << pass;
  }
  // A render without faults must work again, and deleting its bitmap must bring the count back:
  // the bitmap is all that a successful render leaves to its caller.
  platform::ClearFaults();
  HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
  EXPECT_NE(bm, 0);
  DeleteObject(bm);
  EXPECT_EQ(LiveGdiObjects(), objects);
}

TEST_F(RendererTest, AFontThatCannotBeMadeDrawsWithTheContextsFont) {
  SetLines(kText, {0});
  LayoutNatural();
  // Set after SetUp has opened face_, and cleared right after the render, so it affects the
  // renderer's font alone.
  platform::SetFault(platform::Fault::CreateFont, -1);
  HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
  platform::ClearFaults();
  ASSERT_NE(bm, 0);
  Page got = Read(bm);
  // Checks only that there is ink: the fallback font's glyphs need not match face_, so Expected
  // cannot serve here.
  EXPECT_GT(BlackIn(got, 0, app.measuredWidth, 0, app.measuredHeight), 0);
  DeleteObject(bm);
}

TEST_F(RendererTest, ALayoutTooLargeFor16BitsGivesNoBitmap) {
  SetLines(kText, {0});
  LayoutNatural();
  // The layout itself is small and valid, so the flag alone must stop the render.
  app.layoutTooLarge = 1;
  EXPECT_EQ(RenderSelection(app.sourceText, app.layoutResult), 0);
}

}  // namespace

namespace {

// Line i goes to row i x pitch counted in 32 bits: past 65535 a 16-bit
// product would wrap and draw a late line over the first ones.
TEST_F(RendererTest, LinesFarDownNeverWrapOntoTheTop) {
  std::vector<std::string> lines(3400, "");
  // Every line is selected, so a line's index is also its row.
  std::vector<int> all(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) all[i] = static_cast<int>(i);
  lines[0] = "top";
  // The line whose 16-bit row would wrap to within the first line's band.
  const int wrapping = (65536 + pitch_ - 1) / pitch_;
  ASSERT_LT(wrapping, static_cast<int>(lines.size()));
  lines[wrapping] = "WWWWWWWWWWWW";
  SetLines(lines, all);
  LayoutNatural();
  // The full height does not fit in 16 bits, so the page is set to two rows after LayoutNatural; a
  // wrapped line would land inside them.
  app.layoutResult.PageHeight = app.layoutResult.TextHeight = static_cast<int16_t>(2 * pitch_);
  HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
  ASSERT_NE(bm, 0);
  Page got = Read(bm);
  // Expected computes rows in int and drops those below the page, so only "top" remains.
  ExpectSame(got, Expected(app.layoutResult.PageWidth, 2 * pitch_, 0, app.layoutResult.PageWidth));
  // Nothing past the width of "top" on the first band.
  EXPECT_EQ(BlackIn(got, Width("top") + 2, app.layoutResult.PageWidth, 0, 2 * pitch_), 0);
  DeleteObject(bm);
}

// The page cut: the last line end that fits, a line taller than the page
// cut where it must be, and past the last line a page-high step.
TEST(NextPageCut, TakesTheLastWholeLineThatFits) {
  const std::vector<int32_t> ends = {9, 19, 29, 39};
  struct Case {
    const char* name;
    std::vector<int32_t> ends;
    int32_t start, maxHeight, cut;
  } cases[] = {
      {"two lines and a half fit: two", ends, 0, 25, 20},
      {"exactly two lines", ends, 0, 20, 20},
      {"one row short of two lines", ends, 0, 19, 10},
      {"from a later line", ends, 20, 25, 40},
      {"everything fits", ends, 0, 100, 40},
      {"a line taller than the page", {99}, 0, 30, 30},
      {"the rest of that line", {99}, 30, 30, 60},
      {"its end reached", {99, 109}, 90, 30, 110},
      {"past every line end", ends, 40, 25, 65},
      {"no line ends", {}, 5, 25, 30},
  };
  for (const Case& c : cases) EXPECT_EQ(NextPageCut(c.ends, c.start, c.maxHeight), c.cut) << c.name;
}

// The pages of a whole image: each as many whole lines as fit, a line
// taller than a page cut page-high, the last page what is left, and none
// for no height.
TEST(PageEnds, CutsTheWholeImageAfterWholeLines) {
  struct Case {
    const char* name;
    std::vector<int32_t> ends;
    int32_t height, maxHeight;
    std::vector<int32_t> pages;
  } cases[] = {
      {"two lines a page", {9, 19, 29, 39, 49}, 50, 25, {20, 40, 50}},
      {"a page for the whole image", {9, 19, 29, 39}, 40, 40, {40}},
      {"rows below the last line", {9, 19, 29, 44}, 45, 25, {20, 45}},
      {"a line taller than a page", {9, 79, 89}, 90, 30, {10, 40, 70, 90}},
      {"pages one row high", {1, 3}, 4, 1, {1, 2, 3, 4}},
      {"no line ends: page-high", {}, 70, 30, {30, 60, 70}},
      {"no rows", {9}, 0, 30, {}},
      {"no page height", {9}, 10, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PageEnds(c.ends, c.height, c.maxHeight), c.pages) << c.name;
}

// Where the lines end, as drawn: blanking line k changes only rows after
// line k - 1's end and up to line k's own, for the natural size and for a
// stretch that enlarges or shrinks the lines; the image's last row ends the
// list.
TEST_F(RendererTest, LineEndRowsBoundEachDrawnLine) {
  const std::vector<std::string> lines = {"|||| one", "#### two", "MMMM three", "gjpq four", "WWWW five"};
  const std::vector<int> all = {0, 1, 2, 3, 4};
  struct Case {
    const char* name;
    int num, den;  // drawHeight = measuredHeight * num / den; 0: natural
  } cases[] = {{"natural", 0, 1}, {"enlarged", 7, 4}, {"shrunk", 5, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLines(lines, all);
    LayoutNatural();
    if (c.num) {
      app.stretchText = 1;
      app.drawHeight = static_cast<int16_t>(app.measuredHeight * c.num / c.den);
      app.layoutResult.PageHeight = static_cast<int16_t>(app.drawHeight + 3);  // rows below the text
    }
    const std::vector<int32_t> ends = LineEndRows(app.sourceText, app.layoutResult);
    ASSERT_EQ(ends.size(), lines.size() + (c.num ? 1 : 0));
    EXPECT_EQ(ends.back(), app.layoutResult.PageHeight - 1);
    if (!c.num) {
      for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(ends[i], pitch_ * static_cast<int>(i + 1) - 1);
    }
    HBITMAP whole = RenderSelection(app.sourceText, app.layoutResult);
    ASSERT_NE(whole, 0);
    const Page full = Read(whole);
    DeleteObject(whole);
    for (size_t k = 0; k < lines.size(); ++k) {
      std::vector<std::string> blanked = lines;
      blanked[k] = "";
      SendMessage(list_, LB_RESETCONTENT, 0, 0);
      for (const std::string& l : blanked) SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.c_str()));
      for (int i : all) SendMessage(list_, LB_SETSEL, TRUE, i);
      HBITMAP without = RenderSelection(app.sourceText, app.layoutResult);
      ASSERT_NE(without, 0);
      const Page less = Read(without);
      DeleteObject(without);
      const int first = k == 0 ? 0 : ends[k - 1] + 1;
      int changed = 0, outside = 0;
      for (int y = 0; y < static_cast<int>(full.size()); ++y)
        if (full[y] != less[y]) {
          ++changed;
          if (y < first || y > ends[k]) ++outside;
        }
      EXPECT_GT(changed, 0) << "line " << k;
      EXPECT_EQ(outside, 0) << "line " << k << " drawn outside rows " << first << ".." << ends[k];
    }
  }
}

}  // namespace

// Wrapped lines: each case's line wrapped at ten characters of the fixed
// pitch font must give exactly the page of its pieces drawn one per row, so
// every break place shows on the image's rows.
TEST_F(RendererTest, WrappedLinesAreBrokenAtTheLastBlankOrAtTheMargin) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a line just fitting", "0123456789", {"0123456789"}},
      {"a blank before the margin", "abcde fghij", {"abcde", "fghij"}},
      {"one blank past the margin", "abcdefghij klm", {"abcdefghij", "klm"}},
      {"a word longer than the area", "abcdefghijklmnopqrstuvwxy", {"abcdefghij", "klmnopqrst", "uvwxy"}},
      {"several blanks at the break", "ab   cd      efghij", {"ab   cd", "efghij"}},
      {"blanks that only indent", "    abcdefghijkl", {"    abcdef", "ghijkl"}},
      {"two breaks and a long word", "one two three fourfivesixseven", {"one two", "three", "fourfivesi", "xseven"}},
      {"an empty line", "", {""}},
  };
  const int advance = Width("a");
  ASSERT_EQ(Width("abcdefghij"), 10 * advance) << "the font is not of fixed pitch";
  const int16_t margin = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLines({c.line}, {0});
    drawn_ = c.pieces;
    const int16_t area = static_cast<int16_t>(10 * advance);
    LayoutPage(static_cast<int16_t>(area + 2 * margin), margin, margin);
    LayoutResult& l = app.layoutResult;
    l.PageHeight = l.TextHeight = static_cast<int16_t>(pitch_ * c.pieces.size());
    app.wrapWidth = area;
    app.wrappedLineCount = static_cast<int32_t>(c.pieces.size());  // as the layout counts them
    HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
    ASSERT_NE(bm, 0);
    ExpectSame(Read(bm), Expected(l.PageWidth, l.PageHeight, margin, margin + area));
    DeleteObject(bm);
    // A page may end after any wrapped line: each ends on its own row.
    std::vector<int32_t> ends;
    for (size_t k = 1; k <= c.pieces.size(); ++k) ends.push_back(static_cast<int32_t>(k) * pitch_ - 1);
    EXPECT_EQ(LineEndRows(app.sourceText, app.layoutResult), ends);
  }
  app.wrapWidth = 0;
  app.wrappedLineCount = 0;
}

// The break places between characters of UTF-8 text: never inside one.
TEST_F(RendererTest, WrappingBreaksBetweenCharactersOfUtf8) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  EXPECT_EQ(ClusterBoundaries(text.data(), static_cast<int>(text.size())),
            (std::vector<int>{0, 1, 3, 6, 10, 11}));
  HDC dc = CreateCompatibleDC(0);
  HFONT font = CreateFontIndirect(&app.renderFont);
  HGDIOBJ old = SelectObject(dc, font);
  const int one = LOWORD(GetTextExtent(dc, "\xC3\xA9", 2));
  const std::string line = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // five é
  std::vector<LinePiece> pieces = WrapLine(dc, line.data(), static_cast<int>(line.size()), 2 * one);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].start, 0);
  EXPECT_EQ(pieces[0].length, 4);
  EXPECT_EQ(pieces[1].start, 4);
  EXPECT_EQ(pieces[2].start, 8);
  EXPECT_EQ(pieces[2].length, 2);
  // A width narrower than one character still moves on, one per piece.
  EXPECT_EQ(WrapLine(dc, line.data(), static_cast<int>(line.size()), 1).size(), 5u);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

// A letter with its combining mark and an emoji sequence joined by ZWJ are
// one cluster each: the margin never falls inside one, also where the
// width is narrower than the cluster, and a blank that carries a mark is
// no place to break.
TEST_F(RendererTest, WrappingKeepsGraphemeClustersWhole) {
  const std::string acute = "e\xCC\x81";                                 // e + U+0301
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"  // man ZWJ woman
                             "\xE2\x80\x8D\xF0\x9F\x91\xA7";                   // ZWJ girl
  const std::string markedBlank = " \xCC\x81";                          // a blank + U+0301
  HDC dc = CreateCompatibleDC(0);
  HFONT font = CreateFontIndirect(&app.renderFont);
  HGDIOBJ old = SelectObject(dc, font);
  auto width = [&](const std::string& s) { return static_cast<int>(LOWORD(GetTextExtent(dc, s.data(), static_cast<int16_t>(s.size())))); };
  const int ab = width("ab");
  struct Case {
    const char* name;
    std::string line;
    int width;
    std::vector<std::string> pieces;
  } cases[] = {
      {"marked letters narrower than the width", acute + acute + acute, 1, {acute, acute, acute}},
      {"a marked letter at the margin", "ab" + acute + "cd", ab + 1, {"ab", acute + "c", "d"}},
      {"an emoji sequence at the margin", "ab" + family + "cd", ab + 1, {"ab", family, "cd"}},
      {"an emoji sequence alone", family + family, width(family) + 1, {family, family}},
      {"a blank with a mark", "ab" + markedBlank + "cd", ab + width(markedBlank) + 1, {"ab" + markedBlank, "cd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<size_t> clusters = GraphemeBreaks(c.line.data(), c.line.size());
    std::vector<std::string> got;
    for (const LinePiece& p : WrapLine(dc, c.line.data(), static_cast<int>(c.line.size()), c.width)) {
      got.push_back(c.line.substr(static_cast<size_t>(p.start), static_cast<size_t>(p.length)));
      EXPECT_NE(std::find(clusters.begin(), clusters.end(), static_cast<size_t>(p.start)), clusters.end())
          << "a piece starts inside a cluster at byte " << p.start;
    }
    EXPECT_EQ(got, c.pieces);
  }
  EXPECT_EQ(ClusterBoundaries(family.data(), static_cast<int>(family.size())),
            (std::vector<int>{0, static_cast<int>(family.size())}));
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}
