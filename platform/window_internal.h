// Inside the platform layer: what the files of the window system's model
// share (window_table.cpp, dialog_manager.cpp, controls.cpp, list_box.cpp,
// combo_box.cpp,
// menus.cpp, message_queue.cpp, window_services.cpp, user_input.cpp): the
// one state record and the helpers more than one of them calls.
//
// Only those files include this header; the back end sees window_core.h.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_core.h"
#include "platform/hook_points.h"

namespace platform {
namespace windowing {

using Clock = std::chrono::steady_clock;

struct Timer {
  HWND window;
  UINT id;
  UINT interval;
  Clock::time_point due;
};

struct State {
  std::vector<std::unique_ptr<Window>> windows{1};  // slot 0 unused
  HWND nextHandle = 1;
  std::vector<std::unique_ptr<WindowClass>> classes;
  bool builtInsReady = false;
  std::vector<std::unique_ptr<Menu>> menus{1};
  std::deque<MSG> queue;
  bool quitPosted = false;
  int16_t quitCode = 0;
  std::vector<Timer> timers;
  std::map<HDROP, std::vector<std::string>> drops;
  HDROP nextDrop = 1;
  HWND focus = 0;
  HCURSOR cursor = IDC_ARROW;
  std::map<HWND, HDC> paintDcs;
  bool helpOpen = false;
  WindowBackend* backend = nullptr;
  DialogBoxHook dialogHook;
  bool silent = false;  // shutting down: procedures hear nothing
};

// The window system's state; ResetWindows starts it afresh.
State& S();

// Window class names compare without case.
bool SameName(const std::string& a, const char* b);

// ---- classes and the window table (window_table.cpp) --------------------------------
const WindowClass* FindClass(const char* name);
// Creates the record, tells the back end, sends WM_CREATE. 0 when the
// procedure refuses (returns -1).
HWND MakeWindow(const WindowClass* c, WNDPROC proc, const char* text, DWORD style, const RECT& rect,
                HWND parent, int16_t id, HMENU menu, bool sendCreate, LPARAM createParam,
                Window** out);
void DestroyTree(HWND h);
bool IsAncestor(HWND ancestor, HWND window);
HWND TopLevelOf(HWND window);
// WM_MOVE's and WM_SIZE's lParam for the window as it stands.
LPARAM ClientOriginParam(const Window& w);
LPARAM ClientSizeParam(HWND h);
// Moves the keyboard focus; `fromUser` when the back end reports a move the
// user made (it is not told back), `byDialogManager` for Tab and a dialog's
// first control.
void MoveFocus(HWND to, bool fromUser, bool byDialogManager = false);

// ---- built-in controls (controls.cpp, list_box.cpp) -----------------------------------
// Registers "button", "static", "edit", "listbox" and "combobox" once.
void EnsureBuiltIns();
ControlKind KindOf(const WindowClass* c, DWORD style);
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
// Drop-down list combo boxes keep their entries in the window's list model;
// the other kinds are edit fields.
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
// A control's notification to its parent: WM_COMMAND (id, MAKELPARAM(control, code)).
void Notify(Window& w, WORD code);
// Tells the back end that a list box's model changed.
void ListChanged(Window& w);

// ---- dialogs (dialog_manager.cpp) -----------------------------------------------------
// The procedure of dialogs made with a dialog procedure (DLGPROC).
LRESULT DialogWindowProc(HWND, UINT, WPARAM, LPARAM);
// The group of the child at `at` (one of kids, not their end), as
// [*first, *last): a group starts at a WS_GROUP control (or the first child)
// and runs to the next WS_GROUP control.
using ChildIterator = std::vector<HWND>::const_iterator;
void GroupAround(const std::vector<HWND>& kids, ChildIterator at, ChildIterator* first, ChildIterator* last);

// ---- menus (menus.cpp) ----------------------------------------------------------------
// A menu name: "9" or "#9" name menu 9.
HMENU LoadMenuByName(const char* name);

// ---- the message queue (message_queue.cpp) --------------------------------------------
enum class Fetched { Message, Quit, Nothing };

// Takes the next message: posted ones, then the quit request, then paint
// requests, then due timers. With `wait`, waits for the back end's events
// (or, with no back end, for the next timer) while there is nothing.
Fetched Fetch(MSG& m, bool wait, const std::function<bool()>& stop);

}  // namespace windowing
using namespace windowing;
}  // namespace platform
