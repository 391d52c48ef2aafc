// How a desktop back end plugs into the headless core.
//
// The core (windows and controls as models, the message queue, raster,
// fonts, files, memory, the INI store) has no Qt in it, and
// scribeplot-render links nothing else. A desktop back end (the Qt one,
// qt_startup.cpp) is registered here when the program chooses it
// (UseQtDesktop, backends.h) before it starts: Start(Mode::Desktop) then makes the application and the
// window back end through it, and the common dialogs show (they answer FALSE
// while there is no application). Without one, Desktop mode falls back to
// Headless mode and the dialogs answer FALSE, as a cancelled dialog does.
//
// Further back ends (the clipboard, printing) follow the same shape: an
// interface declared in a core header, implemented in a qt_*.cpp file,
// registered by the program's choice of back ends (backends.h).
//
// The program's own code never includes this header.
#pragma once

#include "platform/win_types.h"

namespace platform {

class WindowBackend;

class DesktopBackend {
 public:
  virtual ~DesktopBackend() = default;
  // Makes the application object (once a process; argc and argv may be
  // consumed) and returns a new window back end, owned by the caller.
  virtual WindowBackend* Start(int& argc, char** argv) = 0;
  // Reads the screen the program is on into the screen capabilities.
  virtual void UpdateScreen() = 0;
  // The modal common dialogs; each returns what the old call returned.
  virtual BOOL FileDialog(OPENFILENAME& record, bool save) = 0;
  virtual BOOL FontDialog(CHOOSEFONT& record) = 0;
  virtual BOOL ColorDialog(CHOOSECOLOR& record) = 0;
};

// Registers the desktop back end (it lives as long as the process); returns
// true.
bool RegisterDesktopBackend(DesktopBackend* backend);
// The registered back end, or nullptr when none is linked in.
DesktopBackend* Desktop();

}  // namespace platform
