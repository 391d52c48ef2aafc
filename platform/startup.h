// Starting and ending the platform layer.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace platform {

enum class Mode {
  Desktop,   // a Qt application with real windows (X11, Wayland, or offscreen)
  Headless,  // no display: windows and controls exist as models only
};

struct ScreenInfo {
  uint16_t logicalDpiX = 96, logicalDpiY = 96;
  uint16_t pixelsX = 1024, pixelsY = 768;
};

// The Qt platform a desktop program asks for: the user's QT_QPA_PLATFORM
// when set (nullptr: not set); else, on a Wayland session (XDG_SESSION_TYPE
// "wayland" or WAYLAND_DISPLAY set), "xcb;wayland" (X11 through XWayland,
// Wayland itself where there is none); else empty, Qt's own choice.
std::string QtPlatformToAsk(const char* qpaPlatform, const char* sessionType, const char* waylandDisplay);

// Brings the layer up. In Desktop mode a Qt application is created from argc
// and argv (which Qt may consume). In Headless mode the screen is the one
// given, and no display is needed.
void Start(Mode mode, int& argc, char** argv, const ScreenInfo& screen = ScreenInfo());
// Releases everything: windows, GDI objects, memory blocks, the instance lock.
void Stop();
bool Started();
Mode CurrentMode();
// Headless mode: replace the screen that GetDeviceCaps reports.
void SetHeadlessScreen(const ScreenInfo& screen);

// The single-instance lock for this user: returns the previous instance (a
// non-zero value) when another copy already holds it, also when no lock at
// all could be taken (two copies never run unlocked). The lock is released
// when the process ends, also when it dies.
HINSTANCE AcquireInstanceLock();
// True when this copy holds the lock but found no private folder for it
// (see startup.cpp): files cannot be handed to it from another copy.
bool InstanceHandoverOff();
// Why a folder may not hold the lock, from its mode (with the type bits,
// taken without following a link) and owner, for our effective user us:
// empty when it may.
std::string PrivateFolderProblem(unsigned mode, unsigned owner, unsigned us);

// How a save treats a FIFO or a device at its path. A program with windows
// never waits on one: it is opened without waiting (a FIFO without a reader
// is refused, ENXIO) and a reader that stops taking data for five seconds
// ends the write. A program without (scribeplot-render) writes to one named
// on purpose and waits for its reader. Start sets it by the mode; either
// way one another user put in a sticky shared folder is refused (EACCES).
enum class DeviceWrites { Wait, NeverWait };
void SetDeviceWrites(DeviceWrites writes);
// With it on (scribeplot-render), the name "-" stands for standard input to
// OpenStreamForReading and for standard output to CreateReplacement, which
// writes it directly as it writes a FIFO. Off (the default, and the desktop
// program's way) "-" is a name like any other.
void SetStandardStreamNames(bool on);
// The descriptor a save's path names when, its links followed as
// CreateReplacement follows them, it leads into our own descriptor folder
// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N): N, which
// CreateReplacement writes through as it writes standard output. -1 for
// any other path, and for one that names no open descriptor of ours (then
// `closed`, when given, is set: a save there fails with EBADF).
int NamedDescriptor(const char* path, bool* closed = nullptr);

// Runs posted and pending messages until none are left (tests use it in
// place of a message loop).
void ProcessPendingMessages();

}  // namespace platform
