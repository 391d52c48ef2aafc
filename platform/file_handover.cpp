// The hand-over of files between two copies of the desktop program, on a
// Unix-domain stream socket beside the instance lock.
//
// Supports: one message per connection: "scribeplot-files", then each path,
// every part ended by a 0 byte; the sender closes its writing side after
// it. The answer is '1' (taken) or '0' followed by the refusal's text, then
// the first copy closes the connection. Paths are at most 4095 bytes, at
// most 64 of them; a message that breaks these rules or comes from another
// user is answered '0', one not whole within 2 s of being taken is closed.
// Connections are read as their bytes arrive, never waited for: at most 8
// still sending (more are closed at once) and 64 waiting for a verdict.
// A second copy whose connection finds the queue full, or is closed
// unanswered, tries again until its time is over.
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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/window_core.h"

namespace platform {

std::string InstanceFolder();  // startup.cpp: the folder of the instance lock

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kMagic[] = "scribeplot-files";
constexpr size_t kMaxPath = 4095;
constexpr size_t kMaxPaths = 64;
constexpr size_t kMaxMessage = sizeof kMagic + kMaxPaths * (kMaxPath + 1);
constexpr size_t kMaxAnswer = 8192;
constexpr int kSendingMs = 2000;
constexpr int kMaxSending = 8;
constexpr int kMaxWaiting = 64;
constexpr int kRetryConnectMs = 50;

const char kNoWindow[] = "Scribeplot has no window that takes files.";
const char kWindowBusy[] =
    "Scribeplot cannot take files while one of its dialogs is open.\n"
    "Close the dialog and try again.";
const char kTooMany[] = "Scribeplot has too many files waiting to be taken.";

struct Connection {
  int fd = -1;
  Clock::time_point deadline;  // while sending
  std::string message;
  bool watched = false;
  HDROP drop = 0;  // once delivered: waiting for the window's verdict
  bool boxShown = false;
  std::string refusal;  // the first message box shown while the drop was handled
};

struct HandoverState {
  HandoverWatcher* watcher = nullptr;
  int listenFd = -1;
  std::string socketPath;
  std::vector<std::string> startFiles;
  std::vector<Connection> connections;
  std::vector<HDROP> dispatching;  // drops being handled, innermost last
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

int RemainingMs(Clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until fd is ready for `events` or the time is over.
bool WaitFor(int fd, short events, Clock::time_point end) {
  while (true) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, RemainingMs(end));
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

bool SendAll(int fd, const std::string& bytes, Clock::time_point end) {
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

int CountWaiting() {
  int n = 0;
  for (const Connection& c : H().connections) n += c.fd >= 0 && c.drop != 0;
  return n;
}
int CountSending() {
  int n = 0;
  for (const Connection& c : H().connections) n += c.fd >= 0 && c.drop == 0;
  return n;
}

void Forget(Connection& c) {
  if (c.fd < 0) return;
  if (H().watcher && c.watched) H().watcher->Watch(c.fd, false);
  ::close(c.fd);
  c.fd = -1;
}

// Answers and closes. The answer is small and the socket's buffer empty, so
// a send that cannot go at once is given up rather than waited for.
void Answer(Connection& c, bool taken, const std::string& refusal) {
  std::string bytes = taken ? "1" : "0" + refusal;
  std::replace(bytes.begin(), bytes.end(), '\r', '\n');
  (void)::send(c.fd, bytes.data(), std::min(bytes.size(), kMaxAnswer), MSG_NOSIGNAL | MSG_DONTWAIT);
  Forget(c);
}

void DropClosed() {
  HandoverState& h = H();
  h.connections.erase(std::remove_if(h.connections.begin(), h.connections.end(),
                                     [](const Connection& c) { return c.fd < 0; }),
                      h.connections.end());
}

// A whole message arrived: deliver its files, and wait for the verdict.
void Deliver(Connection& c) {
  std::vector<std::string> paths;
  if (!ParseMessage(c.message, paths)) return Answer(c, false, "");
  c.message.clear();
  if (CountWaiting() >= kMaxWaiting) return Answer(c, false, kTooMany);
  if (H().watcher && c.watched) H().watcher->Watch(c.fd, false);
  c.watched = false;
  HDROP drop = 0;
  std::string why;
  if (!DeliverFiles(paths, &drop, &why)) return Answer(c, false, why);
  c.drop = drop;
}

// Reads what a sending connection has sent so far, never waiting.
void ReadSome(Connection& c) {
  char buffer[4096];
  while (true) {
    ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      c.message.append(buffer, static_cast<size_t>(n));
      if (c.message.size() > kMaxMessage) return Answer(c, false, "");
    } else if (n == 0) {
      return Deliver(c);
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return;
    } else {
      return Forget(c);
    }
  }
}

void AcceptWaiting() {
  HandoverState& h = H();
  while (h.listenFd >= 0) {
    int fd = ::accept4(h.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // nothing more waiting (EAGAIN) or an error: wait for the next
    }
    if (CountSending() >= kMaxSending || !SameUser(fd)) {
      ::close(fd);
      continue;
    }
    Connection c;
    c.fd = fd;
    c.deadline = Clock::now() + std::chrono::milliseconds(kSendingMs);
    c.watched = h.watcher != nullptr;
    h.connections.push_back(std::move(c));
    if (h.watcher) h.watcher->Watch(fd, true);
  }
}

Connection* WaitingFor(HDROP drop) {
  for (Connection& c : H().connections)
    if (c.fd >= 0 && drop && c.drop == drop) return &c;
  return nullptr;
}

void GiveVerdict(Connection& c) {
  if (c.boxShown)
    Answer(c, false, c.refusal);
  else
    Answer(c, true, "");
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

HandoverAnswer HandFilesOver(const std::vector<std::string>& paths, int timeoutMs) {
  HandoverAnswer result;
  if (paths.empty() || paths.size() > kMaxPaths) return result;
  std::string message(kMagic, sizeof kMagic);
  for (const std::string& path : paths) {
    std::string absolute = Absolute(path);
    if (absolute.empty() || absolute.size() > kMaxPath || absolute.find('\0') != std::string::npos) return result;
    message += absolute;
    message += '\0';
  }
  sockaddr_un address;
  if (!FillAddress(HandoverSocketPath(), address)) return result;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // A full queue (the copy is busy, or others crowd it) and a connection
  // closed unanswered (more than it reads at once) are tried again; a socket
  // nobody listens on means no copy.
  while (true) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return result;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      const int error = errno;
      ::close(fd);
      if (error != EAGAIN && error != EINTR) return result;  // ENOENT, ECONNREFUSED: no copy
    } else {
      if (!SameUser(fd)) {
        ::close(fd);
        return result;
      }
      std::string answer;
      bool whole = false;
      if (SendAll(fd, message, end)) {
        ::shutdown(fd, SHUT_WR);
        char buffer[1024];
        while (answer.size() < kMaxAnswer && WaitFor(fd, POLLIN, end)) {
          ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
          if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
          if (n <= 0) {
            whole = n == 0 || errno == ECONNRESET;
            break;
          }
          answer.append(buffer, static_cast<size_t>(n));
        }
      } else {
        whole = errno == EPIPE || errno == ECONNRESET;
      }
      ::close(fd);
      if (!answer.empty() && answer[0] == '1') {
        result.outcome = HandoverOutcome::Taken;
        return result;
      }
      if (!answer.empty() && answer[0] == '0' && whole) {
        result.outcome = HandoverOutcome::Refused;
        result.refusal = answer.substr(1);
        if (!result.refusal.empty() && result.refusal.back() != '\n') result.refusal += '\n';
        return result;
      }
      if (!whole) break;  // the time is over, or an answer cut short
    }
    if (RemainingMs(end) == 0) break;
    ::poll(nullptr, 0, std::min(kRetryConnectMs, RemainingMs(end)));
  }
  result.outcome = HandoverOutcome::NoAnswer;
  return result;
}

bool HandFilesToRunningCopy(const std::vector<std::string>& paths, int timeoutMs) {
  return HandFilesOver(paths, timeoutMs).outcome == HandoverOutcome::Taken;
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
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  (void)::fchmodat(AT_FDCWD, path.c_str(), 0600, AT_SYMLINK_NOFOLLOW);
  h.listenFd = fd;
  h.socketPath = path;
  if (h.watcher) h.watcher->Watch(fd, true);
  return true;
}

void StopListening() {
  HandoverState& h = H();
  for (Connection& c : h.connections) Forget(c);
  h.connections.clear();
  h.dispatching.clear();
  if (h.watcher) h.watcher->WakeIn(-1);
  if (h.listenFd < 0) return;
  if (h.watcher) h.watcher->Watch(h.listenFd, false);
  ::close(h.listenFd);
  ::unlink(h.socketPath.c_str());
  h.listenFd = -1;
  h.socketPath.clear();
}

void ServeHandedFiles() {
  HandoverState& h = H();
  AcceptWaiting();
  const auto now = Clock::now();
  // Deliver may post and add nothing here, but Answer closes: walk by index.
  for (size_t i = 0; i < h.connections.size(); ++i) {
    Connection& c = h.connections[i];
    if (c.fd < 0 || c.drop != 0) continue;
    ReadSome(c);
    if (c.fd >= 0 && c.drop == 0 && now >= c.deadline) Forget(c);  // sent nothing whole in time
  }
  DropClosed();
  if (!h.watcher) return;
  int next = -1;
  for (const Connection& c : h.connections)
    if (c.fd >= 0 && c.drop == 0) {
      int ms = RemainingMs(c.deadline) + 1;
      if (next < 0 || ms < next) next = ms;
    }
  h.watcher->WakeIn(next);
}

int HandoverConnectionsSending() { return CountSending(); }
int HandoverConnectionsWaitingForVerdict() { return CountWaiting(); }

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

bool DeliverFiles(const std::vector<std::string>& paths, HDROP* posted, std::string* why) {
  for (HWND hwnd : AllWindows()) {
    Window* w = WindowOf(hwnd);
    if (!w || w->child || w->destroying || !w->acceptsDrops) continue;
    // A window disabled under a modal dialog takes no drop, as on the screen.
    if (!w->enabled) {
      if (why) *why = kWindowBusy;
      return false;
    }
    HDROP drop = NewDrop(paths);
    if (!drop || !PostMessage(hwnd, WM_DROPFILES, drop, 0)) {
      if (drop) DragFinish(drop);
      if (why) *why = kTooMany;
      return false;
    }
    if (posted) *posted = drop;
    if (HandoverWatcher* watcher = H().watcher) watcher->BringForward(hwnd);
    return true;
  }
  if (why) *why = kNoWindow;
  return false;
}

bool DeliverFiles(const std::vector<std::string>& paths) { return DeliverFiles(paths, nullptr, nullptr); }

void DropDispatchBegins(HDROP drop) { H().dispatching.push_back(WaitingFor(drop) ? drop : 0); }

void DropDispatchEnds(HDROP drop) {
  HandoverState& h = H();
  if (!h.dispatching.empty()) h.dispatching.pop_back();
  // A window that never finished the drop has handled it all the same.
  if (Connection* c = WaitingFor(drop)) {
    GiveVerdict(*c);
    DropClosed();
  }
}

void DropMessageBoxShown(const char* caption, const char* text) {
  HandoverState& h = H();
  if (h.dispatching.empty() || !h.dispatching.back()) return;
  Connection* c = WaitingFor(h.dispatching.back());
  if (!c || c->boxShown) return;
  c->boxShown = true;
  c->refusal = std::string(caption && *caption ? caption : "") + (caption && *caption ? "\n" : "") + (text ? text : "");
}

void DropFinished(HDROP drop) {
  if (Connection* c = WaitingFor(drop)) {
    // The window is done with the drop: what it said about it is said.
    // Later boxes of the same dispatch are not the drop's.
    GiveVerdict(*c);
    HandoverState& h = H();
    for (HDROP& d : h.dispatching)
      if (d == drop) d = 0;
    DropClosed();
  }
}

}  // namespace platform
