// Starting and ending the platform layer, and the single-instance lock.
//
// Desktop mode starts the desktop back end the program chose (the Qt one:
// the application and the window back end; see desktop_backend.h); Headless
// mode runs the window system as models only, on the screen it is given, and
// so does Desktop mode when the program chose no desktop back end.
// The instance lock is flock() on "scribeplot.lock" in the user's runtime
// folder ($XDG_RUNTIME_DIR, else $TMPDIR/scribeplot-<uid>, /tmp by
// default), and the hand-over socket lies beside it. Such a folder is used
// only when it is ours, a real folder (not a link) and of mode 0700; the
// one under the shared temporary folder is made so when missing. Another
// user who made it first can neither hold our lock nor point it elsewhere:
// that folder is refused and said so on standard error. Without a folder
// of ours the lock is taken on a file in the configuration folder instead,
// and files cannot be handed over. The kernel releases the lock when the
// process ends, also when it dies.
#include "platform/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/clipboard_backend.h"
#include "platform/desktop_backend.h"
#include "platform/file_handover.h"
#include "platform/gdi_internal.h"
#include "platform/ini_store.h"
#include "platform/printers.h"
#include "platform/hook_points.h"
#include "platform/window_core.h"

namespace platform {

std::string QtPlatformToAsk(const char* qpaPlatform, const char* sessionType, const char* waylandDisplay) {
  if (qpaPlatform) return qpaPlatform;
  const bool wayland = (sessionType && std::string(sessionType) == "wayland") || (waylandDisplay && *waylandDisplay);
  return wayland ? "xcb;wayland" : "";
}
namespace {

struct StartState {
  bool started = false;
  Mode mode = Mode::Headless;
  int lockFd = -1;
  std::string lockFolder;     // the private folder that holds the lock
  bool handoverOff = false;   // the lock is in the configuration folder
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

std::string PrivateFolderProblem(unsigned mode, unsigned owner, unsigned us) {
  if (S_ISLNK(mode)) return "it is a symbolic link";
  if (!S_ISDIR(mode)) return "it is not a folder";
  if (owner != us) return "it belongs to user " + std::to_string(owner);
  if ((mode & 07777) != 0700) {
    char text[64];
    std::snprintf(text, sizeof text, "its mode is %04o, not 0700", mode & 07777);
    return text;
  }
  return "";
}

namespace {

constexpr char kLockName[] = "scribeplot.lock";

struct Candidate {
  std::string path;
  bool make = false;  // made when missing
};

// The folders that may hold the lock and the socket, in the order tried.
std::vector<Candidate> CandidateFolders() {
  std::vector<Candidate> folders;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) folders.push_back({runtime, false});
  const char* tmp = std::getenv("TMPDIR");
  const std::string shared = tmp && tmp[0] == '/' ? tmp : "/tmp";
  folders.push_back({shared + "/scribeplot-" + std::to_string(::geteuid()), true});
  return folders;
}

// Opens a folder for the lock without following a link: -1, and why not,
// when it is not a private folder of ours.
int OpenPrivateFolder(const Candidate& folder, std::string* why) {
  if (folder.path[0] != '/') {
    *why = "it is not an absolute path";
    return -1;
  }
  if (folder.make && ::mkdir(folder.path.c_str(), 0700) == 0) {
    // Just made: a umask may have taken bits that 0700 needs.
    const int fd = ::open(folder.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st{};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 07777) != 0700)
      (void)::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), 0700);
    if (fd >= 0) ::close(fd);
  }
  const int fd = ::open(folder.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    *why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  *why = PrivateFolderProblem(st.st_mode, st.st_uid, ::geteuid());
  if (!why->empty()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

enum class Lock { Taken, Held, Failed };

// Opens the lock file `name` in folder (never through a link, never
// waiting) and takes the lock; fd is the open file when taken.
Lock TakeLock(int folder, const char* name, int* fd, std::string* why) {
  *fd = ::openat(folder, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (*fd < 0) {
    *why = std::strerror(errno);
    return Lock::Failed;
  }
  struct stat st{};
  if (::fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = std::string(name) + " is not a regular file";
  } else if (::flock(*fd, LOCK_EX | LOCK_NB) == 0) {
    return Lock::Taken;
  } else if (errno == EWOULDBLOCK) {
    ::close(*fd);
    *fd = -1;
    return Lock::Held;
  } else {
    *why = std::strerror(errno);
  }
  ::close(*fd);
  *fd = -1;
  return Lock::Failed;
}

// Makes the configuration folder (and those above it) when missing.
bool MakeFolders(const std::string& folder) {
  struct stat st{};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = folder.substr(0, folder.rfind('/'));
  if (!parent.empty() && parent != folder && !MakeFolders(parent)) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

void SayNotUsed(const std::string& folder, const std::string& why) {
  std::fprintf(stderr, "scribeplot: %s is not used for the instance lock: %s\n", folder.c_str(), why.c_str());
}

}  // namespace

// The folder of the instance lock and of the hand-over socket beside it;
// empty when there is no private folder (then there is no hand-over).
std::string InstanceFolder() {
  StartState& s = St();
  if (s.lockFd >= 0) return s.lockFolder;
  for (const Candidate& folder : CandidateFolders()) {
    std::string why;
    const int fd = OpenPrivateFolder(folder, &why);
    if (fd < 0) continue;
    ::close(fd);
    return folder.path;
  }
  return "";
}

bool InstanceHandoverOff() { return St().lockFd >= 0 && St().handoverOff; }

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
  // A program with windows never waits on a FIFO it saves to.
  SetDeviceWrites(mode == Mode::Desktop ? DeviceWrites::NeverWait : DeviceWrites::Wait);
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
    s.lockFolder.clear();
    s.handoverOff = false;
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
  for (const Candidate& candidate : CandidateFolders()) {
    std::string why;
    const int folder = OpenPrivateFolder(candidate, &why);
    Lock lock = Lock::Failed;
    int fd = -1;
    if (folder >= 0) {
      lock = TakeLock(folder, kLockName, &fd, &why);
      ::close(folder);
    }
    if (lock == Lock::Held) return 1;
    if (lock == Lock::Taken) {
      s.lockFd = fd;
      s.lockFolder = candidate.path;
      s.handoverOff = false;
      return 0;
    }
    SayNotUsed(candidate.path, why);
  }
  // No private folder: the lock alone, in the configuration folder. Two
  // copies never run without one; when even that fails, this copy does not
  // run.
  const std::string config = ini::ConfigFolder();
  std::string why = "it could not be made";
  int folder = MakeFolders(config) ? ::open(config.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
  if (folder < 0 && errno) why = std::strerror(errno);
  int fd = -1;
  Lock lock = folder >= 0 ? TakeLock(folder, kLockName, &fd, &why) : Lock::Failed;
  if (folder >= 0) ::close(folder);
  if (lock == Lock::Taken) {
    s.lockFd = fd;
    s.lockFolder.clear();
    s.handoverOff = true;
    return 0;
  }
  if (lock == Lock::Failed) SayNotUsed(config, why);
  return 1;
}

void ProcessPendingMessages() { RunPendingMessages(); }

}  // namespace platform
