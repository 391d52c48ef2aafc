// Starting and ending the platform layer.
#pragma once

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
// non-zero value) when another copy already holds it. The lock is released
// when the process ends, also when it dies.
HINSTANCE AcquireInstanceLock();

// Runs posted and pending messages until none are left (tests use it in
// place of a message loop).
void ProcessPendingMessages();

}  // namespace platform
