// What the X11 window manager is told of a window, and what it tells back.
//
// Supports: a window manager that follows the EWMH (openbox, xfwm4, KWin,
// Mutter and most others): the frame it will put round a window before the
// window is mapped (_NET_REQUEST_FRAME_EXTENTS, answered in
// _NET_FRAME_EXTENTS: left, right, top, bottom), so the window's outer
// rectangle is known while it is created, as the program's procedures
// expect; the window's buttons and resizing by its style (the Motif hints,
// which Qt leaves out for a window without any button); a window that takes
// no keyboard input (WM_HINTS input false, no WM_TAKE_FOCUS).
// Does not support: Wayland and the other Qt platforms (no frame is known
// before the window is shown there; the caller measures it once shown), a
// window manager without the request (the same). openbox draws its
// minimise and maximise buttons whatever the Motif hints say; it refuses to
// resize or maximise a window of fixed size, and qt_window.cpp undoes a
// minimise the style does not allow.
//
// The manager's title font: openbox's (its configuration file's theme
// section), in points at the server's resolution as its text library
// reads it (Xft.dpi, else the screen's size in millimetres).
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QXmlStreamReader>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/qt_window.h"
#include "platform/win_types.h"
#include "platform/window_core.h"

namespace platform {

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (!reply) return XCB_ATOM_NONE;
  xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// A window's property as `count` 32-bit values; false when it is unset or
// shorter.
bool ReadCardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t* out,
                   uint32_t count) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, count), nullptr);
  if (!reply) return false;
  bool ok = reply->format == 32 && reply->value_len >= count;
  if (ok) std::memcpy(out, xcb_get_property_value(reply), count * sizeof(uint32_t));
  std::free(reply);
  return ok;
}

struct X11 {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t request = XCB_ATOM_NONE;
  xcb_atom_t extents = XCB_ATOM_NONE;
  bool managed = false;  // a window manager that answers the request runs
};

// Looked up once: the connection, and whether a window manager names itself
// on the root window and lists the request among what it supports.
X11& Display() {
  static X11 x = [] {
    X11 out;
    auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!native || !native->connection()) return out;
    out.connection = native->connection();
    const xcb_setup_t* setup = xcb_get_setup(out.connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) return out;
    out.root = screens.data->root;
    out.request = Atom(out.connection, "_NET_REQUEST_FRAME_EXTENTS");
    out.extents = Atom(out.connection, "_NET_FRAME_EXTENTS");
    uint32_t check = 0;
    if (!ReadCardinals(out.connection, out.root, Atom(out.connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW,
                       &check, 1) || check == 0)
      return out;
    xcb_get_property_reply_t* supported = xcb_get_property_reply(
        out.connection,
        xcb_get_property(out.connection, 0, out.root, Atom(out.connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
        nullptr);
    if (supported) {
      auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(supported));
      int n = xcb_get_property_value_length(supported) / static_cast<int>(sizeof(xcb_atom_t));
      for (int i = 0; i < n; ++i)
        if (atoms[i] == out.request) out.managed = true;
      std::free(supported);
    }
    return out;
  }();
  return x;
}

// A window's text property (any type), empty when unset.
std::string StringProperty(xcb_connection_t* c, xcb_window_t window, const char* name) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, Atom(c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr);
  if (!reply) return {};
  std::string text;
  if (reply->format == 8)
    text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<size_t>(xcb_get_property_value_length(reply)));
  std::free(reply);
  return text;
}

// The resolution the manager's text library sets points at: the Xft.dpi
// resource when the session sets one, else the screen's own.
double ServerDotsPerInch(const X11& x) {
  std::string resources = StringProperty(x.connection, x.root, "RESOURCE_MANAGER");
  const size_t at = resources.find("Xft.dpi:");
  if (at != std::string::npos && (at == 0 || resources[at - 1] == '\n')) {
    const double dpi = std::atof(resources.c_str() + at + 8);
    if (dpi > 0) return dpi;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.connection)).data;
  if (screen && screen->height_in_millimeters > 0)
    return screen->height_in_pixels * 25.4 / screen->height_in_millimeters;
  return 96.0;
}

// openbox's caption font and title layout as its rc.xml sets them (its
// own defaults where the file leaves them out: sans, 8 points, bold, and
// the buttons of "NLIMC").
struct OpenboxTitle {
  QString family = QStringLiteral("sans");
  double points = 8;
  bool bold = true, italic = false;
  QString layout = QStringLiteral("NLIMC");
};
bool ReadOpenboxConfiguration(const QString& path, OpenboxTitle& out) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader xml(&file);
  bool inTheme = false, inFont = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isEndElement()) {
      if (xml.name() == QLatin1String("font")) inFont = false;
      if (xml.name() == QLatin1String("theme")) inTheme = false;
      continue;
    }
    if (!xml.isStartElement()) continue;
    const auto name = xml.name();
    if (name == QLatin1String("theme")) {
      inTheme = true;
    } else if (inTheme && !inFont && name == QLatin1String("font")) {
      inFont = xml.attributes().value(QLatin1String("place")) == QLatin1String("ActiveWindow");
      if (!inFont) xml.skipCurrentElement();
    } else if (inTheme && !inFont && name == QLatin1String("titleLayout")) {
      out.layout = xml.readElementText().trimmed();
    } else if (inFont) {
      const QString text = xml.readElementText().trimmed();
      if (name == QLatin1String("name") && !text.isEmpty()) out.family = text;
      if (name == QLatin1String("size") && text.toDouble() > 0) out.points = text.toDouble();
      if (name == QLatin1String("weight")) out.bold = text.compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0;
      if (name == QLatin1String("slant")) out.italic = text.compare(QLatin1String("normal"), Qt::CaseInsensitive) != 0;
    }
  }
  return !xml.hasError();
}

// The configuration openbox runs with: the file it names on the root
// window (a --config-file), else the first rc.xml of the XDG folders.
QString OpenboxConfigurationFile(const X11& x) {
  std::string named = StringProperty(x.connection, x.root, "_OB_CONFIG_FILE");
  if (!named.empty()) return QString::fromStdString(named);
  QStringList folders;
  const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
  folders << (home.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : home);
  const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
  folders << dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  for (const QString& folder : folders) {
    const QString rc = folder + QStringLiteral("/openbox/rc.xml");
    if (QFile::exists(rc)) return rc;
  }
  return {};
}

}  // namespace

bool WindowManagerRuns() { return Display().managed; }

bool ManagerTitleFont(QFont& font, int& buttons) {
  struct Known {
    bool found = false;
    QFont font;
    int buttons = 0;
  };
  static const Known known = [] {
    Known k;
    X11& x = Display();
    if (!x.managed || StringProperty(x.connection, x.root, "_OB_VERSION").empty()) return k;
    OpenboxTitle title;
    if (!ReadOpenboxConfiguration(OpenboxConfigurationFile(x), title)) return k;
    k.font = QFont(title.family);
    k.font.setPixelSize(std::max(1, static_cast<int>(title.points * ServerDotsPerInch(x) / 72.0 + 0.5)));
    k.font.setBold(title.bold);
    k.font.setItalic(title.italic);
    // Every letter but the label is a button (N, D, S, I, M, C).
    for (QChar letter : title.layout)
      if (letter.toUpper() != QLatin1Char('L')) ++k.buttons;
    k.found = true;
    return k;
  }();
  if (!known.found) return false;
  font = known.font;
  buttons = known.buttons;
  return true;
}

bool KeyboardFocusIsLost() {
  X11& x = Display();
  if (!x.connection) return false;
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(x.connection, xcb_get_input_focus(x.connection), nullptr);
  if (!reply) return false;
  const xcb_window_t focus = reply->focus;
  std::free(reply);
  return focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == x.root;
}

// The Motif hints' bits, which window managers read for a window's buttons.
constexpr uint32_t kMwmFunctions = 1, kMwmDecorations = 2;
constexpr uint32_t kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32;
constexpr uint32_t kDecorBorder = 2, kDecorResizeHandle = 4, kDecorTitle = 8, kDecorMenu = 16,
                   kDecorMinimize = 32, kDecorMaximize = 64;

bool DescribeToWindowManager(QWidget* top, DWORD style, FrameMetrics& frame) {
  X11& x = Display();
  if (!x.managed || !top) return false;
  xcb_window_t window = static_cast<xcb_window_t>(top->winId());
  if (!window) return false;
  // What the window may do, from its style alone. Qt says nothing of the
  // functions when a window has no button at all, and managers then offer
  // every one; a dialog without a system menu must offer none.
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME)) {
    uint32_t functions = kFuncMove, decorations = kDecorBorder | kDecorTitle;
    if (style & WS_THICKFRAME) {
      functions |= kFuncResize;
      decorations |= kDecorResizeHandle;
    }
    if (style & WS_SYSMENU) {
      functions |= kFuncClose;
      decorations |= kDecorMenu;
    }
    if (style & WS_MINIMIZEBOX) {
      functions |= kFuncMinimize;
      decorations |= kDecorMinimize;
    }
    if (style & WS_MAXIMIZEBOX) {
      functions |= kFuncMaximize;
      decorations |= kDecorMaximize;
    }
    uint32_t hints[5] = {kMwmFunctions | kMwmDecorations, functions, decorations, 0, 0};
    xcb_atom_t motif = Atom(x.connection, "_MOTIF_WM_HINTS");
    xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, window, motif, motif, 32, 5, hints);
  }
  return RequestFrameExtents(top, frame);
}

bool RequestFrameExtents(QWidget* top, FrameMetrics& frame) {
  X11& x = Display();
  if (!x.managed || !top) return false;
  // The manager's answer depends on the window's type, decorations and size
  // hints as they now stand.
  xcb_window_t window = static_cast<xcb_window_t>(top->winId());
  if (!window) return false;
  xcb_delete_property(x.connection, window, x.extents);
  xcb_client_message_event_t event;
  std::memset(&event, 0, sizeof event);
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = x.request;
  xcb_send_event(x.connection, 0, x.root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(x.connection);
  // The manager answers at once; a busy one gets a quarter of a second.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  do {
    uint32_t values[4] = {};
    if (ReadCardinals(x.connection, window, x.extents, XCB_ATOM_CARDINAL, values, 4)) {
      frame.left = static_cast<int16_t>(values[0]);
      frame.right = static_cast<int16_t>(values[1]);
      frame.top = static_cast<int16_t>(values[2]);
      frame.bottom = static_cast<int16_t>(values[3]);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

void RefuseKeyboardFocus(QWidget* top) {
  X11& x = Display();
  if (!x.connection || !top) return;
  xcb_window_t window = static_cast<xcb_window_t>(top->winId());
  if (!window) return;
  // WM_HINTS: the input field says no (ICCCM's "no input" model); the other
  // fields stay as Qt set them.
  uint32_t hints[9] = {};
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      x.connection, xcb_get_property(x.connection, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
  if (reply) {
    int n = std::min(9, xcb_get_property_value_length(reply) / 4);
    std::memcpy(hints, xcb_get_property_value(reply), static_cast<size_t>(n) * 4);
    std::free(reply);
  }
  hints[0] |= 1;  // InputHint
  hints[1] = 0;   // no keyboard input
  xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                      hints);
  // Nor may the manager hand the focus over by WM_TAKE_FOCUS.
  xcb_atom_t protocols = Atom(x.connection, "WM_PROTOCOLS");
  xcb_atom_t takeFocus = Atom(x.connection, "WM_TAKE_FOCUS");
  reply = xcb_get_property_reply(x.connection, xcb_get_property(x.connection, 0, window, protocols, XCB_ATOM_ATOM, 0, 32),
                                 nullptr);
  if (reply) {
    auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(reply));
    int n = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
    std::vector<xcb_atom_t> kept;
    for (int i = 0; i < n; ++i)
      if (atoms[i] != takeFocus) kept.push_back(atoms[i]);
    std::free(reply);
    xcb_change_property(x.connection, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(kept.size()), kept.data());
  }
  xcb_flush(x.connection);
}

}  // namespace platform
