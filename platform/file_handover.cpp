// The hand-over of files between two copies of the desktop program, on a
// Unix-domain stream socket beside the instance lock.
//
// Supports: one message per connection: "scribeplot-files", then each path,
// every part ended by a 0 byte; the answer is one byte, '1' taken or '0' not.
// The sender closes its writing side after the message. Paths are at most
// 4095 bytes, at most 64 of them; a message that breaks these rules, comes
// from another user or does not arrive within a second is answered '0'.
// No hand-over when the instance lock found no private folder (startup.cpp).
// Does not support: abstract socket names, socket paths longer than the
// 107 bytes sockaddr_un holds (no hand-over then: the second copy shows its
// refusal as before).
#include "platform/file_handover.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/window_core.h"

namespace platform {

std::string InstanceFolder();  // startup.cpp: the folder of the instance lock

namespace {

constexpr char kMagic[] = "scribeplot-files";
constexpr size_t kMaxPath = 4095;
constexpr size_t kMaxPaths = 64;
constexpr size_t kMaxMessage = sizeof kMagic + kMaxPaths * (kMaxPath + 1);
constexpr int kReadTimeoutMs = 1000;

struct HandoverState {
  HandoverWatcher* watcher = nullptr;
  int listenFd = -1;
  std::string socketPath;
  std::vector<std::string> startFiles;
};

HandoverState& H() {
  static HandoverState state;
  return state;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // No private folder, no socket (an empty name would be an abstract one,
  // open to every user).
  if (path.empty() || path[0] != '/' || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// True when the process at the other end of a connected socket is this user's.
bool SameUser(int fd) {
  struct ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

int RemainingMs(std::chrono::steady_clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until fd is ready for `events` or the time is over.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point end) {
  while (true) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, RemainingMs(end));
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

bool SendAll(int fd, const std::string& bytes, std::chrono::steady_clock::time_point end) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd, POLLOUT, end)) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char* cwd = ::getcwd(nullptr, 0);
  if (!cwd) return path;
  std::string out = cwd;
  std::free(cwd);
  if (out.empty() || out.back() != '/') out += '/';
  return out + path;
}

// The paths of a message, or nothing when it breaks the rules.
bool ParseMessage(const std::string& message, std::vector<std::string>& paths) {
  if (message.compare(0, sizeof kMagic, std::string(kMagic, sizeof kMagic)) != 0) return false;
  size_t pos = sizeof kMagic;
  while (pos < message.size()) {
    size_t end = message.find('\0', pos);
    if (end == std::string::npos) return false;
    std::string path = message.substr(pos, end - pos);
    if (path.empty() || path.size() > kMaxPath || paths.size() == kMaxPaths) return false;
    paths.push_back(std::move(path));
    pos = end + 1;
  }
  return !paths.empty();
}

// Reads one message from an accepted connection and answers it.
void ServeConnection(int fd) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
  std::string message;
  bool complete = false;
  if (SameUser(fd)) {
    char buffer[4096];
    while (message.size() <= kMaxMessage) {
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        message.append(buffer, static_cast<size_t>(n));
      } else if (n == 0) {
        complete = true;
        break;
      } else if (errno == EAGAIN || errno == EINTR) {
        if (!WaitFor(fd, POLLIN, end)) break;
      } else {
        break;
      }
    }
  }
  std::vector<std::string> paths;
  bool taken = complete && ParseMessage(message, paths) && DeliverFiles(paths);
  SendAll(fd, taken ? "1" : "0", end);
  ::close(fd);
}

}  // namespace

bool RegisterHandoverWatcher(HandoverWatcher* watcher) {
  H().watcher = watcher;
  return true;
}

std::string HandoverSocketPath() {
  const std::string folder = InstanceFolder();
  return folder.empty() ? "" : folder + "/scribeplot.sock";
}

bool HandFilesToRunningCopy(const std::vector<std::string>& paths, int timeoutMs) {
  if (paths.empty() || paths.size() > kMaxPaths) return false;
  std::string message(kMagic, sizeof kMagic);
  for (const std::string& path : paths) {
    std::string absolute = Absolute(path);
    if (absolute.empty() || absolute.size() > kMaxPath || absolute.find('\0') != std::string::npos) return false;
    message += absolute;
    message += '\0';
  }
  sockaddr_un address;
  if (!FillAddress(HandoverSocketPath(), address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool taken = false;
  int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  bool connected = r == 0 || (errno == EINPROGRESS || errno == EAGAIN ? WaitFor(fd, POLLOUT, end) : false);
  if (connected && SameUser(fd) && SendAll(fd, message, end)) {
    ::shutdown(fd, SHUT_WR);
    char answer = 0;
    while (WaitFor(fd, POLLIN, end)) {
      ssize_t n = ::recv(fd, &answer, 1, 0);
      if (n < 0 && errno == EINTR) continue;
      taken = n == 1 && answer == '1';
      break;
    }
  }
  ::close(fd);
  return taken;
}

bool ListenForHandedFiles() {
  HandoverState& h = H();
  if (h.listenFd >= 0) return true;
  std::string path = HandoverSocketPath();
  sockaddr_un address;
  if (!FillAddress(path, address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // Only the holder of the instance lock gets here: a socket file left by a
  // copy that died is no one's.
  ::unlink(path.c_str());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return false;
  }
  (void)::fchmodat(AT_FDCWD, path.c_str(), 0600, AT_SYMLINK_NOFOLLOW);
  h.listenFd = fd;
  h.socketPath = path;
  if (h.watcher) h.watcher->Watch(fd);
  return true;
}

void StopListening() {
  HandoverState& h = H();
  if (h.listenFd < 0) return;
  if (h.watcher) h.watcher->Watch(-1);
  ::close(h.listenFd);
  ::unlink(h.socketPath.c_str());
  h.listenFd = -1;
  h.socketPath.clear();
}

void ServeHandedFiles() {
  HandoverState& h = H();
  while (h.listenFd >= 0) {
    int fd = ::accept4(h.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;  // nothing more waiting (EAGAIN) or an error: wait for the next
    }
    ServeConnection(fd);
  }
}

void QueueStartFiles(const std::vector<std::string>& paths) {
  HandoverState& h = H();
  h.startFiles = paths;
  if (!paths.empty() && h.watcher) h.watcher->Later();
}

void DeliverStartFiles() {
  std::vector<std::string> paths;
  paths.swap(H().startFiles);
  if (!paths.empty()) DeliverFiles(paths);
}

bool DeliverFiles(const std::vector<std::string>& paths) {
  for (HWND hwnd : AllWindows()) {
    Window* w = WindowOf(hwnd);
    if (!w || w->child || w->destroying || !w->acceptsDrops) continue;
    // A window disabled under a modal dialog takes no drop, as on the screen.
    if (!w->enabled) return false;
    HDROP drop = NewDrop(paths);
    if (!drop) return false;
    if (!PostMessage(hwnd, WM_DROPFILES, drop, 0)) {
      DragFinish(drop);
      return false;
    }
    if (HandoverWatcher* watcher = H().watcher) watcher->BringForward(hwnd);
    return true;
  }
  return false;
}

}  // namespace platform
