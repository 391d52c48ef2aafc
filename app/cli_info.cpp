/*
 * Gathers the figures of an already laid out AppState into one JSON tree. CollectInfo appends the
 * members one after another, and the order of its statements is the order of the report. The
 * helpers before it each turn one kind of value, such as a colour, a message or a font, into JSON.
 * Besides the state itself, the list box behind sourceText is asked for its selected lines, so it
 * must still hold the text and selection the state was computed from if the font figures are to
 * agree with the rest.
 */
#include "app/cli_info.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "layout/image_checks.h"
#include "state/catalogue.h"
#include "state/ids.h"

namespace {

using Object = JsonValue::Object;
using Array = JsonValue::Array;

// A figure divided by a resolution, as the windows compute it: at double
// precision, kept as a 32-bit float.
float Per(double value, double resolution) { return static_cast<float>(value / resolution); }

// The byte counts of the Logical and Saved Size windows: pixels times depth
// over 8, with no row alignment and no header.
float Bytes(double width, double height, double depth) {
  // The product is formed in double, so large images do not overflow an integer, and fractions of
  // a byte survive: 3 x 1 pixels at 1 bit give 0.375, and 640 x 200 at 4 bits give 64000.
  return static_cast<float>(width * height * depth / 8.0);
}

// Callers pass the horizontal value first, so a "dpi" array reads [x, y].
JsonValue Pair(unsigned x, unsigned y) { return Array{JsonValue(x), JsonValue(y)}; }

// A COLORREF keeps red in its lowest byte, so the shifts go upwards to give [red, green, blue]:
// 0x00FF8000 becomes [0, 128, 255].
JsonValue Rgb(COLORREF color) {
  return Array{JsonValue(static_cast<unsigned>(color & 0xFF)),
               JsonValue(static_cast<unsigned>((color >> 8) & 0xFF)),
               JsonValue(static_cast<unsigned>((color >> 16) & 0xFF))};
}

// One message as {"title": ..., "text": ...}, its lines joined by newlines.
JsonValue MessageOf(const AppState& s, DWORD result) {
  char title[64];
  // result packs two ids: the low word picks the title from the string resources, the high word
  // picks the text from the catalogue.
  LoadString(s.instance, LOWORD(result), title, 63);
  const char* stored = LoadCatalogueText(s.instance, HIWORD(result));
  // The null test matters because a std::string must not be built from a null pointer; a message
  // without a catalogue text is reported with an empty one.
  std::string text = stored ? ExpandCatalogueText(stored) : std::string();
  for (char& c : text)
    if (c == '\r') c = '\n';
  return Object{{"title", std::string(title)}, {"text", text}};
}

// The messages Save would show before it writes anything: the selection
// check, then every refusal of an image that cannot be made.
JsonValue Problems(const AppState& s) {
  Array problems;
  // The test is <= 0 rather than == 0, so a negative count is also reported as no selection. This
  // notice goes in before the image refusals, and both can appear together.
  if (s.sourceText.selectedCount <= 0) problems.push_back(MessageOf(s, ResultPair(TITLE_NOTICE, 7)));
  for (DWORD result : ImageProblems(s)) problems.push_back(MessageOf(s, result));
  return problems;
}

// The face the font system chose for the face asked for: {"family": ...,
// "style": ..., "file": ...}, all empty when no font file could be used.
JsonValue Matched(const LOGFONT& font) {
  // The three strings are passed on as they come, so a face that could not be matched still gives
  // an object with all its keys.
  MatchedFont m = MatchedFontOf(font);
  return Object{{"family", m.family}, {"style", m.style}, {"file", m.file}};
}

// Which fonts drew the selection's characters in the image's font, and the
// characters no installed font has: "fonts" [{"family", "style", "file",
// "chars"}...] and "missing" {"count", "first": ["U+XXXX", ... at most 20]}.
void AddFontUse(const AppState& s, Object& info) {
  // One TextFontUse collects the whole selection: the global AddFontUse, called with :: because
  // this function hides it by having the same name, adds each line's characters to it. Without a
  // selection or a list box nothing is added, yet both members are still written.
  TextFontUse use;
  const SourceText& t = s.sourceText;
  if (t.selectedCount > 0 && t.listBox) {
    std::vector<int16_t> lines(static_cast<size_t>(t.selectedCount));
    LRESULT got = SendMessage(t.listBox, LB_GETSELITEMS, static_cast<WPARAM>(t.selectedCount),
                              reinterpret_cast<LPARAM>(lines.data()));
    lines.resize(got > 0 ? static_cast<size_t>(got) : 0);
    std::vector<char> line;
    for (int16_t index : lines) {
      LRESULT length = SendMessage(t.listBox, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
      // Skips empty lines, which have no characters to draw, and the negative result of a failed
      // query, before the length is turned into a buffer size.
      if (length <= 0) continue;
      // The length leaves out the terminating null, so one more byte is reserved; the zero fill
      // also clears what the previous line left in the reused buffer.
      line.assign(static_cast<size_t>(length) + 1, 0);
      if (SendMessage(t.listBox, LB_GETTEXT, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(line.data())) < 0)
        continue;
      ::AddFontUse(s.renderFont, line.data(), lstrlen(line.data()), use);
    }
  }
  Array fonts;
  for (const FontUse& f : use.fonts)
    fonts.push_back(Object{{"family", f.family}, {"style", f.style}, {"file", f.file}, {"chars", unsigned{f.chars}}});
  Array first;
  for (char32_t c : use.firstMissing) {
    char code[16];
    // Four digits are the minimum, not the limit: 0xE9 gives U+00E9 and 0x1F600 gives U+1F600.
    // Even eight hex digits with the prefix and the null take 11 of the 16 bytes.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    first.push_back(std::string(code));
  }
  // Both go in as members of the outer object, beside "font" and not inside it.
  info.emplace_back("fonts", std::move(fonts));
  info.emplace_back("missing", Object{{"count", unsigned{use.missingCount}}, {"first", std::move(first)}});
}

}  // namespace

// The comparisons use the colours held in the state, not fixed values. The first match wins, so if
// two of them were equal the earlier name would be given.
const char* RatingColorName(const AppState& state, COLORREF color) {
  if (color == state.RatingGreen) return "green";
  if (color == state.RatingDarkGreen) return "dark green";
  if (color == state.RatingYellow) return "yellow";
  if (color == state.RatingRed) return "red";
  return "off";
}

// Reads the state without recalculating it. Braced conversions such as unsigned{...} pick the JSON
// number type and do not compile if the field's type could lose values, so widening a field shows
// up here.
JsonValue CollectInfo(const AppState& s, unsigned listFontPoints, const std::string* file,
                      const std::vector<int32_t>* pages) {
  const SourceText& t = s.sourceText;
  const LayoutResult& l = s.layoutResult;
  const double depth = s.bitsPerPixel;
  // The Source and Logical Size windows take the text's figures as unsigned.
  const uint16_t selectionHeight = static_cast<uint16_t>(t.selectionHeight);

  Object info;
  // Has to stay the first append, since the name is promised as the first member.
  if (file) info.emplace_back("file", *file);
  info.emplace_back("source", Object{{"cols", unsigned{t.longestLine}},
                                     {"rows", unsigned{t.lineCount}},
                                     {"chars", unsigned{t.charCount}}});
  info.emplace_back("selected", int{t.selectedCount});
  // Height and byte count share the 16-bit selectionHeight, so they agree with each other even
  // where the cast changes the value: -1 would read as 65535 in both.
  info.emplace_back("logical",
                    Object{{"width", unsigned{t.widestLine}},
                           {"height", unsigned{selectionHeight}},
                           {"width_in", s.xTextInches},
                           {"height_in", s.yTextInches},
                           {"bytes", Bytes(t.widestLine, selectionHeight, depth)},
                           {"dpi", Pair(s.xLogicalRes, s.yLogicalRes)}});
  info.emplace_back("display", Object{{"width", unsigned{s.xScreenPixels}},
                                      {"height", unsigned{s.yScreenPixels}},
                                      {"dpi", Pair(s.xDisplayRes, s.yDisplayRes)}});
  // Kept in a variable because "pages" may still be added; it is moved into info afterwards. The
  // byte count is for the whole image, also when it is saved in several pages.
  Object saved{{"width", int{l.PageWidth}},
               {"height", int{l.PageHeight}},
               {"bytes", Bytes(l.PageWidth, l.PageHeight, depth)},
               {"dpi", Pair(s.xSaveRes, s.ySaveRes)}};
  if (pages) {
    JsonValue::Array heights;
    for (int32_t h : *pages) heights.emplace_back(int64_t{h});
    saved.emplace_back("pages", std::move(heights));
  }
  info.emplace_back("saved", std::move(saved));
  // The same pixels as "page" below, divided by the print resolution instead of the save
  // resolution: a PageWidth of 2400 is 8 inches at 300 dpi but 25 at 96. A resolution of zero
  // would give infinity or NaN, which JsonFloat writes as null.
  info.emplace_back("printed", Object{{"width_in", Per(l.PageWidth, s.xPrintRes)},
                                      {"height_in", Per(l.PageHeight, s.yPrintRes)},
                                      {"dpi", Pair(s.xPrintRes, s.yPrintRes)}});
  info.emplace_back("page", Object{{"width_in", Per(l.PageWidth, s.xSaveRes)},
                                   {"text_in", Per(s.drawWidth, s.xSaveRes)},
                                   {"height_in", Per(l.PageHeight, s.ySaveRes)},
                                   {"scale", s.fontScale},
                                   {"clipped_in", Per(s.clippedWidth, s.xSaveRes)}});
  info.emplace_back("layout", Object{{"PageWidth", int{l.PageWidth}},
                                     {"PageHeight", int{l.PageHeight}},
                                     {"LeftMargin", int{l.LeftMargin}},
                                     {"RightMargin", int{l.RightMargin}},
                                     {"TextAreaWidth", int{l.TextAreaWidth}},
                                     {"TextHeight", int{l.TextHeight}}});
  // The int{...} around the last three makes them numbers in the report, not true or false.
  Object measured{{"width", int{s.measuredWidth}},
                                       {"height", int{s.measuredHeight}},
                                       {"draw_width", int{s.drawWidth}},
                                       {"draw_height", int{s.drawHeight}},
                                       {"clipped", int{s.clippedWidth}},
                                       {"font_error", s.fontError},
                                       {"stretch", int{s.stretchText}},
                                       {"scale_not_applied", int{s.scaleNotApplied}},
                                       {"text_clipped", int{s.textClipped}}};
  // Wrapped lines: how many the selected lines make and at what width
  // (absent otherwise, so that every other report reads as it did).
  if (s.wrapWidth > 0) {
    measured.emplace_back("wrap_width", int{s.wrapWidth});
    measured.emplace_back("wrapped_lines", static_cast<int>(s.wrappedLineCount));
  }
  info.emplace_back("measured", std::move(measured));
  info.emplace_back("rating", Object{{"message", int{s.ratingMessage}},
                                     {"size", RatingColorName(s, s.sizeColor)},
                                     {"quality", RatingColorName(s, s.qualityColor)}});
  // lfFaceName is a fixed array, and strnlen stops at its end even if no null is found. "face" and
  // "matched" describe listFont, while the two render sizes come from renderFont.
  info.emplace_back("font", Object{{"face", std::string(s.listFont.lfFaceName,
                                                        strnlen(s.listFont.lfFaceName,
                                                                sizeof s.listFont.lfFaceName))},
                                   {"matched", Matched(s.listFont)},
                                   {"points", listFontPoints},
                                   {"render_height", int{s.renderFont.lfHeight}},
                                   {"render_width", int{s.renderFont.lfWidth}}});
  // Appends "fonts" and "missing" itself, so its place between "font" and "settings" fixes where
  // they appear.
  AddFontUse(s, info);
  info.emplace_back("settings", Object{{"SizeIgnore", int{s.SizeIgnore}},
                                       {"SizeEnlarge", int{s.SizeEnlarge}},
                                       {"SizeReduce", int{s.SizeReduce}},
                                       {"Pagewidth", s.Pagewidth},
                                       {"Leftmargin", s.Leftmargin},
                                       {"Rightmargin", s.Rightmargin},
                                       {"CompromizeQuality", int{s.CompromizeQuality}},
                                       {"MaxFontExtentError", s.MaxFontExtentError},
                                       {"HorzSize", s.HorzSize},
                                       {"VertSize", s.VertSize},
                                       {"BkgColor", Rgb(s.bkgColor)},
                                       {"TxtColor", Rgb(s.txtColor)},
                                       {"BitsPerPixel", unsigned{s.bitsPerPixel}},
                                       {"xSaveRes", unsigned{s.xSaveRes}},
                                       {"ySaveRes", unsigned{s.ySaveRes}},
                                       {"xPrintRes", unsigned{s.xPrintRes}},
                                       {"yPrintRes", unsigned{s.yPrintRes}}});
  // Present in every report; an empty array means that no message was found.
  info.emplace_back("problems", Problems(s));
  return info;
}
