// The list box: its model of lines, selection, caret, top line and
// horizontal extent, and its LB_* procedure. Single and multiple selection,
// sorted insertion; a list refuses a line once the characters it stores
// would pass kListBoxCapacity. Lines are UTF-8 text and are counted in
// characters (a stray byte counts as one). Owner-drawn list boxes are not
// supported.
#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "platform/hook_points.h"
#include "platform/text_codec.h"
#include "platform/window_internal.h"

namespace platform {
namespace windowing {

// Tells the back end, when there is one, to show the list's new state; without one the model still
// works alone. Changes to the lines also raise m.version, while selection, top line and extent
// changes only call this.
void ListChanged(Window& w) {
  if (S().backend) S().backend->ListChanged(w);
}

namespace {

// Narrowing to 16 signed bits turns 0xFFFF into -1, which LB_INSERTSTRING takes as "at the end"
// and LB_SETCURSEL as "select nothing".
int16_t ListIndex(WPARAM wParam) { return static_cast<int16_t>(wParam); }

// Insertion and deletion must count a line the same way, or totalChars drifts from what the list
// holds.
size_t CharsOf(const std::string& line) { return TextCharCount(line.data(), line.size()); }

// Every check comes before the first write to the model, so a refused line leaves the list
// unchanged. With add set, index is ignored.
LRESULT ListInsert(Window& w, int16_t index, const char* text, bool add) {
  ListBoxModel& m = *w.list;
  if (FaultHit(Fault::ListBoxFull)) return LB_ERRSPACE;
  std::string line = text ? text : "";
  const size_t chars = CharsOf(line);
  // The limit of 32767 lines keeps the count and each index within int16_t. A line that brings the
  // total exactly to kListBoxCapacity still fits.
  if (m.items.size() >= 32767 || m.totalChars + chars > kListBoxCapacity) return LB_ERRSPACE;
  size_t at;
  if (add && (w.style & LBS_SORT)) {
    auto less = [](const std::string& a, const std::string& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
      });
    };
    // The new line goes after its equals: adding "apple" to "Apple", "Pear" gives index 1. The
    // binary search relies on the lines already being in this order.
    at = std::upper_bound(m.items.begin(), m.items.end(), line, less) - m.items.begin();
  } else if (add || index == -1) {
    at = m.items.size();
  } else {
    // An index equal to the line count appends: with 3 lines, 3 is accepted and 4 gives LB_ERR.
    if (index < -1 || static_cast<size_t>(index) > m.items.size()) return LB_ERR;
    at = static_cast<size_t>(index);
  }
  m.totalChars += chars;
  m.items.insert(m.items.begin() + static_cast<long>(at), std::move(line));
  // The selected flags run parallel to items, so both change at the same position; otherwise later
  // flags would belong to the wrong lines.
  m.selected.insert(m.selected.begin() + static_cast<long>(at), false);
  ++m.version;
  ListChanged(w);
  return static_cast<LRESULT>(at);
}

}  // namespace

LRESULT ListBoxProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowOf(h);
  if (!w || !w->list) return 0;
  ListBoxModel& m = *w->list;
  const bool multi = (w->style & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0;
  const int16_t count = static_cast<int16_t>(m.items.size());
  auto valid = [&](int16_t i) { return i >= 0 && i < count; };
  switch (message) {
    case LB_ADDSTRING:
      return ListInsert(*w, -1, reinterpret_cast<const char*>(lParam), true);
    case LB_INSERTSTRING:
      return ListInsert(*w, ListIndex(wParam), reinterpret_cast<const char*>(lParam), false);
    case LB_DELETESTRING: {
      int16_t i = ListIndex(wParam);
      if (!valid(i)) return LB_ERR;
      // Must come before the erase, as the count needs the line's text.
      m.totalChars -= CharsOf(m.items[i]);
      m.items.erase(m.items.begin() + i);
      m.selected.erase(m.selected.begin() + i);
      // A caret left past the end returns to the first line: with 3 lines and the caret at 2, any
      // deletion sets it to 0.
      if (m.caret >= static_cast<int16_t>(m.items.size())) m.caret = 0;
      ++m.version;
      ListChanged(*w);
      return static_cast<LRESULT>(m.items.size());
    }
    case LB_RESETCONTENT:
      m.items.clear();
      m.selected.clear();
      m.totalChars = 0;
      m.caret = 0;
      m.top = 0;
      ++m.version;
      ListChanged(*w);
      return LB_OKAY;
    case LB_SETSEL: {
      if (!multi) return LB_ERR;
      // Here the line index is in the low word of lParam and wParam holds the on/off flag. Index
      // -1 sets all lines and leaves the caret alone.
      int16_t i = static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam)));
      if (i == -1) {
        std::fill(m.selected.begin(), m.selected.end(), wParam != 0);
      } else {
        if (!valid(i)) return LB_ERR;
        m.selected[i] = wParam != 0;
        m.caret = i;
      }
      ListChanged(*w);
      return LB_OKAY;
    }
    case LB_SETCURSEL: {
      if (multi) return LB_ERR;
      int16_t i = ListIndex(wParam);
      // Clearing comes before the index check, so -1 removes the selection even though the answer
      // is LB_ERR.
      std::fill(m.selected.begin(), m.selected.end(), false);
      if (!valid(i)) {
        ListChanged(*w);
        return LB_ERR;
      }
      m.selected[i] = true;
      m.caret = i;
      ListChanged(*w);
      return i;
    }
    case LB_GETSEL: {
      int16_t i = ListIndex(wParam);
      if (!valid(i)) return LB_ERR;
      return m.selected[i] ? 1 : 0;
    }
    case LB_GETCURSEL:
      // With multiple selection the answer is the caret line, whether or not it is selected.
      if (multi) return count ? m.caret : LB_ERR;
      for (int16_t i = 0; i < count; ++i)
        if (m.selected[i]) return i;
      return LB_ERR;
    case LB_GETTEXT: {
      int16_t i = ListIndex(wParam);
      if (!valid(i)) return LB_ERR;
      // The buffer needs room for LB_GETTEXTLEN's result plus the zero byte. Both lengths are in
      // bytes, unlike the capacity count; a null buffer just gets the length.
      if (char* buffer = reinterpret_cast<char*>(lParam)) {
        std::memcpy(buffer, m.items[i].data(), m.items[i].size());
        buffer[m.items[i].size()] = 0;
      }
      return static_cast<LRESULT>(m.items[i].size());
    }
    case LB_GETTEXTLEN: {
      int16_t i = ListIndex(wParam);
      if (!valid(i)) return LB_ERR;
      return static_cast<LRESULT>(m.items[i].size());
    }
    case LB_GETCOUNT:
      return count;
    case LB_GETTOPINDEX:
      return m.top;
    case LB_SETTOPINDEX: {
      int16_t i = ListIndex(wParam);
      // Index 0 is accepted for an empty list too, where no index is otherwise valid.
      if (!valid(i) && !(i == 0 && count == 0)) return LB_ERR;
      m.top = i;
      ListChanged(*w);
      return LB_OKAY;
    }
    case LB_GETSELCOUNT:
      if (!multi) return LB_ERR;
      return static_cast<LRESULT>(std::count(m.selected.begin(), m.selected.end(), true));
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      auto* out = reinterpret_cast<int16_t*>(lParam);
      LRESULT n = 0;
      for (int16_t i = 0; i < count && n < static_cast<LRESULT>(wParam); ++i)
        if (m.selected[i]) {
          if (out) out[n] = i;
          ++n;
        }
      return n;
    }
    case LB_GETHORIZONTALEXTENT:
      return m.horizontalExtent;
    case LB_SETHORIZONTALEXTENT:
      m.horizontalExtent = static_cast<int16_t>(wParam);
      ListChanged(*w);
      return 0;
    default:
      return DefWindowProc(h, message, wParam, lParam);
  }
}

}  // namespace windowing
}  // namespace platform
