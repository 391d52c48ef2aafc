// Starting and ending the platform layer, and the single-instance lock.
//
// Desktop mode makes the QApplication once per process (it is kept for
// later starts, as Qt does not like a second one) and the Qt window back
// end; Headless mode runs the window system as models only, on the screen
// it is given.
// The instance lock is flock() on a file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /tmp/scribeplot-<uid>); the kernel releases it
// when the process ends, also when it dies.
#include "platform/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/clipboard_backend.h"
#include "platform/gdi_internal.h"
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

std::string LockDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) {
    struct stat st;
    if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) return runtime;
  }
  std::string dir = "/tmp/scribeplot-" + std::to_string(::getuid());
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

}  // namespace

void Start(Mode mode, int& argc, char** argv, const ScreenInfo& screen) {
  StartState& s = St();
  if (s.started) Stop();
  s.mode = mode;
  ClearQuit();
  if (mode == Mode::Desktop) {
    if (!QApplication::instance()) {
      static int keptArgc = 0;
      keptArgc = argc;
      new QApplication(keptArgc, argv);  // lives as long as the process
      argc = keptArgc;
      // Qt takes the user's locale for everything; numbers the program
      // formats and reads (figures, settings) keep a point as decimal mark.
      std::setlocale(LC_NUMERIC, "C");
    }
    s.backend.reset(MakeQtBackend());
    SetWindowBackend(s.backend.get());
    s.clipboard.reset(MakeQtClipboardBackend());
    SetClipboardBackend(s.clipboard.get());
    UpdateScreenFromQt();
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
  SetWindowBackend(nullptr);
  s.backend.reset();
  if (s.lockFd >= 0) {
    ::close(s.lockFd);  // closing the file releases the lock
    s.lockFd = -1;
  }
  s.started = false;
}

bool Started() { return St().started; }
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
  std::string path = LockDirectory() + "/scribeplot.lock";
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
