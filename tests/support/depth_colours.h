// The rows of the tests that go through the colour depths: a depth with the
// text and background colours to draw at it.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace testing_support {

struct DepthColours {
  uint16_t depth;
  COLORREF text, background;
};

// Every depth, black on white at 1 bit and colours of its own at each other.
inline constexpr DepthColours kEveryDepth[] = {
    {1, RGB(0, 0, 0), RGB(255, 255, 255)},
    {4, RGB(200, 0, 0), RGB(255, 255, 200)},
    {8, RGB(0, 0, 128), RGB(230, 230, 230)},
    {24, RGB(10, 120, 30), RGB(250, 240, 250)},
};

}  // namespace testing_support
