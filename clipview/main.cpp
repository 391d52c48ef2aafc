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
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>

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
    Reload();
    resize(ViewerSize(clipImageSize_, scroll_->frameWidth(), style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
  }

  void Reload() {
    const ClipImage clip = ReadClipImage(QGuiApplication::clipboard()->mimeData());
    view_->SetImage(clip.image);
    clipImageSize_ = clip.image.isNull() ? QSize() : view_->size();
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
  QSize clipImageSize_;  // the image's size on the screen, as last read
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

// Whether this is an X server without a window manager (none announces
// itself on the root window), with its connection and root window. The
// viewer keeps to itself and asks the server here, as the program's own
// window back end does for its windows.
bool UnmanagedX11(xcb_connection_t** connection, xcb_window_t* root) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!native || !native->connection()) return false;
  xcb_connection_t* c = native->connection();
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  if (!screens.rem) return false;
  const char name[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
  bool managed = false;
  if (atom && atom->atom != XCB_ATOM_NONE) {
    xcb_get_property_reply_t* check = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screens.data->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    managed = check && xcb_get_property_value_length(check) >= 4;
    std::free(check);
  }
  std::free(atom);
  *connection = c;
  *root = screens.data->root;
  return !managed;
}

// The mapped top-level windows (the root window's children), which the
// viewer should not cover; not menus or tooltips.
QList<QRect> WindowsOnTheScreen(xcb_connection_t* c, xcb_window_t root) {
  QList<QRect> windows;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (!tree) return windows;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                       !attributes->override_redirect;  // not menus or tooltips
    std::free(attributes);
    if (!shown) continue;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
    if (g && g->width > 1 && g->height > 1) windows << QRect(g->x, g->y, g->width, g->height);
    std::free(g);
  }
  std::free(tree);
  return windows;
}

// Without a window manager a window nobody places opens at the top left of
// the screen, where Scribeplot's window is: the viewer would hide it, and
// nothing could move either of them. It opens in the corner where it
// covers the least of the windows already there.
void PlaceWhereNobodyPlaces(QWidget& viewer) {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  if (!UnmanagedX11(&c, &root) || !viewer.screen()) return;
  // In device pixels, as X reports the other windows.
  const qreal ratio = viewer.devicePixelRatioF();
  const QRect screen = viewer.screen()->geometry();
  const QRect available(QPoint(0, 0), screen.size() * ratio);
  const QPoint corner = LeastCoveringCorner(available, viewer.size() * ratio, WindowsOnTheScreen(c, root));
  viewer.move(screen.topLeft() + corner / ratio);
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
  PlaceWhereNobodyPlaces(viewer);
  viewer.show();
  return application.exec();
}
