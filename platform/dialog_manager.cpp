// The dialog manager: dialogs made from templates, modal and modeless.
//
// Supports: CreateDialog(ById) and DialogBox(Param) from the installed templates,
// either of a registered class (its procedure gets WM_CREATE before the
// controls exist) or with a dialog procedure (WM_INITDIALOG after they
// exist); dialog units from the template font; modal dialogs with the owner
// disabled and a nested loop; EndDialog; the dialog keyboard interface in
// IsDialogMessage (Tab and Shift+Tab over the tab stops, Enter, Escape,
// arrows within a group); the GetDlgItem/SetDlgItem*/CheckDlgButton helpers.
#include <algorithm>
#include <cstdio>

#include "platform/platform.h"
#include "platform/resources_registry.h"
#include "platform/hook_points.h"
#include "platform/window_internal.h"

namespace platform {
namespace windowing {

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

void GroupAround(const std::vector<HWND>& kids, ChildIterator at, ChildIterator* first, ChildIterator* last) {
  *first = at;
  while (*first != kids.begin()) {
    Window* k = WindowOf(**first);
    if (k && (k->style & WS_GROUP)) break;
    --*first;
  }
  *last = at + 1;
  while (*last != kids.end()) {
    Window* k = WindowOf(**last);
    if (k && (k->style & WS_GROUP)) break;
    ++*last;
  }
}

}  // namespace windowing

namespace {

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
  if (setFocus && firstTab && IsWindow(firstTab)) {
    MoveFocus(firstTab, false, true);
  } else if (!setFocus && S().backend && GetFocus() && IsAncestor(h, GetFocus())) {
    // The procedure placed the first focus itself: it is shown as the
    // dialog manager shows a first focus, so the keyboard user sees it.
    S().backend->FocusChanged(GetFocus(), true);
  }
  return h;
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
// inside the group (GroupAround).
HWND NextInGroup(const Window& dialog, HWND from, bool back) {
  const auto& kids = dialog.children;
  auto at = std::find(kids.begin(), kids.end(), from);
  if (at == kids.end()) return 0;
  ChildIterator first, last;
  GroupAround(kids, at, &first, &last);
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

int16_t DialogUnitsToPixelsX(int16_t units, int16_t baseWidth) {
  return static_cast<int16_t>(static_cast<int32_t>(units) * baseWidth / 4);
}
int16_t DialogUnitsToPixelsY(int16_t units, int16_t baseHeight) {
  return static_cast<int16_t>(static_cast<int32_t>(units) * baseHeight / 8);
}

}  // namespace platform

using namespace platform;

// ============================ dialogs ================================================================
HWND CreateDialog(HINSTANCE, const char* templateName, HWND parent, DLGPROC proc) {
  if (FaultHit(Fault::CreateDialog)) return 0;
  return MakeDialog(FindDialogTemplate(templateName), parent, proc, false, 0);
}

HWND CreateDialogById(HINSTANCE, int16_t templateId, HWND parent, DLGPROC proc) {
  if (FaultHit(Fault::CreateDialog)) return 0;
  return MakeDialog(FindDialogTemplate(templateId), parent, proc, false, 0);
}

int16_t DialogBox(HINSTANCE instance, int16_t templateId, HWND parent, DLGPROC proc) {
  return DialogBoxParam(instance, templateId, parent, proc, 0);
}

int16_t DialogBoxParam(HINSTANCE, int16_t templateId, HWND parent, DLGPROC proc, LPARAM param) {
  const DlgTemplate* t = FindDialogTemplate(templateId);
  if (!t) return -1;
  ModalCursorLift cursor;
  bool ownerWasEnabled = parent && IsWindowEnabled(parent);
  if (ownerWasEnabled) EnableWindow(parent, FALSE);
  HWND dialog = MakeDialog(t, parent, proc, true, param);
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

// ============================ dialog item helpers ====================================================
HWND GetDlgItem(HWND dialog, int16_t id) {
  Window* d = WindowOf(dialog);
  if (!d) return 0;
  for (HWND k : d->children)
    if (Window* kw = WindowOf(k); kw && kw->id == id) return k;
  return 0;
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
