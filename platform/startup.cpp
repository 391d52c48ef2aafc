// Starting and ending the platform layer, and the single-instance lock.
//
// Desktop mode starts the desktop back end the program chose (the Qt one:
// the application and the window back end; see desktop_backend.h); Headless
// mode runs the window system as models only, on the screen it is given, and
// so does Desktop mode when the program chose no desktop back end.
// The instance lock is flock() on a file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /tmp/scribeplot-<uid>); the kernel releases it
// when the process ends, also when it dies.
#include "platform/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/clipboard_backend.h"
#include "platform/desktop_backend.h"
#include "platform/file_handover.h"
#include "platform/gdi_internal.h"
#include "platform/printers.h"
#include "platform/test_hooks.h"
#include "platform/window_core.h"

namespace platform {
namespace {

struct StartState {
  bool started = false;
  Mode mode = Mode::Headless;
  int lockFd = -1;
  std::unique_ptr<WindowBackend> backend;
  std::unique_ptr<ClipboardBackend> clipboard;
};

StartState& St() {
  static StartState state;
  return state;
}

DesktopBackend*& RegisteredDesktop() {
  static DesktopBackend* desktop = nullptr;
  return desktop;
}

}  // namespace

// The folder of the instance lock (and of the hand-over socket beside it).
std::string InstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) {
    struct stat st;
    if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) return runtime;
  }
  std::string dir = "/tmp/scribeplot-" + std::to_string(::getuid());
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

void Start(Mode mode, int& argc, char** argv, const ScreenInfo& screen) {
  StartState& s = St();
  if (s.started) Stop();
  s.mode = mode;
  ClearQuit();
  DesktopBackend* desktop = Desktop();
  if (mode == Mode::Desktop && !desktop) {
    std::fprintf(stderr, "scribeplot: no desktop back end in this program; running without windows\n");
    s.mode = mode = Mode::Headless;
  }
  if (mode == Mode::Desktop) {
    s.backend.reset(desktop->Start(argc, argv));
    SetWindowBackend(s.backend.get());
    if (ClipboardBackendMaker make = ClipboardMaker()) s.clipboard.reset(make());
    SetClipboardBackend(s.clipboard.get());
    desktop->UpdateScreen();
  } else {
    SetWindowBackend(nullptr);
    SetClipboardBackend(nullptr);
    SetHeadlessScreen(screen);
  }
  s.started = true;
}

void Stop() {
  StartState& s = St();
  ResetWindows();
  ResetClipboard();
  ResetGdi();
  SetClipboardBackend(nullptr);
  s.clipboard.reset();
  UnloadAllDrivers();
  SetWindowBackend(nullptr);
  s.backend.reset();
  StopListening();  // the hand-over socket goes with the lock
  if (s.lockFd >= 0) {
    ::close(s.lockFd);  // closing the file releases the lock
    s.lockFd = -1;
  }
  s.started = false;
}

bool Started() { return St().started; }

bool RegisterDesktopBackend(DesktopBackend* backend) {
  RegisteredDesktop() = backend;
  return true;
}
DesktopBackend* Desktop() { return RegisteredDesktop(); }
Mode CurrentMode() { return St().mode; }

void SetHeadlessScreen(const ScreenInfo& screen) {
  ScreenCaps& caps = Screen();
  caps.logicalDpiX = screen.logicalDpiX;
  caps.logicalDpiY = screen.logicalDpiY;
  caps.pixelsX = screen.pixelsX;
  caps.pixelsY = screen.pixelsY;
}

HINSTANCE AcquireInstanceLock() {
  StartState& s = St();
  if (FaultHit(Fault::PreviousInstance)) return 1;
  if (s.lockFd >= 0) return 0;  // this process holds it already
  std::string path = InstanceFolder() + "/scribeplot.lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 0;  // no lock to be had: let this copy run
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? 1 : 0;
  }
  s.lockFd = fd;
  return 0;
}

void ProcessPendingMessages() { RunPendingMessages(); }

}  // namespace platform
