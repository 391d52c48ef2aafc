// The Qt side of the file hand-over (file_handover.h): Qt's event loop
// watches the listening socket, delivers the files named at start once it
// runs, and brings the window that takes them forward.
//
// Supports: a QSocketNotifier on the socket; a zero-time QTimer for the
// start files; showNormal/raise/activateWindow for the window (a window
// manager may still decline to give it the focus).
// Without a QApplication (Headless mode) it does nothing: the core's
// ServeHandedFiles and DeliverStartFiles can be called directly.
#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/backends.h"
#include "platform/file_handover.h"
#include "platform/qt_window.h"

namespace platform {
namespace {

class QtHandoverWatcher final : public HandoverWatcher {
 public:
  void Watch(int fd) override {
    notifier_.reset();
    if (fd < 0 || !QCoreApplication::instance()) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] { ServeHandedFiles(); });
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
    widget->raise();
    widget->activateWindow();
  }

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

QtHandoverWatcher gWatcher;
}  // namespace

void UseQtHandover() { RegisterHandoverWatcher(&gWatcher); }
}  // namespace platform
