// scribeplot-clipview: shows the image on the clipboard, one image pixel per
// screen pixel with scroll bars, and follows the clipboard as it changes.
// Its title names the format, the size and the depth. Scribeplot's Preview
// starts it; a second start while one runs on the same display raises the
// running viewer and ends.
//
// Keys: Escape or Ctrl+W closes the viewer; the arrows, Page Up/Down, Home
// and End scroll; Ctrl+Home and Ctrl+End go to the image's top and bottom.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSocketNotifier>
#include <QTimer>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "clipview/clip_image.h"

namespace {

// Paints the part of the image that is in view, one image pixel per device
// pixel (also on a scaled screen). Only the exposed part is made into a
// QImage, at paint time: the picture stays at its own depth, and a large
// image costs its own memory and one screen more.
class ImageView : public QWidget {
 public:
  void SetPicture(std::shared_ptr<const clipview::Picture> picture) {
    picture_ = std::move(picture);
    const qreal ratio = devicePixelRatioF();
    setFixedSize(picture_ ? QSize(static_cast<int>(std::ceil(picture_->Width() / ratio)),
                                  static_cast<int>(std::ceil(picture_->Height() / ratio)))
                          : QSize(0, 0));
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!picture_) return;
    const qreal ratio = devicePixelRatioF();
    // The exposed rectangle in image pixels, rounded outwards.
    const QRectF exposed(event->rect());
    const QRect source(QPoint(static_cast<int>(std::floor(exposed.left() * ratio)),
                              static_cast<int>(std::floor(exposed.top() * ratio))),
                       QPoint(static_cast<int>(std::ceil(exposed.right() * ratio + ratio)) - 1,
                              static_cast<int>(std::ceil(exposed.bottom() * ratio + ratio)) - 1));
    QImage section = PictureSection(*picture_, source);
    if (section.isNull()) return;
    section.setDevicePixelRatio(ratio);
    const QRect shown = source.intersected(QRect(0, 0, picture_->Width(), picture_->Height()));
    QPainter painter(this);
    painter.drawImage(QPointF(shown.x() / ratio, shown.y() / ratio), section);
  }

 private:
  std::shared_ptr<const clipview::Picture> picture_;
};

class Viewer : public QWidget {
 public:
  Viewer() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    // As small as the image: the scroll area's own minimum (room for both
    // bars) would leave a short image in a window taller than it.
    scroll_->setMinimumSize(1, 1);
    view_ = new ImageView;
    scroll_->setWidget(view_);
    layout->addWidget(scroll_);
    empty_ = new QLabel(QStringLiteral("The clipboard holds no image."), this);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setMargin(8);
    layout->addWidget(empty_);
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)})
      connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), this), &QShortcut::activated, this,
            [this] { scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->minimum()); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_End), this), &QShortcut::activated, this,
            [this] { scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum()); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { Reload(); });
    // A Wayland compositor shows the clipboard to the client that has the
    // keyboard only: natively there, the viewer reads it again each time it
    // gains the focus.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
      connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) Reload();
      });
    Reload();
    resize(ViewerSize(clipImageSize_, scroll_->frameWidth(), style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
  }

  void Reload() {
    // The old picture goes first: the new one may need its memory.
    view_->SetPicture(nullptr);
    clipview::Limits limits;
    limits.largestPicture = FreeMemoryForPictures();
    const ClipImage clip = ReadClipImage(QGuiApplication::clipboard()->mimeData(), limits);
    view_->SetPicture(clip.picture);
    clipImageSize_ = clip.Shown() ? view_->size() : QSize();
    scroll_->setVisible(clip.Shown());
    empty_->setText(ViewerMessage(clip));
    empty_->setVisible(!clip.Shown());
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

// Why `folder` may not hold the viewer's socket: empty when it is a real
// folder (no symbolic link at its name), ours and of mode 0700. The name is
// opened without following a link (a link is opened as itself) and judged
// by what was opened; *handle keeps it.
QString WhyNotPrivate(const QByteArray& folder, int* handle) {
  *handle = ::open(folder.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (*handle < 0) return QString::fromLocal8Bit(std::strerror(errno));
  struct stat st;
  QString why;
  if (::fstat(*handle, &st) != 0)
    why = QString::fromLocal8Bit(std::strerror(errno));
  else if (S_ISLNK(st.st_mode))
    why = QStringLiteral("a symbolic link");
  else if (!S_ISDIR(st.st_mode))
    why = QStringLiteral("not a folder");
  else if (st.st_uid != ::getuid())
    why = QStringLiteral("owned by user %1").arg(st.st_uid);
  else if ((st.st_mode & 07777) != 0700)
    why = QStringLiteral("mode %1, not 0700").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
  if (!why.isEmpty()) {
    ::close(*handle);
    *handle = -1;
  }
  return why;
}

// One viewer per user and display: the socket of the running one, in the
// user's runtime folder (else a folder of the user's own under /tmp). The
// socket is reached through the folder's handle (/proc/self/fd/N/...), so a
// folder put in place of the one judged is never used. Empty when the folder
// is not private to this user, which a line on stderr tells once.
QString ServerName() {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !QDir(folder).exists()) {
    folder = QStringLiteral("/tmp/scribeplot-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
  }
  static int handle = -1;  // kept for the viewer's run: the socket's path goes through it
  const QString why = WhyNotPrivate(QFile::encodeName(folder), &handle);
  if (!why.isEmpty()) {
    std::fprintf(stderr,
                 "scribeplot-clipview: %s: not a private folder (%s); the viewer runs without its socket, "
                 "so a second start opens a second viewer\n",
                 QFile::encodeName(folder).constData(), why.toLocal8Bit().constData());
    return QString();
  }
  const QString self = QStringLiteral("/proc/self/fd/%1").arg(handle);
  if (QDir(self).exists()) folder = self;
  QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
  for (QChar& c : display)
    if (!c.isLetterOrNumber()) c = QLatin1Char('_');
  return folder + QStringLiteral("/scribeplot-clipview-") + display;
}

// Asks the viewer listening at `name` to come to the front: true when one
// took the connection (within a second). The running viewer closes every
// connection at once, so the request's write may find it closed: EPIPE,
// never SIGPIPE (MSG_NOSIGNAL).
bool RaiseRunningViewer(const QString& name) {
  const QByteArray path = QFile::encodeName(name);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (static_cast<size_t>(path.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  timeval wait{1, 0};  // a viewer whose queue is full gets a second to take us
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  int connected;
  do {
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } while (connected != 0 && errno == EINTR);
  if (connected == 0) (void)::send(fd, "raise\n", 6, MSG_NOSIGNAL);
  ::close(fd);
  return connected == 0;
}

// The running viewer's socket. Every connection to it is a request to show
// the clipboard again and come to the front: it is accepted and closed at
// once (nothing is read, so no client holds a descriptor of the viewer), and
// the requests that arrive together are answered once. The listening socket
// is never given up, whatever accept says: when the viewer has no
// descriptor left to accept with, one kept in reserve is let go for a moment
// so that the waiting connections still leave the queue, and the next
// Preview finds this viewer.
class RequestServer {
 public:
  ~RequestServer() {
    if (listening_ >= 0) {
      ::close(listening_);
      ::unlink(path_.constData());
    }
    if (reserve_ >= 0) ::close(reserve_);
  }

  // Listens at `name` (a path; any socket left there by a viewer that died
  // is replaced). False when it cannot.
  bool Listen(const QString& name, std::function<void()> onRequest) {
    path_ = QFile::encodeName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(path_.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path_.constData(), static_cast<size_t>(path_.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ::unlink(path_.constData());
    const mode_t mask = ::umask(0077);  // the user's own, in a folder that is too
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::umask(mask);
    if (!bound || ::listen(fd, SOMAXCONN) != 0) {
      ::close(fd);
      return false;
    }
    listening_ = fd;
    reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    onRequest_ = std::move(onRequest);
    answer_.setSingleShot(true);
    answer_.setInterval(0);
    QObject::connect(&answer_, &QTimer::timeout, [this] { onRequest_(); });
    notifier_ = std::make_unique<QSocketNotifier>(listening_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Accept(); });
    return true;
  }

 private:
  void Accept() {
    bool asked = false;
    for (;;) {
      const int client = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        ::close(client);
        asked = true;
        continue;
      }
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if ((errno == EMFILE || errno == ENFILE) && reserve_ >= 0) {
        // Out of descriptors: the reserve makes room for one accept.
        ::close(reserve_);
        const int one = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        if (one >= 0) {
          ::close(one);
          asked = true;
        }
        reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (one >= 0) continue;
      }
      break;  // nothing waits (EAGAIN), or nothing can be done now
    }
    if (asked) answer_.start();
  }

  QByteArray path_;
  int listening_ = -1, reserve_ = -1;
  std::function<void()> onRequest_;
  QTimer answer_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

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
  // As the desktop program: on a Wayland session through XWayland (where the
  // clipboard follows without focus), unless the user asked for a platform.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") &&
      (qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland") ||
       !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty()))
    qputenv("QT_QPA_PLATFORM", "xcb;wayland");
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("scribeplot-clipview"));
  // No write of the viewer's may end it: a peer that went away is EPIPE.
  std::signal(SIGPIPE, SIG_IGN);

  const QString name = ServerName();
  if (!name.isEmpty() && RaiseRunningViewer(name)) return 0;

  Viewer viewer;
  RequestServer server;
  if (!name.isEmpty())
    server.Listen(name, [&viewer] {
      viewer.Reload();
      viewer.Raise();
    });
  PlaceWhereNobodyPlaces(viewer);
  viewer.show();
  return application.exec();
}
