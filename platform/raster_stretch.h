// The two-tone stretch's word pieces that raster_stretch.cpp and the bit
// gather kernels of raster_bmi2.cpp share: the gather and compact plans
// (made by raster_stretch.cpp, run by the kernels) and the word fold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/raster_internal.h"

namespace platform::raster {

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

// Shrinking (or copying at the natural size), where every destination
// column has a span of its own: the source columns where the clip's spans
// start, per word of the source row. The destination row is then those
// columns' folded values, one after the other.
struct CompactPlan {
  size_t firstWord = 0;          // the source row's word the first mask is for
  std::vector<uint64_t> masks;   // bit 63 - c % 64: column c starts a span taken
  std::vector<uint8_t> counts;   // how many in each
};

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

// Word k of a two-tone bitmap row of `bytes` bytes, bit 63 its leftmost
// column; past the row's end it reads 0.
inline uint64_t RowWord(const uint8_t* row, size_t bytes, size_t k) {
  if (8 * k + 8 <= bytes) return LoadBigEndian64(row + 8 * k);
  if (8 * k >= bytes) return 0;
  uint8_t tail[8] = {};
  std::memcpy(tail, row + 8 * k, bytes - 8 * k);
  return LoadBigEndian64(tail);
}

// raster_bmi2.cpp. Whether the processor has fast bit gather and scatter
// instructions (BMI2's PEXT and PDEP; the AMD processors before family 19h
// have them only in slow microcode); false where this build has no kernels
// for them, and then the two functions below are never called.
bool ProcessorGathersBitsFast();

// Puts the destination words together into target (bytes, big-endian
// words from firstWord on) from a folded row (a BitRow).
void GatherRow(const uint64_t* from, const GatherPlan& plan, size_t firstWord, uint8_t* target);

// One destination row from one source row of `bytes` bytes, in one pass:
// each source word is folded with the one after it (FoldWord; no fold when
// shortest is 1 and not mixed), its span starts gathered, and the bits
// appended to target from column startColumn on (the bits in front of it
// are left 0, for the caller's mask).
void CompactRowOf(bool keepWhite, bool mixed, const uint8_t* row, size_t bytes, const CompactPlan& plan,
                  int32_t shortest, const uint64_t* longer, int32_t startColumn, uint8_t* target);

}  // namespace platform::raster
