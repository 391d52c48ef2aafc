// What the user does, as the back end reports it (clicks, list selections,
// focus, edits, moved windows), and the end of a session. The tests' own
// hands (window_test_hooks.cpp) go through these.
#include <algorithm>

#include "platform/platform.h"
#include "platform/window_internal.h"

namespace platform {

// ---- what the user does ---------------------------------------------------------------------
void UserClickedButton(HWND button) {
  Window* w = WindowOf(button);
  if (!w || !w->enabled) return;
  DWORD type = w->style & BS_TYPEMASK;
  if (w->kind == ControlKind::CheckBox && type == BS_AUTOCHECKBOX) {
    // Any nonzero check state toggles to unchecked. Button types other than the two automatic ones
    // skip both branches and get only the notification below, so their check state is left to
    // whoever handles it.
    SendMessage(button, BM_SETCHECK, w->check ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (w->kind == ControlKind::RadioButton && type == BS_AUTORADIOBUTTON) {
    // Check this one, uncheck the other automatic radio buttons of its group.
    Window* parent = WindowOf(w->parent);
    if (parent) {
      const auto& kids = parent->children;
      ChildIterator first, last;
      GroupAround(kids, std::find(kids.begin(), kids.end(), button), &first, &last);
      for (auto it = first; it != last; ++it) {
        Window* k = WindowOf(*it);
        if (!k) continue;
        if (k->kind == ControlKind::RadioButton && (k->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
            k->hwnd != button)
          SendMessage(k->hwnd, BM_SETCHECK, BST_UNCHECKED, 0);
      }
    }
    // Sent after the rest of the group is cleared, so two buttons are not left checked on the way.
    SendMessage(button, BM_SETCHECK, BST_CHECKED, 0);
  }
  // The messages above may run code that destroys the button, so the handle is looked up again
  // instead of using w. Notifying last lets the handler read the new check state.
  if (Window* again = WindowOf(button)) Notify(*again, BN_CLICKED);
}

void UserClickedStatic(HWND label) {
  Window* w = WindowOf(label);
  if (!w || !w->enabled || w->kind != ControlKind::Static || !(w->style & SS_NOTIFY)) return;
  Notify(*w, STN_CLICKED);
}

void UserSelectedComboItem(HWND combo, int16_t index) {
  Window* w = WindowOf(combo);
  if (!w || !w->list || w->kind != ControlKind::ComboBox || !w->enabled) return;
  LRESULT before = SendMessage(combo, CB_GETCURSEL, 0, 0);
  // With three items, 0 to 2 pass while -1 and 3 are dropped; choosing the current item again
  // notifies nobody.
  if (index < 0 || index >= static_cast<int16_t>(w->list->items.size()) || index == before) return;
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (Window* again = WindowOf(combo)) Notify(*again, CBN_SELCHANGE);
}

void UserSelectedListItems(HWND list, const std::vector<bool>& selected, int16_t caret) {
  Window* w = WindowOf(list);
  if (!w || !w->list) return;
  ListBoxModel& m = *w->list;
  std::vector<bool> next = selected;
  // The flags are fitted to the item count: {true} for four items becomes {true, false, false,
  // false}, and surplus flags are cut off.
  next.resize(m.items.size(), false);
  bool changed = next != m.selected;  // the caret alone is no selection change
  m.selected = next;
  m.caret = caret;
  if (changed && (w->style & LBS_NOTIFY)) Notify(*w, LBN_SELCHANGE);
}

void UserDoubleClickedList(HWND list) {
  Window* w = WindowOf(list);
  if (w && w->list && (w->style & LBS_NOTIFY)) Notify(*w, LBN_DBLCLK);
}

void UserFocused(HWND window) { MoveFocus(WindowOf(window) ? window : 0, true); }

void UserEditedText(HWND edit, const std::string& text) {
  Window* w = WindowOf(edit);
  if (!w) return;
  w->text = text;
  // A limit of 0 or less means none. The limit counts bytes: "abcdef" with limit 4 is stored as
  // "abcd".
  if (w->textLimit > 0 && w->text.size() > static_cast<size_t>(w->textLimit)) w->text.resize(w->textLimit);
}

void UserMovedWindow(HWND window, const RECT& rect) {
  Window* w = WindowOf(window);
  if (!w) return;
  RECT old = w->rect;
  w->rect = rect;
  bool moved = old.left != rect.left || old.top != rect.top;
  // Going from (10,10,110,60) to (20,10,120,60) keeps the width at 100 and the height at 50, so
  // only WM_MOVE is sent.
  bool sized = old.right - old.left != rect.right - rect.left || old.bottom - old.top != rect.bottom - rect.top;
  if (moved) SendMessage(window, WM_MOVE, 0, ClientOriginParam(*w));
  // The WM_MOVE handler may have destroyed the window, hence the second lookup.
  if (sized && WindowOf(window)) SendMessage(window, WM_SIZE, 0, ClientSizeParam(window));
}

void ClearQuit() { S().quitPosted = false; }

bool QueryEndSession() {
  for (HWND h : AllWindows()) {
    Window* w = WindowOf(h);
    // Only windows that are not children are asked, and the first 0 ends the round with the
    // remaining ones unasked.
    if (w && !w->child && SendMessage(h, WM_QUERYENDSESSION, 0, 0) == 0) return false;
  }
  return true;
}

}  // namespace platform
