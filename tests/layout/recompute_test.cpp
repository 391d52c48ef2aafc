// RecomputeLayout on a headless main window with a real list box and the
// real fonts: the stage chain of each reason, the font line, the render font
// and the measured layout, the indicators, and the list font chooser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/ids.h"
#include "layout/font_choice.h"
#include "layout/recompute.h"
#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "platform/window_core.h"

namespace {

// The record starts zeroed, so strncpy with LF_FACESIZE - 1 always leaves a terminating zero, and
// two records made alike compare equal with memcmp. A positive height asks for the cell, a
// negative one for the em. The function shares its name with platform::FontOf, which is why calls
// to that one are always qualified.
LOGFONT FontOf(const char* face, int16_t height, int16_t width = 0, BYTE pitch = FIXED_PITCH) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfWeight = FW_NORMAL;
  lf.lfPitchAndFamily = pitch;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// The buffer starts zeroed, so a control without text gives an empty string. At most 255
// characters come back, more than the paths used here need.
std::string TextOf(HWND window, int16_t id) {
  char buffer[256] = {};
  GetDlgItemText(window, id, buffer, sizeof buffer);
  return buffer;
}

// Gives each test its own headless platform, a main window with the controls RecomputeLayout
// writes to, and a reset global app state. Tests change the list through SetListFont and then
// Load, set the resolutions and sizing switches in app, call Recompute, and read the results from
// app and the windows.
class RecomputeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static storage keeps the arguments valid after SetUp returns, as long as the platform runs.
    static int argc = 1;
    static char name[] = "test_layout";
    static char* argv[] = {name, nullptr};
    platform::Start(platform::Mode::Headless, argc, argv, platform::ScreenInfo{96, 96, 1024, 768});
    // app is global and outlives a test, so it is reset before any of the fields below are filled
    // in.
    ResetAppState();
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "LayoutTestMain";
    RegisterClass(&wc);
    main_ = CreateWindow("LayoutTestMain", "Scribeplot", WS_POPUP, 0, 0, 640, 480, 0, 0, 0, nullptr);
    ASSERT_NE(main_, 0);
    for (int16_t id : {IDC_FILENAME, IDC_FONTFACE, IDC_FONTPOINTS})
      CreateWindow("static", "", WS_CHILD | SS_LEFT, 0, 0, 400, 16, main_, id, 0, nullptr);
    for (int16_t id : {IDC_SIZEINDICATOR, IDC_QUALITYINDICATOR})
      CreateWindow("button", "", WS_CHILD | BS_OWNERDRAW, 0, 0, 12, 12, main_, id, 0, nullptr);
    // LBS_EXTENDEDSEL allows several lines to be selected at once, and LBS_HASSTRINGS makes the
    // list keep its own copy of each text, so Load may pass pointers into temporary strings.
    list_ = CreateWindow("listbox", "", WS_CHILD | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_HASSTRINGS, 0,
                         20, 600, 400, main_, IDC_LINELIST, 0, nullptr);
    ASSERT_NE(list_, 0);
    app.mainWindow = main_;
    app.sourceText.listBox = list_;
    app.xLogicalRes = app.yLogicalRes = 96;
    // Five different colours, so a comparison with one of them tells exactly which rating was
    // given.
    app.RatingOff = 0x00C0C0C0;
    app.RatingRed = 0x000000C0;
    app.RatingYellow = 0x0000E0E0;
    app.RatingDarkGreen = 0x0000B000;
    app.RatingGreen = 0x0000E000;
    app.sizeColor = app.qualityColor = app.RatingOff;
    // Plain popups take the place of the six information windows; only whether they were asked to
    // repaint matters here.
    HWND* windows[] = {&app.displaySizeWindow, &app.sourceSizeWindow, &app.logicalSizeWindow,
                       &app.savedSizeWindow,   &app.pageSizeWindow,   &app.printedSizeWindow};
    for (HWND* w : windows) *w = CreateWindow("static", "", WS_POPUP, 0, 0, 100, 60, 0, 0, 0, nullptr);
    // Needs list_ and fills both app.listFont and app.listFontHandle, so it comes after the list
    // is created and the state is reset.
    SetListFont(FontOf("DejaVu Sans Mono", 16));
  }
  void TearDown() override {
    // Hooks set by the tests capture their local variables by reference, so none may stay behind
    // once the test body has ended. An unused fault would likewise hit the next test.
    platform::SetFontDialogHook(nullptr);
    platform::ClearFaults();
    platform::Stop();
  }

  // Keeps three things in step: the record in app, the font the list holds and the handle in app.
  // The list receives the new font before the old one is deleted, so it never refers to a deleted
  // font.
  void SetListFont(const LOGFONT& lf) {
    app.listFont = lf;
    HFONT old = static_cast<HFONT>(SendMessage(list_, WM_GETFONT, 0, 0));
    HFONT font = CreateFontIndirect(&lf);
    SendMessage(list_, WM_SETFONT, font, FALSE);
    if (old) DeleteObject(old);
    app.listFontHandle = font;
  }
  // Measures with the font the list holds now, not with app.listFont, so it also shows what the
  // list really got. The font stays the property of the list; only the context is freed.
  TEXTMETRIC ListMetrics() {
    HDC dc = CreateCompatibleDC(0);
    SelectObject(dc, static_cast<HFONT>(SendMessage(list_, WM_GETFONT, 0, 0)));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    DeleteDC(dc);
    return tm;
  }
  // The low word of the extent is the width. The context goes first because the font is still
  // selected in it.
  int WidthIn(const LOGFONT& lf, const std::string& text) {
    HFONT font = CreateFontIndirect(&lf);
    HDC dc = CreateCompatibleDC(0);
    SelectObject(dc, font);
    int w = LOWORD(GetTextExtent(dc, text.data(), static_cast<int16_t>(text.size())));
    DeleteDC(dc);
    DeleteObject(font);
    return w;
  }
  // Lines into the list, the first `selected` of them selected, and the
  // SourceText figures as the text subsystem measures them.
  void Load(const std::vector<std::string>& lines, int selected) {
    // Emptying the list first lets a test load it more than once without lines adding up.
    SendMessage(list_, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : lines)
      SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    for (int i = 0; i < selected; ++i) SendMessage(list_, LB_SETSEL, TRUE, i);
    SourceText& s = app.sourceText;
    s.lineCount = static_cast<uint16_t>(lines.size());
    s.selectedCount = static_cast<int16_t>(selected);
    TEXTMETRIC tm = ListMetrics();
    // One line takes the cell plus the external leading; the selection height is that times the
    // number of selected lines, whichever lines they are.
    s.lineHeight = static_cast<int16_t>(tm.tmHeight + tm.tmExternalLeading);
    s.selectionHeight = static_cast<int16_t>(s.selectedCount * s.lineHeight);
    // The maximum is taken over every line, selected or not, and in app.listFont. A test that
    // changes the font must therefore call SetListFont before Load, or the figures belong to the
    // old font.
    s.widestLine = 0;
    for (const std::string& line : lines)
      s.widestLine = std::max<uint16_t>(s.widestLine, static_cast<uint16_t>(WidthIn(app.listFont, line)));
  }
  void Recompute(int16_t reason) { RecomputeLayout(main_, reason, app.sourceText, app.layoutResult); }

  // Wipes the flag of every window, so that what Painted reports later was requested after this
  // point.
  void ClearPaints() {
    for (HWND h : platform::AllWindows())
      if (platform::Window* w = platform::WindowOf(h)) w->needsPaint = false;
  }
  // A handle without a window counts as not painted.
  bool Painted(HWND h) {
    platform::Window* w = platform::WindowOf(h);
    return w && w->needsPaint;
  }
  // The order is that of the painted column in the table of
  // EachReasonRunsItsStageAndEveryLaterOne; the two must change together.
  std::vector<bool> PaintedWindows() {
    return {Painted(app.displaySizeWindow), Painted(app.sourceSizeWindow),
            Painted(app.logicalSizeWindow), Painted(app.savedSizeWindow),
            Painted(app.pageSizeWindow),    Painted(app.printedSizeWindow),
            Painted(GetDlgItem(main_, IDC_SIZEINDICATOR)),
            Painted(GetDlgItem(main_, IDC_QUALITYINDICATOR))};
  }

  HWND main_ = 0, list_ = 0;
};

// A value the tested figures do not come to, so a field that still holds it was not written. It is
// exact in binary, which makes the direct != comparison reliable.
const float kSentinel = 123.25f;

}  // namespace

// Each reason enters the chain at its own stage and runs on to the end, so the flags in a row turn
// true from left to right and never go back. Numbers that are no reason do nothing at all.
TEST_F(RecomputeTest, EachReasonRunsItsStageAndEveryLaterOne) {
  Load({"alpha", "beta gamma"}, 1);
  std::strcpy(app.fileName, "/home/user/notes.txt");
  app.xSaveRes = app.ySaveRes = 120;
  // The flags are needed beside the painted list: REASON_SAVERES and REASON_PAGESETUP repaint the
  // same windows and differ only in whether the ratios are computed again. REASON_CLEARED differs
  // from REASON_NEWTEXT only in leaving the display size window alone.
  struct Row {
    int16_t reason;
    bool fileLine, textInches, ratios, layout;
    std::vector<bool> painted;  // display, source, logical, saved, page, printed, 1048, 1049
  } rows[] = {
      {REASON_NEWTEXT, true, true, true, true, {1, 1, 1, 1, 1, 1, 1, 1}},
      {REASON_CLEARED, true, true, true, true, {0, 1, 1, 1, 1, 1, 1, 1}},
      {REASON_SELECTION, false, true, true, true, {0, 0, 1, 1, 1, 1, 1, 1}},
      {REASON_SAVERES, false, false, true, true, {0, 0, 0, 1, 1, 1, 1, 1}},
      {REASON_PAGESETUP, false, false, false, true, {0, 0, 0, 1, 1, 1, 1, 1}},
      {1033, false, false, false, false, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0, false, false, false, false, {0, 0, 0, 0, 0, 0, 0, 0}},
      {-1, false, false, false, false, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    // Every output is set back to a marker for each row; otherwise a result of the previous row
    // would pass for work done by this one.
    SetDlgItemText(main_, IDC_FILENAME, "before");
    SetDlgItemText(main_, IDC_FONTFACE, "before");
    app.xTextInches = app.yTextInches = kSentinel;
    app.xSaveRatio = app.ySaveRatio = kSentinel;
    app.saveTextWidth = kSentinel;
    // Zero serves as the marker because a layout run leaves a message number, even with nothing
    // selected (48).
    app.ratingMessage = 0;
    app.layoutResult = LayoutResult();
    // Done last before the call, so a flag set afterwards comes from this reason.
    ClearPaints();
    Recompute(row.reason);
    EXPECT_EQ(TextOf(main_, IDC_FILENAME) != "before", row.fileLine);
    EXPECT_EQ(TextOf(main_, IDC_FONTFACE) != "before", row.textInches);
    EXPECT_EQ(app.xTextInches != kSentinel, row.textInches);
    EXPECT_EQ(app.yTextInches != kSentinel, row.textInches);
    EXPECT_EQ(app.xSaveRatio != kSentinel, row.ratios);
    EXPECT_EQ(app.saveTextWidth != kSentinel, row.ratios);
    EXPECT_EQ(app.ratingMessage != 0, row.layout);
    EXPECT_EQ(PaintedWindows(), row.painted);
  }
}

// The path has 6 + 60 + 1 + 60 + 17 = 144 characters, too wide for the 400-pixel line. The start
// and the whole file name must survive, with the dots between them.
TEST_F(RecomputeTest, ALongPathIsShortenedInTheMiddleToFitItsLine) {
  const std::string dir(60, 'd');
  const std::string path = "/home/" + dir + "/" + dir + "/report-final.txt";
  // Strictly less, which leaves room for the terminating zero that strcpy writes.
  ASSERT_LT(path.size(), sizeof app.fileName);
  std::strcpy(app.fileName, path.c_str());
  Recompute(REASON_CLEARED);
  std::string shown = TextOf(main_, IDC_FILENAME);
  EXPECT_LT(shown.size(), path.size());
  EXPECT_NE(shown.find("..."), std::string::npos);
  // 17 is the length of "/report-final.txt" with its slash.
  EXPECT_EQ(shown.substr(shown.size() - 17), "/report-final.txt");
  EXPECT_EQ(shown.substr(0, 6), "/home/");
  HWND line = GetDlgItem(main_, IDC_FILENAME);
  HDC dc = GetDC(line);
  RECT client;
  GetClientRect(line, &client);
  // Fewer characters alone would not prove a fit, so the shown text is measured against the client
  // width of its own control.
  EXPECT_LE(LOWORD(GetTextExtent(dc, shown.data(), static_cast<int16_t>(shown.size()))),
            client.right - client.left);
  ReleaseDC(line, dc);

  std::strcpy(app.fileName, "/tmp/short.txt");
  Recompute(REASON_CLEARED);
  EXPECT_EQ(TextOf(main_, IDC_FILENAME), "/tmp/short.txt");
}

TEST_F(RecomputeTest, FiguresOfTheSizingModel) {
  Load({std::string(40, 'M')}, 1);
  // Replaces the figures Load measured, so the expected numbers below do not depend on a font.
  app.sourceText.widestLine = 640;
  app.sourceText.selectionHeight = 48;
  // Different resolutions for the two axes would expose a mix-up of x and y.
  app.xSaveRes = 120;
  app.ySaveRes = 240;
  std::strcpy(app.fileName, "/tmp/a.txt");
  Recompute(REASON_NEWTEXT);
  EXPECT_EQ(TextOf(main_, IDC_FILENAME), "/tmp/a.txt");
  // At 96 logical dots per inch, 640 / 96 = 6.67 and 48 / 96 = 0.5 inches. The ratios are 120 / 96
  // = 1.25 and 240 / 96 = 2.5, and the saved width is 640 x 1.25 = 800.
  EXPECT_FLOAT_EQ(app.xTextInches, 6.6666667f);
  EXPECT_FLOAT_EQ(app.yTextInches, 0.5f);
  EXPECT_FLOAT_EQ(app.xSaveRatio, 1.25f);
  EXPECT_FLOAT_EQ(app.ySaveRatio, 2.5f);
  EXPECT_FLOAT_EQ(app.saveTextWidth, 800.0f);

  // Closed information windows get no repaint request and nothing fails.
  app.displaySizeWindow = app.sourceSizeWindow = app.logicalSizeWindow = 0;
  app.savedSizeWindow = app.pageSizeWindow = app.printedSizeWindow = 0;
  Recompute(REASON_NEWTEXT);
  EXPECT_FLOAT_EQ(app.saveTextWidth, 800.0f);
}

TEST_F(RecomputeTest, TheFontLineShowsTheFaceAndThePointSize) {
  struct Row {
    const char* face;
    int16_t height;
    uint16_t dpi;
  } rows[] = {{"DejaVu Sans Mono", 16, 96}, {"DejaVu Serif", 27, 96}, {"DejaVu Sans", -20, 120}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.face);
    app.yLogicalRes = row.dpi;
    SetListFont(FontOf(row.face, row.height, 0, VARIABLE_PITCH));
    // No line is selected: the font line is filled in all the same.
    Load({"x"}, 0);
    Recompute(REASON_SELECTION);
    TEXTMETRIC tm = ListMetrics();
    // Cell height less internal leading is the em, whichever sign the requested height had.
    int em = tm.tmHeight - tm.tmInternalLeading;
    int points = static_cast<int>(std::floor(em * 72.0 / row.dpi + 0.5));
    EXPECT_EQ(TextOf(main_, IDC_FONTFACE), row.face);
    EXPECT_EQ(TextOf(main_, IDC_FONTPOINTS), std::to_string(points));
  }
  // -20 pixels of em at 120 dpi are 12 points.
  EXPECT_EQ(TextOf(main_, IDC_FONTPOINTS), "12");
}

TEST_F(RecomputeTest, RenderFontOfAListFontOf15By8At120Dpi) {
  SetListFont(FontOf("DejaVu Sans Mono", 15, 8));
  TEXTMETRIC tm = ListMetrics();
  ASSERT_EQ(tm.tmHeight, 15);
  ASSERT_EQ(tm.tmAveCharWidth, 8);
  const std::string line(80, 'a');
  Load({line, "short"}, 2);
  app.xSaveRes = app.ySaveRes = 120;
  app.SizeIgnore = SIZE_IGNORE;
  app.MaxFontExtentError = 0.08f;
  Recompute(REASON_SAVERES);
  // The ratio is 120 / 96 = 1.25. The height 15 x 1.25 = 18.75 is cut to 18, not rounded, and the
  // width 8 x 1.25 is exactly 10.
  EXPECT_EQ(app.renderFont.lfHeight, 18);
  EXPECT_EQ(app.renderFont.lfWidth, 10);
  EXPECT_EQ(app.renderFont.lfQuality, PROOF_QUALITY);
  EXPECT_STREQ(app.renderFont.lfFaceName, "DejaVu Sans Mono");
  EXPECT_EQ(app.renderFont.lfPitchAndFamily, FIXED_PITCH);
  // 80 characters of the 10-pixel font; two lines of the 18-pixel cell.
  EXPECT_EQ(app.measuredWidth, 800);
  EXPECT_EQ(app.measuredWidth, WidthIn(app.renderFont, line));
  EXPECT_EQ(app.measuredHeight, 36);
  EXPECT_FLOAT_EQ(app.saveTextWidth, 800.0f);  // 640 x 1.25
  EXPECT_EQ(app.ratingMessage, 52);
  // With SIZE_IGNORE set the page takes the size of the measured text.
  EXPECT_EQ(app.layoutResult.PageWidth, 800);
  EXPECT_EQ(app.layoutResult.PageHeight, 36);
  EXPECT_EQ(app.sizeColor, app.RatingGreen);
  EXPECT_EQ(app.qualityColor, app.RatingGreen);
  EXPECT_EQ(app.layoutTooLarge, 0);
}

// The page is 8.25 x 120 = 990 pixels and each margin 30, which leaves 930 for text. The line
// needs 400 x 1.25 = 500, so the font scale is 930 / 500 = 1.86.
TEST_F(RecomputeTest, PageSizingScalesTheFontToTheTextArea) {
  SetListFont(FontOf("DejaVu Sans Mono", 15, 8));
  Load({std::string(50, 'a')}, 1);  // 400 logical pixels
  app.xSaveRes = app.ySaveRes = 120;
  app.SizeIgnore = 0;
  app.SizeEnlarge = ScaleUp;
  app.SizeReduce = ScaleDown;
  app.Pagewidth = 8.25f;
  app.Leftmargin = app.Rightmargin = 0.25f;
  app.MaxFontExtentError = 0.08f;
  app.CompromizeQuality = 1;
  Recompute(REASON_SAVERES);
  // 930 pixels for 500.0: the font is asked 1.86 times larger.
  EXPECT_EQ(app.layoutResult.PageWidth, 990);
  EXPECT_EQ(app.layoutResult.TextAreaWidth, 930);
  // Both factors are applied before the cut to whole pixels: 34.875 becomes 34 and 18.6 becomes
  // 18.
  EXPECT_EQ(app.renderFont.lfHeight, static_cast<int16_t>(15 * 1.86f * 1.25f));
  EXPECT_EQ(app.renderFont.lfWidth, static_cast<int16_t>(8 * 1.86f * 1.25f));
  EXPECT_EQ(app.measuredWidth, WidthIn(app.renderFont, std::string(50, 'a')));
  // 50 advances of 18 pixels: 30 short of the text area, within the limit.
  EXPECT_EQ(app.measuredWidth, 900);
  // The 30 missing pixels are about 3.2 percent of 930, below the 0.08 allowed.
  EXPECT_EQ(app.ratingMessage, 64);
  EXPECT_EQ(app.sizeColor, app.RatingDarkGreen);
  EXPECT_EQ(app.stretchText, 0);
  EXPECT_FLOAT_EQ(app.fontScale, 1.86f);
  EXPECT_EQ(app.layoutResult.TextHeight, app.layoutResult.PageHeight);
}

TEST_F(RecomputeTest, NothingSelectedTurnsTheIndicatorsOff) {
  Load({"one", "two"}, 2);
  app.xSaveRes = app.ySaveRes = 96;
  Recompute(REASON_SAVERES);
  // The first run must leave figures other than zero, or the zeros checked later would prove
  // nothing.
  ASSERT_NE(app.layoutResult.PageWidth, 0);
  const int16_t textHeight = app.layoutResult.TextHeight;
  ASSERT_NE(textHeight, 0);
  // Index -1 applies to all lines. The count in app.sourceText does not follow the list by itself,
  // so the next line sets it by hand.
  SendMessage(list_, LB_SETSEL, FALSE, -1);
  app.sourceText.selectedCount = 0;
  Recompute(REASON_SELECTION);
  EXPECT_EQ(app.ratingMessage, 48);
  EXPECT_EQ(app.sizeColor, app.RatingOff);
  EXPECT_EQ(app.qualityColor, app.RatingOff);
  EXPECT_EQ(app.layoutResult.PageWidth, 0);
  EXPECT_EQ(app.layoutResult.PageHeight, 0);
  EXPECT_EQ(app.layoutResult.TextAreaWidth, 0);
  // The text height is the one layout figure that keeps its earlier value when nothing is
  // selected.
  EXPECT_EQ(app.layoutResult.TextHeight, textHeight);
  EXPECT_EQ(app.measuredWidth, 0);
  EXPECT_FLOAT_EQ(app.fontScale, 1.0f);
}

// At 2400 / 96 = 25 times the size, a 16-pixel cell becomes 400 pixels and 300 lines need about
// 120000, far past the int16_t limit of 32767. Both page sides stop at that limit instead of
// wrapping, and layoutTooLarge records it.
TEST_F(RecomputeTest, AnImageTooLargeFor16BitsIsMarked) {
  SetListFont(FontOf("DejaVu Sans Mono", 16));
  std::vector<std::string> lines(300, std::string(255, 'W'));
  Load(lines, 300);
  app.xSaveRes = app.ySaveRes = 2400;
  app.SizeIgnore = SIZE_IGNORE;
  Recompute(REASON_SAVERES);
  EXPECT_EQ(app.layoutTooLarge, 1);
  EXPECT_EQ(app.layoutResult.PageWidth, 32767);
  EXPECT_EQ(app.layoutResult.PageHeight, 32767);
  EXPECT_GT(app.renderFont.lfHeight, 0);
  // Back at a sensible resolution the mark goes away.
  app.xSaveRes = app.ySaveRes = 96;
  Recompute(REASON_SAVERES);
  EXPECT_EQ(app.layoutTooLarge, 0);
  EXPECT_GT(app.layoutResult.PageWidth, 0);
  EXPECT_LT(app.layoutResult.PageWidth, 32767);
}

TEST_F(RecomputeTest, AFontThatCannotBeCreatedMeasuresWithTheListFont) {
  Load({std::string(10, 'a')}, 1);
  app.xSaveRes = app.ySaveRes = 192;
  // Makes only the next font creation fail. It is armed after Load, because Load creates fonts to
  // measure the lines and would use the fault up; for the same reason WidthIn works again in the
  // check below.
  platform::SetFault(platform::Fault::CreateFont, 1);
  Recompute(REASON_SAVERES);
  EXPECT_EQ(app.measuredWidth, WidthIn(app.listFont, std::string(10, 'a')));
  // 16 x 192 / 96 = 32: the record keeps the scaled request although the measuring fell back.
  EXPECT_EQ(app.renderFont.lfHeight, 32);  // asked for all the same
}

TEST_F(RecomputeTest, ChooseListFontOkGivesTheListTheNewFont) {
  HFONT before = static_cast<HFONT>(SendMessage(list_, WM_GETFONT, 0, 0));
  LOGFONT beforeLf;
  GetObject(before, sizeof beforeLf, &beforeLf);
  // The wrong record shows that the chooser starts from the font the list holds, not from what
  // app.listFont happens to contain.
  app.listFont = FontOf("Something Else", 40);  // overwritten from the list's font
  CHOOSEFONT seen{};
  LOGFONT openedOn{};
  platform::SetFontDialogHook([&](CHOOSEFONT& record) {
    seen = record;
    // Copied here because the next line overwrites the record; the pointer kept in seen would
    // later show only the chosen font.
    openedOn = *record.lpLogFont;
    *record.lpLogFont = FontOf("DejaVu Serif", -21, 0, VARIABLE_PITCH);
    return TRUE;
  });
  ChooseListFont(main_, IDC_LINELIST, app.listFont);
  EXPECT_EQ(seen.lStructSize, 46u);
  EXPECT_EQ(seen.hwndOwner, main_);
  EXPECT_EQ(seen.hDC, 0);
  // CF_SCREENFONTS (0x01) together with CF_INITTOLOGFONTSTRUCT (0x40), which makes the dialog open
  // on the record's font.
  EXPECT_EQ(seen.Flags, 0x00000041u);
  // The dialog works directly on the caller's record, so a choice arrives in app.listFont without
  // a further copy.
  EXPECT_EQ(seen.lpLogFont, &app.listFont);
  EXPECT_EQ(std::memcmp(&openedOn, &beforeLf, sizeof(LOGFONT)), 0);
  HFONT after = static_cast<HFONT>(SendMessage(list_, WM_GETFONT, 0, 0));
  ASSERT_NE(after, 0);
  EXPECT_NE(after, before);
  LOGFONT afterLf;
  GetObject(after, sizeof afterLf, &afterLf);
  EXPECT_STREQ(afterLf.lfFaceName, "DejaVu Serif");
  EXPECT_EQ(afterLf.lfHeight, -21);
  EXPECT_STREQ(app.listFont.lfFaceName, "DejaVu Serif");
  EXPECT_EQ(platform::FontOf(before), nullptr) << "the previous font is deleted";
  EXPECT_TRUE(Painted(list_));
}

// Compares the font records and not the handles, so the list may hold either the same font or an
// equal new one after Cancel.
TEST_F(RecomputeTest, ChooseListFontCancelKeepsTheFontLookingTheSame) {
  HFONT before = static_cast<HFONT>(SendMessage(list_, WM_GETFONT, 0, 0));
  LOGFONT beforeLf;
  GetObject(before, sizeof beforeLf, &beforeLf);
  platform::SetFontDialogHook([](CHOOSEFONT&) { return FALSE; });
  ChooseListFont(main_, IDC_LINELIST, app.listFont);
  HFONT after = static_cast<HFONT>(SendMessage(list_, WM_GETFONT, 0, 0));
  LOGFONT afterLf;
  GetObject(after, sizeof afterLf, &afterLf);
  EXPECT_EQ(std::memcmp(&afterLf, &beforeLf, sizeof(LOGFONT)), 0);
  EXPECT_EQ(std::memcmp(&app.listFont, &beforeLf, sizeof(LOGFONT)), 0);
}

TEST_F(RecomputeTest, ChooseListFontKeepsTheFontWhenNoneCanBeCreated) {
  HFONT before = static_cast<HFONT>(SendMessage(list_, WM_GETFONT, 0, 0));
  platform::SetFontDialogHook([](CHOOSEFONT& record) {
    *record.lpLogFont = FontOf("DejaVu Serif", 30, 0, VARIABLE_PITCH);
    return TRUE;
  });
  // Armed only now, since SetUp has already created the list's font and the chooser's own creation
  // is the one that must fail.
  platform::SetFault(platform::Fault::CreateFont, 1);
  ChooseListFont(main_, IDC_LINELIST, app.listFont);
  EXPECT_EQ(static_cast<HFONT>(SendMessage(list_, WM_GETFONT, 0, 0)), before);
  // The list still draws with the old font, so it must stay alive when its replacement could not
  // be made.
  EXPECT_NE(platform::FontOf(before), nullptr);
  EXPECT_STREQ(app.listFont.lfFaceName, "DejaVu Serif");  // what was asked for
}

namespace {

// Live fonts and device contexts, counted over every handle.
std::pair<int, int> LiveFontsAndContexts() {
  // Walks all nonzero 16-bit handle values. The counter is an int because a 16-bit one would wrap
  // to zero and never end the loop.
  int fonts = 0, contexts = 0;
  for (int h = 1; h <= 0xFFFF; ++h) {
    if (platform::FontOf(static_cast<HFONT>(h))) ++fonts;
    if (platform::DeviceContextOf(static_cast<HDC>(h))) ++contexts;
  }
  return {fonts, contexts};
}

}  // namespace

TEST_F(RecomputeTest, TheWidthIsThatOfTheWidestLineSelectedOrNot) {
  SetListFont(FontOf("DejaVu Sans Mono", 15, 8));
  const std::string wide(60, 'w');
  // Only the two short lines are selected; the wide one is not.
  Load({"short", "tiny", wide, "mid line"}, 2);
  app.xSaveRes = app.ySaveRes = 120;
  app.SizeIgnore = SIZE_IGNORE;
  app.MaxFontExtentError = 0.08f;
  Recompute(REASON_SAVERES);
  EXPECT_EQ(app.measuredWidth, WidthIn(app.renderFont, wide));
  EXPECT_EQ(app.measuredWidth, 600);  // 60 advances of 10 pixels
  // Builds the render font again, independently of the layout stage, to get the line height the
  // stage should have used.
  HFONT rendered = CreateFontIndirect(&app.renderFont);
  HDC dc = CreateCompatibleDC(0);
  SelectObject(dc, rendered);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  DeleteDC(dc);
  DeleteObject(rendered);
  // Width and height follow different rules: the width covers all four lines, the height only the
  // two selected ones.
  EXPECT_EQ(app.measuredHeight, 2 * (tm.tmHeight + tm.tmExternalLeading));
  EXPECT_EQ(app.layoutResult.PageWidth, 600);
  EXPECT_EQ(app.layoutResult.PageHeight, app.measuredHeight);
}

// The context must already have the font selected. The low word is the widest line, 30 x 10 = 300,
// and the high word the height of the three selected lines out of four.
TEST_F(RecomputeTest, MeasureScaledTextGivesWidthAndSelectedHeightInOneValue) {
  SetListFont(FontOf("DejaVu Sans Mono", 20, 10));
  Load({"ab", std::string(30, 'x'), "abcd", ""}, 3);
  HDC dc = CreateCompatibleDC(0);
  SelectObject(dc, static_cast<HFONT>(SendMessage(list_, WM_GETFONT, 0, 0)));
  // Zeroed, so the height of 20 found afterwards shows that the call fills in the metrics.
  TEXTMETRIC tm{};
  DWORD both = MeasureScaledText(dc, app.sourceText, tm);
  DeleteDC(dc);
  EXPECT_EQ(tm.tmHeight, 20);
  EXPECT_EQ(LOWORD(both), 300);
  EXPECT_EQ(HIWORD(both), 3 * (20 + tm.tmExternalLeading));
}

TEST_F(RecomputeTest, TheLayoutStageReleasesItsFontAndContexts) {
  SetListFont(FontOf("DejaVu Sans Mono", 15, 8));
  Load({"one line", "and another"}, 2);
  app.xSaveRes = app.ySaveRes = 300;
  // Counted after the list and its font are set up, so an equal count later means that everything
  // the stages created was freed, and that the list's own font was not deleted with it.
  const std::pair<int, int> before = LiveFontsAndContexts();
  Recompute(REASON_NEWTEXT);
  Recompute(REASON_PAGESETUP);
  EXPECT_EQ(LiveFontsAndContexts(), before);
  // The path without a render font must balance as well: the contexts are freed, and the list font
  // used in its place is left alive.
  platform::SetFault(platform::Fault::CreateFont, 1);
  Recompute(REASON_PAGESETUP);
  EXPECT_EQ(LiveFontsAndContexts(), before);
}
