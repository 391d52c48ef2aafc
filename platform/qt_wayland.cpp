// The Qt back end as a native Wayland client (Qt's wayland platform: the
// program runs on it only when the user asks, by QT_QPA_PLATFORM, or on a
// Wayland session where XWayland cannot be reached).
//
// Wayland tells a client nowhere its windows are and lets it place none:
// the compositor does. The rules that differ there all ask NativeWayland(),
// and are:
// - positions: none is applied and none is reported; a window's rectangle
//   keeps the place the program last gave it (a stored rectangle keeps the
//   position it had on X11) and takes the size the window really has
//   (qt_frames.cpp);
// - the frame: Qt draws the title bar itself and knows its size only once
//   the window is shown; the outer size stays what the program gave and the
//   client area gives way, so a stored size comes back exactly (qt_window.cpp);
// - the keyboard: compositors give every new window the keyboard (weston
//   does), and a client cannot give it back. A window that takes no keys
//   (the size windows) passes them on to its owner: Qt's active window stays
//   the owner, so the owner's menus and shortcut keys work, and the keys the
//   window gets go to the owner's focus (PassKeysToOwner);
// - bringing a window forward asks for activation (xdg-activation, which Qt
//   uses where the compositor offers it; weston 10 offers none, so that is
//   untested) and raises nothing (qt_handover.cpp).
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include "platform/qt_window.h"

namespace platform {
namespace {

constexpr char kPassesKeys[] = "scribeplotPassesKeys";

// Watches one window that takes no keys.
class KeysToOwner final : public QObject {
 public:
  explicit KeysToOwner(QWidget* window) : QObject(window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::WindowActivate && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    QWidget* owner = window_->parentWidget() ? window_->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible()) return false;
    switch (type) {
      case QEvent::WindowActivate:
        // The compositor gave this window the keyboard: to Qt, the owner
        // stays the active window (its shortcuts and menus answer), once
        // Qt has done with this activation.
        if (watched == window_ && owner->isEnabled())
          QTimer::singleShot(0, owner, [owner, window = window_] {
            if (QApplication::activeWindow() == window && owner->isVisible()) QApplication::setActiveWindow(owner);
          });
        return false;
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != window_) return false;
        // A modifier alone stays here: the owner's menu bar would take an
        // Alt pressed and let go as a wish to use the menus, and close a
        // menu that Alt with a letter has opened.
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
          case Qt::Key_Alt:
          case Qt::Key_AltGr:
          case Qt::Key_Control:
          case Qt::Key_Shift:
          case Qt::Key_Meta:
          case Qt::Key_Super_L:
          case Qt::Key_Super_R: return true;
          default: break;
        }
        QWidget* target = owner->focusWidget() ? owner->focusWidget() : owner;
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                       static_cast<quint16>(key->count()));
        QCoreApplication::sendEvent(target, &copy);
        return true;
      }
      default: return false;
    }
  }

 private:
  QWidget* window_;
};

}  // namespace

bool NativeWayland() {
  // "wayland", or the name of one of its variants ("wayland-egl").
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void PassKeysToOwner(QWidget* top) {
  if (!top || top->property(kPassesKeys).toBool()) return;
  top->setProperty(kPassesKeys, true);
  auto* filter = new KeysToOwner(top);
  // Watched from the application: the window's key events reach its focus
  // widget, or the window itself.
  qApp->installEventFilter(filter);
}

}  // namespace platform
