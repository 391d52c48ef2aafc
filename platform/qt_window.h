// The Qt back end's view of the window system, for tests and the platform
// layer itself (the program never includes it).
#pragma once

#include <string>

#include "platform/win_types.h"

class QAction;
class QFont;
class QString;
class QWidget;

namespace platform {

struct FrameMetrics;

// The widget that shows a window (a top-level window's frame widget, a
// control's own widget), or nullptr in Headless mode.
QWidget* WidgetOf(HWND window);
// The widget a window's controls are placed in (its client area).
QWidget* ClientWidgetOf(HWND window);
// The window a widget shows, 0 when it is none of ours.
HWND WindowOfWidget(const QWidget* widget);
// The menu bar action of a command id in a window's menu.
QAction* MenuActionOf(HWND window, UINT id);
// The help window, while it is open.
QWidget* HelpWidget();

// Text bytes as shown on the screen: 0x80..0xFF are Windows-1252.
QString FromWindows1252(const std::string& bytes);
// A list line as shown: UTF-8, a stray byte as its Windows-1252 character.
QString FromListText(const std::string& bytes);
// Captions, labels and message texts: UTF-8 when the bytes decode as UTF-8
// (paths), Windows-1252 otherwise.
QString FromControlText(const std::string& bytes);
// Typed text back to bytes; characters Windows-1252 lacks become '?'.
std::string ToWindows1252(const QString& text);

// Wayland (qt_wayland.cpp): whether the program runs as a native Wayland
// client, where the compositor places the windows and tells nobody where.
// Every rule of the back end that differs there asks this.
bool NativeWayland();
// A window that takes no keyboard input (the size windows), on Wayland,
// where the compositor gives it the keyboard all the same: its owner stays
// Qt's active window, and the keys it gets go to the owner.
void PassKeysToOwner(QWidget* top);

// X11 (qt_x11_frame.cpp): whether a window manager that tells frames
// before mapping runs. Describes a top-level window's buttons to it by the
// window's style (close box only with a system menu, minimise and maximise
// boxes only when asked for, resizing only with a sizing frame), then asks
// for the frame it will put round the window; false when none is known.
bool WindowManagerRuns();
// Whether X has given the keyboard to no window (none, the root window or
// the window under the pointer), as it does when the window that had it
// closes and no window manager passes it on.
bool KeyboardFocusIsLost();
bool DescribeToWindowManager(QWidget* top, DWORD style, FrameMetrics& frame);
// A window that takes no keyboard input (the size windows): the manager is
// told so, and never gives it the focus (not when it maps, not on a click).
void RefuseKeyboardFocus(QWidget* top);
// The frame alone, for a window described by Qt (the common dialogs).
bool RequestFrameExtents(QWidget* top, FrameMetrics& frame);
// The font the window manager writes captions in (its pixel size in the
// server's pixels) and how many buttons share the title bar with the
// caption; false where no manager runs or its choice cannot be read. Read
// once: openbox's configuration file (the one it names on the root window,
// else the first rc.xml of the XDG configuration folders), its theme's
// active window font and title layout.
bool ManagerTitleFont(QFont& font, int& buttons);

}  // namespace platform
