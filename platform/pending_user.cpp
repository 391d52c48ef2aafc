// Placeholder for the window system until its back end lands. Delete this
// file when window_core.cpp / qt_*.cpp provide these calls.
#include "platform/platform.h"
#include "platform/resources_registry.h"
#include "platform/startup.h"

// Answers the window, dialog, menu, timer and startup calls with fixed values and keeps no state:
// no window ever exists, no procedure is called and no message is stored. Most answers are the
// call's failure value, so callers take their failure path. Text reads still end the buffer with a
// zero byte when its size is above 0, so that it can be used as a string without testing the
// result.
int16_t LoadString(HINSTANCE, UINT, char* b, int16_t n) { if (n > 0) b[0] = 0; return 0; }
const char* LoadCatalogueText(HINSTANCE, UINT) { return nullptr; }
BOOL RegisterClass(const WNDCLASS*) { return FALSE; }
HWND CreateDialog(HINSTANCE, const char*, HWND, DLGPROC) { return 0; }
HWND CreateDialogById(HINSTANCE, int16_t, HWND, DLGPROC) { return 0; }
// -1 rather than 0, since 0 can be a result a dialog ends with through EndDialog.
int16_t DialogBox(HINSTANCE, int16_t, HWND, DLGPROC) { return -1; }
BOOL EndDialog(HWND, int16_t) { return FALSE; }
HWND CreateWindow(const char*, const char*, DWORD, int16_t, int16_t, int16_t, int16_t, HWND, HMENU, HINSTANCE, void*) { return 0; }
BOOL DestroyWindow(HWND) { return FALSE; }
BOOL IsWindow(HWND) { return FALSE; }
LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
// The message calls from here to DispatchMessage have the same signatures as those in
// message_queue.cpp, so a program can link only one of the two files.
LRESULT SendMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
BOOL PostMessage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
void PostQuitMessage(int16_t) {}
// FALSE is also the answer for WM_QUIT, so a loop that runs while this is true ends at once. The
// message is not filled in.
BOOL GetMessage(MSG*, HWND, UINT, UINT) { return FALSE; }
BOOL TranslateMessage(const MSG*) { return FALSE; }
LRESULT DispatchMessage(const MSG*) { return 0; }
BOOL IsDialogMessage(HWND, MSG*) { return FALSE; }
HWND GetDlgItem(HWND, int16_t) { return 0; }
int16_t GetDlgCtrlID(HWND) { return 0; }
HWND GetParent(HWND) { return 0; }
void SetWindowText(HWND, const char*) {}
int16_t GetWindowText(HWND, char* b, int16_t n) { if (n > 0) b[0] = 0; return 0; }
void SetDlgItemText(HWND, int16_t, const char*) {}
int16_t GetDlgItemText(HWND, int16_t, char* b, int16_t n) { if (n > 0) b[0] = 0; return 0; }
void SetDlgItemInt(HWND, int16_t, UINT, BOOL) {}
BOOL CheckRadioButton(HWND, int16_t, int16_t, int16_t) { return FALSE; }
BOOL CheckDlgButton(HWND, int16_t, UINT) { return FALSE; }
UINT IsDlgButtonChecked(HWND, int16_t) { return 0; }
BOOL EnableWindow(HWND, BOOL) { return FALSE; }
BOOL IsWindowEnabled(HWND) { return FALSE; }
BOOL ShowWindow(HWND, int16_t) { return FALSE; }
BOOL IsWindowVisible(HWND) { return FALSE; }
BOOL IsIconic(HWND) { return FALSE; }
BOOL MoveWindow(HWND, int16_t, int16_t, int16_t, int16_t, BOOL) { return FALSE; }
// Written without a null test, so r must point to a rectangle. An empty one gives callers width
// and height 0 instead of leftover values.
void GetWindowRect(HWND, RECT* r) { *r = RECT{}; }
void GetClientRect(HWND, RECT* r) { *r = RECT{}; }
void ClientToScreen(HWND, POINT*) {}
void InvalidateRect(HWND, const RECT*, BOOL) {}
void UpdateWindow(HWND) {}
HDC BeginPaint(HWND, void*) { return 0; }
void EndPaint(HWND, const void*) {}
HWND SetFocus(HWND) { return 0; }
HWND GetFocus() { return 0; }
HMENU GetMenu(HWND) { return 0; }
// 0xFFFF means there is no such item; 0 would read as an item that exists and is unchecked.
UINT CheckMenuItem(HMENU, UINT, UINT) { return 0xFFFF; }
UINT GetMenuState(HMENU, UINT, UINT) { return 0xFFFF; }
int16_t MessageBox(HWND, const char*, const char*, UINT) { return 0; }
UINT SetTimer(HWND, UINT, UINT, void*) { return 0; }
BOOL KillTimer(HWND, UINT) { return FALSE; }
HCURSOR LoadCursor(HINSTANCE, uint16_t) { return 0; }
HCURSOR SetCursor(HCURSOR) { return 0; }
HICON LoadIcon(HINSTANCE, uint16_t) { return 0; }
// The same light grey for every index, so text and background colours asked for here do not
// differ.
DWORD GetSysColor(int16_t) { return 0x00C0C0C0; }
void DragAcceptFiles(HWND, BOOL) {}
UINT DragQueryFile(HDROP, UINT, char*, UINT) { return 0; }
void DragFinish(HDROP) {}
BOOL WinHelp(HWND, const char*, UINT, DWORD) { return FALSE; }
int16_t FillRect(HDC, const RECT*, HBRUSH) { return 0; }
int16_t FrameRect(HDC, const RECT*, HBRUSH) { return 0; }
namespace platform {
void InstallResources(const ResourceSet&) {}
// The argument count and list are left as they came; nothing is taken out of them.
void Start(Mode, int&, char**, const ScreenInfo&) {}
void Stop() {}
HINSTANCE AcquireInstanceLock() { return 0; }
void ProcessPendingMessages() {}
}  // namespace platform
