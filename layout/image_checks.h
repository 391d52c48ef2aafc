// The checks that come before an image is made. Save, Copy and Print ask
// CheckImageCanBeMade right after their selection check; the layout colours
// the indicators by the same rules; scribeplot-render lists the problems.
//
// The rules, in the order they are checked:
//  - no room: page sizing is on and the page is 0 pixels wide or less, its
//    margins leave 0 pixels or less between them, or a margin is below 0
//    (the text would start off the page) (message 66);
//  - too large: a figure of the layout would pass the 16-bit limit of 32767
//    pixels and is held there (message 65, with the size it would have);
//  - blank: the text and the background colour the image would use are the
//    same colour (message 67).
// With nothing selected no rule applies (the selection check comes first).
#pragma once

#include <vector>

#include "state/app_state.h"

bool ImageHasNoRoom(const AppState& state);
bool ImageIsTooLarge(const AppState& state);
bool ImageIsBlank(const AppState& state);

// Every refusal that applies, as ResultPairs, in the order above; empty when
// the image can be made.
std::vector<DWORD> ImageProblems(const AppState& state);
// The first refusal that applies, or kResultOk.
DWORD CheckImageCanBeMade(const AppState& state);
// As Save, Copy and Print ask it: shows the refusal (stop icon)
// and returns it; kResultOk when the image can be made.
DWORD CheckAndReportImage(const AppState& state, HWND owner);
