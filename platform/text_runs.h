// Inside the platform layer: what the text calls need to know about the
// characters of a line before they shape it (text_runs.cpp): which need
// shaping at all, where grapheme clusters begin, each character's script and
// the line's bidirectional levels (one paragraph a line, its direction from
// its first strong character).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// True for a character that the one-glyph-per-character road cannot draw
// right: a right-to-left or explicit-direction character, a combining mark,
// a format character (joiners, variation selectors, direction marks), a
// character of a script whose letters join or reorder (Arabic, the Indic
// scripts, Thai, Hangul jamo...).
bool NeedsShaping(char32_t c);

// True for a character that belongs to the cluster of the character before
// it (a mark, a joiner, a variation selector, an emoji modifier): it is
// drawn from the same font as its base when that font has it.
bool ContinuesCluster(char32_t c);

// The indices of chars[0..n) at which an extended grapheme cluster begins
// (0 first when n > 0): a letter with its marks, an emoji sequence joined by
// ZWJ with its modifiers, a Hangul syllable of jamo, a pair of regional
// indicators.
std::vector<size_t> GraphemeStarts(const char32_t* chars, size_t n);

// Each character's script (HarfBuzz's hb_script_t), with the common and
// inherited ones (digits, spaces, marks) taking the script of the text
// around them.
std::vector<uint32_t> ScriptsOf(const std::u32string& chars);

// The bidirectional embedding levels of a line taken as one paragraph whose
// direction is that of its first strong character (left to right when it
// has none).
struct BidiLine {
  std::vector<uint8_t> levels;  // one a character; odd: right to left
  bool rightToLeft = false;     // the paragraph's direction
};
BidiLine BidiOf(const std::u32string& chars);

// The order in which runs of the given levels are drawn from left to right
// (the reversals of the bidirectional algorithm, applied to whole runs).
std::vector<size_t> VisualOrder(const std::vector<uint8_t>& runLevels);

}  // namespace platform
