// The drop-down list combo box: a list of texts with an item data value
// each and at most one selected entry, shown closed as that entry; its CB_*
// procedure. The list is kept in the same model as a list box's lines
// (items, selected) with the item data beside it.
// Does not support: editable combo boxes (CBS_SIMPLE and CBS_DROPDOWN are
// edit fields), owner-drawn entries, CB_SHOWDROPDOWN, CB_GETEDITSEL.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/platform.h"
#include "platform/window_internal.h"

namespace platform {
namespace windowing {
namespace {

int16_t Index(WPARAM wParam) { return static_cast<int16_t>(wParam); }

bool BeginsWith(const std::string& item, const char* text) {
  std::size_t n = std::strlen(text);
  if (item.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(item[i])) !=
        std::tolower(static_cast<unsigned char>(text[i])))
      return false;
  }
  return true;
}

// The first entry after `start` (-1: from the top) that begins with the
// text, letter case ignored, going round to the top; CB_ERR when none.
LRESULT Find(const ListBoxModel& m, int16_t start, const char* text) {
  auto count = static_cast<int>(m.items.size());
  if (count == 0 || !text) return CB_ERR;
  int from = (start < 0 || start >= count) ? 0 : start + 1;
  for (int step = 0; step < count; ++step) {
    int i = (from + step) % count;
    if (BeginsWith(m.items[static_cast<std::size_t>(i)], text)) return i;
  }
  return CB_ERR;
}

LRESULT Selected(const ListBoxModel& m) {
  auto at = std::find(m.selected.begin(), m.selected.end(), true);
  return at == m.selected.end() ? CB_ERR : static_cast<LRESULT>(at - m.selected.begin());
}

// Selects entry i (none for an index outside the list); the closed combo
// box shows the entry's text.
void Select(Window& w, int i) {
  ListBoxModel& m = *w.list;
  std::fill(m.selected.begin(), m.selected.end(), false);
  bool valid = i >= 0 && static_cast<std::size_t>(i) < m.items.size();
  if (valid) m.selected[static_cast<std::size_t>(i)] = true;
  w.text = valid ? m.items[static_cast<std::size_t>(i)] : std::string();
  ListChanged(w);
}

LRESULT Insert(Window& w, int16_t index, const char* text, bool add) {
  ListBoxModel& m = *w.list;
  std::string item = text ? text : "";
  if (m.items.size() >= 32767 || m.totalChars + item.size() > kListBoxCapacity) return CB_ERRSPACE;
  std::size_t at;
  if (add && (w.style & CBS_SORT)) {
    at = static_cast<std::size_t>(
        std::find_if(m.items.begin(), m.items.end(), [&](const std::string& other) {
          return std::lexicographical_compare(item.begin(), item.end(), other.begin(), other.end(),
                                              [](char a, char b) {
                                                return std::tolower(static_cast<unsigned char>(a)) <
                                                       std::tolower(static_cast<unsigned char>(b));
                                              });
        }) - m.items.begin());
  } else if (add || index == -1) {
    at = m.items.size();
  } else {
    if (index < -1 || static_cast<std::size_t>(index) > m.items.size()) return CB_ERR;
    at = static_cast<std::size_t>(index);
  }
  m.totalChars += item.size();
  m.items.insert(m.items.begin() + static_cast<long>(at), std::move(item));
  m.selected.insert(m.selected.begin() + static_cast<long>(at), false);
  m.data.insert(m.data.begin() + static_cast<long>(at), 0);
  ++m.version;
  ListChanged(w);
  return static_cast<LRESULT>(at);
}

}  // namespace

LRESULT ComboBoxProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowOf(h);
  if (!w) return 0;
  if (!w->list) return EditProc(h, message, wParam, lParam);
  ListBoxModel& m = *w->list;
  const auto count = static_cast<int16_t>(m.items.size());
  auto valid = [&](int16_t i) { return i >= 0 && i < count; };
  const char* text = reinterpret_cast<const char*>(lParam);
  switch (message) {
    case CB_ADDSTRING: return Insert(*w, -1, text, true);
    case CB_INSERTSTRING: return Insert(*w, Index(wParam), text, false);
    case CB_DELETESTRING: {
      int16_t i = Index(wParam);
      if (!valid(i)) return CB_ERR;
      bool wasSelected = m.selected[static_cast<std::size_t>(i)];
      m.totalChars -= m.items[static_cast<std::size_t>(i)].size();
      m.items.erase(m.items.begin() + i);
      m.selected.erase(m.selected.begin() + i);
      m.data.erase(m.data.begin() + i);
      ++m.version;
      if (wasSelected) w->text.clear();
      ListChanged(*w);
      return static_cast<LRESULT>(m.items.size());
    }
    case CB_RESETCONTENT:
      m.items.clear();
      m.selected.clear();
      m.data.clear();
      m.totalChars = 0;
      ++m.version;
      w->text.clear();
      ListChanged(*w);
      return CB_OKAY;
    case CB_GETCOUNT: return count;
    case CB_GETCURSEL: return Selected(m);
    case CB_SETCURSEL: {
      int16_t i = Index(wParam);
      Select(*w, valid(i) ? i : -1);
      return valid(i) ? i : CB_ERR;
    }
    case CB_GETLBTEXT: {
      int16_t i = Index(wParam);
      if (!valid(i)) return CB_ERR;
      const std::string& item = m.items[static_cast<std::size_t>(i)];
      if (char* buffer = reinterpret_cast<char*>(lParam)) {
        std::memcpy(buffer, item.data(), item.size());
        buffer[item.size()] = 0;
      }
      return static_cast<LRESULT>(item.size());
    }
    case CB_GETLBTEXTLEN: {
      int16_t i = Index(wParam);
      return valid(i) ? static_cast<LRESULT>(m.items[static_cast<std::size_t>(i)].size()) : CB_ERR;
    }
    case CB_FINDSTRING: return Find(m, Index(wParam), text);
    case CB_SELECTSTRING: {
      LRESULT i = Find(m, Index(wParam), text);
      if (i != CB_ERR) Select(*w, static_cast<int>(i));  // not found: the selection stays
      return i;
    }
    case CB_GETITEMDATA: {
      int16_t i = Index(wParam);
      return valid(i) ? static_cast<LRESULT>(m.data[static_cast<std::size_t>(i)]) : CB_ERR;
    }
    case CB_SETITEMDATA: {
      int16_t i = Index(wParam);
      if (!valid(i)) return CB_ERR;
      m.data[static_cast<std::size_t>(i)] = static_cast<DWORD>(lParam);
      return CB_OKAY;
    }
    default: return DefWindowProc(h, message, wParam, lParam);
  }
}

}  // namespace windowing
}  // namespace platform
