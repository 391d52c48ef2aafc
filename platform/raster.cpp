// The raster code: bitmaps and what is drawn into them.
//
// Supports: CreateBitmap of one plane and one bit per pixel (rows of an even
// number of bytes, bit 1 white, most significant bit leftmost); PatBlt with
// PATCOPY and the context's brush (the stock white brush by default);
// TextOut of UTF-8 text in the selected font's cached glyphs, in the
// context's text colour on its background colour (opaque by default) at the
// top left of the character cell; StretchBlt with SRCCOPY in the three stretching modes
// (BLACKONWHITE, the default, keeps black when rows or columns are dropped;
// WHITEONBLACK keeps white; COLORONCOLOR drops them); GetBitmapBits; and
// CreateDIBitmap of uncompressed 1, 4, 8, 24 and 32 bit DIBs with RGB colour
// tables into a colour bitmap. Everything drawn is clipped to the target
// bitmap and to the context's clipping rectangle.
// Colour meets monochrome as the old display drivers did it: a colour drawn
// into a two-tone bitmap becomes white when it is light (luminance of half
// or more) and black otherwise; a two-tone source copied into colour takes
// the destination's text colour for black and its background colour for
// white; a colour source copied into two tones gives white where it equals
// the source context's background colour and black elsewhere.
// Does not support: other raster operations, mirroring by negative extents,
// pattern brushes, palette-index DIBs, compressed DIBs.
// A bitmap larger than the memory the system has available is refused (0),
// as the old system refused one it had no memory for.
// PeekBitmapBits (ours) reads a two-tone bitmap's bits in place.
// Fault switches: CreateBitmap, CreateDIBitmap, GetBitmapBits (also for
// PeekBitmapBits).
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#define SCRIBEPLOT_BIT_GATHER 1
#endif

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"
#include "platform/text_codec.h"

namespace {

using platform::BitmapObject;
using platform::DeviceContext;

struct Box {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
};

Box Intersect(Box a, const Box& b) {
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  a.right = std::min(a.right, b.right);
  a.bottom = std::min(a.bottom, b.bottom);
  return a;
}

// Where a context may draw: its bitmap, cut to its clipping rectangle.
Box DrawableBox(const DeviceContext& dc, const BitmapObject& bm) {
  Box box{0, 0, bm.width, bm.height};
  if (dc.hasClip) box = Intersect(box, Box{dc.clip.left, dc.clip.top, dc.clip.right, dc.clip.bottom});
  return box;
}

bool IsLight(COLORREF c) {
  uint32_t luminance = GetRValue(c) * 299u + GetGValue(c) * 587u + GetBValue(c) * 114u;
  return luminance >= 128u * 1000u;
}

bool FitsInMemory(uint64_t bytes) { return bytes <= GetFreeSpace(0); }

// Makes bm a colour bitmap of width x height pixels (neither below 0), all
// of them fill. False when it does not fit in memory.
bool MakeColourBitmap(int32_t width, int32_t height, COLORREF fill, BitmapObject& bm) {
  if (!FitsInMemory(static_cast<uint64_t>(width) * height * sizeof(COLORREF))) return false;
  bm.width = static_cast<int16_t>(width);
  bm.height = static_cast<int16_t>(height);
  bm.widthBytes = static_cast<int16_t>(std::min<int32_t>(width * 4, 0x7FFE));
  bm.mono = false;
  try {
    bm.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool MonoBit(const BitmapObject& bm, int32_t x, int32_t y) {
  return (bm.bits[static_cast<size_t>(y) * bm.widthBytes + (x >> 3)] >> (7 - (x & 7))) & 1;
}

void SetMonoBit(BitmapObject& bm, int32_t x, int32_t y, bool white) {
  BYTE& b = bm.bits[static_cast<size_t>(y) * bm.widthBytes + (x >> 3)];
  BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
  if (white)
    b |= mask;
  else
    b &= static_cast<BYTE>(~mask);
}

// Fills [x0, x1) of row y.
void FillSpan(BitmapObject& bm, int32_t y, int32_t x0, int32_t x1, COLORREF color) {
  if (x0 >= x1) return;
  if (!bm.mono) {
    std::fill(bm.pixels.begin() + static_cast<size_t>(y) * bm.width + x0,
              bm.pixels.begin() + static_cast<size_t>(y) * bm.width + x1, color);
    return;
  }
  const bool white = IsLight(color);
  BYTE* row = bm.bits.data() + static_cast<size_t>(y) * bm.widthBytes;
  while (x0 < x1 && (x0 & 7)) SetMonoBit(bm, x0++, y, white);
  while (x0 < x1 && (x1 & 7)) SetMonoBit(bm, --x1, y, white);
  if (x0 < x1) std::memset(row + (x0 >> 3), white ? 0xFF : 0x00, static_cast<size_t>((x1 - x0) >> 3));
}

void FillBox(BitmapObject& bm, const Box& box, COLORREF color) {
  for (int32_t y = box.top; y < box.bottom; ++y) FillSpan(bm, y, box.left, box.right, color);
}

void SetPixel(BitmapObject& bm, int32_t x, int32_t y, COLORREF color) {
  if (bm.mono)
    SetMonoBit(bm, x, y, IsLight(color));
  else
    bm.pixels[static_cast<size_t>(y) * bm.width + x] = color;
}

int16_t MonoRowBytes(int32_t width) { return static_cast<int16_t>(((width + 15) / 16) * 2); }

// The face of the context's font, opened on first use; null when the font
// back end has none to give.
const platform::FontFace* FaceFor(const DeviceContext& dc) {
  platform::FontObject* font = platform::FontOf(dc.font);
  if (!font) font = platform::FontOf(GetStockObject(SYSTEM_FONT));
  if (!font) return nullptr;
  if (!font->face) font->face = platform::OpenFontFace(font->logFont);
  return font->face.get();
}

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

uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

void StoreBigEndian64(uint8_t* p, uint64_t v) {
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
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

// Where the processor has fast bit gather and scatter instructions (BMI2's
// PEXT and PDEP; the AMD processors before family 19h have them only in
// slow microcode), the two-tone word path uses them to put a destination
// word together in a few steps whatever the scale.
std::atomic<bool> bitGatherAllowed{true};

#ifdef SCRIBEPLOT_BIT_GATHER
bool ProcessorGathersBitsFast() {
  static const bool fast = [] {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("bmi2")) return false;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return false;
    const bool amd = b == 0x68747541u && d == 0x69746e65u && c == 0x444d4163u;  // "AuthenticAMD"
    if (!amd) return true;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const unsigned base = (a >> 8) & 0xF;
    const unsigned family = base == 0xF ? base + ((a >> 20) & 0xFF) : base;
    return family >= 0x19;
  }();
  return fast;
}
#else
bool ProcessorGathersBitsFast() { return false; }
#endif

// A 64-bit window of the folded source row under a mask: the source columns
// one destination word takes from it.
struct GatherPiece {
  uint32_t word;   // the window is bits [shift, shift + 64) of words word, word + 1 of the row
  uint32_t shift;
  uint64_t mask;   // the columns taken, bit 63 the window's first
  uint32_t count;  // how many
};

// How one destination word is put together: its distinct source columns,
// gathered from its pieces in order, are spread over the columns where a
// span starts (starts); each column that repeats the span of the column
// before it (repeats, enlarging) then takes that column's value.
struct GatherWord {
  uint64_t starts = 0, repeats = 0;
};

// The plan for a row: every word has as many pieces (those it does not
// need take nothing), and the repeats are copied as many times as the
// longest run of them needs, so that the row is put together without a
// branch that depends on the word.
struct GatherPlan {
  std::vector<GatherWord> words;
  std::vector<GatherPiece> pieces;  // perWord of them for each word
  uint32_t perWord = 0;
  int32_t copies = 0;
};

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

#ifdef SCRIBEPLOT_BIT_GATHER
template <uint32_t kPerWord>
__attribute__((target("bmi2"))) void GatherWords(const uint64_t* from, const GatherPlan& plan, uint32_t perWord,
                                                  uint8_t* target) {
  if (kPerWord) perWord = kPerWord;
  const GatherPiece* p = plan.pieces.data();
  const int32_t copies = plan.copies;
  for (const GatherWord& w : plan.words) {
    uint64_t taken = 0;
    for (uint32_t j = 0; j < perWord; ++j, ++p) {
      const uint64_t window = (from[p->word] << p->shift) | ((from[p->word + 1] >> 1) >> (63 - p->shift));
      const uint64_t got = _pext_u64(window, p->mask);
      taken = p->count >= 64 ? got : (taken << p->count) | got;
    }
    uint64_t v = _pdep_u64(taken, w.starts);
    for (int32_t n = 0; n < copies; ++n) v |= (v >> 1) & w.repeats;
    StoreBigEndian64(target, v);
    target += 8;
  }
}

// Puts the destination words together into target (bytes, big-endian
// words from firstWord on).
__attribute__((target("bmi2"))) void GatherRow(const uint64_t* from, const GatherPlan& plan, size_t firstWord,
                                                uint8_t* target) {
  target += 8 * firstWord;
  switch (plan.perWord) {
    case 1: GatherWords<1>(from, plan, 1, target); break;
    case 2: GatherWords<2>(from, plan, 2, target); break;
    case 3: GatherWords<3>(from, plan, 3, target); break;
    default: GatherWords<0>(from, plan, plan.perWord, target); break;
  }
}
#else
void GatherRow(const uint64_t*, const GatherPlan&, size_t, uint8_t*) {}
#endif

// One word of a folded row: the word here, with the one after it behind
// it, folded so that the column where a span starts holds the span's
// combined value (OR keeps white, AND keeps black): spans of `shortest`
// columns, and one column longer where `longer` marks their start (when
// `mixed`).
template <bool keepWhite>
inline uint64_t FoldWord(uint64_t here, uint64_t after, int32_t shortest, bool mixed, uint64_t longer) {
  uint64_t v = here;
  // The bits t columns to the right (0 < t < 64).
  for (int32_t t = 1; t < shortest; ++t) {
    const uint64_t right = (here << t) | (after >> (64 - t));
    v = keepWhite ? v | right : v & right;
  }
  if (mixed) {
    const uint64_t next = (here << shortest) | (after >> (64 - shortest));
    v = keepWhite ? v | (next & longer) : v & (next | ~longer);
  }
  return v;
}

// Folds a row of words (a BitRow of `words` words) into folded, word by
// word (FoldWord).
template <bool keepWhite>
void FoldSpans(const uint64_t* bits, uint64_t* folded, size_t words, int32_t shortest, bool mixed,
               const uint64_t* longer) {
  for (size_t k = 1; k <= words; ++k)
    folded[k] = FoldWord<keepWhite>(bits[k], bits[k + 1], shortest, mixed, longer[k]);
}

// Word k of a two-tone bitmap row of `bytes` bytes, bit 63 its leftmost
// column; past the row's end it reads 0.
inline uint64_t RowWord(const uint8_t* row, size_t bytes, size_t k) {
  if (8 * k + 8 <= bytes) return LoadBigEndian64(row + 8 * k);
  if (8 * k >= bytes) return 0;
  uint8_t tail[8] = {};
  std::memcpy(tail, row + 8 * k, bytes - 8 * k);
  return LoadBigEndian64(tail);
}

// Shrinking (or copying at the natural size), where every destination
// column has a span of its own: the source columns where the clip's spans
// start, per word of the source row. The destination row is then those
// columns' folded values, one after the other.
struct CompactPlan {
  size_t firstWord = 0;          // the source row's word the first mask is for
  std::vector<uint64_t> masks;   // bit 63 - c % 64: column c starts a span taken
  std::vector<uint8_t> counts;   // how many in each
};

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

#ifdef SCRIBEPLOT_BIT_GATHER
// One destination row from one source row of `bytes` bytes, in one pass:
// each source word is folded with the one after it (FoldWord; no fold when
// shortest is 1 and not mixed), its span starts gathered, and the bits
// appended to target from column startColumn on (the bits in front of it
// are left 0, for the caller's mask).
template <bool keepWhite, bool mixed>
__attribute__((target("bmi2"))) void CompactRow(const uint8_t* row, size_t bytes, const CompactPlan& plan,
                                                 int32_t shortest, const uint64_t* longer, int32_t startColumn,
                                                 uint8_t* target) {
  uint8_t* out = target + 8 * static_cast<size_t>(startColumn >> 6);
  uint64_t held = 0;              // bits not yet stored, right-aligned
  int heldBits = startColumn & 63;
  size_t k = plan.firstWord;
  const size_t whole = bytes / 8;  // words read straight from the row
  uint64_t next = RowWord(row, bytes, k);
  for (size_t i = 0; i < plan.masks.size(); ++i, ++k) {
    const uint64_t here = next;
    next = k + 1 < whole ? LoadBigEndian64(row + 8 * (k + 1)) : RowWord(row, bytes, k + 1);
    const uint64_t v = FoldWord<keepWhite>(here, next, shortest, mixed, longer[1 + k]);
    const uint64_t got = _pext_u64(v, plan.masks[i]);
    const int n = plan.counts[i];
    const int total = heldBits + n;
    if (total < 64) {
      held = (held << n) | got;
      heldBits = total;
      continue;
    }
    const int rest = total - 64;  // of got's bits, those for the next word
    const uint64_t word = (heldBits ? held << (64 - heldBits) : 0) | (got >> rest);
    StoreBigEndian64(out, word);
    out += 8;
    held = rest ? got & ((uint64_t{1} << rest) - 1) : 0;
    heldBits = rest;
  }
  if (heldBits) StoreBigEndian64(out, held << (64 - heldBits));
}

__attribute__((target("bmi2"))) void CompactRowOf(bool keepWhite, bool mixed, const uint8_t* row, size_t bytes,
                                                   const CompactPlan& plan, int32_t shortest, const uint64_t* longer,
                                                   int32_t startColumn, uint8_t* target) {
  if (keepWhite) {
    if (mixed)
      CompactRow<true, true>(row, bytes, plan, shortest, longer, startColumn, target);
    else
      CompactRow<true, false>(row, bytes, plan, shortest, longer, startColumn, target);
  } else if (mixed) {
    CompactRow<false, true>(row, bytes, plan, shortest, longer, startColumn, target);
  } else {
    CompactRow<false, false>(row, bytes, plan, shortest, longer, startColumn, target);
  }
}
#else
void CompactRowOf(bool, bool, const uint8_t*, size_t, const CompactPlan&, int32_t, const uint64_t*, int32_t,
                  uint8_t*) {}
#endif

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
// windows. A destination row that takes the same source rows as the one
// before it is copied from it. False (nothing drawn) when a span reaches
// outside the source bitmap; the caller then draws pixel by pixel.
bool StretchMonoByWords(const BitmapObject& source, BitmapObject& out, const Box& clip, int32_t x,
                        int32_t y, int32_t height, int32_t fromY, int32_t fromHeight, int16_t mode,
                        const std::vector<int32_t>& colFirst, const std::vector<int32_t>& colLast) {
  const bool keepWhite = mode == WHITEONBLACK;
  const bool firstOnly = mode == COLORONCOLOR;
  const int32_t columns = clip.right - clip.left;
  if (columns <= 0) return false;
  int32_t shortest = INT32_MAX, longest = 0;
  for (int32_t dx = clip.left; dx < clip.right; ++dx) {
    const int32_t i = dx - x;
    const int32_t span = firstOnly ? 1 : colLast[i] - colFirst[i];
    if (colFirst[i] < 0 || colFirst[i] + span > source.width) return false;
    shortest = std::min(shortest, span);
    longest = std::max(longest, span);
  }
  if (longest > shortest + 1 || longest > 63) return false;

  const size_t sourceWords = static_cast<size_t>(source.width + 63) / 64;
  // Source columns where a span one longer than the shortest starts.
  BitRow longer(sourceWords + 3, 0);
  if (longest > shortest)
    for (int32_t dx = clip.left; dx < clip.right; ++dx) {
      const int32_t i = dx - x;
      if (colLast[i] - colFirst[i] == longest)
        longer[1 + (colFirst[i] >> 6)] |= uint64_t{1} << (63 - (colFirst[i] & 63));
    }

  const size_t firstWord = static_cast<size_t>(clip.left >> 6);
  const size_t lastWord = static_cast<size_t>((clip.right - 1) >> 6);
  GatherPlan plan;
  const bool instructions = bitGatherAllowed.load(std::memory_order_relaxed) && ProcessorGathersBitsFast();
  CompactPlan compactPlan;
  const bool compact = instructions && PlanCompact(clip, x, colFirst, compactPlan);
  bool gather = instructions && !compact && PlanGather(clip, x, colFirst, firstWord, lastWord, plan);

  // The windows of every destination word the clip touches: the distance
  // from a column to the start of its span, and the columns at it.
  struct Window {
    size_t word;  // the window is bits [shift, shift + 64) of words word, word + 1 of the row
    int shift;
    uint64_t mask;
  };
  std::vector<Window> windows;
  std::vector<size_t> wordWindows(lastWord - firstWord + 2, 0);
  for (size_t k = firstWord; k <= lastWord; ++k) {
    wordWindows[k - firstWord] = windows.size();
    const int32_t c1 = std::min<int32_t>(static_cast<int32_t>(64 * k + 64), clip.right);
    for (int32_t c = std::max<int32_t>(static_cast<int32_t>(64 * k), clip.left); c < c1;) {
      const int64_t offset = int64_t{colFirst[c - x]} - c;
      uint64_t mask = 0;
      for (; c < c1 && int64_t{colFirst[c - x]} - c == offset; ++c) mask |= uint64_t{1} << (63 - (c & 63));
      const int64_t at = 64 * static_cast<int64_t>(k) + offset + 64;  // + the spare word in front
      windows.push_back(Window{static_cast<size_t>(at >> 6), static_cast<int>(at & 63), mask});
    }
  }
  wordWindows.back() = windows.size();
  // Near the natural size a word takes one or two windows, and those are
  // quicker than the gather.
  if (gather && windows.size() <= plan.pieces.size()) gather = false;

  std::vector<uint8_t> row(sourceWords * 8 + 8, 0);  // the combined source rows
  BitRow bits(sourceWords + 3, 0), folded(sourceWords + 3, 0);
  std::vector<uint8_t> target((lastWord + 1) * 8, 0);
  const int32_t firstByte = clip.left >> 3, lastByte = (clip.right - 1) >> 3;
  const bool fold = !firstOnly && longest > 1;

  int32_t lastR0 = -1, lastR1 = -1;
  for (int32_t dy = clip.top; dy < clip.bottom; ++dy) {
    int32_t r0, r1;
    SourceRange(dy - y, height, fromHeight, fromY, &r0, &r1);
    if (firstOnly) r1 = r0 + 1;
    if (r0 != lastR0 || r1 != lastR1) {
      lastR0 = r0;
      lastR1 = r1;
      const bool oneRow = r1 - r0 == 1 && r0 >= 0 && r0 < source.height;
      if (compact) {
        const uint8_t* src = row.data();
        if (oneRow)
          src = source.bits.data() + static_cast<size_t>(r0) * source.widthBytes;
        else
          CombineSourceRows(source, r0, r1, keepWhite, row);
        CompactRowOf(keepWhite, longest > shortest, src, static_cast<size_t>(source.widthBytes), compactPlan,
                     shortest, longer.data(), clip.left, target.data());
      } else if (oneRow) {
        // One source row: its words straight from the bitmap.
        const uint8_t* src = source.bits.data() + static_cast<size_t>(r0) * source.widthBytes;
        for (size_t k = 0; k < sourceWords; ++k)
          bits[1 + k] = RowWord(src, static_cast<size_t>(source.widthBytes), k);
      } else {
        // The source rows this destination row takes, combined bytewise.
        CombineSourceRows(source, r0, r1, keepWhite, row);
        for (size_t k = 0; k < sourceWords; ++k) bits[1 + k] = LoadBigEndian64(row.data() + 8 * k);
      }
      const uint64_t* from = bits.data();
      if (compact) {
        // put together above
      } else if (fold) {
        if (keepWhite)
          FoldSpans<true>(bits.data(), folded.data(), sourceWords, shortest, longest > shortest, longer.data());
        else
          FoldSpans<false>(bits.data(), folded.data(), sourceWords, shortest, longest > shortest, longer.data());
        from = folded.data();
      }
      if (compact) {
      } else if (gather) {
        GatherRow(from, plan, firstWord, target.data());
      } else {
        const Window* w = windows.data();
        for (size_t k = firstWord; k <= lastWord; ++k) {
          uint64_t v = 0;
          for (const Window* end = windows.data() + wordWindows[k - firstWord + 1]; w < end; ++w)
            v |= ((from[w->word] << w->shift) | ((from[w->word + 1] >> 1) >> (63 - w->shift))) & w->mask;
          StoreBigEndian64(target.data() + 8 * k, v);
        }
      }
    }
    // Into the bitmap's row, the clip's columns only.
    uint8_t* to = out.bits.data() + static_cast<size_t>(dy) * out.widthBytes;
    const uint8_t headMask = static_cast<uint8_t>(0xFF >> (clip.left & 7));
    const uint8_t tailMask = static_cast<uint8_t>(0xFF << (7 - ((clip.right - 1) & 7)));
    if (firstByte == lastByte) {
      const uint8_t m = headMask & tailMask;
      to[firstByte] = static_cast<uint8_t>((to[firstByte] & ~m) | (target[firstByte] & m));
      continue;
    }
    to[firstByte] = static_cast<uint8_t>((to[firstByte] & ~headMask) | (target[firstByte] & headMask));
    if (lastByte - firstByte > 1)
      std::memcpy(to + firstByte + 1, target.data() + firstByte + 1, static_cast<size_t>(lastByte - firstByte - 1));
    to[lastByte] = static_cast<uint8_t>((to[lastByte] & ~tailMask) | (target[lastByte] & tailMask));
  }
  return true;
}

// Two tones to two tones, a byte at a time where it can: the source rows a
// destination row takes are combined bytewise (AND keeps black, OR keeps
// white), then each destination pixel combines the bits of its columns.
void StretchMono(const BitmapObject& source, BitmapObject& out, const Box& clip, int32_t x, int32_t y,
                 int32_t height, int32_t fromY, int32_t fromHeight, int16_t mode,
                 const std::vector<int32_t>& colFirst, const std::vector<int32_t>& colLast) {
  const size_t rowBytes = static_cast<size_t>(source.widthBytes);
  // One byte more than a row, always white: where columns outside the
  // source bitmap read.
  std::vector<uint8_t> row(rowBytes + 1, 0xFF);
  const int32_t outside = static_cast<int32_t>(rowBytes) * 8;
  auto column = [&](int32_t sx) { return (sx < 0 || sx >= source.width) ? outside : sx; };
  const bool keepWhite = mode == WHITEONBLACK;
  const bool firstOnly = mode == COLORONCOLOR;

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
    SourceRange(dy - y, height, fromHeight, fromY, &r0, &r1);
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

// Glyph rows are drawn in pieces of 56 pixels (7 bytes), each shifted by up
// to 7 pixels inside one 64-bit word.
constexpr int32_t kPieceBytes = 7;

int32_t PiecesOf(const platform::Glyph& g) { return (g.rowBytes + kPieceBytes - 1) / kPieceBytes; }

// The glyph's rows as pieces: piece c of row r (bytes 7c to 7c + 6 of the
// row) in the high 56 bits of word r x pieces + c.
const std::vector<uint64_t>& WideRowsOf(const platform::Glyph& g) {
  if (g.wideRows.empty() && g.height > 0 && g.rowBytes > 0) {
    const int32_t pieces = PiecesOf(g);
    g.wideRows.resize(static_cast<size_t>(g.height) * pieces);
    for (int32_t r = 0; r < g.height; ++r) {
      const uint8_t* from = g.bits.data() + static_cast<size_t>(r) * g.rowBytes;
      for (int32_t c = 0; c < pieces; ++c) {
        uint64_t v = 0;
        for (int32_t k = 0; k < kPieceBytes && c * kPieceBytes + k < g.rowBytes; ++k)
          v |= uint64_t{from[c * kPieceBytes + k]} << (56 - 8 * k);
        g.wideRows[static_cast<size_t>(r) * pieces + c] = v;
      }
    }
  }
  return g.wideRows;
}

// Combines rows of ink pieces, each shifted right by `shift` pixels, with
// the eight bitmap bytes from piece c's first byte of each row. The eight
// bytes of neighbouring pieces overlap by one; ink only sets (or only
// clears) bits, so the order does not matter.
template <bool InkWhite>
void BlitWideRows(uint8_t* to, size_t stride, const uint64_t* ink, int32_t rows, int32_t pieces, int shift) {
  if (pieces == 1) {  // the usual glyph: one word a row
    for (int32_t r = 0; r < rows; ++r) {
      uint8_t* const row = to + static_cast<size_t>(r) * stride;
      const uint64_t d = LoadBigEndian64(row);
      const uint64_t v = ink[r] >> shift;
      StoreBigEndian64(row, InkWhite ? d | v : d & ~v);
    }
    return;
  }
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* const row = to + static_cast<size_t>(r) * stride;
    const uint64_t* const rowInk = ink + static_cast<size_t>(r) * pieces;
    for (int32_t c = 0; c < pieces; ++c) {
      uint8_t* at = row + c * kPieceBytes;
      const uint64_t d = LoadBigEndian64(at);
      const uint64_t v = rowInk[c] >> shift;
      StoreBigEndian64(at, InkWhite ? d | v : d & ~v);
    }
  }
}

// Draws rows [r0, r1) of a glyph that lies wholly inside the clip
// horizontally into a two-tone bitmap: each glyph row is shifted into place
// a 56-pixel piece at a time and combined with the bitmap bytes it covers.
// Ink sets bits (white ink) or clears them (black ink). The glyph's bits
// past its width are 0, so nothing changes right of the glyph; bytes past
// the row's end are written back unchanged, so only the bitmap's end needs
// a guard: rows whose last eight bytes would pass it go a byte at a time.
void BlitGlyphRows(BitmapObject& bm, const platform::Glyph& g, int32_t gx, int32_t gy, int32_t r0,
                   int32_t r1, bool inkWhite) {
  if (g.rowBytes <= 0 || r0 >= r1) return;
  const int shift = gx & 7;
  const size_t stride = static_cast<size_t>(bm.widthBytes);
  // Rows are addressed from row r0, the first drawn: the clip keeps it and
  // column gx inside the bitmap, while the glyph's own top row may lie above
  // it (and an address there does not exist).
  const size_t startOffset = static_cast<size_t>(gy + r0) * stride + static_cast<size_t>(gx >> 3);
  uint8_t* const start = bm.bits.data() + startOffset;
  const std::vector<uint64_t>& wide = WideRowsOf(g);
  const int32_t pieces = PiecesOf(g);
  const size_t reach = static_cast<size_t>(pieces - 1) * kPieceBytes + 8;
  int32_t whole = r1;
  while (whole > r0 && startOffset + static_cast<size_t>(whole - 1 - r0) * stride + reach > bm.bits.size()) --whole;
  if (whole > r0) {
    const uint64_t* ink = wide.data() + static_cast<size_t>(r0) * pieces;
    if (inkWhite)
      BlitWideRows<true>(start, stride, ink, whole - r0, pieces, shift);
    else
      BlitWideRows<false>(start, stride, ink, whole - r0, pieces, shift);
  }
  const size_t size = bm.bits.size();
  for (int32_t r = std::max(whole, r0); r < r1; ++r) {
    for (int32_t c = 0; c < pieces; ++c) {
      const size_t at = startOffset + static_cast<size_t>(r - r0) * stride + static_cast<size_t>(c) * kPieceBytes;
      const uint64_t ink = wide[static_cast<size_t>(r) * pieces + c] >> shift;
      for (size_t k = 0; k < 8 && at + k < size; ++k) {
        uint8_t& to = bm.bits[at + k];
        const uint8_t b = static_cast<uint8_t>(ink >> (56 - 8 * k));
        to = inkWhite ? static_cast<uint8_t>(to | b) : static_cast<uint8_t>(to & ~b);
      }
    }
  }
}

// Draws rows [r0, r1) of a glyph pixel by pixel, each cut to the clip: for
// a glyph that meets the clip's left or right edge, and for colour bitmaps.
void PlotGlyphRows(BitmapObject& bm, const platform::Glyph& g, int32_t gx, int32_t gy, int32_t r0,
                   int32_t r1, const Box& clip, COLORREF ink, bool monoInkWhite) {
  for (int32_t r = r0; r < r1; ++r) {
    const int32_t py = gy + r;
    const uint8_t* row = g.bits.data() + static_cast<size_t>(r) * g.rowBytes;
    for (int32_t k = 0; k < g.rowBytes; ++k) {
      uint8_t v = row[k];
      if (!v) continue;
      for (int32_t b = 0; b < 8; ++b) {
        if (!((v >> (7 - b)) & 1)) continue;
        const int32_t col = k * 8 + b;
        if (col >= g.width) break;
        const int32_t px = gx + col;
        if (px < clip.left || px >= clip.right) continue;
        if (bm.mono)
          SetMonoBit(bm, px, py, monoInkWhite);
        else
          bm.pixels[static_cast<size_t>(py) * bm.width + px] = ink;
      }
    }
  }
}

}  // namespace

void platform::UseBitGatherInstructions(bool on) { bitGatherAllowed.store(on); }

bool platform::GathersBitsWithInstructions() { return bitGatherAllowed.load() && ProcessorGathersBitsFast(); }

HBITMAP CreateBitmap(int16_t width, int16_t height, UINT planes, UINT bitsPerPixel,
                     const void* bits) {
  if (platform::FaultHit(platform::Fault::CreateBitmap)) return 0;
  if (width < 0 || height < 0 || planes != 1 || bitsPerPixel != 1) return 0;
  BitmapObject bm;
  bm.width = width;
  bm.height = height;
  bm.widthBytes = MonoRowBytes(width);
  bm.mono = true;
  const size_t bytes = static_cast<size_t>(bm.widthBytes) * static_cast<size_t>(height);
  if (!FitsInMemory(bytes)) return 0;
  try {
    bm.bits.resize(bytes);  // zero, untouched until drawn
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (bits && bytes) std::memcpy(bm.bits.data(), bits, bytes);
  return platform::NewGdiObject(std::move(bm));
}

LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* bits) {
  if (platform::FaultHit(platform::Fault::GetBitmapBits)) return 0;
  BitmapObject* bm = platform::BitmapOf(bitmap);
  if (!bm || !bits || bytes <= 0) return 0;
  if (bm->mono) {
    size_t n = std::min(static_cast<size_t>(bytes), bm->bits.size());
    std::memcpy(bits, bm->bits.data(), n);
    return static_cast<LONG>(n);
  }
  // Colour: each pixel as four bytes, 0x00BBGGRR little-endian.
  size_t n = std::min(static_cast<size_t>(bytes), bm->pixels.size() * 4);
  BYTE* out = static_cast<BYTE*>(bits);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<BYTE>(bm->pixels[i / 4] >> (8 * (i % 4)));
  return static_cast<LONG>(n);
}

const BYTE* PeekBitmapBits(HBITMAP bitmap) {
  if (platform::FaultHit(platform::Fault::GetBitmapBits)) return nullptr;
  BitmapObject* bm = platform::BitmapOf(bitmap);
  if (!bm || !bm->mono || bm->bits.empty()) return nullptr;
  return bm->bits.data();
}

BOOL PatBlt(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, DWORD rop) {
  DeviceContext* c = platform::DeviceContextOf(dc);
  if (!c || rop != PATCOPY) return FALSE;
  BitmapObject* bm = platform::TargetOf(*c);
  if (!bm) return TRUE;  // nothing to draw on
  platform::BrushObject* brush = platform::BrushOf(c->brush ? c->brush : GetStockObject(WHITE_BRUSH));
  if (!brush || brush->null) return TRUE;
  Box box{x, y, int32_t{x} + width, int32_t{y} + height};
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.top > box.bottom) std::swap(box.top, box.bottom);
  FillBox(*bm, Intersect(box, DrawableBox(*c, *bm)), brush->color);
  return TRUE;
}

BOOL TextOut(HDC dc, int16_t x, int16_t y, const char* text, int16_t count) {
  DeviceContext* c = platform::DeviceContextOf(dc);
  if (!c || !text || count < 0) return FALSE;
  const platform::FontFace* face = FaceFor(*c);
  if (!face) return FALSE;
  BitmapObject* bm = platform::TargetOf(*c);
  if (!bm) return TRUE;
  const Box clip = DrawableBox(*c, *bm);
  if (clip.Empty() || count == 0) return TRUE;

  // One glyph per character of the (UTF-8) text.
  const std::vector<const platform::Glyph*> glyphs = platform::GlyphRun(*face, text, count);
  int32_t width = 0;
  for (const platform::Glyph* g : glyphs) width += g->advance;
  if (c->bkMode == OPAQUE) {
    Box cell{x, y, int32_t{x} + width, int32_t{y} + face->Metrics().tmHeight};
    FillBox(*bm, Intersect(cell, clip), c->bkColor);
  }

  const COLORREF ink = c->textColor;
  const bool monoInkWhite = IsLight(ink);
  int32_t pen = x;
  for (const platform::Glyph* glyph : glyphs) {
    const platform::Glyph& g = *glyph;
    const int32_t gx = pen + g.left;
    const int32_t gy = int32_t{y} + g.top;
    pen += g.advance;
    if (gx >= clip.right || gx + g.width <= clip.left || gy >= clip.bottom ||
        gy + g.height <= clip.top)
      continue;
    const int32_t r0 = std::max<int32_t>(0, clip.top - gy);
    const int32_t r1 = std::min<int32_t>(g.height, clip.bottom - gy);
    if (bm->mono && gx >= clip.left && gx + g.width <= clip.right)
      BlitGlyphRows(*bm, g, gx, gy, r0, r1, monoInkWhite);
    else
      PlotGlyphRows(*bm, g, gx, gy, r0, r1, clip, ink, monoInkWhite);
  }
  return TRUE;
}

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
  const int16_t mode = dst->stretchMode;

  // Pixels of the source as colours (two tones as black and white); outside
  // the source bitmap it reads white.
  auto sourcePixel = [&](int32_t sx, int32_t sy) -> COLORREF {
    if (sx < 0 || sy < 0 || sx >= source.width || sy >= source.height) return 0x00FFFFFF;
    if (source.mono) return MonoBit(source, sx, sy) ? 0x00FFFFFF : 0;
    return source.pixels[static_cast<size_t>(sy) * source.width + sx];
  };
  auto combine = [&](COLORREF a, COLORREF b) -> COLORREF {
    if (mode == WHITEONBLACK) return a | b;
    if (mode == COLORONCOLOR) return a;
    return a & b;  // BLACKONWHITE: black wins
  };
  auto deliver = [&](COLORREF v) -> COLORREF {
    if (source.mono && !out->mono) return v ? dst->bkColor : dst->textColor;
    if (!source.mono && out->mono) return v == (src->bkColor & 0x00FFFFFF) ? 0x00FFFFFF : 0;
    return v;
  };

  std::vector<int32_t> colFirst(width), colLast(width);
  for (int32_t i = 0; i < width; ++i) {
    SourceRange(i, width, fromWidth, fromX, &colFirst[i], &colLast[i]);
  }
  if (source.mono && out->mono) {
    if (!StretchMonoByWords(source, *out, clip, x, y, height, fromY, fromHeight, mode, colFirst, colLast))
      StretchMono(source, *out, clip, x, y, height, fromY, fromHeight, mode, colFirst, colLast);
    return TRUE;
  }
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
      SetPixel(*out, dx, dy, deliver(v));
    }
  }
  return TRUE;
}

BOOL BitBlt(HDC to, int16_t x, int16_t y, int16_t width, int16_t height, HDC from, int16_t fromX,
            int16_t fromY, DWORD rop) {
  return StretchBlt(to, x, y, width, height, from, fromX, fromY, width, height, rop);
}

HBITMAP CreateBitmapIndirect(const BITMAP* description) {
  if (!description) return 0;
  if (description->bmBitsPixel == 1 && description->bmPlanes == 1)
    return CreateBitmap(description->bmWidth, description->bmHeight, 1, 1, nullptr);
  if (platform::FaultHit(platform::Fault::CreateBitmap)) return 0;
  const int32_t width = description->bmWidth, height = description->bmHeight;
  if (width < 0 || height < 0) return 0;
  BitmapObject bm;
  if (!MakeColourBitmap(width, height, 0x00FFFFFF, bm)) return 0;
  return platform::NewGdiObject(std::move(bm));
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const void* info, UINT usage) {
  if (platform::FaultHit(platform::Fault::CreateDIBitmap)) return 0;
  if (!header || usage != DIB_RGB_COLORS || header->biCompression != 0) return 0;
  const int64_t width = header->biWidth;
  const int64_t height = header->biHeight < 0 ? -int64_t{header->biHeight} : header->biHeight;
  const uint16_t depth = header->biBitCount;
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return 0;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) return 0;
  BitmapObject bm;
  if (!MakeColourBitmap(static_cast<int32_t>(width), static_cast<int32_t>(height), 0, bm)) return 0;

  if ((init & CBM_INIT) && bits) {
    // The colour table follows the information header in the info block.
    COLORREF table[256] = {};
    int entries = 0;
    if (depth <= 8) {
      if (!info) return 0;
      const BYTE* p = static_cast<const BYTE*>(info);
      DWORD infoSize = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
      entries = header->biClrUsed ? static_cast<int>(std::min<DWORD>(header->biClrUsed, 256)) : 1 << depth;
      const BYTE* rgb = p + infoSize;
      for (int i = 0; i < entries; ++i) table[i] = RGB(rgb[4 * i + 2], rgb[4 * i + 1], rgb[4 * i]);
    }
    const size_t rowBytes = static_cast<size_t>(((width * depth + 31) / 32) * 4);
    const BYTE* rows = static_cast<const BYTE*>(bits);
    const bool bottomUp = header->biHeight > 0;
    for (int64_t r = 0; r < height; ++r) {
      const BYTE* row = rows + static_cast<size_t>(r) * rowBytes;
      COLORREF* to = bm.pixels.data() + static_cast<size_t>(bottomUp ? height - 1 - r : r) * width;
      for (int64_t x = 0; x < width; ++x) {
        COLORREF c = 0;
        switch (depth) {
          case 1: c = table[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
          case 4: c = table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]; break;
          case 8: c = table[row[x]]; break;
          case 24: c = RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
          case 32: c = RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
        }
        to[x] = c;
      }
    }
  }
  return platform::NewGdiObject(std::move(bm));
}
