#include "layout/wrap_lines.h"

#include <cstdint>


namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int WidthOf(HDC dc, const char* text, int length) {
  if (length <= 0) return 0;
  if (length > 32767) length = 32767;
  return LOWORD(GetTextExtent(dc, text, static_cast<int16_t>(length)));
}

}  // namespace

std::vector<int> ClusterBoundaries(const char* text, int length) {
  std::vector<int> places;
  if (length > 0)
    for (size_t start : GraphemeBreaks(text, static_cast<size_t>(length))) places.push_back(static_cast<int>(start));
  places.push_back(length);
  return places;
}

std::vector<LinePiece> WrapLine(HDC dc, const char* text, int length, int width) {
  std::vector<LinePiece> pieces;
  if (length <= 0 || width <= 0 || WidthOf(dc, text, length) <= width) {
    pieces.push_back({0, length > 0 ? length : 0});
    return pieces;
  }
  const std::vector<int> places = ClusterBoundaries(text, length);
  // A blank is a place to break only as a cluster of its own (a blank that
  // carries a mark is part of what is drawn).
  std::vector<bool> boundary(static_cast<size_t>(length) + 1, false);
  for (int p : places) boundary[static_cast<size_t>(p)] = true;
  auto blankAt = [&](int q) {
    return IsBlank(text[q]) && boundary[static_cast<size_t>(q)] && boundary[static_cast<size_t>(q) + 1];
  };
  size_t from = 0;  // index into places of the piece's first cluster
  while (places[from] < length) {
    const int start = places[from];
    if (WidthOf(dc, text + start, length - start) <= width) {
      pieces.push_back({start, length - start});
      break;
    }
    // The most clusters that fit, by halving (at least one: a cluster wider
    // than the width stands alone and is cut at the margin).
    size_t low = from + 1, high = places.size() - 1;
    while (low < high) {
      size_t mid = (low + high + 1) / 2;
      if (WidthOf(dc, text + start, places[mid] - start) <= width)
        low = mid;
      else
        high = mid - 1;
    }
    const int fitEnd = places[low];
    // The last run of blanks that begins after something not blank and at
    // or before the margin: the piece ends before it and the next begins
    // after it. Blanks that only indent the piece are no place to break.
    int blank = -1;
    for (int q = fitEnd < length ? fitEnd : length - 1; q > start; --q) {
      if (blankAt(q) && !blankAt(q - 1)) {
        blank = q;
        break;
      }
    }
    int end = fitEnd, next = fitEnd;
    if (blank > start) {
      end = blank;
      next = blank;
      while (next < length && blankAt(next)) ++next;
    }
    pieces.push_back({start, end - start});
    if (next >= length) break;
    while (places[from] < next) ++from;
  }
  return pieces;
}
