// The window system's model: windows, classes, dialogs from templates,
// messages and the queue, controls, list boxes, menus, timers, cursors,
// message boxes, drops and help.
//
// Supports: registered classes and the built-in "button", "static", "edit",
// "listbox" and "combobox"; CreateWindow; dialogs from templates, either of a
// registered class (its procedure gets WM_CREATE before the controls exist)
// or with a dialog procedure (WM_INITDIALOG after they exist); modal dialogs
// with a nested loop; the dialog keyboard interface (Tab, Enter, Escape,
// arrows within a group);
// the list box's messages over a model of lines, selection and extent;
// menus from templates; window rectangles with a frame; paint requests;
// timers driven by the message loop.
// Does not support: owner-drawn list boxes, combo box lists, menus by
// position, timer procedures (WM_TIMER always goes to the window), message
// filters in GetMessage.
//
// Works with no widget at all. In Desktop mode the back end (qt_window.cpp)
// is told of every change and feeds the user's actions in.
#include "platform/window_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/resources_registry.h"
#include "platform/test_hooks.h"
#include "platform/window_test_hooks.h"

namespace platform {
namespace {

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

State& S() {
  static State state;
  return state;
}

bool SameName(const std::string& a, const char* b) {
  if (!b) return false;
  size_t n = std::strlen(b);
  if (n != a.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// ---- built-in control procedures -------------------------------------------------------
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogWindowProc(HWND, UINT, WPARAM, LPARAM);

void EnsureBuiltIns() {
  State& s = S();
  if (s.builtInsReady) return;
  s.builtInsReady = true;
  struct { const char* name; WNDPROC proc; } builtIns[] = {
      {"button", ButtonProc}, {"static", StaticProc}, {"edit", EditProc},
      {"listbox", ListBoxProc}, {"combobox", EditProc}};
  for (auto& b : builtIns) {
    auto c = std::make_unique<WindowClass>();
    c->name = b.name;
    c->proc = b.proc;
    c->builtIn = true;
    s.classes.push_back(std::move(c));
  }
}

const WindowClass* FindClass(const char* name) {
  EnsureBuiltIns();
  for (auto& c : S().classes)
    if (SameName(c->name, name)) return c.get();
  return nullptr;
}

ControlKind KindOf(const WindowClass* c, DWORD style) {
  if (!c || !c->builtIn) return ControlKind::None;
  if (c->name == "button") {
    switch (style & BS_TYPEMASK) {
      case BS_DEFPUSHBUTTON: return ControlKind::DefPushButton;
      case BS_CHECKBOX: case BS_AUTOCHECKBOX: return ControlKind::CheckBox;
      case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return ControlKind::RadioButton;
      case BS_GROUPBOX: return ControlKind::GroupBox;
      case BS_OWNERDRAW: return ControlKind::OwnerDraw;
      default: return ControlKind::PushButton;
    }
  }
  if (c->name == "static") return ControlKind::Static;
  if (c->name == "edit") return ControlKind::Edit;
  if (c->name == "listbox") return ControlKind::ListBox;
  return ControlKind::ComboBox;
}

HWND NewHandle() {
  State& s = S();
  // Handles are not reused at once, so a stale handle kept by the program
  // does not name a new window by accident.
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    HWND h = s.nextHandle;
    s.nextHandle = static_cast<HWND>(s.nextHandle == 0xFFFF ? 1 : s.nextHandle + 1);
    if (h >= s.windows.size()) s.windows.resize(h + 1);
    if (!s.windows[h]) return h;
  }
  return 0;
}

HMENU LoadMenuTemplate(const MenuTemplate* t) {
  if (!t) return 0;
  auto convert = [](auto& self, const MenuItemTemplate* items, int count) -> std::vector<MenuItem> {
    std::vector<MenuItem> out;
    for (int i = 0; i < count; ++i) {
      MenuItem m;
      m.separator = items[i].text == nullptr;
      m.text = items[i].text ? items[i].text : "";
      m.id = items[i].id;
      if (items[i].children) m.children = self(self, items[i].children, items[i].childCount);
      out.push_back(std::move(m));
    }
    return out;
  };
  State& s = S();
  auto menu = std::make_unique<Menu>();
  menu->items = convert(convert, t->items, t->itemCount);
  if (s.menus.size() >= 0xFFFF) return 0;
  s.menus.push_back(std::move(menu));
  return static_cast<HMENU>(s.menus.size() - 1);
}

// A menu name: "9" or "#9" name menu 9.
HMENU LoadMenuByName(const char* name) {
  if (!name || !*name) return 0;
  if (*name == '#') ++name;
  char* end = nullptr;
  long id = std::strtol(name, &end, 10);
  if (!end || *end) return 0;
  return LoadMenuTemplate(FindMenuTemplate(static_cast<int16_t>(id)));
}

MenuItem* FindMenuItem(std::vector<MenuItem>& items, UINT id) {
  for (MenuItem& m : items) {
    if (!m.separator && m.children.empty() && m.id == id) return &m;
    if (MenuItem* found = FindMenuItem(m.children, id)) return found;
  }
  return nullptr;
}

void Notify(Window& w, WORD code) {
  if (!w.parent) return;
  SendMessage(w.parent, WM_COMMAND, static_cast<WPARAM>(w.id), MAKELPARAM(w.hwnd, code));
}

void ListChanged(Window& w) {
  if (S().backend) S().backend->ListChanged(w);
}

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

void DestroyTree(HWND h);

}  // namespace

void SetWindowBackend(WindowBackend* backend) { S().backend = backend; }
WindowBackend* Backend() { return S().backend; }

Window* WindowOf(HWND window) {
  State& s = S();
  if (window == 0 || window >= s.windows.size()) return nullptr;
  return s.windows[window].get();
}

Menu* MenuOf(HMENU menu) {
  State& s = S();
  if (menu == 0 || menu >= s.menus.size()) return nullptr;
  return s.menus[menu].get();
}

std::vector<HWND> AllWindows() {
  std::vector<HWND> out;
  for (auto& w : S().windows)
    if (w) out.push_back(w->hwnd);
  return out;
}

FrameMetrics FrameOf(const Window& w) {
  if (S().backend) return S().backend->Frame(w);
  FrameMetrics f;
  int16_t border = 0;
  if (w.style & WS_THICKFRAME) border = 4;
  else if (w.style & (WS_BORDER | DS_MODALFRAME)) border = 1;
  if (w.child && !(w.style & WS_BORDER)) border = 0;
  f.left = f.right = f.bottom = f.top = border;
  if (!w.child && (w.style & WS_CAPTION) == WS_CAPTION) f.top = static_cast<int16_t>(f.top + 18);
  if (!w.child && w.menu) f.top = static_cast<int16_t>(f.top + 18);
  return f;
}

int16_t DialogUnitsToPixelsX(int16_t units, int16_t baseWidth) {
  return static_cast<int16_t>(static_cast<int32_t>(units) * baseWidth / 4);
}
int16_t DialogUnitsToPixelsY(int16_t units, int16_t baseHeight) {
  return static_cast<int16_t>(static_cast<int32_t>(units) * baseHeight / 8);
}

void PostToQueue(const MSG& message) { S().queue.push_back(message); }

HDROP NewDrop(const std::vector<std::string>& paths) {
  State& s = S();
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    HDROP h = s.nextDrop;
    s.nextDrop = static_cast<HDROP>(s.nextDrop == 0xFFFF ? 1 : s.nextDrop + 1);
    if (!s.drops.count(h)) {
      s.drops[h] = paths;
      return h;
    }
  }
  return 0;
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
  s = State();
  s.backend = backend;
  s.dialogHook = hook;
}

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
      auto& kids = parent->children;
      auto at = std::find(kids.begin(), kids.end(), button);
      auto first = at;
      while (first != kids.begin()) {
        Window* k = WindowOf(*first);
        if (k && (k->style & WS_GROUP)) break;
        --first;
      }
      for (auto it = first; it != kids.end(); ++it) {
        Window* k = WindowOf(*it);
        if (!k) continue;
        if (it != first && (k->style & WS_GROUP)) break;
        if (k->kind == ControlKind::RadioButton && (k->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
            k->hwnd != button)
          SendMessage(k->hwnd, BM_SETCHECK, BST_UNCHECKED, 0);
      }
    }
    SendMessage(button, BM_SETCHECK, BST_CHECKED, 0);
  }
  if (Window* again = WindowOf(button)) Notify(*again, BN_CLICKED);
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

static void MoveFocus(HWND to, bool fromUser, bool byDialogManager = false) {
  State& s = S();
  HWND from = s.focus;
  if (from == to) return;
  s.focus = to;
  if (!fromUser && s.backend) s.backend->FocusChanged(to, byDialogManager);
  if (Window* old = WindowOf(from)) {
    SendMessage(from, WM_KILLFOCUS, to, 0);
    if (old->list && (old->style & LBS_NOTIFY)) Notify(*old, LBN_KILLFOCUS);
  }
  if (Window* now = WindowOf(to)) {
    SendMessage(to, WM_SETFOCUS, from, 0);
    if (now->list && (now->style & LBS_NOTIFY)) Notify(*now, LBN_SETFOCUS);
  }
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

bool UserEndSession() {
  for (HWND h : AllWindows()) {
    Window* w = WindowOf(h);
    if (w && !w->child && SendMessage(h, WM_QUERYENDSESSION, 0, 0) == 0) return false;
  }
  return true;
}

namespace {

// ---- the dialog manager's procedure for dialogs with a dialog procedure ------------------------
LRESULT DialogWindowProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowOf(h);
  if (!w) return 0;
  if (w->dialogProc) {
    BOOL handled = w->dialogProc(h, message, wParam, lParam);
    if (handled) return handled;
  }
  switch (message) {
    case WM_CLOSE:  // the close box asks for Cancel; the procedure decides
      PostMessage(h, WM_COMMAND, IDCANCEL, 0);
      return 0;
    case WM_INITDIALOG:
      return 0;
    default:
      return DefWindowProc(h, message, wParam, lParam);
  }
}

LRESULT ButtonProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowOf(h);
  if (!w) return 0;
  switch (message) {
    case BM_SETCHECK:
      if (w->check != wParam) {
        w->check = wParam;
        if (S().backend) S().backend->StateChanged(*w);
      }
      return 0;
    case BM_GETCHECK:
      return w->check;
    default:
      return DefWindowProc(h, message, wParam, lParam);
  }
}

LRESULT StaticProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(h, message, wParam, lParam);
}

LRESULT EditProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowOf(h);
  if (!w) return 0;
  if (message == EM_LIMITTEXT) {
    w->textLimit = static_cast<int16_t>(wParam > 32767 ? 32767 : wParam);
    if (S().backend) S().backend->StateChanged(*w);
    return 0;
  }
  return DefWindowProc(h, message, wParam, lParam);
}

int16_t ListIndex(WPARAM wParam) { return static_cast<int16_t>(wParam); }

LRESULT ListInsert(Window& w, int16_t index, const char* text, bool add) {
  ListBoxModel& m = *w.list;
  if (FaultHit(Fault::ListBoxFull)) return LB_ERRSPACE;
  std::string line = text ? text : "";
  if (m.items.size() >= 32767 || m.totalChars + line.size() > kListBoxCapacity) return LB_ERRSPACE;
  size_t at;
  if (add && (w.style & LBS_SORT)) {
    auto less = [](const std::string& a, const std::string& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
      });
    };
    at = std::upper_bound(m.items.begin(), m.items.end(), line, less) - m.items.begin();
  } else if (add || index == -1) {
    at = m.items.size();
  } else {
    if (index < -1 || static_cast<size_t>(index) > m.items.size()) return LB_ERR;
    at = static_cast<size_t>(index);
  }
  m.totalChars += line.size();
  m.items.insert(m.items.begin() + static_cast<long>(at), std::move(line));
  m.selected.insert(m.selected.begin() + static_cast<long>(at), false);
  ++m.version;
  ListChanged(w);
  return static_cast<LRESULT>(at);
}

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
      m.totalChars -= m.items[i].size();
      m.items.erase(m.items.begin() + i);
      m.selected.erase(m.selected.begin() + i);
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
      if (multi) return count ? m.caret : LB_ERR;
      for (int16_t i = 0; i < count; ++i)
        if (m.selected[i]) return i;
      return LB_ERR;
    case LB_GETTEXT: {
      int16_t i = ListIndex(wParam);
      if (!valid(i)) return LB_ERR;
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

// Creates the record, tells the back end, sends WM_CREATE. 0 when the
// procedure refuses (returns -1).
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
  w->visible = false;
  w->menu = menu;
  if (w->kind == ControlKind::ListBox) w->list = std::make_unique<ListBoxModel>();
  if (Menu* m = MenuOf(menu)) m->owner = h;
  Window* record = w.get();
  s.windows[h] = std::move(w);
  if (Window* p = WindowOf(parent)) p->children.push_back(h);
  if (s.backend) s.backend->Created(*record);
  if (out) *out = record;
  if (sendCreate && SendMessage(h, WM_CREATE, 0, createParam) == -1) {
    DestroyWindow(h);
    return 0;
  }
  return h;
}

RECT TopLevelRect(const Window& probe, int16_t x, int16_t y, int16_t clientWidth, int16_t clientHeight) {
  FrameMetrics f = FrameOf(probe);
  RECT r;
  r.left = x;
  r.top = y;
  r.right = static_cast<int16_t>(x + f.left + clientWidth + f.right);
  r.bottom = static_cast<int16_t>(y + f.top + clientHeight + f.bottom);
  return r;
}

HWND MakeDialog(const DlgTemplate* t, HWND parent, DLGPROC proc, bool modal, LPARAM param) {
  if (!t) return 0;
  const WindowClass* c = nullptr;
  WNDPROC wndProc = DialogWindowProc;
  if (t->className) {
    c = FindClass(t->className);
    if (!c || c->builtIn) return 0;
    wndProc = c->proc;
  }
  int16_t bw = kHeadlessBaseWidth, bh = kHeadlessBaseHeight;
  if (S().backend) S().backend->DialogBaseUnits(t->fontName, t->pointSize, bw, bh);
  HMENU menu = 0;
  if (t->menu) menu = LoadMenuByName(t->menu);
  else if (c && c->description.lpszMenuName) menu = LoadMenuByName(c->description.lpszMenuName);

  DWORD style = t->style & ~(WS_VISIBLE | WS_CHILD);
  int16_t x = DialogUnitsToPixelsX(t->x, bw), y = DialogUnitsToPixelsY(t->y, bh);
  if (Window* owner = WindowOf(parent)) {
    // Placed from the owner's client area, as the old dialog manager did.
    POINT origin{0, 0};
    ClientToScreen(owner->hwnd, &origin);
    x = static_cast<int16_t>(x + origin.x);
    y = static_cast<int16_t>(y + origin.y);
  }
  Window probe;
  probe.style = style;
  probe.menu = menu;
  RECT rect = TopLevelRect(probe, x, y, DialogUnitsToPixelsX(t->cx, bw), DialogUnitsToPixelsY(t->cy, bh));

  Window* w = nullptr;
  HWND h = MakeWindow(c, wndProc, t->caption, style, rect, parent, 0, menu, false, 0, &w);
  if (!h) return 0;
  // The back end knows the real frame (its menu bar in the template font):
  // the client area keeps the template's size.
  RECT exact = TopLevelRect(*w, x, y, DialogUnitsToPixelsX(t->cx, bw), DialogUnitsToPixelsY(t->cy, bh));
  if (exact.right != w->rect.right || exact.bottom != w->rect.bottom) {
    w->rect = exact;
    if (S().backend) S().backend->GeometryChanged(*w);
  }
  w->isDialog = true;
  w->dialogTemplate = t;
  w->dialogProc = proc;
  w->modal = modal;
  if (c && SendMessage(h, WM_CREATE, 0, param) == -1) {
    DestroyWindow(h);
    return 0;
  }
  if (!IsWindow(h)) return 0;
  for (int i = 0; i < t->itemCount; ++i) {
    const DlgItemTemplate& item = t->items[i];
    const WindowClass* ic = FindClass(item.className);
    if (!ic) continue;
    RECT r;
    r.left = DialogUnitsToPixelsX(item.x, bw);
    r.top = DialogUnitsToPixelsY(item.y, bh);
    r.right = static_cast<int16_t>(r.left + DialogUnitsToPixelsX(item.cx, bw));
    r.bottom = static_cast<int16_t>(r.top + DialogUnitsToPixelsY(item.cy, bh));
    Window* cw = nullptr;
    HWND control = MakeWindow(ic, ic->proc, item.text, (item.style & ~WS_VISIBLE) | WS_CHILD, r, h,
                              item.id, 0, true, 0, &cw);
    if (control && (item.style & WS_VISIBLE)) {
      cw->visible = true;
      if (S().backend) S().backend->VisibilityChanged(*cw);
    }
  }
  w = WindowOf(h);
  if (!w) return 0;
  if (S().backend) S().backend->ChildrenCreated(*w);
  HWND firstTab = 0;
  for (HWND k : w->children)
    if (Window* kw = WindowOf(k); kw && (kw->style & WS_TABSTOP) && kw->enabled) {
      firstTab = k;
      break;
    }
  BOOL setFocus = TRUE;
  if (proc) setFocus = static_cast<BOOL>(SendMessage(h, WM_INITDIALOG, firstTab, param));
  if (!IsWindow(h)) return 0;
  if (((t->style & WS_VISIBLE) || modal) && !WindowOf(h)->dialogEnded) ShowWindow(h, SW_SHOW);
  if (setFocus && firstTab && IsWindow(firstTab)) MoveFocus(firstTab, false, true);
  return h;
}

void DestroyTree(HWND h) {
  State& s = S();
  Window* w = WindowOf(h);
  if (!w || w->destroying) return;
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
  s.windows[h].reset();
}

enum class Fetched { Message, Quit, Nothing };

// Takes the next message: posted ones, then the quit request, then paint
// requests, then due timers. With `wait`, waits for the back end's events
// (or, with no back end, for the next timer) while there is nothing.
Fetched Fetch(MSG& m, bool wait, const std::function<bool()>& stop) {
  State& s = S();
  for (;;) {
    if (s.backend) s.backend->ProcessEvents();
    if (stop && stop()) return Fetched::Nothing;
    while (!s.queue.empty()) {
      m = s.queue.front();
      s.queue.pop_front();
      if (m.hwnd == 0 || IsWindow(m.hwnd)) return Fetched::Message;
    }
    if (s.quitPosted) {
      m = MSG{0, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0};
      return Fetched::Quit;
    }
    for (HWND h : AllWindows()) {
      Window* w = WindowOf(h);
      if (w && w->needsPaint && IsWindowVisible(h)) {
        w->needsPaint = false;
        m = MSG{h, WM_PAINT, 0, 0};
        return Fetched::Message;
      }
    }
    Clock::time_point now = Clock::now();
    Timer* next = nullptr;
    for (Timer& t : s.timers)
      if (!next || t.due < next->due) next = &t;
    if (next && next->due <= now) {
      m = MSG{next->window, WM_TIMER, static_cast<WPARAM>(next->id), 0};
      next->due = now + std::chrono::milliseconds(next->interval);
      return Fetched::Message;
    }
    if (!wait) return Fetched::Nothing;
    int ms = -1;
    if (next)
      ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next->due - now).count()) + 1;
    if (s.backend) {
      s.backend->WaitForEvents(ms);
    } else if (ms >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else {
      // Nothing can ever arrive: no display, no timer, no message.
      std::fputs("scribeplot: the message loop has nothing left to wait for\n", stderr);
      return Fetched::Nothing;
    }
  }
}

bool IsPushButton(const Window* w) {
  return w && (w->kind == ControlKind::PushButton || w->kind == ControlKind::DefPushButton);
}

// A control the focus can rest on: not a static text or a group box.
bool TakesFocus(const Window* w) {
  return w && w->kind != ControlKind::Static && w->kind != ControlKind::GroupBox &&
         w->kind != ControlKind::None && w->enabled && IsWindowVisible(w->hwnd);
}

// The next (or previous) control of the focused one's group, wrapping
// inside the group: a group starts at a WS_GROUP control (or the first one)
// and runs to the next WS_GROUP control.
HWND NextInGroup(const Window& dialog, HWND from, bool back) {
  const auto& kids = dialog.children;
  auto at = std::find(kids.begin(), kids.end(), from);
  if (at == kids.end()) return 0;
  auto first = at;
  while (first != kids.begin()) {
    Window* k = WindowOf(*first);
    if (k && (k->style & WS_GROUP)) break;
    --first;
  }
  auto last = at + 1;
  while (last != kids.end()) {
    Window* k = WindowOf(*last);
    if (k && (k->style & WS_GROUP)) break;
    ++last;
  }
  std::vector<HWND> group(first, last);
  auto self = std::find(group.begin(), group.end(), from);
  size_t n = group.size(), i = static_cast<size_t>(self - group.begin());
  for (size_t step = 1; step < n; ++step) {
    HWND k = group[back ? (i + n - step) % n : (i + step) % n];
    if (TakesFocus(WindowOf(k))) return k;
  }
  return 0;
}

}  // namespace

void RunPendingMessages() {
  State& s = S();
  for (int round = 0; round < 100000; ++round) {
    MSG m;
    if (s.backend) s.backend->ProcessEvents();
    bool got = false;
    if (!s.queue.empty()) {
      m = s.queue.front();
      s.queue.pop_front();
      got = true;
    } else {
      for (HWND h : AllWindows()) {
        Window* w = WindowOf(h);
        if (w && w->needsPaint && IsWindowVisible(h)) {
          w->needsPaint = false;
          m = MSG{h, WM_PAINT, 0, 0};
          got = true;
          break;
        }
      }
    }
    if (!got) return;
    if (m.hwnd && !IsWindow(m.hwnd)) continue;
    HWND top = TopLevelOf(m.hwnd);
    Window* tw = WindowOf(top);
    if (tw && tw->isDialog && m.message == WM_KEYDOWN && IsDialogMessage(top, &m)) continue;
    DispatchMessage(&m);
  }
}

}  // namespace platform

using namespace platform;

// ============================ classes and windows ============================================
BOOL RegisterClass(const WNDCLASS* d) {
  if (!d || !d->lpszClassName || !d->lpfnWndProc) return FALSE;
  // The fault counts only the calls for its class.
  const std::string& only = FaultClassName();
  if ((only.empty() || SameName(only, d->lpszClassName)) && FaultHit(Fault::RegisterClass)) return FALSE;
  if (FindClass(d->lpszClassName)) return FALSE;
  auto c = std::make_unique<WindowClass>();
  c->name = d->lpszClassName;
  c->description = *d;
  c->description.lpszClassName = nullptr;  // the name is kept in `name`
  if (d->lpszMenuName) {
    // Keep our own copy of the menu name.
    static std::vector<std::unique_ptr<std::string>> names;
    names.push_back(std::make_unique<std::string>(d->lpszMenuName));
    c->description.lpszMenuName = names.back()->c_str();
  }
  c->proc = d->lpfnWndProc;
  S().classes.push_back(std::move(c));
  return TRUE;
}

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

HWND CreateDialog(HINSTANCE, const char* templateName, HWND parent, DLGPROC proc) {
  if (FaultHit(Fault::CreateDialog)) return 0;
  return MakeDialog(FindDialogTemplate(templateName), parent, proc, false, 0);
}

HWND CreateDialogById(HINSTANCE, int16_t templateId, HWND parent, DLGPROC proc) {
  if (FaultHit(Fault::CreateDialog)) return 0;
  return MakeDialog(FindDialogTemplate(templateId), parent, proc, false, 0);
}

int16_t DialogBox(HINSTANCE, int16_t templateId, HWND parent, DLGPROC proc) {
  const DlgTemplate* t = FindDialogTemplate(templateId);
  if (!t) return -1;
  bool ownerWasEnabled = parent && IsWindowEnabled(parent);
  if (ownerWasEnabled) EnableWindow(parent, FALSE);
  HWND dialog = MakeDialog(t, parent, proc, true, 0);
  if (!dialog) {
    if (ownerWasEnabled) EnableWindow(parent, TRUE);
    return -1;
  }
  if (S().dialogHook && IsWindow(dialog)) S().dialogHook(dialog);
  int16_t result = -1;
  for (;;) {
    Window* w = WindowOf(dialog);
    if (!w) break;
    if (w->dialogEnded) {
      result = w->dialogResult;
      break;
    }
    MSG m;
    // With no display nothing but posted messages can end the dialog, so
    // Headless mode does not wait (for timers, say) when none are left.
    Fetched f = Fetch(m, S().backend != nullptr, [dialog] {
      Window* d = WindowOf(dialog);
      return !d || d->dialogEnded;
    });
    if (f == Fetched::Quit) break;  // the quit request stays for the outer loop
    if (f == Fetched::Nothing) {
      if (!WindowOf(dialog) || WindowOf(dialog)->dialogEnded) continue;
      break;  // nothing can end this dialog
    }
    if (!IsDialogMessage(dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  if (ownerWasEnabled && IsWindow(parent)) EnableWindow(parent, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

BOOL EndDialog(HWND dialog, int16_t result) {
  Window* w = WindowOf(dialog);
  if (!w || !w->isDialog) return FALSE;
  w->dialogResult = result;
  w->dialogEnded = true;
  if (!w->modal) ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

BOOL DestroyWindow(HWND window) {
  if (!WindowOf(window) || WindowOf(window)->destroying) return FALSE;
  DestroyTree(window);
  return TRUE;
}

BOOL IsWindow(HWND window) { return WindowOf(window) != nullptr; }

// ============================ messages ================================================================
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

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowOf(window);
  if (!w || !w->proc || S().silent) return 0;
  return w->proc(window, message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !IsWindow(window)) return FALSE;
  S().queue.push_back(MSG{window, message, wParam, lParam});
  return TRUE;
}

void PostQuitMessage(int16_t exitCode) {
  S().quitPosted = true;
  S().quitCode = exitCode;
}

BOOL GetMessage(MSG* message, HWND, UINT, UINT) {
  MSG m;
  Fetched f = Fetch(m, true, {});
  if (f == Fetched::Message) {
    if (message) *message = m;
    return TRUE;
  }
  if (f == Fetched::Quit) {
    S().quitPosted = false;
    if (message) *message = m;
    return FALSE;
  }
  if (message) *message = MSG{0, WM_QUIT, 0, 0};
  return FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* message) {
  if (!message || !IsWindow(message->hwnd)) return 0;
  return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL IsDialogMessage(HWND dialog, MSG* message) {
  if (!message || !IsWindow(dialog) || !message->hwnd || !IsAncestor(dialog, message->hwnd)) return FALSE;
  Window* d = WindowOf(dialog);
  if (message->message == WM_KEYDOWN) {
    WPARAM key = message->wParam;
    if (key == VK_TAB) {
      // The next tab stop after the focus in template order (the previous
      // one with Shift), wrapping; the focus itself need not be a tab stop
      // (a radio button reached by the arrows).
      const auto& kids = d->children;
      auto isStop = [](HWND k) {
        Window* kw = WindowOf(k);
        return kw && (kw->style & WS_TABSTOP) && kw->enabled && IsWindowVisible(k);
      };
      bool back = (message->lParam & KEY_SHIFT) != 0;
      size_t n = kids.size();
      auto at = std::find(kids.begin(), kids.end(), GetFocus());
      // With the focus elsewhere, counting starts just outside the list.
      size_t from = at != kids.end() ? static_cast<size_t>(at - kids.begin()) : (back ? 0 : n - 1);
      HWND next = 0;
      for (size_t step = 1; step <= n && !next; ++step) {
        HWND k = kids[back ? (from + n - step) % n : (from + step) % n];
        if (isStop(k)) next = k;
      }
      if (next) MoveFocus(next, false, true);
      return TRUE;
    }
    if (key == VK_RETURN) {
      Window* focused = WindowOf(GetFocus());
      if (IsPushButton(focused) && IsAncestor(dialog, focused->hwnd)) {
        UserClickedButton(focused->hwnd);
        return TRUE;
      }
      for (HWND k : d->children)
        if (Window* kw = WindowOf(k); kw && kw->kind == ControlKind::DefPushButton) {
          if (kw->enabled) UserClickedButton(k);
          return TRUE;
        }
      SendMessage(dialog, WM_COMMAND, IDOK, 0);
      return TRUE;
    }
    if (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN) {
      HWND next = NextInGroup(*d, GetFocus(), key == VK_LEFT || key == VK_UP);
      if (next) {
        MoveFocus(next, false, true);
        // A radio button reached by the arrows is chosen, as if clicked.
        if (Window* n = WindowOf(next); n && n->kind == ControlKind::RadioButton) UserClickedButton(next);
      }
      return TRUE;
    }
    if (key == VK_ESCAPE) {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      SendMessage(dialog, WM_COMMAND, IDCANCEL, cancel ? MAKELPARAM(cancel, BN_CLICKED) : 0);
      return TRUE;
    }
  }
  DispatchMessage(message);
  return TRUE;
}

// ============================ controls ================================================================
HWND GetDlgItem(HWND dialog, int16_t id) {
  Window* d = WindowOf(dialog);
  if (!d) return 0;
  for (HWND k : d->children)
    if (Window* kw = WindowOf(k); kw && kw->id == id) return k;
  return 0;
}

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
  buffer[0] = 0;
  return static_cast<int16_t>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(bufferSize),
                                          reinterpret_cast<LPARAM>(buffer)));
}

void SetDlgItemText(HWND dialog, int16_t id, const char* text) { SetWindowText(GetDlgItem(dialog, id), text); }

int16_t GetDlgItemText(HWND dialog, int16_t id, char* buffer, int16_t bufferSize) {
  if (buffer && bufferSize > 0) buffer[0] = 0;
  return GetWindowText(GetDlgItem(dialog, id), buffer, bufferSize);
}

void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL isSigned) {
  char text[8];
  if (isSigned) std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<int16_t>(value)));
  else std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
  SetDlgItemText(dialog, id, text);
}

BOOL CheckRadioButton(HWND dialog, int16_t first, int16_t last, int16_t check) {
  if (!IsWindow(dialog)) return FALSE;
  for (int id = first; id <= last; ++id)
    if (HWND b = GetDlgItem(dialog, static_cast<int16_t>(id)))
      SendMessage(b, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int16_t id, UINT check) {
  HWND b = GetDlgItem(dialog, id);
  if (!b) return FALSE;
  SendMessage(b, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int16_t id) {
  HWND b = GetDlgItem(dialog, id);
  return b ? static_cast<UINT>(SendMessage(b, BM_GETCHECK, 0, 0)) : 0;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  Window* w = WindowOf(window);
  if (!w) return FALSE;
  BOOL wasDisabled = !w->enabled;
  bool now = enable != 0;
  if (w->enabled != now) {
    w->enabled = now;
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
    SendMessage(window, WM_SIZE, 2 /* maximised */, ClientSizeParam(window));
  }
  return wasVisible;
}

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

void InvalidateRect(HWND window, const RECT*, BOOL erase) {
  if (window == 0) {
    for (HWND h : AllWindows()) InvalidateRect(h, nullptr, erase);
    return;
  }
  Window* w = WindowOf(window);
  if (!w) return;
  w->needsPaint = true;
  if (S().backend) S().backend->Invalidated(*w, erase != 0);
}

void UpdateWindow(HWND window) {
  Window* w = WindowOf(window);
  if (w && w->needsPaint && IsWindowVisible(window)) {
    w->needsPaint = false;
    SendMessage(window, WM_PAINT, 0, 0);
  }
}

HDC BeginPaint(HWND window, void*) {
  Window* w = WindowOf(window);
  if (!w) return 0;
  w->needsPaint = false;
  State& s = S();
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
  if (window && !IsWindow(window)) return 0;
  MoveFocus(window, false);
  return previous;
}

HWND GetFocus() { return S().focus; }

// ============================ menus ===================================================================
HMENU GetMenu(HWND window) {
  Window* w = WindowOf(window);
  return w && !w->child ? w->menu : 0;
}

UINT CheckMenuItem(HMENU menu, UINT id, UINT flags) {
  Menu* m = MenuOf(menu);
  if (!m) return 0xFFFF;
  MenuItem* item = FindMenuItem(m->items, id);
  if (!item) return 0xFFFF;
  UINT previous = item->state & MF_CHECKED;
  item->state = (item->state & ~MF_CHECKED) | (flags & MF_CHECKED);
  if (S().backend) S().backend->MenuChanged(*m, id);
  return previous;
}

UINT GetMenuState(HMENU menu, UINT id, UINT) {
  Menu* m = MenuOf(menu);
  if (!m) return 0xFFFF;
  MenuItem* item = FindMenuItem(m->items, id);
  return item ? item->state : 0xFFFF;
}

// ============================ message boxes ============================================================
int16_t MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  if (RecordingMessageBoxes()) {
    RecordedMessageBoxes().push_back(MessageBoxRecord{owner, text ? text : "", caption ? caption : "", style});
    return RecordedMessageBoxAnswer();
  }
  if (S().backend) return S().backend->ShowMessageBox(owner, text ? text : "", caption ? caption : "", style);
  std::string shown = text ? text : "";
  std::replace(shown.begin(), shown.end(), '\r', '\n');
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", shown.c_str());
  return IDOK;
}

// ============================ timers and cursors =========================================================
UINT SetTimer(HWND window, UINT id, UINT milliseconds, void*) {
  if (FaultHit(Fault::SetTimer)) return 0;
  if (window && !IsWindow(window)) return 0;
  UINT ms = milliseconds ? milliseconds : 1;
  State& s = S();
  for (Timer& t : s.timers)
    if (t.window == window && t.id == id) {
      t.interval = ms;
      t.due = Clock::now() + std::chrono::milliseconds(ms);
      return id ? id : 1;
    }
  s.timers.push_back(Timer{window, id, ms, Clock::now() + std::chrono::milliseconds(ms)});
  return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT id) {
  State& s = S();
  auto it = std::find_if(s.timers.begin(), s.timers.end(),
                         [&](const Timer& t) { return t.window == window && t.id == id; });
  if (it == s.timers.end()) return FALSE;
  s.timers.erase(it);
  return TRUE;
}

HCURSOR LoadCursor(HINSTANCE instance, uint16_t id) {
  if (instance != 0) return 0;  // the program has no cursors of its own
  return (id == IDC_ARROW || id == IDC_WAIT) ? id : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  State& s = S();
  HCURSOR previous = s.cursor;
  s.cursor = cursor;
  if (s.backend && previous != cursor) s.backend->CursorChanged(cursor);
  return previous;
}

HICON LoadIcon(HINSTANCE, uint16_t id) { return id ? id : 1; }

DWORD GetSysColor(int16_t index) {
  COLORREF c;
  if (Backend() && Backend()->SysColor(index, c)) return c;
  switch (index) {
    case COLOR_BTNFACE: return 0x00C0C0C0;
    case COLOR_WINDOW: return 0x00FFFFFF;
    case COLOR_WINDOWTEXT: return 0x00000000;
    case COLOR_BTNTEXT: return 0x00000000;
    default: return 0x00C0C0C0;
  }
}

// ============================ drag and drop, help ========================================================
void DragAcceptFiles(HWND window, BOOL accept) {
  Window* w = WindowOf(window);
  if (!w) return;
  w->acceptsDrops = accept != 0;
  if (S().backend) S().backend->StateChanged(*w);
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT bufferSize) {
  auto it = S().drops.find(drop);
  if (it == S().drops.end()) return 0;
  const auto& paths = it->second;
  if (index == 0xFFFF) return static_cast<UINT>(paths.size());
  if (index >= paths.size()) return 0;
  const std::string& p = paths[index];
  if (!buffer) return static_cast<UINT>(std::min<size_t>(p.size(), 0xFFFE));
  if (bufferSize == 0) return 0;
  size_t n = std::min<size_t>(p.size(), bufferSize - 1);
  std::memcpy(buffer, p.data(), n);
  buffer[n] = 0;
  return static_cast<UINT>(n);
}

void DragFinish(HDROP drop) { S().drops.erase(drop); }

BOOL WinHelp(HWND window, const char*, UINT command, DWORD) {
  State& s = S();
  if (command == HELP_QUIT) {
    if (s.helpOpen && s.backend) s.backend->CloseHelp();
    s.helpOpen = false;
    return TRUE;
  }
  const char* help = InstalledResources().helpText;
  if (!help || !*help) return FALSE;
  s.helpOpen = true;
  if (s.backend) s.backend->ShowHelp(window, help);
  return TRUE;
}
