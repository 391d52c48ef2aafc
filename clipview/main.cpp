// scribeplot-clipview: shows the image on the clipboard, one image pixel per
// screen pixel with scroll bars, and follows the clipboard as it changes.
// Its title names the format, the size and the depth. Scribeplot's Preview
// starts it; a second start while one runs on the same display raises the
// running viewer and ends.
//
// Keys: Escape or Ctrl+W closes the viewer; the arrows, Page Up/Down, Home
// and End scroll.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "clipview/clip_image.h"

namespace {

// Paints the part of the image that is in view, one image pixel per device
// pixel (also on a scaled screen); no pixmap of the whole image is made, so
// large images cost only their own memory.
class ImageView : public QWidget {
 public:
  void SetImage(const QImage& image) {
    image_ = image;
    const qreal ratio = devicePixelRatioF();
    const QSize logical(static_cast<int>(std::ceil(image_.width() / ratio)),
                        static_cast<int>(std::ceil(image_.height() / ratio)));
    setFixedSize(image_.isNull() ? QSize(0, 0) : logical);
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (image_.isNull()) return;
    const qreal ratio = devicePixelRatioF();
    const QRectF target(event->rect());
    const QRectF source(target.x() * ratio, target.y() * ratio, target.width() * ratio,
                        target.height() * ratio);
    QPainter painter(this);
    painter.drawImage(target, image_, source);
  }

 private:
  QImage image_;
};

class Viewer : public QWidget {
 public:
  Viewer() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new ImageView;
    scroll_->setWidget(view_);
    layout->addWidget(scroll_);
    empty_ = new QLabel(QStringLiteral("The clipboard holds no image."), this);
    empty_->setAlignment(Qt::AlignCenter);
    layout->addWidget(empty_);
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)})
      connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { Reload(); });
    resize(640, 400);
    Reload();
  }

  void Reload() {
    const ClipImage clip = ReadClipImage(QGuiApplication::clipboard()->mimeData());
    view_->SetImage(clip.image);
    scroll_->setVisible(!clip.image.isNull());
    empty_->setVisible(clip.image.isNull());
    setWindowTitle(ViewerTitle(clip));
  }

  void Raise() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
  }

 private:
  QScrollArea* scroll_ = nullptr;
  ImageView* view_ = nullptr;
  QLabel* empty_ = nullptr;
};

// One viewer per user and display: the socket of the running one, in the
// user's runtime folder (else a folder of the user's own under /tmp); empty
// when there is no folder only this user can write to.
QString ServerName() {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !QDir(folder).exists()) {
    folder = QStringLiteral("/tmp/scribeplot-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
  }
  struct stat st;
  if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::getuid() || (st.st_mode & 0022))
    return QString();
  QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
  for (QChar& c : display)
    if (!c.isLetterOrNumber()) c = QLatin1Char('_');
  return folder + QStringLiteral("/scribeplot-clipview-") + display;
}

bool RaiseRunningViewer(const QString& name) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(1000)) return false;
  socket.write("raise\n");
  socket.waitForBytesWritten(1000);
  socket.disconnectFromServer();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("scribeplot-clipview"));

  const QString name = ServerName();
  if (!name.isEmpty() && RaiseRunningViewer(name)) return 0;

  Viewer viewer;
  QLocalServer server;
  if (!name.isEmpty()) {
    QLocalServer::removeServer(name);  // left by a viewer that died
    server.setSocketOptions(QLocalServer::UserAccessOption);
    server.listen(name);
  }
  QObject::connect(&server, &QLocalServer::newConnection, &viewer, [&] {
    while (QLocalSocket* client = server.nextPendingConnection()) {
      QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      viewer.Reload();
      viewer.Raise();
    }
  });
  viewer.show();
  return application.exec();
}
