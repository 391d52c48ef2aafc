// What the user does, as the back end reports it (clicks, list selections,
// focus, edits, moved windows), and the window system's test hooks, which
// act as the user would and look at what the program asked for.
#include <algorithm>

#include "platform/platform.h"
#include "platform/window_internal.h"
#include "platform/window_test_hooks.h"

namespace platform {

// ---- what the user does ---------------------------------------------------------------------
void UserClickedButton(HWND button) {
  Window* w = WindowOf(button);
  if (!w || !w->enabled) return;
  DWORD type = w->style & BS_TYPEMASK;
  if (w->kind == ControlKind::CheckBox && type == BS_AUTOCHECKBOX) {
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
    SendMessage(button, BM_SETCHECK, BST_CHECKED, 0);
  }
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
  if (index < 0 || index >= static_cast<int16_t>(w->list->items.size()) || index == before) return;
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (Window* again = WindowOf(combo)) Notify(*again, CBN_SELCHANGE);
}

void UserSelectedListItems(HWND list, const std::vector<bool>& selected, int16_t caret) {
  Window* w = WindowOf(list);
  if (!w || !w->list) return;
  ListBoxModel& m = *w->list;
  std::vector<bool> next = selected;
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
  if (w->textLimit > 0 && w->text.size() > static_cast<size_t>(w->textLimit)) w->text.resize(w->textLimit);
}

void UserMovedWindow(HWND window, const RECT& rect) {
  Window* w = WindowOf(window);
  if (!w) return;
  RECT old = w->rect;
  w->rect = rect;
  bool moved = old.left != rect.left || old.top != rect.top;
  bool sized = old.right - old.left != rect.right - rect.left || old.bottom - old.top != rect.bottom - rect.top;
  if (moved) SendMessage(window, WM_MOVE, 0, ClientOriginParam(*w));
  if (sized && WindowOf(window)) SendMessage(window, WM_SIZE, 0, ClientSizeParam(window));
}

// ---- test hooks of the window system -----------------------------------------------------------
void SetDialogBoxHook(DialogBoxHook hook) { S().dialogHook = std::move(hook); }

void ClickButton(HWND button) {
  if (S().backend && S().backend->ClickWidget(button)) return;
  UserClickedButton(button);
}

void UserSelectListItems(HWND list, const std::vector<int16_t>& indices) {
  Window* w = WindowOf(list);
  if (!w || !w->list) return;
  std::vector<bool> sel(w->list->items.size(), false);
  for (int16_t i : indices)
    if (i >= 0 && static_cast<size_t>(i) < sel.size()) sel[i] = true;
  int16_t caret = indices.empty() ? w->list->caret : indices.back();
  if (S().backend && S().backend->SelectWidgetItems(list, sel, caret)) return;
  UserSelectedListItems(list, sel, caret);
}

void UserSelectComboItem(HWND combo, int16_t index) {
  Window* w = WindowOf(combo);
  if (!w || !w->list || w->kind != ControlKind::ComboBox) return;
  std::vector<bool> sel(w->list->items.size(), false);
  if (index >= 0 && static_cast<size_t>(index) < sel.size()) sel[static_cast<size_t>(index)] = true;
  if (S().backend && S().backend->SelectWidgetItems(combo, sel, index)) return;
  UserSelectedComboItem(combo, index);
}

void UserDoubleClickList(HWND list) { UserDoubleClickedList(list); }

HDROP DropFiles(HWND window, const std::vector<std::string>& paths) {
  Window* w = WindowOf(window);
  if (!w || !w->acceptsDrops) return 0;
  HDROP drop = NewDrop(paths);
  if (drop) SendMessage(window, WM_DROPFILES, drop, 0);
  return drop;
}

bool DropAlive(HDROP drop) { return S().drops.count(drop) != 0; }

UINT TimerInterval(HWND window, UINT id) {
  for (const Timer& t : S().timers)
    if (t.window == window && t.id == id) return t.interval;
  return 0;
}

bool QuitPosted(int16_t* exitCode) {
  if (exitCode) *exitCode = S().quitCode;
  return S().quitPosted;
}

void ClearQuit() { S().quitPosted = false; }

bool HelpWindowOpen() { return S().helpOpen; }

HCURSOR CurrentCursor() { return S().cursor; }

LRESULT UserCloseWindow(HWND window) {
  if (S().backend && S().backend->CloseWidget(window)) return 0;
  return SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool QueryEndSession() {
  for (HWND h : AllWindows()) {
    Window* w = WindowOf(h);
    if (w && !w->child && SendMessage(h, WM_QUERYENDSESSION, 0, 0) == 0) return false;
  }
  return true;
}

bool UserEndSession() { return QueryEndSession(); }

}  // namespace platform
