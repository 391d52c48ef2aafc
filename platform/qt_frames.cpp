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
// a fixed-size window as wide as its title bar needs to show its whole
// caption in the manager's title font (its controls kept in the middle);
// every top-level window opening on the screen's available area, moved
// just enough where its place is past an edge (a high scale factor on a
// small screen), its rectangle keeping the place until the user moves it;
// owned windows without a tab stop (the size windows) never take the
// focus; the tab order of the template; moves and resizes (WM_MOVE/WM_SIZE),
// the close box (WM_SYSCOMMAND SC_CLOSE), maximise and minimise requests
// (WM_SYSCOMMAND before anything happens), drops of local files
// (WM_DROPFILES).
// Does not support: icons of classes.

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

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
  } else if (!screenShift.isNull()) {
    // Shown away from its rectangle to lie on the screen: where it was put,
    // the rectangle keeps its place (a stored place stays stored); moved by
    // the user, it is where they put it.
    Window* w = WindowOf(hwnd);
    if (!w) return;
    if (r.left - screenShift.x() == w->rect.left && r.top - screenShift.y() == w->rect.top) {
      r.left = static_cast<int16_t>(r.left - screenShift.x());
      r.right = static_cast<int16_t>(r.right - screenShift.x());
      r.top = static_cast<int16_t>(r.top - screenShift.y());
      r.bottom = static_cast<int16_t>(r.bottom - screenShift.y());
    } else {
      screenShift = QPoint();
    }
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

// The outer width a fixed-size window's title bar needs to show its whole
// caption, as the manager writes it: the caption in the manager's title
// font (openbox's where its configuration can be read, else the desktop's
// title font in bold, as most managers draw it), beside the buttons (no
// wider than the title bar is high, each with its gap, and the caption's own
// margins as much again), inside the frame's
// edges. 0 where no manager draws a title bar, or the window has a sizing
// frame (the user widens it).
static int16_t CaptionWidthOf(const Window& w, const TopWindow& top) {
  if (IsOffscreen() || !top.frameKnown || (w.style & WS_CAPTION) != WS_CAPTION || (w.style & WS_THICKFRAME) ||
      w.text.empty())
    return 0;
  QFont font;
  int buttons = 0;
  qreal scale = 1;
  if (ManagerTitleFont(font, buttons)) {
    scale = std::max<qreal>(1, top.devicePixelRatioF());  // its size is the server's pixels
  } else {
    font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    buttons = 4;  // icon, minimise, maximise, close
  }
  const int text = static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(FromControlText(w.text)) / scale));
  const FrameMetrics& f = top.frame;
  return static_cast<int16_t>(std::min(32767, f.left + f.right + text + (buttons + 2) * std::max<int>(f.top, 1)));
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
  top.createdWidth = static_cast<int16_t>(w.rect.right - w.rect.left);
  top.captionWidth = CaptionWidthOf(w, top);
}

// A modal dialog opens where its template puts it, but never past the
// screen's available area (a high scale factor on a small screen would
// put its buttons below the screen's edge): moved just enough to lie on
// it, its upper left corner first.
void QtBackend::KeepDialogOnScreen(Window& w, const TopWindow& top) {
  if (!(w.style & DS_MODALFRAME) || !w.dialogTemplate) return;
  QScreen* screen = top.screen() ? top.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const int width = std::max<int>(w.rect.right - w.rect.left, top.captionWidth);
  const int height = w.rect.bottom - w.rect.top;
  const int left = std::max(room.left(), std::min<int>(w.rect.left, room.right() + 1 - width));
  const int upper = std::max(room.top(), std::min<int>(w.rect.top, room.bottom() + 1 - height));
  w.rect.right = static_cast<int16_t>(w.rect.right + left - w.rect.left);
  w.rect.bottom = static_cast<int16_t>(w.rect.bottom + upper - w.rect.top);
  w.rect.left = static_cast<int16_t>(left);
  w.rect.top = static_cast<int16_t>(upper);
}

// A caption set later may need a wider title bar: the window grows to it
// (and hears of its new size), never shrinks for a shorter one.
void QtBackend::CaptionChanged(Window& w, TopWindow& top) {
  top.captionWidth = std::max(top.captionWidth, CaptionWidthOf(w, top));
  const int16_t width = static_cast<int16_t>(w.rect.right - w.rect.left);
  if (width >= top.captionWidth) return;
  MoveWindow(w.hwnd, w.rect.left, w.rect.top, top.captionWidth, static_cast<int16_t>(w.rect.bottom - w.rect.top),
             TRUE);
}

// The largest client area a window with a sizing frame may have: the
// available area of its screen (without the desktop's panels) less the
// manager's frame round it.
static QSize ClientRoom(const TopWindow& top, const FrameMetrics& m) {
  QScreen* screen = top.screen() ? top.screen() : QGuiApplication::primaryScreen();
  if (!screen) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const QRect room = screen->availableGeometry();
  return QSize(std::max(1, room.width() - m.left - m.right), std::max(1, room.height() - m.top - m.bottom));
}

void QtBackend::ApplyDialogRules(Window& w, TopWindow& top) {
  if (w.modal) top.setWindowModality(w.parent ? Qt::WindowModal : Qt::ApplicationModal);
  const RECT placed = w.rect;
  KeepDialogOnScreen(w, top);
  if (placed.left != w.rect.left || placed.top != w.rect.top) ApplyGeometry(w);
  if (const DlgTemplate* t = w.dialogTemplate; t && (w.style & WS_THICKFRAME)) {
    int16_t bw = 0, bh = 0;
    DialogBaseUnits(t->fontName, t->pointSize, bw, bh);
    // A template larger than the screen (a high scale factor on a small
    // screen) gives way to it: the window fits the screen's available area
    // and the program lays its controls out in the smaller client area.
    top.setMinimumSize(QSize(DialogUnitsToPixelsX(t->cx, bw), DialogUnitsToPixelsY(t->cy, bh) + top.MenuHeight())
                           .boundedTo(ClientRoom(top, MarginsOf(&top))));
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
  // A dialog grown for its caption keeps its controls in the middle.
  if (const int grown = (w.rect.right - w.rect.left) - top.createdWidth; grown > 1 && top.captionWidth > 0) {
    for (HWND k : w.children) {
      Window* kw = WindowOf(k);
      if (!kw) continue;
      kw->rect.left = static_cast<int16_t>(kw->rect.left + grown / 2);
      kw->rect.right = static_cast<int16_t>(kw->rect.right + grown / 2);
      ApplyGeometry(*kw);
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

// How far a top-level window opening at `outer` (frame included) must
// move to lie on the available area of its screen (the one its place is
// on, else its owner's): not at all where it lies on it already, else just
// enough, and one larger than the area has its upper left corner, its
// caption, on it.
static QPoint ShiftOntoScreen(const TopWindow& top, const QRect& outer) {
  QScreen* screen = QGuiApplication::screenAt(outer.center());
  if (!screen) screen = top.screen() ? top.screen() : QGuiApplication::primaryScreen();
  if (!screen) return QPoint();
  const QRect room = screen->availableGeometry();
  const int left = std::max(room.left(), std::min(outer.left(), room.right() + 1 - outer.width()));
  const int upper = std::max(room.top(), std::min(outer.top(), room.bottom() + 1 - outer.height()));
  return QPoint(left - outer.left(), upper - outer.top());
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
    // As wide as the title bar needs for the whole caption; the room it
    // gains past the screen's right edge it takes on the left instead.
    if (const int grown = r->top->captionWidth - width; grown > 0) {
      int shift = 0;
      if (QScreen* screen = r->top->screen()) {
        const QRect room = screen->availableGeometry();
        shift = std::clamp(w.rect.right + grown - (room.right() + 1), 0, std::max(0, w.rect.left - room.left()));
        shift = std::min(shift, grown);
      }
      w.rect.left = static_cast<int16_t>(w.rect.left - shift);
      w.rect.right = static_cast<int16_t>(w.rect.left + r->top->captionWidth);
      inner.setWidth(std::max(1, r->top->captionWidth - m.left - m.right));
    }
    r->top->setFixedSize(inner);
  } else {
    // Never below the minimum, never larger than the screen's available
    // area: the rectangle says how large it became.
    inner = inner.expandedTo(r->top->minimumSize()).boundedTo(ClientRoom(*r->top, m));
    w.rect.right = static_cast<int16_t>(w.rect.left + inner.width() + m.left + m.right);
    w.rect.bottom = static_cast<int16_t>(w.rect.top + inner.height() + m.top + m.bottom);
  }
  // The client area's place and size, the frame round it: a position
  // that includes the frame is taken as it is, and Qt, which knows no
  // frame before the window is mapped, never mistakes it for the client's.
  // A window opens on the screen (see ShiftOntoScreen); once it has been
  // shown it stays where it is, even partly off the screen.
  // On Wayland the compositor places the window: only the size is applied.
  if (NativeWayland()) {
    r->top->resize(inner);
  } else {
    if (!r->top->opened) {
      const QSize outer(inner.width() + m.left + m.right, inner.height() + m.top + m.bottom);
      r->top->screenShift = ShiftOntoScreen(*r->top, QRect(QPoint(w.rect.left, w.rect.top), outer));
      r->top->opened = r->top->isVisible();
    }
    const QPoint place = QPoint(w.rect.left, w.rect.top) + r->top->screenShift;
    r->top->setGeometry(QRect(place + QPoint(m.left, m.top), inner));
  }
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
