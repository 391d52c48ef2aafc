// StretchBlt and BitBlt between bitmaps (the printer's side is printing.cpp's).
//
// Supports: SRCCOPY in the three stretching modes (BLACKONWHITE, the
// default, keeps black when rows or columns are dropped; WHITEONBLACK keeps
// white; COLORONCOLOR drops them), any scale either way, a bitmap stretched
// onto itself (it reads what it held before), clipped to the target bitmap
// and the context's clipping rectangle. Colour meets monochrome as in
// raster.cpp. Between two-tone bitmaps three ways give the same bits: 64-bit
// words (with BMI2's bit gather where the processor does it fast,
// raster_bmi2.cpp), a byte at a time where the words cannot (a span
// reaching outside the source, spans of more than two lengths or of more
// than 63 columns), and pixel by pixel for colour.
// Does not support: other raster operations, mirroring by negative extents.

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/raster_internal.h"
#include "platform/raster_stretch.h"
#include "platform/hook_points.h"

namespace {

using platform::BitmapObject;
using platform::DeviceContext;
using namespace platform::raster;

// One StretchBlt between two bitmaps: what each way of drawing it takes.
struct StretchCall {
  const BitmapObject& source;
  BitmapObject& out;
  Box clip;                          // the destination pixels drawn
  int32_t x, y, height;              // the destination rectangle (its width is colFirst's size)
  int32_t fromX, fromY, fromWidth, fromHeight;  // the source rectangle
  int16_t mode;                      // the destination context's stretching mode
  // Per column of the destination rectangle, the source columns it takes:
  // [colFirst, colLast) (SourceRange).
  std::vector<int32_t> colFirst, colLast;
};

// Source columns (or rows) that destination column i of n takes from a
// source extent of m starting at from: [first, last). Shrinking gives each
// destination pixel one or more source pixels; enlarging repeats them.
void SourceRange(int64_t i, int64_t n, int64_t m, int32_t from, int32_t* first, int32_t* last) {
  int64_t a = i * m / n;
  int64_t b = (i + 1) * m / n;
  if (b <= a) b = a + 1;
  *first = static_cast<int32_t>(a) + from;
  *last = static_cast<int32_t>(b) + from;
}

// Combines source rows [r0, r1) of a two-tone bitmap into row (AND
// keeps black, OR keeps white). A row outside the source reads white: under
// AND it changes nothing once there is a row, under OR it makes all white.
// False when the range holds no row, row then untouched.
bool CombineSourceRows(const BitmapObject& source, int32_t r0, int32_t r1, bool keepWhite,
                       std::vector<uint8_t>& row) {
  const size_t rowBytes = static_cast<size_t>(source.widthBytes);
  bool any = false;
  for (int32_t sy = r0; sy < r1; ++sy) {
    if (sy < 0 || sy >= source.height) {
      if (keepWhite || !any) std::fill(row.begin(), row.begin() + static_cast<long>(rowBytes), 0xFF);
      any = true;
      continue;
    }
    const uint8_t* src = source.bits.data() + static_cast<size_t>(sy) * rowBytes;
    if (!any) {
      std::memcpy(row.data(), src, rowBytes);
      any = true;
    } else {
      // Eight bytes at a time, then the rest.
      uint8_t* to = row.data();
      size_t k = 0;
      for (; k + 8 <= rowBytes; k += 8) {
        uint64_t a, b;
        std::memcpy(&a, to + k, 8);
        std::memcpy(&b, src + k, 8);
        a = keepWhite ? a | b : a & b;
        std::memcpy(to + k, &a, 8);
      }
      for (; k < rowBytes; ++k)
        to[k] = keepWhite ? static_cast<uint8_t>(to[k] | src[k]) : static_cast<uint8_t>(to[k] & src[k]);
    }
  }
  return any;
}

// A row of a two-tone bitmap as 64-bit words, bit 63 of a word holding its
// leftmost column: one spare word of 0 in front (column c is in word
// 1 + c / 64) and two behind, so that 64 bits may be read from any column
// from -64 to the row's end: bits [s, s + 64) of words k, k + 1.
using BitRow = std::vector<uint64_t>;

// Runs longer than this (enlarging more than eight times) are left to the
// windows of the plain path, which need few there.
constexpr int32_t kMostGatherCopies = 7;

// The gather plan for the destination words [firstWord, lastWord] the clip
// touches; false when a run of repeated columns is too long for it.
bool PlanGather(const Box& clip, int32_t x, const std::vector<int32_t>& colFirst, size_t firstWord,
                size_t lastWord, GatherPlan& plan) {
  plan.words.assign(lastWord - firstWord + 1, GatherWord{});
  std::vector<std::vector<GatherPiece>> wordPieces(plan.words.size());
  plan.perWord = 1;
  plan.copies = 0;
  for (size_t k = firstWord; k <= lastWord; ++k) {
    GatherWord& w = plan.words[k - firstWord];
    std::vector<GatherPiece>& pieces = wordPieces[k - firstWord];
    const int32_t c0 = std::max<int32_t>(static_cast<int32_t>(64 * k), clip.left);
    const int32_t c1 = std::min<int32_t>(static_cast<int32_t>(64 * k + 64), clip.right);
    const int64_t lo = colFirst[c0 - x];
    int64_t previous = INT64_MIN;
    int64_t piece = -1;
    int32_t run = 0;
    for (int32_t c = c0; c < c1; ++c) {
      const int64_t at = colFirst[c - x];
      const uint64_t bit = uint64_t{1} << (63 - (c & 63));
      if (at == previous) {
        w.repeats |= bit;
        plan.copies = std::max(plan.copies, ++run);
        continue;
      }
      previous = at;
      run = 0;
      w.starts |= bit;
      const int64_t j = (at - lo) >> 6;
      if (j != piece) {
        piece = j;
        const int64_t from = lo + 64 * j + 64;  // + the spare word in front
        pieces.push_back(GatherPiece{static_cast<uint32_t>(from >> 6), static_cast<uint32_t>(from & 63), 0, 0});
      }
      pieces.back().mask |= uint64_t{1} << (63 - ((at - lo) & 63));
      ++pieces.back().count;
    }
    plan.perWord = std::max<uint32_t>(plan.perWord, static_cast<uint32_t>(pieces.size()));
  }
  if (plan.copies > kMostGatherCopies) return false;
  plan.pieces.clear();
  plan.pieces.reserve(plan.words.size() * plan.perWord);
  for (std::vector<GatherPiece>& pieces : wordPieces) {
    pieces.resize(plan.perWord, GatherPiece{0, 0, 0, 0});
    plan.pieces.insert(plan.pieces.end(), pieces.begin(), pieces.end());
  }
  return true;
}

// Folds a row of words (a BitRow of `words` words) into folded, word by
// word (FoldWord).
template <bool keepWhite>
void FoldSpans(const uint64_t* bits, uint64_t* folded, size_t words, int32_t shortest, bool mixed,
               const uint64_t* longer) {
  for (size_t k = 1; k <= words; ++k)
    folded[k] = FoldWord<keepWhite>(bits[k], bits[k + 1], shortest, mixed, longer[k]);
}

// False when two destination columns share a span (enlarging).
bool PlanCompact(const Box& clip, int32_t x, const std::vector<int32_t>& colFirst, CompactPlan& plan) {
  const int32_t first = colFirst[clip.left - x], last = colFirst[clip.right - 1 - x];
  plan.firstWord = static_cast<size_t>(first >> 6);
  const size_t words = static_cast<size_t>(last >> 6) - plan.firstWord + 1;
  plan.masks.assign(words, 0);
  plan.counts.assign(words, 0);
  int32_t previous = -1;
  for (int32_t c = clip.left; c < clip.right; ++c) {
    const int32_t at = colFirst[c - x];
    if (at <= previous) return false;
    previous = at;
    const size_t k = static_cast<size_t>(at >> 6) - plan.firstWord;
    plan.masks[k] |= uint64_t{1} << (63 - (at & 63));
    ++plan.counts[k];
  }
  return true;
}

// Two tones to two tones a 64-bit word at a time. Each destination column
// takes a span of q or q + 1 source columns (enlarging: one each). The
// source row is first folded, so that the bit where a span starts holds the
// span's combined value (AND keeps black, OR keeps white); whole-word
// operations do that for every span at once. Then each destination word is
// put together from a few shifted 64-bit windows of the folded row: the
// columns of a word whose span starts the same distance from the column
// itself come from one window, under a mask. Near the natural size a word
// needs one or two windows. With the bit gather instructions, a shrinking
// (each column a span of its own) folds and gathers in one pass over the
// source words (CompactRow), and an enlarging gathers each word's columns
// and spreads them (GatherRow) where that takes fewer steps than the
// windows. The way is chosen once per call (ChooseWordRow); a destination
// row that takes the same source rows as the one before it is copied from
// it.

// A shifted 64-bit window of the folded source row under a mask: the
// columns of one destination word whose span starts the same distance from
// the column itself.
struct Window {
  size_t word;  // the window is bits [shift, shift + 64) of words word, word + 1 of the row
  int shift;
  uint64_t mask;
};

// What the word path knows of a call: its spans, and the plan of the way
// chosen to put a destination row together (only that one is made).
struct WordPlan {
  bool keepWhite = false;
  bool firstOnly = false;
  bool fold = false;        // spans longer than one column are folded first
  int32_t shortest = 0, longest = 0;
  size_t sourceWords = 0;   // of a source row
  size_t firstWord = 0, lastWord = 0;  // the destination words the clip touches
  BitRow longer;            // source columns where a span one longer than the shortest starts
  CompactPlan compact;
  GatherPlan gather;
  std::vector<Window> windows;      // of every destination word the clip touches,
  std::vector<size_t> wordWindows;  // word k's from wordWindows[k - firstWord] on
};

// The working rows of the word path.
struct WordRows {
  std::vector<uint8_t> row;  // the combined source rows
  BitRow bits, folded;
  std::vector<uint8_t> target;  // the destination row, whole words from word 0
};

// One way to put the destination row together into rows.target from
// source rows [r0, r1).
using MakeWordRow = void (*)(const StretchCall& call, const WordPlan& plan, int32_t r0, int32_t r1,
                             WordRows& rows);

// Whether source rows [r0, r1) are one row inside the source bitmap, read
// straight from it.
bool OneSourceRow(const BitmapObject& source, int32_t r0, int32_t r1) {
  return r1 - r0 == 1 && r0 >= 0 && r0 < source.height;
}

// The source rows as words (rows.bits), folded when the spans need it: the
// row the windows and the gather take from.
const uint64_t* FoldedSourceRow(const StretchCall& call, const WordPlan& plan, int32_t r0, int32_t r1,
                                WordRows& rows) {
  const BitmapObject& source = call.source;
  if (OneSourceRow(source, r0, r1)) {
    // One source row: its words straight from the bitmap.
    const uint8_t* src = source.bits.data() + static_cast<size_t>(r0) * source.widthBytes;
    for (size_t k = 0; k < plan.sourceWords; ++k)
      rows.bits[1 + k] = RowWord(src, static_cast<size_t>(source.widthBytes), k);
  } else {
    // The source rows this destination row takes, combined bytewise.
    CombineSourceRows(source, r0, r1, plan.keepWhite, rows.row);
    for (size_t k = 0; k < plan.sourceWords; ++k) rows.bits[1 + k] = LoadBigEndian64(rows.row.data() + 8 * k);
  }
  if (!plan.fold) return rows.bits.data();
  const bool mixed = plan.longest > plan.shortest;
  if (plan.keepWhite)
    FoldSpans<true>(rows.bits.data(), rows.folded.data(), plan.sourceWords, plan.shortest, mixed, plan.longer.data());
  else
    FoldSpans<false>(rows.bits.data(), rows.folded.data(), plan.sourceWords, plan.shortest, mixed, plan.longer.data());
  return rows.folded.data();
}

// Shrinking with the bit gather instructions: fold and gather in one pass
// over the source row's words.
void CompactWordRow(const StretchCall& call, const WordPlan& plan, int32_t r0, int32_t r1, WordRows& rows) {
  const BitmapObject& source = call.source;
  const uint8_t* src = rows.row.data();
  if (OneSourceRow(source, r0, r1))
    src = source.bits.data() + static_cast<size_t>(r0) * source.widthBytes;
  else
    CombineSourceRows(source, r0, r1, plan.keepWhite, rows.row);
  CompactRowOf(plan.keepWhite, plan.longest > plan.shortest, src, static_cast<size_t>(source.widthBytes),
               plan.compact, plan.shortest, plan.longer.data(), call.clip.left, rows.target.data());
}

// Enlarging with the bit gather instructions: each word's columns gathered
// from the folded row and spread.
void GatherWordRow(const StretchCall& call, const WordPlan& plan, int32_t r0, int32_t r1, WordRows& rows) {
  GatherRow(FoldedSourceRow(call, plan, r0, r1, rows), plan.gather, plan.firstWord, rows.target.data());
}

// Each word from its windows of the folded row.
void WindowWordRow(const StretchCall& call, const WordPlan& plan, int32_t r0, int32_t r1, WordRows& rows) {
  const uint64_t* from = FoldedSourceRow(call, plan, r0, r1, rows);
  const Window* w = plan.windows.data();
  for (size_t k = plan.firstWord; k <= plan.lastWord; ++k) {
    uint64_t v = 0;
    for (const Window* end = plan.windows.data() + plan.wordWindows[k - plan.firstWord + 1]; w < end; ++w)
      v |= ((from[w->word] << w->shift) | ((from[w->word + 1] >> 1) >> (63 - w->shift))) & w->mask;
    StoreBigEndian64(rows.target.data() + 8 * k, v);
  }
}

// The windows of every destination word the clip touches: the distance
// from a column to the start of its span, and the columns at it.
void PlanWindows(const StretchCall& call, WordPlan& plan) {
  const Box& clip = call.clip;
  plan.windows.clear();
  plan.wordWindows.assign(plan.lastWord - plan.firstWord + 2, 0);
  for (size_t k = plan.firstWord; k <= plan.lastWord; ++k) {
    plan.wordWindows[k - plan.firstWord] = plan.windows.size();
    const int32_t c1 = std::min<int32_t>(static_cast<int32_t>(64 * k + 64), clip.right);
    for (int32_t c = std::max<int32_t>(static_cast<int32_t>(64 * k), clip.left); c < c1;) {
      const int64_t offset = int64_t{call.colFirst[c - call.x]} - c;
      uint64_t mask = 0;
      for (; c < c1 && int64_t{call.colFirst[c - call.x]} - c == offset; ++c) mask |= uint64_t{1} << (63 - (c & 63));
      const int64_t at = 64 * static_cast<int64_t>(k) + offset + 64;  // + the spare word in front
      plan.windows.push_back(Window{static_cast<size_t>(at >> 6), static_cast<int>(at & 63), mask});
    }
  }
  plan.wordWindows.back() = plan.windows.size();
}

// The spans of the clip's columns; false when the word path cannot take
// them (a span reaching outside the source bitmap, or spans of more than
// two lengths or longer than 63 columns).
bool PlanSpans(const StretchCall& call, WordPlan& plan) {
  const BitmapObject& source = call.source;
  const Box& clip = call.clip;
  plan.keepWhite = call.mode == WHITEONBLACK;
  plan.firstOnly = call.mode == COLORONCOLOR;
  if (clip.right - clip.left <= 0) return false;
  int32_t shortest = INT32_MAX, longest = 0;
  for (int32_t dx = clip.left; dx < clip.right; ++dx) {
    const int32_t i = dx - call.x;
    const int32_t span = plan.firstOnly ? 1 : call.colLast[i] - call.colFirst[i];
    if (call.colFirst[i] < 0 || call.colFirst[i] + span > source.width) return false;
    shortest = std::min(shortest, span);
    longest = std::max(longest, span);
  }
  if (longest > shortest + 1 || longest > 63) return false;
  plan.shortest = shortest;
  plan.longest = longest;
  plan.fold = !plan.firstOnly && longest > 1;

  plan.sourceWords = static_cast<size_t>(source.width + 63) / 64;
  plan.longer.assign(plan.sourceWords + 3, 0);
  if (longest > shortest)
    for (int32_t dx = clip.left; dx < clip.right; ++dx) {
      const int32_t i = dx - call.x;
      if (call.colLast[i] - call.colFirst[i] == longest)
        plan.longer[1 + (call.colFirst[i] >> 6)] |= uint64_t{1} << (63 - (call.colFirst[i] & 63));
    }
  plan.firstWord = static_cast<size_t>(clip.left >> 6);
  plan.lastWord = static_cast<size_t>((clip.right - 1) >> 6);
  return true;
}

// The way to put this call's destination rows together, and its plan.
MakeWordRow ChooseWordRow(const StretchCall& call, WordPlan& plan) {
  const bool instructions = platform::bitGatherAllowed.load(std::memory_order_relaxed) && ProcessorGathersBitsFast();
  if (instructions && PlanCompact(call.clip, call.x, call.colFirst, plan.compact)) return CompactWordRow;
  PlanWindows(call, plan);
  // Near the natural size a word takes one or two windows, and those are
  // quicker than the gather.
  if (instructions && PlanGather(call.clip, call.x, call.colFirst, plan.firstWord, plan.lastWord, plan.gather) &&
      plan.windows.size() > plan.gather.pieces.size())
    return GatherWordRow;
  return WindowWordRow;
}

// Puts the clip's columns of target (a destination row, whole words from
// word 0) into the bitmap's row dy.
void PutClippedRow(const StretchCall& call, int32_t dy, const std::vector<uint8_t>& target) {
  const Box& clip = call.clip;
  const int32_t firstByte = clip.left >> 3, lastByte = (clip.right - 1) >> 3;
  uint8_t* to = call.out.bits.data() + static_cast<size_t>(dy) * call.out.widthBytes;
  const uint8_t headMask = static_cast<uint8_t>(0xFF >> (clip.left & 7));
  const uint8_t tailMask = static_cast<uint8_t>(0xFF << (7 - ((clip.right - 1) & 7)));
  if (firstByte == lastByte) {
    const uint8_t m = headMask & tailMask;
    to[firstByte] = static_cast<uint8_t>((to[firstByte] & ~m) | (target[firstByte] & m));
    return;
  }
  to[firstByte] = static_cast<uint8_t>((to[firstByte] & ~headMask) | (target[firstByte] & headMask));
  if (lastByte - firstByte > 1)
    std::memcpy(to + firstByte + 1, target.data() + firstByte + 1, static_cast<size_t>(lastByte - firstByte - 1));
  to[lastByte] = static_cast<uint8_t>((to[lastByte] & ~tailMask) | (target[lastByte] & tailMask));
}

// False (nothing drawn) when the word path cannot take the call's spans;
// the caller then draws pixel by pixel.
bool StretchMonoByWords(const StretchCall& call) {
  WordPlan plan;
  if (!PlanSpans(call, plan)) return false;
  const MakeWordRow makeRow = ChooseWordRow(call, plan);

  WordRows rows;
  rows.row.assign(plan.sourceWords * 8 + 8, 0);
  rows.bits.assign(plan.sourceWords + 3, 0);
  rows.folded.assign(plan.sourceWords + 3, 0);
  rows.target.assign((plan.lastWord + 1) * 8, 0);

  int32_t lastR0 = -1, lastR1 = -1;
  for (int32_t dy = call.clip.top; dy < call.clip.bottom; ++dy) {
    int32_t r0, r1;
    SourceRange(dy - call.y, call.height, call.fromHeight, call.fromY, &r0, &r1);
    if (plan.firstOnly) r1 = r0 + 1;
    if (r0 != lastR0 || r1 != lastR1) {
      lastR0 = r0;
      lastR1 = r1;
      makeRow(call, plan, r0, r1, rows);
    }
    PutClippedRow(call, dy, rows.target);
  }
  return true;
}

// Two tones to two tones, a byte at a time where it can: the source rows a
// destination row takes are combined bytewise (AND keeps black, OR keeps
// white), then each destination pixel combines the bits of its columns.
void StretchMono(const StretchCall& call) {
  const BitmapObject& source = call.source;
  BitmapObject& out = call.out;
  const Box& clip = call.clip;
  const int32_t x = call.x, y = call.y;
  const std::vector<int32_t>& colFirst = call.colFirst;
  const std::vector<int32_t>& colLast = call.colLast;
  const size_t rowBytes = static_cast<size_t>(source.widthBytes);
  // One byte more than a row, always white: where columns outside the
  // source bitmap read.
  std::vector<uint8_t> row(rowBytes + 1, 0xFF);
  const int32_t outside = static_cast<int32_t>(rowBytes) * 8;
  auto column = [&](int32_t sx) { return (sx < 0 || sx >= source.width) ? outside : sx; };
  const bool keepWhite = call.mode == WHITEONBLACK;
  const bool firstOnly = call.mode == COLORONCOLOR;

  // The first source column of every destination column in the clip, and
  // whether it takes more than one.
  const int32_t columns = clip.right - clip.left;
  std::vector<int32_t> first(static_cast<size_t>(columns));
  std::vector<uint8_t> several(static_cast<size_t>(columns));
  for (int32_t k = 0; k < columns; ++k) {
    const int32_t i = clip.left + k - x;
    first[k] = column(colFirst[i]);
    several[k] = !firstOnly && colLast[i] - colFirst[i] > 1;
  }

  for (int32_t dy = clip.top; dy < clip.bottom; ++dy) {
    int32_t r0, r1;
    SourceRange(dy - y, call.height, call.fromHeight, call.fromY, &r0, &r1);
    if (firstOnly) r1 = r0 + 1;
    if (!CombineSourceRows(source, r0, r1, keepWhite, row)) std::fill(row.begin(), row.end(), 0xFF);

    const uint8_t* bits = row.data();
    uint8_t* to = out.bits.data() + static_cast<size_t>(dy) * out.widthBytes;
    // The destination byte is built in a register and stored once it is
    // whole (or the clip ends inside it).
    uint8_t byte = to[clip.left >> 3];
    for (int32_t k = 0; k < columns; ++k) {
      const int32_t c = first[k];
      bool white = (bits[c >> 3] >> (7 - (c & 7))) & 1;
      if (several[k]) {
        const int32_t i = clip.left + k - x;
        for (int32_t sx = colFirst[i] + 1; sx < colLast[i]; ++sx) {
          if (keepWhite ? white : !white) break;
          const int32_t s = column(sx);
          white = (bits[s >> 3] >> (7 - (s & 7))) & 1;
        }
      }
      const int32_t dx = clip.left + k;
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (dx & 7));
      byte = white ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
      if ((dx & 7) == 7 || k + 1 == columns) {
        to[dx >> 3] = byte;
        if (k + 1 < columns) byte = to[(dx + 1) >> 3];
      }
    }
  }
}

// Any other pair of bitmaps, pixel by pixel: the source rows a destination
// row takes are combined into one row of colours, then each destination
// pixel combines its columns of it (two tones count as black and white).
void StretchColour(const StretchCall& call, const DeviceContext& dst, const DeviceContext& src) {
  const BitmapObject& source = call.source;
  BitmapObject& out = call.out;
  const Box& clip = call.clip;
  const int32_t x = call.x, y = call.y, height = call.height;
  const int32_t fromX = call.fromX, fromY = call.fromY, fromWidth = call.fromWidth, fromHeight = call.fromHeight;
  const std::vector<int32_t>& colFirst = call.colFirst;
  const std::vector<int32_t>& colLast = call.colLast;
  // Pixels of the source as colours (two tones as black and white); outside
  // the source bitmap it reads white.
  auto sourcePixel = [&](int32_t sx, int32_t sy) -> COLORREF {
    if (sx < 0 || sy < 0 || sx >= source.width || sy >= source.height) return 0x00FFFFFF;
    if (source.mono) return MonoBit(source, sx, sy) ? 0x00FFFFFF : 0;
    return source.pixels[static_cast<size_t>(sy) * source.width + sx];
  };
  auto combine = [&](COLORREF a, COLORREF b) -> COLORREF {
    if (call.mode == WHITEONBLACK) return a | b;
    if (call.mode == COLORONCOLOR) return a;
    return a & b;  // BLACKONWHITE: black wins
  };
  auto deliver = [&](COLORREF v) -> COLORREF {
    if (source.mono && !out.mono) return v ? dst.bkColor : dst.textColor;
    if (!source.mono && out.mono) return v == (src.bkColor & 0x00FFFFFF) ? 0x00FFFFFF : 0;
    return v;
  };

  std::vector<COLORREF> rowValues(static_cast<size_t>(fromWidth));
  for (int32_t dy = clip.top; dy < clip.bottom; ++dy) {
    int32_t r0, r1;
    SourceRange(dy - y, height, fromHeight, fromY, &r0, &r1);
    // Combine the source rows this destination row takes.
    for (int32_t sx = 0; sx < fromWidth; ++sx) {
      COLORREF v = sourcePixel(fromX + sx, r0);
      for (int32_t sy = r0 + 1; sy < r1; ++sy) v = combine(v, sourcePixel(fromX + sx, sy));
      rowValues[sx] = v;
    }
    for (int32_t dx = clip.left; dx < clip.right; ++dx) {
      const int32_t i = dx - x;
      COLORREF v = rowValues[colFirst[i] - fromX];
      for (int32_t sx = colFirst[i] + 1; sx < colLast[i]; ++sx) v = combine(v, rowValues[sx - fromX]);
      SetPixel(out, dx, dy, deliver(v));
    }
  }
}

}  // namespace


BOOL StretchBlt(HDC to, int16_t x, int16_t y, int16_t width, int16_t height, HDC from,
                int16_t fromX, int16_t fromY, int16_t fromWidth, int16_t fromHeight, DWORD rop) {
  DeviceContext* dst = platform::DeviceContextOf(to);
  DeviceContext* src = platform::DeviceContextOf(from);
  if (!dst || !src || rop != SRCCOPY) return FALSE;
  if (dst->printer) {
    BitmapObject* in = platform::TargetOf(*src);
    if (!in) return FALSE;
    return platform::PrintBitmapRect(to, x, y, width, height, *in, fromX, fromY, fromWidth,
                                     fromHeight);
  }
  if (width < 0 || height < 0 || fromWidth < 0 || fromHeight < 0) return FALSE;
  if (width == 0 || height == 0 || fromWidth == 0 || fromHeight == 0) return TRUE;
  BitmapObject* out = platform::TargetOf(*dst);
  BitmapObject* in = platform::TargetOf(*src);
  if (!out || !in) return FALSE;
  const Box clip = Intersect(DrawableBox(*dst, *out), Box{x, y, int32_t{x} + width, int32_t{y} + height});
  if (clip.Empty()) return TRUE;

  // A bitmap stretched onto itself reads what it held before.
  BitmapObject before;
  if (in == out) before = *in;
  const BitmapObject& source = in == out ? before : *in;

  // What is known white of the target is forgotten: any of it may change.
  out->whiteFrom = out->whiteTo = 0;
  StretchCall call{source, *out, clip, x, y, height, fromX, fromY, fromWidth, fromHeight, dst->stretchMode, {}, {}};
  call.colFirst.resize(width);
  call.colLast.resize(width);
  for (int32_t i = 0; i < width; ++i) SourceRange(i, width, fromWidth, fromX, &call.colFirst[i], &call.colLast[i]);
  if (source.mono && out->mono) {
    if (!StretchMonoByWords(call)) StretchMono(call);
  } else {
    StretchColour(call, *dst, *src);
  }
  return TRUE;
}

BOOL BitBlt(HDC to, int16_t x, int16_t y, int16_t width, int16_t height, HDC from, int16_t fromX,
            int16_t fromY, DWORD rop) {
  return StretchBlt(to, x, y, width, height, from, fromX, fromY, width, height, rop);
}