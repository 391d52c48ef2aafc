// The colour depths an image is made at, the depth buttons of the "Change
// Colors" dialog that stand for them, and what a two-tone image makes of a
// colour. The dialog, the settings file and the command-line tool all go by
// these rules.
#pragma once

#include "platform/win_types.h"
#include "state/ids.h"

// The depth of depth button `id` (IDC_MONOCHROME to IDC_24BIT): 1, 4, 8 or 24; any other id
// gives 1.
constexpr uint16_t DepthOfButton(int16_t id) {
  constexpr uint16_t kDepths[] = {1, 4, 8, 24};  // by button id - IDC_MONOCHROME
  return id >= IDC_MONOCHROME && id <= IDC_24BIT ? kDepths[id - IDC_MONOCHROME] : 1;
}

// The depth button of a depth: 24, 8 and 4 bits have their own, every other
// depth shows as Monochrome.
constexpr int16_t ButtonOfDepth(uint16_t depth) {
  switch (depth) {
    case 24: return IDC_24BIT;
    case 8: return IDC_256COLOR;
    case 4: return IDC_16COLOR;
    default: return IDC_MONOCHROME;
  }
}

// A colour as a two-tone image shows it: black stays black, anything else
// becomes white.
constexpr COLORREF MonochromeColor(COLORREF color) { return color == 0 ? 0 : 0x00FFFFFF; }
