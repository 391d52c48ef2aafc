// The Qt window back end's message boxes, help window, and the placing of
// Qt's own dialogs.
//
// Supports: message boxes (QMessageBox with the stop, exclamation,
// information and question icons; plain text); the help window (a
// QTextBrowser beside its owner, put away by Escape); Qt's own dialogs and
// message boxes centred over their owner, the file dialog large enough for
// its columns, none of them left minimised; the keyboard handed back to the
// window below when a window closes on an X server without a window
// manager.
// Does not support: message box buttons other than OK, links out of the
// help window.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWindow>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#include "platform/qt_widgets.h"
#include "platform/qt_window.h"

namespace platform::qtwin {

// Qt's own dialogs and message boxes (file, font, colour, print dialogs,
// and whatever another part of the back end shows): they open centred over
// the window they belong to, frame and all, inside its screen, rather than
// where Qt's guess of a frame it does not know yet puts them; a file dialog
// opens large enough for its columns. The program's own dialogs keep the
// places their templates give them.

bool CommonDialogPlacement::eventFilter(QObject* watched, QEvent* event) {
  // A message box lays its text out as it shows, after the Show event:
  // placed again at the size it takes.
  const bool boxResized = event->type() == QEvent::Resize && qobject_cast<QMessageBox*>(watched) &&
                          static_cast<QWidget*>(watched)->isVisible();
  if (event->type() != QEvent::Show && event->type() != QEvent::WindowStateChange && !boxResized) return false;
  auto* dialog = qobject_cast<QDialog*>(watched);
  if (!dialog || !dialog->isWindow() || dialog->property(kHwndProperty).isValid()) return false;
  if (event->type() == QEvent::WindowStateChange) {
    // A modal dialog the manager minimised (openbox offers the button)
    // would leave the program waiting for a window nobody sees.
    if (dialog->isModal() && (dialog->windowState() & Qt::WindowMinimized))
      QTimer::singleShot(0, dialog, [dialog] { dialog->showNormal(); });
    return false;
  }
  QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
  if (!owner || !owner->isVisible()) owner = QApplication::activeWindow();
  if (owner == dialog || (owner && !owner->isVisible())) owner = nullptr;
  if (!owner) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != dialog && w->isVisible() && dynamic_cast<TopWindow*>(w)) {
        owner = w;
        break;
      }
  }
  QScreen* screen = owner ? owner->screen() : dialog->screen();
  if (!screen) return false;
  QRect room = screen->availableGeometry();
  QSize size = dialog->size();
  if (qobject_cast<QFileDialog*>(dialog))
    size = size.expandedTo(QSize(760, 480)).boundedTo(room.size() * 9 / 10);
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    // Placed at the size it shows at (its text laid out), or a long
    // message would reach past the screen's lower edge.
    box->setFixedSize(box->sizeHint().expandedTo(size));
    size = box->size();
  }
  FrameMetrics frame = gLastMargins;
  if (!IsOffscreen()) {
    RequestFrameExtents(dialog, frame);
  } else if (dialog->windowHandle()) {
    // Qt's offscreen platform reports a frame of its own round a dialog.
    const QMargins m = dialog->windowHandle()->frameMargins();
    frame.left = static_cast<int16_t>(m.left());
    frame.top = static_cast<int16_t>(m.top());
    frame.right = static_cast<int16_t>(m.right());
    frame.bottom = static_cast<int16_t>(m.bottom());
  }
  QSize outer(size.width() + frame.left + frame.right, size.height() + frame.top + frame.bottom);
  QPoint centre = owner ? owner->frameGeometry().center() : room.center();
  int x = std::clamp(centre.x() - outer.width() / 2, room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
  int y = std::clamp(centre.y() - outer.height() / 2, room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
  dialog->setGeometry(QRect(QPoint(x + frame.left, y + frame.top), size));
  return false;
}

// On an X server without a window manager nobody hands the keyboard back
// when a window closes: X gives the focus to the root window, and every key
// is lost until the user clicks a window. A window manager gives it to the
// window below; here the window that the closed one belonged to (or the
// modal dialog still open) takes it, so that Enter, Escape, Tab and the
// menus' Alt keys go on working after a dialog or a message box closes.

bool FocusReturnWithoutManager::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Hide) return false;
  auto* closed = qobject_cast<QWidget*>(watched);
  if (!closed || !closed->isWindow()) return false;
  Qt::WindowType type = closed->windowType();
  if (type != Qt::Window && type != Qt::Dialog) return false;  // menus, tooltips, pop-up lists
  if (QGuiApplication::platformName() != QLatin1String("xcb") || WindowManagerRuns()) return false;
  QWidget* next = QApplication::activeModalWidget();
  if (!next || next == closed) next = closed->parentWidget() ? closed->parentWidget()->window() : nullptr;
  if (!next || next == closed || !next->isVisible()) return false;
  QPointer<QWidget> target(next);
  QTimer::singleShot(0, next, [target] {
    if (!target || !target->isVisible() || target->isMinimized()) return;
    // A modal dialog opened meanwhile keeps the keyboard.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != target && modal->isVisible()) return;
    // Only a keyboard that went nowhere: another program the user typed
    // in meanwhile keeps it.
    if (!KeyboardFocusIsLost()) return;
    target->activateWindow();
  });
  return false;
}

// The help window: Escape puts it away (the next Help shows it again).
class HelpBrowser : public QTextBrowser {
 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
      hide();
      return;
    }
    QTextBrowser::keyPressEvent(e);
  }
};

int16_t QtBackend::ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (style & MB_ICONMASK) {
    case MB_ICONSTOP: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
  }
  std::string lines = text;
  std::replace(lines.begin(), lines.end(), '\r', '\n');
  Rec* r = RecOf(TopOf(owner));
  QMessageBox box(icon, FromControlText(caption), FromControlText(lines), QMessageBox::Ok,
                  r ? r->widget : nullptr);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  if (style & MB_SYSTEMMODAL) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  InHandler in;
  box.exec();
  return IDOK;
}

void QtBackend::ShowHelp(HWND owner, const std::string& html) {
  if (!help_) {
    help_ = new HelpBrowser;
    help_->setAttribute(Qt::WA_DeleteOnClose, false);
    help_->setWindowTitle(QStringLiteral("Scribeplot Help"));
    help_->setOpenExternalLinks(false);
    help_->resize(520, 420);
    placeHelp_ = true;
  }
  help_->setHtml(QString::fromUtf8(html.c_str()));
  // The index: the anchor named so, else the top.
  if (html.find("name=\"index\"") != std::string::npos) help_->scrollToAnchor(QStringLiteral("index"));
  if (!help_->documentTitle().isEmpty()) help_->setWindowTitle(help_->documentTitle());
  help_->show();
  if (placeHelp_) {
    placeHelp_ = false;
    PlaceBeside(help_, owner);
  }
  help_->raise();
}

void QtBackend::PlaceBeside(QWidget* window, HWND owner) {
  Rec* r = RecOf(TopOf(owner));
  if (!r || !r->top || !r->top->screen()) return;
  QRect frame = r->top->frameGeometry();
  QRect room = r->top->screen()->availableGeometry();
  QSize size = window->frameGeometry().size();
  int x = std::min(frame.right() + 9, room.right() + 1 - size.width());
  int y = std::min(frame.top(), room.bottom() + 1 - size.height());
  window->move(std::max(x, room.left()), std::max(y, room.top()));
}

void QtBackend::CloseHelp() {
  delete help_;
  help_ = nullptr;
}

}  // namespace platform::qtwin
