// The Qt back end of the window system (Desktop mode: X11, Wayland, or Qt's
// offscreen platform): its core.
//
// Supports: a widget for every window of the model, kept in step with it
// (made by qt_frames.cpp for top-level windows, by qt_controls.cpp for
// controls): its text, enabled and checked state, visibility (shown,
// minimised, maximised; the window manager's frame grows round the client
// area once it is known), font and focus (a focus moved by the dialog
// manager shown with the style's focus frame, an edit's text selected);
// widgets deleted only when no handler of theirs runs; dialog units from the
// template font's average character width and height; the user's actions as
// messages: focus, the session's logout request (WM_QUERYENDSESSION),
// Tab/Enter/Escape (and a button's arrows) as WM_KEYDOWN for
// IsDialogMessage; the event loop; the screen the main window is on for
// GetDeviceCaps; the text conversions of captions, labels, list lines and
// typed text (UTF-8 and Windows-1252).
// Does not support: keys with Alt or Ctrl as WM_KEYDOWN (they stay Qt's,
// for the menus).
//
// The rest of the back end, by area: qt_frames.cpp (top-level windows,
// frames, menus, geometry), qt_controls.cpp (controls and their lists),
// qt_paint.cpp (painting, WM_CTLCOLOR, the cursor, system colours) and
// qt_dialogs.cpp (message boxes, the help window, Qt's own dialogs); the
// pieces they share are in qt_widgets.h.

#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSessionManager>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/qt_internal.h"
#include "platform/qt_widgets.h"
#include "platform/qt_window.h"
#include "platform/text_codec.h"
#include "platform/window_core.h"

namespace platform {

// The text codec is text_codec.h's; these only turn its characters into
// QStrings and back.
QString FromWindows1252(const std::string& bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (unsigned char b : bytes) out += QChar(static_cast<char16_t>(Windows1252CharOf(b)));
  return out;
}

// Captions, labels and message texts. The program's own texts are plain
// ASCII; what else reaches them is a path, and Linux paths are UTF-8 bytes:
// shown as such when they decode, as Windows-1252 otherwise. (List lines
// are decoded character by character: FromListText.)
QString FromControlText(const std::string& bytes) {
  if (IsUtf8WithNonAscii(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
    return FromListText(bytes);
  return FromWindows1252(bytes);
}

QString FromListText(const std::string& bytes) {
  std::u32string chars = TextChars(bytes.data(), bytes.size());
  return QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
}

std::string ToWindows1252(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (char32_t c : text.toUcs4()) {
    uint8_t byte = '?';
    Windows1252ByteOf(c, &byte);
    out += static_cast<char>(byte);
  }
  return out;
}

}  // namespace platform

namespace platform::qtwin {

HWND HwndOf(const QObject* o) {
  if (!o) return 0;
  QVariant v = o->property(kHwndProperty);
  return v.isValid() ? static_cast<HWND>(v.toUInt()) : 0;
}

// Counts how deep we are inside our own handlers of Qt events, so widgets
// are deleted only when no handler of theirs is running.
int gHandlerDepth = 0;

// A QFont for a font handle: the matched family and the pixel height.
QFont QFontOf(HFONT handle, const QFont& fallback) {
  FontObject* f = FontOf(handle);
  if (!f) return fallback;
  QFont q;
  std::string family;
  if (f->face) family = f->face->Family();
  if (family.empty()) {
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, f->logFont.lfFaceName, LF_FACESIZE);
    family = face;
  }
  bool fixed = (f->logFont.lfPitchAndFamily & 0x03) == FIXED_PITCH;
  if (fixed && (family.empty() || QString::fromStdString(family).compare("FixedSys", Qt::CaseInsensitive) == 0))
    q = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  else if (!family.empty())
    q.setFamily(QString::fromStdString(family));
  if (fixed) {
    q.setStyleHint(QFont::TypeWriter);
    q.setFixedPitch(true);
  }
  int pixels = 0;
  if (f->face) pixels = f->face->Metrics().tmHeight - f->face->Metrics().tmInternalLeading;
  if (pixels <= 0) pixels = f->logFont.lfHeight < 0 ? -f->logFont.lfHeight : f->logFont.lfHeight;
  if (pixels <= 0) pixels = 12;
  q.setPixelSize(pixels);
  if (f->logFont.lfWeight >= FW_BOLD) q.setBold(true);
  q.setItalic(f->logFont.lfItalic != 0);
  return q;
}

// The template font: "System" is the desktop's general font at the size asked.
QFont TemplateFont(const char* name, int16_t points) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if (name && *name && QString(name).compare("System", Qt::CaseInsensitive) != 0 &&
      QString(name).compare("MS Sans Serif", Qt::CaseInsensitive) != 0 &&
      QString(name).compare("Helv", Qt::CaseInsensitive) != 0)
    f.setFamily(name);
  f.setPointSize(points > 0 ? points : 10);
  return f;
}

bool IsOffscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

QtBackend::QtBackend() {
  wake_.setSingleShot(true);
  if (qApp) qApp->installEventFilter(&placement_);
  if (qApp) qApp->installEventFilter(&focusReturn_);
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (gui) {
    QObject::connect(gui, &QGuiApplication::commitDataRequest, this, [](QSessionManager& manager) {
      InHandler in;
      if (!QueryEndSession()) manager.cancel();
    });
  }
}

QtBackend::~QtBackend() {
  CloseHelp();
  if (overrideCursor_) QApplication::restoreOverrideCursor();
}

void QtBackend::DialogBaseUnits(const char* fontName, int16_t pointSize, int16_t& width, int16_t& height) {
  QFontMetrics fm(TemplateFont(fontName, pointSize));
  // The average width of the letters, rounded, as the old dialog manager measured it.
  int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  width = static_cast<int16_t>((letters / 26 + 1) / 2);
  height = static_cast<int16_t>(fm.height());
}

void QtBackend::Created(Window& w) {
  auto* rec = new Rec;
  w.backend = rec;
  if (!w.child)
    CreateTopWindow(w, *rec);
  else
    CreateControl(w, *rec);
}

void QtBackend::Destroying(Window& w) {
  Rec* rec = static_cast<Rec*>(w.backend);
  w.backend = nullptr;
  if (!rec) return;
  if (rec->top) rec->top->hwnd = 0;
  if (rec->widget) {
    rec->widget->setProperty(kHwndProperty, QVariant());
    rec->widget->removeEventFilter(this);
    rec->widget->blockSignals(true);
    rec->widget->hide();
    if (!w.child && rec->top) {
      // Owned windows were destroyed already; a top-level widget goes on its own.
      rec->top->setParent(nullptr);
    }
    if (gHandlerDepth == 0) delete rec->widget;
    else rec->widget->deleteLater();
  }
  delete rec;
}

void QtBackend::TextChanged(Window& w) {
  Rec* r = static_cast<Rec*>(w.backend);
  if (!r) return;
  QString text = FromWindows1252(w.text);
  if (r->top) {
    r->top->setWindowTitle(FromControlText(w.text));
    CaptionChanged(w, *r->top);
  }
  else if (auto* b = qobject_cast<QAbstractButton*>(r->widget)) b->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(r->widget)) l->setText(FromControlText(w.text));
  else if (auto* e = qobject_cast<QLineEdit*>(r->widget)) {
    QSignalBlocker block(e);
    e->setText(text);
  } else if (auto* g = qobject_cast<QGroupBox*>(r->widget)) g->setTitle(text);
}

void QtBackend::StateChanged(Window& w) {
  Rec* r = static_cast<Rec*>(w.backend);
  if (!r || !r->widget) return;
  if (r->top) {
    // A disabled window takes no input, but the windows it owns (Qt
    // children of its frame) stay as they are.
    r->top->client->setEnabled(w.enabled);
    if (r->top->menuBar) r->top->menuBar->setEnabled(w.enabled);
    ShowWaitShape();
  } else {
    r->widget->setEnabled(w.enabled);
  }
  if (auto* b = qobject_cast<QAbstractButton*>(r->widget); b && b->isCheckable() == false &&
      (w.kind == ControlKind::CheckBox || w.kind == ControlKind::RadioButton))
    b->setCheckable(true);
  if (auto* b = qobject_cast<QAbstractButton*>(r->widget);
      b && (w.kind == ControlKind::CheckBox || w.kind == ControlKind::RadioButton)) {
    QSignalBlocker block(b);
    b->setChecked(w.check != 0);
  }
  if (auto* e = qobject_cast<QLineEdit*>(r->widget)) e->setMaxLength(w.textLimit > 0 ? w.textLimit : 32767);
  if (r->top) r->top->setAcceptDrops(w.acceptsDrops);
  // With redrawing off the list's lines wait in the model and reach the
  // view when redrawing comes back; the view itself is not frozen: asked
  // by the screen, it draws what it showed before. Frozen, a list not
  // drawn yet (a file named at start that cannot be read: its message
  // box comes while redrawing is off) would stay a black hole.
  if (r->list && w.redraw && r->listDirty) SyncList(w);
}

void QtBackend::VisibilityChanged(Window& w) {
  Rec* r = static_cast<Rec*>(w.backend);
  if (!r || !r->widget) return;
  if (!r->top) {
    r->widget->setVisible(w.visible);
    return;
  }
  TopWindow* top = r->top;
  top->applying = true;
  if (!w.visible) {
    top->hide();
  } else if (w.iconic) {
    if (!top->isMinimized()) top->showMinimized();
  } else if (w.maximized) {
    top->showMaximized();
  } else {
    if (top->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) top->showNormal();
    else top->show();
    // The frame is known once the window is on the screen: the client
    // area keeps its size, the frame grows around it. On Wayland, where the
    // frame is Qt's own title bar and a rectangle is all size, the outer
    // size stays and the client area gives way, so a stored size comes
    // back as it was (never below the window's minimum).
    FrameMetrics now = MarginsOf(top), before = r->margins;
    if (!NativeWayland()) {
      w.rect.right = static_cast<int16_t>(w.rect.right + (now.left + now.right) - (before.left + before.right));
      w.rect.bottom = static_cast<int16_t>(w.rect.bottom + (now.top + now.bottom) - (before.top + before.bottom));
    }
    ApplyGeometry(w);
  }
  top->applying = false;
  if (w.visible) UpdateScreenFromQt();
}

void QtBackend::FontChanged(Window& w) {
  Rec* r = static_cast<Rec*>(w.backend);
  if (!r || !r->widget || r->top) return;
  if (w.font) r->widget->setFont(QFontOf(w.font, r->widget->font()));
  if (r->list) {
    UpdateListMetrics(w);
    SyncList(w);
  }
}

void QtBackend::FocusChanged(HWND focus, bool byDialogManager) {
  Rec* r = RecOf(focus);
  if (!r || !r->widget) return;
  if (!byDialogManager) {
    r->widget->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Our Tab handling bypasses Qt's, which is what marks a window as
  // navigated by keyboard; without the mark the style draws no focus
  // frame and the user cannot see where the focus went.
  r->widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
  r->widget->setFocus(Qt::TabFocusReason);
  if (auto* e = qobject_cast<QLineEdit*>(r->widget)) e->selectAll();
}

void QtBackend::WaitForEvents(int milliseconds) {
  if (milliseconds >= 0) wake_.start(milliseconds);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  FlushDeletes();
}

void QtBackend::ProcessEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  FlushDeletes();
}

bool QtBackend::ClickWidget(HWND button) {
  Rec* r = RecOf(button);
  auto* b = r ? qobject_cast<QAbstractButton*>(r->widget) : nullptr;
  if (!b) return false;
  b->click();
  return true;
}

bool QtBackend::CloseWidget(HWND window) {
  Rec* r = RecOf(window);
  if (!r || !r->top) return false;
  r->top->close();
  return true;
}

bool QtBackend::eventFilter(QObject* watched, QEvent* event) {
  HWND h = HwndOf(watched);
  if (!h) return false;
  if (event->type() == QEvent::FocusIn) {
    InHandler in;
    UserFocused(h);
  } else if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) return false;
    WPARAM vk = 0;
    LPARAM flags = 0;
    switch (key->key()) {
      case Qt::Key_Tab: vk = VK_TAB; break;
      case Qt::Key_Backtab: vk = VK_TAB; flags = KEY_SHIFT; break;
      case Qt::Key_Return:
      case Qt::Key_Enter: vk = VK_RETURN; break;
      case Qt::Key_Escape: vk = VK_ESCAPE; break;
      case Qt::Key_Left:
      case Qt::Key_Up:
      case Qt::Key_Right:
      case Qt::Key_Down:
        // A button's arrows belong to the dialog manager (Qt's own would
        // follow the tab chain and leave the radio button's group).
        if (!qobject_cast<QAbstractButton*>(watched)) return false;
        vk = key->key() == Qt::Key_Left ? VK_LEFT : key->key() == Qt::Key_Up ? VK_UP
           : key->key() == Qt::Key_Right ? VK_RIGHT : VK_DOWN;
        break;
      default: return false;
    }
    if (key->modifiers() & Qt::ShiftModifier) flags = KEY_SHIFT;
    PostToQueue(MSG{h, WM_KEYDOWN, vk, flags});
    return true;
  }
  return false;
}

HWND QtBackend::TopOf(HWND h) {
  Window* w = WindowOf(h);
  while (w && w->child) w = WindowOf(w->parent);
  return w ? w->hwnd : 0;
}

void QtBackend::FlushDeletes() {
  if (gHandlerDepth == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QtBackend* gBackend = nullptr;

}  // namespace platform::qtwin

namespace platform {

using qtwin::gBackend;
using qtwin::Rec;
using qtwin::RecOf;

WindowBackend* MakeQtBackend() {
  gBackend = new qtwin::QtBackend;
  return gBackend;
}

void UpdateScreenFromQt() {
  QScreen* screen = nullptr;
  // The screen of the first shown top-level window, else the primary one.
  for (HWND h : AllWindows()) {
    Window* w = WindowOf(h);
    Rec* r = w ? static_cast<Rec*>(w->backend) : nullptr;
    if (r && r->top && r->top->isVisible() && r->top->screen()) {
      screen = r->top->screen();
      break;
    }
  }
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  ScreenCaps& caps = Screen();
  caps.logicalDpiX = static_cast<uint16_t>(screen->logicalDotsPerInchX() + 0.5);
  caps.logicalDpiY = static_cast<uint16_t>(screen->logicalDotsPerInchY() + 0.5);
  // The screen's own pixels (HORZRES, VERTRES): on a high-density screen Qt's
  // geometry is in logical pixels, the device has devicePixelRatio times as
  // many. Window positions and the monitors stay logical.
  const qreal ratio = screen->devicePixelRatio();
  caps.pixelsX = static_cast<uint16_t>(std::lround(screen->geometry().width() * ratio));
  caps.pixelsY = static_cast<uint16_t>(std::lround(screen->geometry().height() * ratio));
  auto rectOf = [](const QRect& q) {
    return RECT{static_cast<int16_t>(q.left()), static_cast<int16_t>(q.top()),
                static_cast<int16_t>(q.left() + q.width()), static_cast<int16_t>(q.top() + q.height())};
  };
  caps.monitors.clear();
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) caps.monitors.push_back({rectOf(primary->geometry()), rectOf(primary->availableGeometry())});
  for (QScreen* other : QGuiApplication::screens())
    if (other != primary) caps.monitors.push_back({rectOf(other->geometry()), rectOf(other->availableGeometry())});
}

QWidget* WidgetOf(HWND window) {
  Rec* r = RecOf(window);
  return r ? r->widget : nullptr;
}

QWidget* ClientWidgetOf(HWND window) {
  Rec* r = RecOf(window);
  return r ? r->client : nullptr;
}

HWND WindowOfWidget(const QWidget* widget) {
  HWND h = qtwin::HwndOf(widget);
  return WidgetOf(h) == widget || ClientWidgetOf(h) == widget ? h : 0;
}

QWidget* HelpWidget() { return Backend() == gBackend && gBackend ? gBackend->Help() : nullptr; }

}  // namespace platform
