// The Qt window back end's top-level windows: frames, menus, geometry.
//
// Supports: a frame widget for every top-level window with a QMenuBar
// (menus from their template, a check mark on checked items only) above a
// client area; owned windows stay with their owner; modal dialogs are
// modal over their owner; decorations from the style (close box with a
// system menu, minimise and maximise boxes when asked for, a fixed size
// without a sizing frame, never smaller than the template with one); the
// window manager's frame known before mapping (qt_x11_frame.cpp), so that a
// window's rectangle is its outer edges, frame included, from the start;
// owned windows without a tab stop (the size windows) never take the
// focus; the tab order of the template; moves and resizes (WM_MOVE/WM_SIZE),
// the close box (WM_SYSCOMMAND SC_CLOSE), maximise and minimise requests
// (WM_SYSCOMMAND before anything happens), drops of local files
// (WM_DROPFILES).
// Does not support: icons of classes.

#include <QKeySequence>
#include <QMenu>
#include <QWindow>
#include <algorithm>

#include "platform/qt_widgets.h"
#include "platform/qt_window.h"

namespace platform::qtwin {

// A top-level window's decorations from its style, as the old window
// manager drew them: a title bar for a caption, a close box only with a
// system menu, minimise and maximise boxes only when asked for, and a size
// the user can change only with a sizing frame. A modal frame makes it a
// dialog to the window manager.
Qt::WindowFlags WindowFlagsOf(DWORD style) {

  // Qt's offscreen platform draws no frame but reports one, and then
  // shifts windows placed partly off the screen; without the frame its
  // geometry is exact, as on an X server without a window manager.
  if (IsOffscreen()) return Qt::Window | Qt::FramelessWindowHint;
  Qt::WindowFlags flags = (style & DS_MODALFRAME) ? Qt::Dialog : Qt::Window;
  if ((style & WS_CAPTION) != WS_CAPTION && !(style & WS_THICKFRAME)) return flags | Qt::FramelessWindowHint;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  if (!(style & WS_THICKFRAME)) flags |= Qt::MSWindowsFixedSizeDialogHint;
  return flags;
}

FrameMetrics gLastMargins;  // frame of the last top-level window seen (none without a window manager)

// The window manager's frame round a top-level window in its normal state:
// what the manager told before the window was mapped, else what Qt measures
// once it is on the screen, else the frame of the last window seen. (While
// the manager maximises a window it draws another frame, or none, for a
// moment; the program's rectangles are always of the normal one.)
FrameMetrics MarginsOf(const TopWindow* top) {
  if (top && top->frameKnown) return top->frame;
  if (top && top->windowHandle() && top->isVisible()) {
    QMargins m = top->windowHandle()->frameMargins();
    FrameMetrics f;
    f.left = static_cast<int16_t>(m.left());
    f.top = static_cast<int16_t>(m.top());
    f.right = static_cast<int16_t>(m.right());
    f.bottom = static_cast<int16_t>(m.bottom());
    gLastMargins = f;
    return f;
  }
  return gLastMargins;
}

void TopWindow::Report() {
  // A maximised state is the manager's for a moment only (the window asks
  // its procedure first); its place is not the window's.
  if (applying || !IsWindow(hwnd) || !isVisible() || (windowState() & Qt::WindowMaximized)) return;
  InHandler in;
  QRect g = geometry();
  FrameMetrics m = MarginsOf(this);
  RECT r{static_cast<int16_t>(g.x() - m.left), static_cast<int16_t>(g.y() - m.top),
         static_cast<int16_t>(g.x() + g.width() + m.right), static_cast<int16_t>(g.y() + g.height() + m.bottom)};
  if (NativeWayland()) {
    // Wayland tells no place: the rectangle keeps its own, with the size
    // the window has.
    Window* w = WindowOf(hwnd);
    if (!w) return;
    r = RECT{w->rect.left, w->rect.top, static_cast<int16_t>(w->rect.left + (r.right - r.left)),
             static_cast<int16_t>(w->rect.top + (r.bottom - r.top))};
  }
  UserMovedWindow(hwnd, r);
}

void TopWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange || applying || !IsWindow(hwnd)) return;
  auto* change = static_cast<QWindowStateChangeEvent*>(e);
  Qt::WindowStates now = windowState(), before = change->oldState();
  InHandler in;
  if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized)) {
    // Undo, then ask: the procedure may refuse (the default maximises).
    applying = true;
    setWindowState(before);
    applying = false;
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    return;
  }
  // Minimising and restoring are done by the desktop already: the procedure
  // hears of it (the default brings the model along), and the model follows
  // in any case.
  if ((now & Qt::WindowMinimized) && !(before & Qt::WindowMinimized)) {
    Window* w = WindowOf(hwnd);
    if (w && !(w->style & WS_MINIMIZEBOX)) {
      // A window manager that offers every window a minimise button
      // (openbox does) must not hide a dialog that has none: its owner
      // waits for it, and nothing would bring it back.
      applying = true;
      setWindowState(before);
      applying = false;
      return;
    }
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    if (Window* again = WindowOf(hwnd)) again->iconic = true;
    return;
  }
  if (!(now & (Qt::WindowMinimized | Qt::WindowMaximized)) && (before & (Qt::WindowMinimized | Qt::WindowMaximized))) {
    SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    if (Window* again = WindowOf(hwnd)) again->iconic = again->maximized = false;
  }
}

FrameMetrics QtBackend::Frame(const Window& w) {
  FrameMetrics f;
  Rec* r = static_cast<Rec*>(w.backend);
  if (w.child) {
    if (r && r->list) {
      QRect v = r->list->viewport()->geometry();
      f.left = static_cast<int16_t>(v.x());
      f.top = static_cast<int16_t>(v.y());
      f.right = static_cast<int16_t>(std::max(0, r->list->width() - v.x() - v.width()));
      f.bottom = static_cast<int16_t>(std::max(0, r->list->height() - v.y() - v.height()));
    }
    return f;
  }
  f = MarginsOf(r ? r->top : nullptr);
  int menu = 0;
  if (r && r->top && r->top->menuBar) menu = r->top->MenuHeight();
  else if (w.menu) menu = MenuBarHeight();
  f.top = static_cast<int16_t>(f.top + menu);
  return f;
}

// A top-level window: its frame widget, sized before it is mapped.
void QtBackend::CreateTopWindow(Window& w, Rec& rec) {
  TopWindow* top = MakeTopWindow(w, rec);
  SizeBeforeMapping(w, *top);
  ApplyGeometry(w);
  UpdateScreenFromQt();
}

// The frame widget with its menu bar (owned by the owner's frame), tagged
// with the window's handle, and its client area.
TopWindow* QtBackend::MakeTopWindow(Window& w, Rec& rec) {
  Rec* owner = RecOf(w.parent);
  auto* top = new TopWindow(owner ? owner->top : nullptr);
  top->hwnd = w.hwnd;
  top->setWindowFlags(WindowFlagsOf(w.style));
  top->setWindowTitle(FromWindows1252(w.text));
  if (Menu* m = MenuOf(w.menu)) top->SetMenuBar(BuildMenuBar(*m, w.hwnd, top, rec));
  rec.widget = top;
  rec.client = top->client;
  rec.top = top;
  Tag(top, w.hwnd);
  Tag(top->client, w.hwnd);
  top->client->setEnabled(w.enabled);
  return top;
}

// Without a sizing frame the window keeps the size the program gives it.
// The size goes to the window manager with the rest of the window's
// description, and the manager tells the frame it will draw, so that
// the window's outer rectangle is right from the start.
void QtBackend::SizeBeforeMapping(const Window& w, TopWindow& top) {
  FrameMetrics guess = MarginsOf(&top);
  QSize inner(std::max(1, w.rect.right - w.rect.left - guess.left - guess.right),
              std::max(1, w.rect.bottom - w.rect.top - guess.top - guess.bottom));
  if (!(w.style & WS_THICKFRAME)) top.setFixedSize(inner);
  else top.resize(inner);
  if (!IsOffscreen()) top.frameKnown = DescribeToWindowManager(&top, w.style, top.frame);
}

void QtBackend::ApplyDialogRules(Window& w, TopWindow& top) {
  if (w.modal) top.setWindowModality(w.parent ? Qt::WindowModal : Qt::ApplicationModal);
  if (const DlgTemplate* t = w.dialogTemplate; t && (w.style & WS_THICKFRAME)) {
    int16_t bw = 0, bh = 0;
    DialogBaseUnits(t->fontName, t->pointSize, bw, bh);
    top.setMinimumSize(DialogUnitsToPixelsX(t->cx, bw), DialogUnitsToPixelsY(t->cy, bh) + top.MenuHeight());
    // A smaller rectangle the program asked for meanwhile grows to it, and
    // the window hears of it as of any other change of size.
    RECT asked = w.rect;
    ApplyGeometry(w);
    RECT now = w.rect;
    if (now.right != asked.right || now.bottom != asked.bottom) {
      w.rect = asked;
      UserMovedWindow(w.hwnd, now);
    }
  }
  bool takesKeys = false;
  for (HWND k : w.children)
    if (Window* kw = WindowOf(k); kw && (kw->style & WS_TABSTOP)) takesKeys = true;
  if (!w.modal && w.parent && !takesKeys) {
    // A window that only shows figures beside its owner is the owner's
    // tool window: kept above it, with no taskbar entry of its own. The
    // window manager hears of the new kind before the window is mapped.
    if (top.parentWidget() && top.windowType() != Qt::Tool) {
      top.setWindowFlags((top.windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
      if (!IsOffscreen()) top.frameKnown = DescribeToWindowManager(&top, w.style, top.frame);
    }
    top.setAttribute(Qt::WA_ShowWithoutActivating);
    if (NativeWayland()) PassKeysToOwner(&top);
    else if (!IsOffscreen()) RefuseKeyboardFocus(&top);
  }
}

void QtBackend::ChildrenCreated(Window& w) {
  if (Rec* r = static_cast<Rec*>(w.backend); r && r->top) ApplyDialogRules(w, *r->top);
  QWidget* previous = nullptr;
  for (HWND k : w.children) {
    Window* kw = WindowOf(k);
    Rec* kr = RecOf(k);
    if (!kw || !kr) continue;
    if (kw->kind == ControlKind::GroupBox) kr->widget->lower();
    if (!(kw->style & WS_TABSTOP)) continue;
    kr->widget->setFocusPolicy(Qt::StrongFocus);
    if (previous) QWidget::setTabOrder(previous, kr->widget);
    previous = kr->widget;
  }
}

void QtBackend::ApplyGeometry(Window& w) {
  Rec* r = static_cast<Rec*>(w.backend);
  if (!r || !r->widget) return;
  int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  if (!r->top) {
    // A closed drop-down list is as high as its text; the template's
    // height includes the list that drops down.
    if (r->combo) height = std::min(height, r->combo->sizeHint().height());
    r->widget->setGeometry(w.rect.left, w.rect.top, std::max(0, width), std::max(0, height));
    return;
  }
  FrameMetrics m = MarginsOf(r->top);
  r->margins = m;
  r->top->applying = true;
  QSize inner(std::max(1, width - m.left - m.right), std::max(1, height - m.top - m.bottom));
  if (!(w.style & WS_THICKFRAME)) {
    r->top->setFixedSize(inner);
  } else {
    // Never below the minimum: the rectangle says how large it became.
    inner = inner.expandedTo(r->top->minimumSize());
    w.rect.right = static_cast<int16_t>(w.rect.left + inner.width() + m.left + m.right);
    w.rect.bottom = static_cast<int16_t>(w.rect.top + inner.height() + m.top + m.bottom);
  }
  // The client area's place and size, the frame round it: a position
  // that includes the frame is taken as it is, even partly off the
  // screen, and Qt, which knows no frame before the window is mapped,
  // never mistakes it for the client's.
  // On Wayland the compositor places the window: only the size is applied.
  if (NativeWayland()) r->top->resize(inner);
  else r->top->setGeometry(QRect(QPoint(w.rect.left + m.left, w.rect.top + m.top), inner));
  r->top->Arrange();
  r->top->applying = false;
}

void QtBackend::ShowCheck(QAction* action, bool checked) {
  action->setCheckable(checked);
  action->setChecked(checked);
}

int QtBackend::MenuBarHeight() {
  static int height = [] {
    QMenuBar bar;
    bar.addMenu(QStringLiteral("&File"));
    return bar.sizeHint().height();
  }();
  return height;
}

QMenuBar* QtBackend::BuildMenuBar(Menu& menu, HWND owner, QWidget* parent, Rec& rec) {
  auto* bar = new QMenuBar(parent);
  bar->setNativeMenuBar(false);
  menu.backend = bar;
  auto addItems = [&](auto& self, QWidget* into, const std::vector<MenuItem>& items) -> void {
    for (const MenuItem& item : items) {
      QString text = FromWindows1252(item.text);
      if (item.separator) {
        if (auto* m = qobject_cast<QMenu*>(into)) m->addSeparator();
        continue;
      }
      if (!item.children.empty()) {
        QMenu* sub = qobject_cast<QMenuBar*>(into) ? static_cast<QMenuBar*>(into)->addMenu(text)
                                                    : static_cast<QMenu*>(into)->addMenu(text);
        self(self, sub, item.children);
        continue;
      }
      // A tab parts the item's name from its shortcut key ("&Open...\tCtrl+O"):
      // the menu shows the key beside the name and the key runs the command
      // anywhere in the window.
      QString keys;
      if (qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
        keys = text.mid(tab + 1);
        text.truncate(tab);
      }
      auto* action = new QAction(text, into);
      if (!keys.isEmpty()) {
        action->setShortcut(QKeySequence(keys, QKeySequence::PortableText));
        action->setShortcutContext(Qt::WindowShortcut);
      }
      ShowCheck(action, item.state & MF_CHECKED);
      action->setEnabled(!(item.state & MF_GRAYED));
      UINT id = item.id;
      QObject::connect(action, &QAction::triggered, action, [owner, id, action](bool) {
        // The model holds the check state; the command decides.
        if (Window* w = WindowOf(owner)) {
          UINT state = GetMenuState(w->menu, id, MF_BYCOMMAND);
          ShowCheck(action, state != 0xFFFF && (state & MF_CHECKED));
        }
        PostMessage(owner, WM_COMMAND, static_cast<WPARAM>(id), 0);
      });
      into->addAction(action);
      rec.actions[id] = action;
    }
  };
  addItems(addItems, bar, menu.items);
  return bar;
}

void QtBackend::MenuChanged(Menu& menu, UINT id) {
  Rec* r = RecOf(menu.owner);
  if (!r) return;
  auto it = r->actions.find(id);
  if (it == r->actions.end()) return;
  UINT state = GetMenuState(WindowOf(menu.owner)->menu, id, MF_BYCOMMAND);
  ShowCheck(it->second, state & MF_CHECKED);
  it->second->setEnabled(!(state & MF_GRAYED));
}

}  // namespace platform::qtwin

namespace platform {

QAction* MenuActionOf(HWND window, UINT id) {
  qtwin::Rec* r = qtwin::RecOf(window);
  if (!r) return nullptr;
  auto it = r->actions.find(id);
  return it == r->actions.end() ? nullptr : it->second;
}

}  // namespace platform
