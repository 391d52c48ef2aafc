// Which characters can continue a grapheme cluster (CanContinueCluster):
// the text loader asks the clusters of a full line only for those, so the
// answer must hold for every character after every kind of cluster.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/text_runs.h"

namespace {

// Ends of clusters of every kind that GraphemeStarts joins a character to.
const std::vector<std::u32string>& Contexts() {
  static const std::vector<std::u32string> contexts = {
      U"a",
      U"e\u0301",                // a letter and its mark
      U"a\u200D",                // a ZWJ after a letter
      U"\U0001F468\u200D",       // a pictograph and a ZWJ
      U"\u00A9\uFE0F\u200D",     // a pictograph, a variation selector, a ZWJ
      U"\u1100",                 // Hangul L
      U"\u1161",                 // V
      U"\u11A8",                 // T
      U"\uAC00",                 // LV
      U"\uAC01",                 // LVT
      U"\U0001F1EB",             // one regional indicator
      U"\r",                     // a control
  };
  return contexts;
}

// True when c, after context, belongs to the cluster the context ends with.
bool Joins(const std::u32string& context, char32_t c) {
  std::u32string text = context;
  text += c;
  const std::vector<size_t> starts = platform::GraphemeStarts(text.data(), text.size());
  return starts.back() != context.size();
}

TEST(Grapheme, ACharacterThatCannotContinueAClusterBeginsOneAfterEveryKindOfCluster) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    bool joinsOne = false;
    for (const std::u32string& context : Contexts()) {
      const bool joins = Joins(context, c);
      joinsOne = joinsOne || joins;
      if (joins && !CanContinueCluster(c)) {
        ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c) << " joins a cluster but is said not to";
        return;
      }
    }
    // And the other way: a character said to continue one does so after
    // some cluster, so that no character is sent the slow way for nothing.
    if (CanContinueCluster(c)) {
      if (!joinsOne) {
        ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c) << " is said to continue a cluster but never does";
        return;
      }
    }
  }
}

}  // namespace
