// The window system's model: the window table and the calls on its records.
//
// Supports: registered classes (the built-in ones are in controls.cpp);
// CreateWindow and DestroyWindow (owned windows and children go along);
// the default window procedure; window text, fonts and redraw; enabling,
// showing, minimising and maximising; window rectangles with a frame
// (Headless mode's own metrics, the back end's real ones otherwise);
// the keyboard focus; paint requests and BeginPaint/EndPaint.
// Dialogs, the list box, menus, the queue and the small services each have
// a file of their own (see window_internal.h).
//
// Works with no widget at all. In Desktop mode the back end (qt_window.cpp)
// is told of every change and feeds the user's actions in.
#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "platform/hook_points.h"
#include "platform/window_internal.h"

namespace platform {
namespace windowing {

// Holds the one state record and works on its window table, where a handle is the index of the
// slot that owns the window's record. CreateWindow goes through MakeWindow, which files the
// record, tells the back end and sends WM_CREATE; DestroyWindow goes through DestroyTree, which
// takes owned windows and children along. A change is made in the record first, then told to the
// back end, then sent as messages. Procedures can destroy windows, so a record pointer must be
// looked up again after a message. Screen positions are found by climbing the parents and adding
// each frame.
State& S() {
  static State state;
  return state;
}

bool SameName(const std::string& a, const char* b) {
  if (!b) return false;
  size_t n = std::strlen(b);
  if (n != a.size()) return false;
  // tolower needs an unsigned char value; a negative char from accented text would be undefined
  // behaviour.
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The built-in classes are registered before the search, so their names are found and
// RegisterClass refuses them. The result stays valid as the list grows, because each class is held
// by its own pointer.
const WindowClass* FindClass(const char* name) {
  EnsureBuiltIns();
  for (auto& c : S().classes)
    if (SameName(c->name, name)) return c.get();
  return nullptr;
}

// Only finds a free slot and does not reserve it; the caller must store the record there. Gives 0
// when all 65535 handles are in use.
HWND NewHandle() {
  State& s = S();
  // Handles are not reused at once, so a stale handle kept by the program
  // does not name a new window by accident.
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    HWND h = s.nextHandle;
    s.nextHandle = static_cast<HWND>(s.nextHandle == 0xFFFF ? 1 : s.nextHandle + 1);
    // Growing the table moves the owning pointers, not the Window records, so record pointers stay
    // good.
    if (h >= s.windows.size()) s.windows.resize(h + 1);
    if (!s.windows[h]) return h;
  }
  return 0;
}

// A window counts as its own ancestor. The climb ends at the first window that is no child, so an
// owner is not an ancestor.
bool IsAncestor(HWND ancestor, HWND window) {
  for (Window* w = WindowOf(window); w; w = w->child ? WindowOf(w->parent) : nullptr)
    if (w->hwnd == ancestor) return true;
  return false;
}

HWND TopLevelOf(HWND window) {
  Window* w = WindowOf(window);
  while (w && w->child) w = WindowOf(w->parent);
  return w ? w->hwnd : 0;
}

// A child's rectangle is shifted by its parent's client origin, found by recursion through
// ClientToScreen. With a parent at left 100 and a frame of 4, a child at left 10 lands at 114.
RECT ScreenRectOf(const Window& w) {
  RECT r = w.rect;
  if (w.child) {
    POINT origin{0, 0};
    ClientToScreen(w.parent, &origin);
    r.left = static_cast<int16_t>(r.left + origin.x);
    r.right = static_cast<int16_t>(r.right + origin.x);
    r.top = static_cast<int16_t>(r.top + origin.y);
    r.bottom = static_cast<int16_t>(r.bottom + origin.y);
  }
  return r;
}

LPARAM ClientOriginParam(const Window& w) {
  FrameMetrics f = FrameOf(w);
  return MAKELPARAM(static_cast<WORD>(w.rect.left + f.left), static_cast<WORD>(w.rect.top + f.top));
}

LPARAM ClientSizeParam(HWND h) {
  RECT c;
  GetClientRect(h, &c);
  return MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom));
}

HWND MakeWindow(const WindowClass* c, WNDPROC proc, const char* text, DWORD style, const RECT& rect,
                HWND parent, int16_t id, HMENU menu, bool sendCreate, LPARAM createParam,
                Window** out) {
  State& s = S();
  HWND h = NewHandle();
  if (!h) return 0;
  auto w = std::make_unique<Window>();
  w->hwnd = h;
  w->windowClass = c;
  w->className = c ? c->name : "";
  w->proc = proc;
  w->parent = parent;
  w->child = (style & WS_CHILD) != 0;
  w->id = id;
  w->style = style;
  w->kind = KindOf(c, style);
  w->text = text ? text : "";
  w->rect = rect;
  w->enabled = !(style & WS_DISABLED);
  // Starts hidden whatever the style says; showing is left to ShowWindow, which also asks for the
  // first paint.
  w->visible = false;
  w->menu = menu;
  // CBS_DROPDOWNLIST covers two bits, so both are compared; a plain test would also match
  // CBS_DROPDOWN.
  if (w->kind == ControlKind::ListBox ||
      (w->kind == ControlKind::ComboBox && (style & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST))
    w->list = std::make_unique<ListBoxModel>();
  if (Menu* m = MenuOf(menu)) m->owner = h;
  Window* record = w.get();
  // Filed before Created and WM_CREATE, since both may look the window up by its handle.
  s.windows[h] = std::move(w);
  if (Window* p = WindowOf(parent)) p->children.push_back(h);
  if (s.backend) s.backend->Created(*record);
  // Set before WM_CREATE, so the pointer is good only if the returned handle is not 0.
  if (out) *out = record;
  if (sendCreate && SendMessage(h, WM_CREATE, 0, createParam) == -1) {
    DestroyWindow(h);
    return 0;
  }
  return h;
}

void DestroyTree(HWND h) {
  State& s = S();
  Window* w = WindowOf(h);
  if (!w || w->destroying) return;
  // Set first so that a DestroyWindow from inside WM_DESTROY, or the loop over owned windows, does
  // not enter this window again.
  w->destroying = true;
  // Windows owned by this one go first.
  for (HWND other : AllWindows()) {
    Window* o = WindowOf(other);
    if (o && !o->child && o->parent == h && !o->destroying) DestroyTree(other);
  }
  if (IsWindowVisible(h) && !w->child) {
    w->visible = false;
    if (s.backend) s.backend->VisibilityChanged(*w);
  }
  // The window hears WM_DESTROY while its children still exist.
  SendMessage(h, WM_DESTROY, 0, 0);
  w = WindowOf(h);
  if (!w) return;
  // A copy, because each child removes itself from w->children as it goes.
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) DestroyTree(k);
  w = WindowOf(h);
  if (!w) return;
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [h](const Timer& t) { return t.window == h; }),
                 s.timers.end());
  if (s.focus == h) s.focus = 0;
  if (s.backend) s.backend->Destroying(*w);
  if (Window* p = WindowOf(w->parent)) {
    auto& v = p->children;
    v.erase(std::remove(v.begin(), v.end(), h), v.end());
  }
  if (w->modal) w->dialogEnded = true;
  s.paintDcs.erase(h);
  if (w->menu && MenuOf(w->menu)) {
    if (s.backend) MenuOf(w->menu)->backend = nullptr;
    s.menus[w->menu].reset();
  }
  // Frees the record; from here on w and other pointers to it are invalid.
  s.windows[h].reset();
}

void MoveFocus(HWND to, bool fromUser, bool byDialogManager) {
  State& s = S();
  HWND from = s.focus;
  if (from == to) return;
  // Changed before any message goes out, so GetFocus called from a handler already gives the new
  // window.
  s.focus = to;
  if (!fromUser && s.backend) s.backend->FocusChanged(to, byDialogManager);
  if (Window* old = WindowOf(from)) {
    SendMessage(from, WM_KILLFOCUS, to, 0);
    if (old->list && (old->style & LBS_NOTIFY)) Notify(*old, LBN_KILLFOCUS);
  }
  // Looked up only now, since the WM_KILLFOCUS handler may have destroyed the new window.
  if (Window* now = WindowOf(to)) {
    SendMessage(to, WM_SETFOCUS, from, 0);
    if (now->list && (now->style & LBS_NOTIFY)) Notify(*now, LBN_SETFOCUS);
  }
}

}  // namespace windowing

void SetWindowBackend(WindowBackend* backend) { S().backend = backend; }
WindowBackend* Backend() { return S().backend; }

// Null for handle 0, a handle beyond the table or an emptied slot. The pointer lasts until
// DestroyTree empties the slot, so look it up again after sending a message.
Window* WindowOf(HWND window) {
  State& s = S();
  if (window == 0 || window >= s.windows.size()) return nullptr;
  return s.windows[window].get();
}

// A snapshot of handles, which callers can walk while windows come and go. The order is by handle,
// which is creation order until the numbers wrap at 0xFFFF.
std::vector<HWND> AllWindows() {
  std::vector<HWND> out;
  for (auto& w : S().windows)
    if (w) out.push_back(w->hwnd);
  return out;
}

// In Headless mode a top-level window with WS_THICKFRAME, WS_CAPTION and a menu gets 4 + 18 + 18 =
// 40 at the top and 4 on the other sides.
FrameMetrics FrameOf(const Window& w) {
  if (S().backend) return S().backend->Frame(w);
  FrameMetrics f;
  int16_t border = 0;
  if (w.style & WS_THICKFRAME) border = 4;
  else if (w.style & (WS_BORDER | DS_MODALFRAME)) border = 1;
  if (w.child && !(w.style & WS_BORDER)) border = 0;
  f.left = f.right = f.bottom = f.top = border;
  // WS_CAPTION includes the WS_BORDER bit, so the whole mask is compared; a border alone adds no
  // title height.
  if (!w.child && (w.style & WS_CAPTION) == WS_CAPTION) f.top = static_cast<int16_t>(f.top + 18);
  if (!w.child && w.menu) f.top = static_cast<int16_t>(f.top + 18);
  return f;
}

void ResetWindows() {
  State& s = S();
  // Shutting down is no event of the program's: the windows go without a
  // word to their procedures. Top-level windows first; each takes its
  // children and owned windows along.
  s.silent = true;
  for (HWND h : AllWindows())
    if (Window* w = WindowOf(h); w && !w->child && !w->parent) DestroyWindow(h);
  for (HWND h : AllWindows()) DestroyWindow(h);
  WindowBackend* backend = s.backend;
  DialogBoxHook hook = s.dialogHook;
  // The fresh state also clears silent; the back end and the hook are saved above because they
  // outlive the windows.
  s = State();
  s.backend = backend;
  s.dialogHook = hook;
}

}  // namespace platform

using namespace platform;

// ============================ classes and windows ============================================
BOOL RegisterClass(const WNDCLASS* d) {
  if (!d || !d->lpszClassName || !d->lpfnWndProc) return FALSE;
  if (FaultHit(Fault::RegisterClass, d->lpszClassName)) return FALSE;
  // Names compare without case and the built-ins count, so "BUTTON" is refused as well as a second
  // registration.
  if (FindClass(d->lpszClassName)) return FALSE;
  auto c = std::make_unique<WindowClass>();
  c->name = d->lpszClassName;
  c->description = *d;
  c->description.lpszClassName = nullptr;  // the name is kept in `name`
  if (d->lpszMenuName) {
    // Keep our own copy of the menu name.
    static std::vector<std::unique_ptr<std::string>> names;
    // Each string has its own allocation, so earlier c_str pointers survive when this list grows.
    // The list is static and outlives ResetWindows.
    names.push_back(std::make_unique<std::string>(d->lpszMenuName));
    c->description.lpszMenuName = names.back()->c_str();
  }
  c->proc = d->lpfnWndProc;
  S().classes.push_back(std::move(c));
  return TRUE;
}

// menuOrId is read by style: a WS_CHILD window takes it as its control id, others as their menu,
// with the class menu used when it is 0.
HWND CreateWindow(const char* className, const char* text, DWORD style, int16_t x, int16_t y,
                  int16_t width, int16_t height, HWND parent, HMENU menuOrId, HINSTANCE, void* param) {
  const WindowClass* c = FindClass(className);
  if (!c) return 0;
  bool child = (style & WS_CHILD) != 0;
  if (child && !WindowOf(parent)) return 0;
  HMENU menu = 0;
  if (!child) {
    menu = menuOrId;
    if (!menu && c->description.lpszMenuName) menu = LoadMenuByName(c->description.lpszMenuName);
  }
  RECT r{x, y, static_cast<int16_t>(x + width), static_cast<int16_t>(y + height)};
  Window* w = nullptr;
  HWND h = MakeWindow(c, c->proc, text, style & ~WS_VISIBLE, r, parent, child ? static_cast<int16_t>(menuOrId) : 0,
                      menu, true, reinterpret_cast<LPARAM>(param), &w);
  if (!h) return 0;
  if (S().backend) S().backend->ChildrenCreated(*WindowOf(h));
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return h;
}

BOOL DestroyWindow(HWND window) {
  if (!WindowOf(window) || WindowOf(window)->destroying) return FALSE;
  DestroyTree(window);
  return TRUE;
}

BOOL IsWindow(HWND window) { return WindowOf(window) != nullptr; }

// ============================ the default window procedure ===========================================
LRESULT DefWindowProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowOf(h);
  if (!w) return 0;
  WindowBackend* backend = S().backend;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(h);
      return 0;
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (backend) backend->TextChanged(*w);
      return TRUE;
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      // wParam counts the terminator: "Hello" with wParam 4 is copied as "Hel" and gives 3.
      size_t n = std::min<size_t>(w->text.size(), wParam - 1);
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
      w->font = wParam;
      if (backend) backend->FontChanged(*w);
      return 0;
    case WM_GETFONT:
      return w->font;
    case WM_SETREDRAW:
      w->redraw = wParam != 0;
      if (backend) backend->StateChanged(*w);
      if (w->redraw && w->list) ListChanged(*w);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a WM_SYSCOMMAND wParam are used by the system and must be masked off
      // before comparing.
      switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE: ShowWindow(h, SW_SHOWMAXIMIZED); break;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); break;
        case SC_CLOSE: SendMessage(h, WM_CLOSE, 0, 0); break;
        default: break;
      }
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_PAINT: {
      HDC dc = BeginPaint(h, nullptr);
      EndPaint(h, nullptr);
      (void)dc;
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    default:
      return 0;
  }
}

// ============================ text, state, geometry, paint, focus ============================
int16_t GetDlgCtrlID(HWND window) {
  Window* w = WindowOf(window);
  return w ? w->id : 0;
}

HWND GetParent(HWND window) {
  Window* w = WindowOf(window);
  return w ? w->parent : 0;
}

void SetWindowText(HWND window, const char* text) {
  SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int16_t GetWindowText(HWND window, char* buffer, int16_t bufferSize) {
  if (!buffer || bufferSize <= 0) return 0;
  // Leaves an empty string if the window is gone or its procedure writes nothing.
  buffer[0] = 0;
  return static_cast<int16_t>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(bufferSize),
                                          reinterpret_cast<LPARAM>(buffer)));
}

BOOL EnableWindow(HWND window, BOOL enable) {
  Window* w = WindowOf(window);
  if (!w) return FALSE;
  // The result tells whether the window was disabled before, not whether the call succeeded.
  BOOL wasDisabled = !w->enabled;
  bool now = enable != 0;
  if (w->enabled != now) {
    w->enabled = now;
    // Disabling a window that holds the focus, itself or in a descendant, drops the focus, so
    // WM_KILLFOCUS comes before WM_ENABLE.
    if (!now && S().focus && IsAncestor(window, S().focus)) MoveFocus(0, false);
    if (S().backend) S().backend->StateChanged(*w);
    SendMessage(window, WM_ENABLE, now, 0);
  }
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  Window* w = WindowOf(window);
  return w && w->enabled;
}

BOOL ShowWindow(HWND window, int16_t command) {
  Window* w = WindowOf(window);
  if (!w) return FALSE;
  BOOL wasVisible = w->visible;
  bool wasSpecial = w->iconic || w->maximized;
  RECT before = w->rect;
  switch (command) {
    case SW_HIDE:
      w->visible = false;
      break;
    case SW_SHOW:
      w->visible = true;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      w->visible = true;
      w->iconic = false;
      w->maximized = false;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      w->visible = true;
      // maximized is left as it was; SW_RESTORE and SW_SHOWNORMAL are what clear it.
      w->iconic = true;
      break;
    case SW_SHOWMAXIMIZED:
      w->visible = true;
      w->iconic = false;
      w->maximized = true;
      break;
    default:
      w->visible = true;
      break;
  }
  if (w->visible && !wasVisible) w->needsPaint = true;
  if (S().backend) S().backend->VisibilityChanged(*w);
  if (!WindowOf(window)) return wasVisible;
  w = WindowOf(window);
  if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) {
    if (!wasSpecial || !w->iconic) SendMessage(window, WM_SIZE, 1 /* minimised */, 0);
  } else if ((command == SW_RESTORE || command == SW_SHOWNORMAL) && wasSpecial) {
    // Back to the normal rectangle: the window hears where it is.
    SendMessage(window, WM_MOVE, 0, ClientOriginParam(*w));
    if (WindowOf(window)) SendMessage(window, WM_SIZE, 0, ClientSizeParam(window));
  } else if (command == SW_SHOWMAXIMIZED && (before.left != w->rect.left || before.right != w->rect.right)) {
    // Nothing above sets rect itself, so this is sent only when the rectangle changed during the
    // VisibilityChanged call.
    SendMessage(window, WM_SIZE, 2 /* maximised */, ClientSizeParam(window));
  }
  return wasVisible;
}

// Each window from this one up to its top-level window must be visible; an owner's state does not
// matter.
BOOL IsWindowVisible(HWND window) {
  for (Window* w = WindowOf(window); w; w = w->child ? WindowOf(w->parent) : nullptr) {
    if (!w->visible) return FALSE;
    if (!w->child) return TRUE;
  }
  return FALSE;
}

BOOL IsIconic(HWND window) {
  Window* w = WindowOf(window);
  return w && w->iconic;
}

BOOL MoveWindow(HWND window, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint) {
  Window* w = WindowOf(window);
  if (!w) return FALSE;
  RECT old = w->rect;
  w->rect = RECT{x, y, static_cast<int16_t>(x + width), static_cast<int16_t>(y + height)};
  if (S().backend) S().backend->GeometryChanged(*w);
  w = WindowOf(window);
  if (!w) return TRUE;
  bool moved = old.left != x || old.top != y;
  bool sized = old.right - old.left != width || old.bottom - old.top != height;
  if (moved) SendMessage(window, WM_MOVE, 0, ClientOriginParam(*w));
  if (sized && IsWindow(window)) SendMessage(window, WM_SIZE, 0, ClientSizeParam(window));
  if (repaint && IsWindow(window)) InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

void GetWindowRect(HWND window, RECT* rect) {
  if (!rect) return;
  Window* w = WindowOf(window);
  *rect = w ? ScreenRectOf(*w) : RECT{};
}

void GetClientRect(HWND window, RECT* rect) {
  if (!rect) return;
  *rect = RECT{};
  Window* w = WindowOf(window);
  if (!w) return;
  FrameMetrics f = FrameOf(*w);
  int width = w->rect.right - w->rect.left - f.left - f.right;
  int height = w->rect.bottom - w->rect.top - f.top - f.bottom;
  // A frame wider than the window gives an empty client area: width 5 with 4 on both sides would
  // be -3 and becomes 0.
  rect->right = static_cast<int16_t>(std::max(0, width));
  rect->bottom = static_cast<int16_t>(std::max(0, height));
}

void ClientToScreen(HWND window, POINT* point) {
  if (!point) return;
  Window* w = WindowOf(window);
  if (!w) return;
  RECT r = ScreenRectOf(*w);
  FrameMetrics f = FrameOf(*w);
  point->x = static_cast<int16_t>(point->x + r.left + f.left);
  point->y = static_cast<int16_t>(point->y + r.top + f.top);
}

void ScreenToClient(HWND window, POINT* point) {
  if (!point) return;
  Window* w = WindowOf(window);
  if (!w) return;
  RECT r = ScreenRectOf(*w);
  FrameMetrics f = FrameOf(*w);
  point->x = static_cast<int16_t>(point->x - r.left - f.left);
  point->y = static_cast<int16_t>(point->y - r.top - f.top);
}

HWND GetWindow(HWND window, UINT relation) {
  Window* w = WindowOf(window);
  if (!w) return 0;
  if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  if (relation != GW_HWNDNEXT) return 0;
  // Siblings come from the parent's list in creation order; a window with no parent, or the last
  // in the list, gives 0.
  Window* parent = WindowOf(w->parent);
  if (!parent) return 0;
  auto& kids = parent->children;
  auto at = std::find(kids.begin(), kids.end(), window);
  return at == kids.end() || at + 1 == kids.end() ? 0 : *(at + 1);
}

void InvalidateRect(HWND window, const RECT*, BOOL erase) {
  if (window == 0) {
    for (HWND h : AllWindows()) InvalidateRect(h, nullptr, erase);
    return;
  }
  Window* w = WindowOf(window);
  if (!w) return;
  // The rectangle is not used: the whole window is marked, and WM_PAINT follows later from the
  // queue or from UpdateWindow.
  w->needsPaint = true;
  if (S().backend) S().backend->Invalidated(*w, erase != 0);
}

void UpdateWindow(HWND window) {
  Window* w = WindowOf(window);
  if (w && w->needsPaint && IsWindowVisible(window)) {
    // Cleared before WM_PAINT, so a request the handler makes after its painting is kept for
    // another round.
    w->needsPaint = false;
    SendMessage(window, WM_PAINT, 0, 0);
  }
  w = WindowOf(window);
  if (w && S().backend) S().backend->Updated(*w);
}

HDC BeginPaint(HWND window, void*) {
  Window* w = WindowOf(window);
  if (!w) return 0;
  w->needsPaint = false;
  State& s = S();
  // A window has one paint DC at most; one left from an earlier BeginPaint is released, not
  // leaked.
  if (auto it = s.paintDcs.find(window); it != s.paintDcs.end()) ReleaseDC(window, it->second);
  HDC dc = GetDC(window);
  s.paintDcs[window] = dc;
  return dc;
}

void EndPaint(HWND window, const void*) {
  State& s = S();
  if (auto it = s.paintDcs.find(window); it != s.paintDcs.end()) {
    ReleaseDC(window, it->second);
    s.paintDcs.erase(it);
  }
}

HWND SetFocus(HWND window) {
  HWND previous = S().focus;
  // 0 is allowed and takes the focus away; a dead handle changes nothing.
  if (window && !IsWindow(window)) return 0;
  MoveFocus(window, false);
  return previous;
}

HWND GetFocus() { return S().focus; }
