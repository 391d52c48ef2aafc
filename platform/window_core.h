// Inside the platform layer: the window system's model.
//
// Every window and control is a Window record behind a 16-bit HWND. The
// model is complete on its own (Headless mode: no widget at all); in Desktop
// mode a back end (qt_window.cpp) mirrors each record in a Qt widget, is told
// of every change the program makes, and turns the user's actions into
// messages through the entry points at the end of this header.
//
// Pointer-carrying messages (WM_SETTEXT, WM_GETTEXT, LB_INSERTSTRING,
// LB_ADDSTRING, LB_GETTEXT, LB_GETSELITEMS, WM_DRAWITEM) pass the pointer in
// lParam, which is pointer-wide for that reason. LB_GETSELITEMS fills an
// array of int16_t.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace platform {

// Keys the back end hands to IsDialogMessage as WM_KEYDOWN wParams.
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;
// Arrows, handed over only from buttons: they move the focus within the
// button's group (lists and edits keep their arrows).
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
// Shift held with the key (bit of lParam's high word in our WM_KEYDOWN).
constexpr LPARAM KEY_SHIFT = 0x01000000;

enum class ControlKind { None, PushButton, DefPushButton, CheckBox, RadioButton, GroupBox, OwnerDraw,
                         Static, Edit, ListBox, ComboBox };

// The text lines of a list box, its selection and horizontal extent; also
// the entries of a drop-down list combo box (one selected at most).
struct ListBoxModel {
  std::vector<std::string> items;
  std::vector<bool> selected;
  size_t totalChars = 0;  // characters stored, for the capacity limit
  int16_t caret = 0;      // the current item (LB_GETCURSEL)
  int16_t top = 0;
  int16_t horizontalExtent = 0;
  uint32_t version = 0;   // counts changes of the lines (not of the selection)
  std::vector<DWORD> data;  // combo boxes: each entry's item data
};
// A list box refuses a line once the text it stores would pass this.
constexpr size_t kListBoxCapacity = 65535;

struct MenuItem {
  std::string text;  // empty for a separator
  UINT id = 0;
  bool separator = false;
  UINT state = 0;    // MF_CHECKED | MF_GRAYED
  std::vector<MenuItem> children;
};
struct Menu {
  std::vector<MenuItem> items;
  HWND owner = 0;
  void* backend = nullptr;  // the QMenuBar in Desktop mode
};

struct WindowClass {
  std::string name;  // compared without case
  WNDCLASS description;
  WNDPROC proc = nullptr;
  bool builtIn = false;
};

struct Window {
  HWND hwnd = 0;
  const WindowClass* windowClass = nullptr;  // null for a plain dialog (DLGPROC)
  std::string className;
  WNDPROC proc = nullptr;     // the procedure SendMessage calls
  DLGPROC dialogProc = nullptr;
  bool isDialog = false;      // made from a template
  const DlgTemplate* dialogTemplate = nullptr;
  bool modal = false;
  bool dialogEnded = false;
  int16_t dialogResult = 0;
  HWND parent = 0;            // the parent of a child, the owner of a top-level window
  bool child = false;         // WS_CHILD: rect is in the parent's client coordinates
  std::vector<HWND> children; // in creation (template) order
  int16_t id = 0;
  DWORD style = 0;
  ControlKind kind = ControlKind::None;
  std::string text;
  RECT rect;                  // whole window: screen coordinates, or the parent's client ones
  bool enabled = true;
  bool visible = false;
  bool iconic = false;
  bool maximized = false;
  bool redraw = true;
  bool needsPaint = false;
  bool destroying = false;
  bool acceptsDrops = false;
  UINT check = 0;             // buttons: BST_UNCHECKED / CHECKED
  HFONT font = 0;
  int16_t textLimit = 0;      // edits: EM_LIMITTEXT, 0 = none
  std::unique_ptr<ListBoxModel> list;
  HMENU menu = 0;
  void* backend = nullptr;    // the back end's record for this window
};

// Frame metrics of the model (Headless mode; the Qt back end measures real ones).
struct FrameMetrics {
  int16_t left = 0, top = 0, right = 0, bottom = 0;  // client offset inside the window rect
};

// What the Qt back end implements. Every hook is called after the model changed.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // Dialog base units for a template font: average character width and height in pixels.
  virtual void DialogBaseUnits(const char* fontName, int16_t pointSize, int16_t& width,
                               int16_t& height) = 0;
  virtual FrameMetrics Frame(const Window& window) = 0;
  virtual void Created(Window& window) = 0;          // widget made; children follow
  virtual void ChildrenCreated(Window& window) = 0;  // a template's controls all exist
  virtual void Destroying(Window& window) = 0;       // children are already gone
  virtual void TextChanged(Window& window) = 0;
  virtual void StateChanged(Window& window) = 0;     // enabled, check, redraw
  virtual void VisibilityChanged(Window& window) = 0; // visible, iconic
  virtual void GeometryChanged(Window& window) = 0;
  virtual void FontChanged(Window& window) = 0;
  virtual void ListChanged(Window& window) = 0;      // any change of a list box's model
  virtual void MenuChanged(Menu& menu, UINT id) = 0;
  virtual void Invalidated(Window& window, bool erase) = 0;
  // UpdateWindow: what is waiting to be drawn in the window (its controls'
  // new texts among it) is drawn now, not at the next pass of the loop.
  virtual void Updated(Window& window) = 0;
  // The program moved the focus; `byDialogManager` when the dialog manager
  // did (Tab, a dialog's first control): the focus is then shown as after
  // a key, and an edit's text is selected so that typing replaces it.
  virtual void FocusChanged(HWND focus, bool byDialogManager) = 0;
  // Waits for Qt events at most this long (ms); runs what arrives.
  virtual void WaitForEvents(int milliseconds) = 0;
  virtual void ProcessEvents() = 0;
  virtual void CursorChanged(uint16_t cursorId) = 0;
  virtual int16_t ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style) = 0;
  virtual void ShowHelp(HWND owner, const std::string& html) = 0;
  virtual void CloseHelp() = 0;
  virtual bool SysColor(int16_t index, COLORREF& color) = 0;
  // Test helpers: act on the widget as a user would; false when there is none.
  virtual bool ClickWidget(HWND button) = 0;
  virtual bool SelectWidgetItems(HWND list, const std::vector<bool>& selected, int16_t caret) = 0;
  virtual bool CloseWidget(HWND window) = 0;
};
void SetWindowBackend(WindowBackend* backend);
WindowBackend* Backend();

// ---- the model, for the back end and tests ---------------------------------------
Window* WindowOf(HWND window);
Menu* MenuOf(HMENU menu);
// All live windows, in creation order.
std::vector<HWND> AllWindows();
// The client rectangle's offset and size in the window's own rectangle.
FrameMetrics FrameOf(const Window& window);
// Headless mode's dialog base units (a "System" 10 pt font on a 96 dpi screen).
constexpr int16_t kHeadlessBaseWidth = 8;
constexpr int16_t kHeadlessBaseHeight = 16;
// Dialog units to pixels, as the old dialog manager did.
int16_t DialogUnitsToPixelsX(int16_t units, int16_t baseWidth);
int16_t DialogUnitsToPixelsY(int16_t units, int16_t baseHeight);

// While a modal dialog or message box is up, the wait cursor a long command
// shows (SetCursor(IDC_WAIT)) gives way to the arrow, so the user can point
// at its buttons; it comes back when the outermost one closes, unless the
// command set another cursor meanwhile. One on the stack around each modal
// call (DialogBox, MessageBox, the common dialogs, the print dialog).
class ModalCursorLift {
 public:
  ModalCursorLift();
  ~ModalCursorLift();
  ModalCursorLift(const ModalCursorLift&) = delete;
  ModalCursorLift& operator=(const ModalCursorLift&) = delete;

 private:
  bool lifted_ = false;
};

// ---- entry points for the back end (the user did something) ----------------------
// A button was clicked: auto check boxes and radio buttons change state,
// then the parent gets WM_COMMAND (id, MAKELPARAM(button, BN_CLICKED)).
void UserClickedButton(HWND button);
// A static control with SS_NOTIFY was clicked: the parent gets WM_COMMAND
// (id, MAKELPARAM(static, STN_CLICKED)); a static without it ignores clicks.
void UserClickedStatic(HWND label);
// The user changed a list box's selection to this set (caret at `caret`).
void UserSelectedListItems(HWND list, const std::vector<bool>& selected, int16_t caret);
// The user chose entry `index` of a drop-down list combo box: it is
// selected, and the parent gets CBN_SELCHANGE when the selection changed.
void UserSelectedComboItem(HWND combo, int16_t index);
void UserDoubleClickedList(HWND list);
void UserFocused(HWND window);   // keyboard focus arrived at this window (0: left the program)
void UserEditedText(HWND edit, const std::string& text);
// The window was moved or resized on the screen: the model follows, then
// WM_MOVE / WM_SIZE are sent.
void UserMovedWindow(HWND window, const RECT& rect);
// The queue of posted messages; the back end posts key messages for IsDialogMessage.
void PostToQueue(const MSG& message);
// A drop of local files: returns the HDROP handed over in WM_DROPFILES.
HDROP NewDrop(const std::vector<std::string>& paths);
// The desktop session asks to end: WM_QUERYENDSESSION to every top-level
// window; false when one refuses (the logout is then cancelled).
bool QueryEndSession();
// Forgets a PostQuitMessage the loop has not taken (a new start).
void ClearQuit();

// Runs posted messages and paint requests until none are left.
void RunPendingMessages();

// Drops every window, class, menu, timer, queued message and drop (platform shutdown).
void ResetWindows();

}  // namespace platform
