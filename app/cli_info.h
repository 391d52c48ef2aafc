// The figures that scribeplot-render --info prints: those the six size
// windows show, the layout and rating behind them, the font and the settings.
#pragma once

#include "state/app_state.h"
#include "app/cli_json.h"

#include <cstdint>
#include <string>
#include <vector>

// The rating colour's name: "green", "dark green", "yellow" or "off" (the
// button face, and any colour that is none of the rating colours).
const char* RatingColorName(const AppState& state, COLORREF color);

// One JSON object with the keys source, selected, logical, display, saved,
// printed, page, layout, measured, rating, font (with the face asked for and
// the one matched), settings, problems, from `state` as
// RecomputeLayout left it. listFontPoints is the point size the main window
// shows for the list font (control 1090).
// With `file`, a first member "file" names the text (a run of several).
// With `pages`, "saved" ends with "pages": the height of each page the
// image is saved in (one, the whole image, without --page-height).
JsonValue CollectInfo(const AppState& state, unsigned listFontPoints,
                      const std::string* file = nullptr, const std::vector<int32_t>* pages = nullptr);
