// The window system's test hooks (window_test_hooks.h): they act as the user
// would and look at what the program asked for. Linked into the test
// programs only.
#include "platform/window_test_hooks.h"

#include "platform/platform.h"
#include "platform/window_internal.h"

namespace platform {

// A later call replaces the hook set before it.
void SetDialogBoxHook(DialogBoxHook hook) { S().dialogHook = std::move(hook); }

// The backend is asked first; when it answers true the direct route is skipped, so one click is
// not handled twice.
void ClickButton(HWND button) {
  if (S().backend && S().backend->ClickWidget(button)) return;
  UserClickedButton(button);
}

void UserSelectListItems(HWND list, const std::vector<int16_t>& indices) {
  Window* w = WindowOf(list);
  if (!w || !w->list) return;
  // One flag per line of the list, in list order: with three lines, indices {2, 0} give true,
  // false, true and the caret 0. Indices outside the list set no flag.
  std::vector<bool> sel(w->list->items.size(), false);
  for (int16_t i : indices)
    if (i >= 0 && static_cast<size_t>(i) < sel.size()) sel[i] = true;
  // Clearing the selection leaves the caret where it was.
  int16_t caret = indices.empty() ? w->list->caret : indices.back();
  if (S().backend && S().backend->SelectWidgetItems(list, sel, caret)) return;
  UserSelectedListItems(list, sel, caret);
}

void UserSelectComboItem(HWND combo, int16_t index) {
  Window* w = WindowOf(combo);
  if (!w || !w->list || w->kind != ControlKind::ComboBox) return;
  std::vector<bool> sel(w->list->items.size(), false);
  // An index of -1 leaves every flag false.
  if (index >= 0 && static_cast<size_t>(index) < sel.size()) sel[static_cast<size_t>(index)] = true;
  if (S().backend && S().backend->SelectWidgetItems(combo, sel, index)) return;
  UserSelectedComboItem(combo, index);
}

void UserDoubleClickList(HWND list) { UserDoubleClickedList(list); }

HDROP DropFiles(HWND window, const std::vector<std::string>& paths) {
  Window* w = WindowOf(window);
  if (!w || !w->acceptsDrops) return 0;
  HDROP drop = NewDrop(paths);
  // SendMessage returns only after the window has handled the drop, so the handle returned may
  // already be finished; DropAlive tells.
  if (drop) SendMessage(window, WM_DROPFILES, drop, 0);
  return drop;
}

bool DropAlive(HDROP drop) { return S().drops.count(drop) != 0; }

UINT TimerInterval(HWND window, UINT id) {
  // Window and id must both match, since two windows may use the same id.
  for (const Timer& t : S().timers)
    if (t.window == window && t.id == id) return t.interval;
  return 0;
}

bool QuitPosted(int16_t* exitCode) {
  // Written even when no quit is posted; reading leaves the posted state as it is.
  if (exitCode) *exitCode = S().quitCode;
  return S().quitPosted;
}

bool HelpWindowOpen() { return S().helpOpen; }

HCURSOR CurrentCursor() { return S().cursor; }

LRESULT UserCloseWindow(HWND window) {
  if (S().backend && S().backend->CloseWidget(window)) return 0;
  return SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool UserEndSession() { return QueryEndSession(); }

}  // namespace platform
