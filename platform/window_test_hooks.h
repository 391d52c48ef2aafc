// Test helpers of the window system: act as the user would (click, select,
// drop, close, end the session), drive modal dialogs, and look at what the
// program asked for (timers, quit, help, cursor). They work in Headless and
// Desktop mode alike; in Desktop mode they go through the real widgets.
//
// Linked into the test programs only (window_test_hooks.cpp, in
// scribeplot_test_hooks); the program's own code never includes this header.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/hook_points.h"
#include "platform/win_types.h"

namespace platform {

// Called with each modal dialog (DialogBox) once it is up and initialised,
// before its loop runs: the test drives it (clicks, texts, EndDialog). A
// modal dialog that nothing can end returns -1 in Headless mode.
void SetDialogBoxHook(DialogBoxHook hook);

// A click on a button: automatic check boxes and radio buttons change
// state, then the parent gets WM_COMMAND (id, MAKELPARAM(button, BN_CLICKED)).
void ClickButton(HWND button);
// The user selects exactly these lines of a list box (LBN_SELCHANGE follows
// when the list notifies and the selection changed).
void UserSelectListItems(HWND list, const std::vector<int16_t>& indices);
// The user chooses entry `index` of a drop-down list combo box (CBN_SELCHANGE
// follows when the selection changed).
void UserSelectComboItem(HWND combo, int16_t index);
// A double click in a list box (LBN_DBLCLK).
void UserDoubleClickList(HWND list);
// Files dropped on a window that accepts them: WM_DROPFILES is sent and its
// drop returned (0 when the window does not accept drops).
HDROP DropFiles(HWND window, const std::vector<std::string>& paths);
// True until DragFinish releases the drop.
bool DropAlive(HDROP drop);
// The close box, Alt+F4 (WM_SYSCOMMAND SC_CLOSE, then WM_CLOSE).
LRESULT UserCloseWindow(HWND window);
// The desktop session asks to end: WM_QUERYENDSESSION to every top-level
// window; false when one of them refuses.
bool UserEndSession();

// The interval of a running timer, 0 when there is none.
UINT TimerInterval(HWND window, UINT id);
// True when PostQuitMessage was called and the loop has not taken it yet.
bool QuitPosted(int16_t* exitCode = nullptr);
void ClearQuit();
bool HelpWindowOpen();
HCURSOR CurrentCursor();

}  // namespace platform
