// The Qt side of the file hand-over (file_handover.h): Qt's event loop
// watches the listening socket, delivers the files named at start once it
// runs, and brings the window that takes them forward.
//
// Supports: a QSocketNotifier on the listening socket and on each
// connection still sending, one single-shot QTimer for the nearest
// deadline, a zero-time QTimer for the start files; showNormal/raise/activateWindow for the window (a window
// manager may still decline to give it the focus; on Wayland activateWindow asks for activation through
// xdg-activation where the compositor offers it, untested on weston 10, which offers none).
// Without a QApplication (Headless mode) it does nothing: the core's
// ServeHandedFiles and DeliverStartFiles can be called directly.
#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

#include "platform/backends.h"
#include "platform/file_handover.h"
#include "platform/qt_window.h"

namespace platform {
namespace {

class QtHandoverWatcher final : public HandoverWatcher {
 public:
  void Watch(int fd, bool on) override {
    notifiers_.erase(fd);
    if (!on || fd < 0 || !QCoreApplication::instance()) return;
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // Served from the event loop once this notification is over: serving
    // may close the very socket whose notifier is speaking.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { ServeSoon(); });
    notifiers_[fd] = std::move(notifier);
  }
  void WakeIn(int ms) override {
    if (!QCoreApplication::instance()) return;
    if (!timer_) {
      timer_ = std::make_unique<QTimer>();
      timer_->setSingleShot(true);
      QObject::connect(timer_.get(), &QTimer::timeout, [] { ServeHandedFiles(); });
    }
    if (ms < 0)
      timer_->stop();
    else
      timer_->start(ms);
  }
  void Later() override {
    if (!QCoreApplication::instance()) return;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { DeliverStartFiles(); });
  }
  void BringForward(HWND window) override {
    QWidget* widget = WidgetOf(window);
    if (!widget) return;
    if (widget->isMinimized()) widget->showNormal();
    if (QGuiApplication::platformName() == "offscreen") return;  // nothing to raise there
    // On Wayland a client raises nothing; activating asks the compositor
    // (xdg-activation, where it offers it).
    if (!NativeWayland()) widget->raise();
    widget->activateWindow();
  }

 private:
  void ServeSoon() {
    if (servePending_) return;
    servePending_ = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [this] {
      servePending_ = false;
      ServeHandedFiles();
    });
  }

  std::map<int, std::unique_ptr<QSocketNotifier>> notifiers_;
  std::unique_ptr<QTimer> timer_;
  bool servePending_ = false;
};

QtHandoverWatcher gWatcher;
}  // namespace

void UseQtHandover() { RegisterHandoverWatcher(&gWatcher); }
}  // namespace platform
