// What the text calls need to know about a line's characters before they
// shape it: which characters need shaping, grapheme clusters, scripts and
// the bidirectional levels (HarfBuzz's Unicode data and FriBidi).
//
// Supports: the extended grapheme clusters of letters and marks, emoji
// sequences (modifiers, variation selectors, ZWJ between pictographs),
// regional-indicator pairs and Hangul syllables written as jamo; one
// paragraph a line for the bidirectional algorithm.
// Does not support: the Indic conjunct rule of the newest grapheme rules
// (a virama between consonants does not join two clusters) and prepended
// concatenation marks; both are rare in plain text.
#include "platform/text_runs.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>

#include "platform/platform.h"
#include "platform/text_codec.h"

namespace platform {
namespace {

hb_unicode_general_category_t CategoryOf(char32_t c) {
  return hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
}

bool IsMark(hb_unicode_general_category_t g) {
  return g == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         g == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK || g == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

bool IsEmojiModifier(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool IsRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool IsTag(char32_t c) { return c >= 0xE0020 && c <= 0xE007F; }
constexpr char32_t kZwj = 0x200D, kZwnj = 0x200C;

// Pictographs that a ZWJ joins into one emoji (an approximation of
// Extended_Pictographic by its blocks).
bool IsPictograph(char32_t c) {
  return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF) ||
         (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x2190 && c <= 0x21FF) || c == 0x00A9 || c == 0x00AE ||
         c == 0x203C || c == 0x2049 || c == 0x2122 || c == 0x2139 || c == 0x3030 || c == 0x303D ||
         c == 0x3297 || c == 0x3299;
}

// Scripts whose letters join, reorder or stack: drawn one glyph a character
// they come out wrong.
bool IsComplexScript(hb_script_t s) {
  switch (s) {
    case HB_SCRIPT_COMMON: case HB_SCRIPT_INHERITED: case HB_SCRIPT_UNKNOWN:
    case HB_SCRIPT_LATIN: case HB_SCRIPT_GREEK: case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_ARMENIAN: case HB_SCRIPT_GEORGIAN: case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA: case HB_SCRIPT_KATAKANA: case HB_SCRIPT_BOPOMOFO:
    case HB_SCRIPT_HANGUL: case HB_SCRIPT_ETHIOPIC: case HB_SCRIPT_CHEROKEE:
    case HB_SCRIPT_CANADIAN_SYLLABICS: case HB_SCRIPT_RUNIC: case HB_SCRIPT_OGHAM:
    case HB_SCRIPT_BRAILLE: case HB_SCRIPT_YI: case HB_SCRIPT_TIFINAGH:
    case HB_SCRIPT_VAI: case HB_SCRIPT_COPTIC: case HB_SCRIPT_GLAGOLITIC:
      return false;
    default:
      return true;
  }
}

bool IsConjoiningJamo(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF);
}

// The grapheme break classes the rules below tell apart.
enum class Gb { Other, Control, Extend, SpacingMark, Zwj, RegionalIndicator, L, V, T, LV, LVT };

Gb ClassOf(char32_t c) {
  if (c == kZwj) return Gb::Zwj;
  if (c == kZwnj || IsEmojiModifier(c) || IsTag(c)) return Gb::Extend;
  if (IsRegionalIndicator(c)) return Gb::RegionalIndicator;
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0xA960 && c <= 0xA97C)) return Gb::L;
  if ((c >= 0x1160 && c <= 0x11A7) || (c >= 0xD7B0 && c <= 0xD7C6)) return Gb::V;
  if ((c >= 0x11A8 && c <= 0x11FF) || (c >= 0xD7CB && c <= 0xD7FB)) return Gb::T;
  if (c >= 0xAC00 && c <= 0xD7A3) return (c - 0xAC00) % 28 == 0 ? Gb::LV : Gb::LVT;
  const hb_unicode_general_category_t g = CategoryOf(c);
  if (g == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || g == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK)
    return Gb::Extend;
  if (g == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK) return Gb::SpacingMark;
  if (g == HB_UNICODE_GENERAL_CATEGORY_CONTROL || g == HB_UNICODE_GENERAL_CATEGORY_FORMAT ||
      g == HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR || g == HB_UNICODE_GENERAL_CATEGORY_PARAGRAPH_SEPARATOR)
    return Gb::Control;
  return Gb::Other;
}

}  // namespace

bool NeedsShaping(char32_t c) {
  if (c < 0x0300) return false;
  const hb_unicode_general_category_t g = CategoryOf(c);
  if (IsMark(g) || g == HB_UNICODE_GENERAL_CATEGORY_FORMAT) return true;
  if (IsEmojiModifier(c) || IsRegionalIndicator(c) || IsConjoiningJamo(c)) return true;
  switch (fribidi_get_bidi_type(static_cast<FriBidiChar>(c))) {
    case FRIBIDI_TYPE_RTL: case FRIBIDI_TYPE_AL: case FRIBIDI_TYPE_AN:
    case FRIBIDI_TYPE_RLE: case FRIBIDI_TYPE_RLO: case FRIBIDI_TYPE_LRE:
    case FRIBIDI_TYPE_LRO: case FRIBIDI_TYPE_PDF: case FRIBIDI_TYPE_RLI:
    case FRIBIDI_TYPE_LRI: case FRIBIDI_TYPE_FSI: case FRIBIDI_TYPE_PDI:
      return true;
    default:
      break;
  }
  return IsComplexScript(hb_unicode_script(hb_unicode_funcs_get_default(), c));
}

bool ContinuesCluster(char32_t c) {
  const Gb k = ClassOf(c);
  return k == Gb::Extend || k == Gb::SpacingMark || k == Gb::Zwj;
}

std::vector<size_t> GraphemeStarts(const char32_t* chars, size_t n) {
  std::vector<size_t> starts;
  if (!chars || n == 0) return starts;
  starts.push_back(0);
  Gb prev = ClassOf(chars[0]);
  bool pictographRun = IsPictograph(chars[0]);  // a pictograph, then only Extend so far
  bool afterPictographZwj = false;              // a pictograph, Extend*, ZWJ just before
  size_t regionalRun = prev == Gb::RegionalIndicator ? 1 : 0;
  for (size_t i = 1; i < n; ++i) {
    const Gb cur = ClassOf(chars[i]);
    bool join;
    if (prev == Gb::Control || cur == Gb::Control) join = false;
    else if (prev == Gb::L) join = cur == Gb::L || cur == Gb::V || cur == Gb::LV || cur == Gb::LVT ||
                                   cur == Gb::Extend || cur == Gb::SpacingMark || cur == Gb::Zwj;
    else if ((prev == Gb::LV || prev == Gb::V) && (cur == Gb::V || cur == Gb::T)) join = true;
    else if ((prev == Gb::LVT || prev == Gb::T) && cur == Gb::T) join = true;
    else if (cur == Gb::Extend || cur == Gb::SpacingMark || cur == Gb::Zwj) join = true;
    else if (afterPictographZwj && IsPictograph(chars[i])) join = true;
    else if (prev == Gb::RegionalIndicator && cur == Gb::RegionalIndicator) join = regionalRun % 2 == 1;
    else join = false;
    if (!join) starts.push_back(i);
    afterPictographZwj = cur == Gb::Zwj && pictographRun;
    if (IsPictograph(chars[i])) pictographRun = true;
    else if (cur != Gb::Extend) pictographRun = false;
    regionalRun = cur == Gb::RegionalIndicator ? regionalRun + 1 : 0;
    prev = cur;
  }
  return starts;
}

std::vector<uint32_t> ScriptsOf(const std::u32string& chars) {
  hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  std::vector<uint32_t> scripts(chars.size(), HB_SCRIPT_COMMON);
  hb_script_t last = HB_SCRIPT_INVALID;
  size_t firstReal = chars.size();
  for (size_t i = 0; i < chars.size(); ++i) {
    hb_script_t s = hb_unicode_script(funcs, chars[i]);
    if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN) {
      scripts[i] = last == HB_SCRIPT_INVALID ? HB_SCRIPT_COMMON : last;
    } else {
      scripts[i] = s;
      last = s;
      if (firstReal == chars.size()) firstReal = i;
    }
  }
  // What comes before the first letter takes the first letter's script.
  for (size_t i = 0; i < firstReal && firstReal < chars.size(); ++i) scripts[i] = scripts[firstReal];
  return scripts;
}

BidiLine BidiOf(const std::u32string& chars) {
  BidiLine line;
  const auto n = static_cast<FriBidiStrIndex>(chars.size());
  line.levels.assign(chars.size(), 0);
  if (n == 0) return line;
  const auto* text = reinterpret_cast<const FriBidiChar*>(chars.data());
  std::vector<FriBidiCharType> types(chars.size());
  std::vector<FriBidiBracketType> brackets(chars.size());
  std::vector<FriBidiLevel> levels(chars.size());
  fribidi_get_bidi_types(text, n, types.data());
  fribidi_get_bracket_types(text, n, types.data(), brackets.data());
  FriBidiParType base = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0)
    return line;
  for (size_t i = 0; i < chars.size(); ++i) line.levels[i] = static_cast<uint8_t>(levels[i]);
  line.rightToLeft = FRIBIDI_IS_RTL(base);
  return line;
}

std::vector<size_t> VisualOrder(const std::vector<uint8_t>& runLevels) {
  std::vector<size_t> order(runLevels.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (runLevels.empty()) return order;
  const uint8_t highest = *std::max_element(runLevels.begin(), runLevels.end());
  uint8_t lowestOdd = 0xFF;
  for (uint8_t l : runLevels)
    if (l & 1) lowestOdd = std::min(lowestOdd, l);
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    for (size_t i = 0; i < order.size();) {
      if (runLevels[order[i]] < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && runLevels[order[j]] >= level) ++j;
      std::reverse(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(j));
      i = j;
    }
  }
  return order;
}

}  // namespace platform

std::vector<size_t> GraphemeBreaks(const char* text, size_t count) {
  std::vector<size_t> breaks;
  if (!text || count == 0) return breaks;
  std::u32string chars;
  std::vector<size_t> offsets;
  for (size_t pos = 0; pos < count;) {
    offsets.push_back(pos);
    chars += platform::NextTextChar(text, count, pos);
  }
  for (size_t start : platform::GraphemeStarts(chars.data(), chars.size())) breaks.push_back(offsets[start]);
  return breaks;
}

// Every class that GraphemeStarts ever joins to the character before it.
bool CanContinueCluster(char32_t c) {
  if (c < 0x0300) return c == 0x00A9 || c == 0x00AE;
  if (platform::IsPictograph(c)) return true;
  switch (platform::ClassOf(c)) {
    case platform::Gb::Other: case platform::Gb::Control:
      return false;
    default:
      return true;
  }
}

// The paragraph's direction is that of its first strong character outside
// isolates (what BidiOf finds, without resolving the whole line): left to
// right when it has none.
BOOL TextIsRightToLeft(const char* text, int16_t count) {
  if (!text || count <= 0) return FALSE;
  const size_t n = static_cast<size_t>(count);
  int isolates = 0;  // isolate initiators not yet closed
  for (size_t pos = 0; pos < n;) {
    const FriBidiCharType type = fribidi_get_bidi_type(static_cast<FriBidiChar>(platform::NextTextChar(text, n, pos)));
    if (type == FRIBIDI_TYPE_PDI) {
      if (isolates > 0) --isolates;  // a PDI without its initiator is ignored
    } else if (FRIBIDI_IS_ISOLATE(type)) {
      ++isolates;
    } else if (isolates == 0 && FRIBIDI_IS_LETTER(type)) {
      return FRIBIDI_IS_RTL(type) ? TRUE : FALSE;
    }
  }
  return FALSE;
}
