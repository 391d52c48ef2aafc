// The bit gather kernels of the two-tone stretch: BMI2's PEXT and PDEP put
// a destination word together in a few steps whatever the scale.
//
// Supports: x86-64 built with GCC or Clang, the instructions chosen while
// running (ProcessorGathersBitsFast) and compiled for them here alone, so
// that the rest of the program runs on any x86-64.
// Does not support: other processors, nor a build with another compiler;
// there ProcessorGathersBitsFast is false and the word path of
// raster_stretch.cpp does without.

#include "platform/raster_stretch.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#define SCRIBEPLOT_BIT_GATHER 1
#endif

namespace platform::raster {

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

namespace {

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

}  // namespace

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

bool ProcessorGathersBitsFast() { return false; }
void GatherRow(const uint64_t*, const GatherPlan&, size_t, uint8_t*) {}
void CompactRowOf(bool, bool, const uint8_t*, size_t, const CompactPlan&, int32_t, const uint64_t*, int32_t,
                  uint8_t*) {}

#endif

}  // namespace platform::raster
