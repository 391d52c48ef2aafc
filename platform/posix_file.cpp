// The old file calls on POSIX files.
//
// Supports: _lopen (read, write, read-write, of regular files only, never
// waiting on a FIFO or device; the share flags are accepted and ignored), _lcreat (create or truncate, mode 0666 less the umask), _lread,
// _lwrite, _hread, _hwrite (short writes retried until the disk refuses),
// _llseek (positions past 2 GB read as 2 GB - 1), _lclose. Handles are the
// descriptors themselves.
// Safe replacement of a file (CreateReplacement, CommitReplacement,
// DiscardReplacement): a regular file, or a name not yet taken, is written to
// an unnamed temporary file in its folder (O_TMPFILE; where the file system
// has none, a named one ".NAME.XXXXXX") that is flushed, named ".NAME.XXXXXX"
// and renamed over the old file only when complete, and the folder flushed.
// A Save that is killed leaves nothing of an unnamed file; a named one of
// ours untouched for an hour is removed at the next Save beside it. The old
// file's mode (and, where we may, its owner) is kept. A symbolic link at the
// name is followed only as the kernel's protected_symlinks rule follows one
// (whatever the system's own setting), and its target is replaced, not the
// link; everything after the folder is opened works on the folder's handle
// and the last name without following links, so nothing can be swapped in
// between the check and the use. Anything else (a device, a FIFO) is opened
// and written directly, unless another user put it in a sticky folder every
// user may write (as protected_fifos refuses); the desktop program opens it
// without waiting (a FIFO without a reader is refused) and gives a reader
// five seconds at a time to take more, scribeplot-render waits for one. A
// reader that goes away fails the write with EPIPE (the programs ignore
// SIGPIPE). The INI store replaces the settings file by the same calls with
// rules of its own (OpenReplacement, FinishReplacement: file_paths.h).
// A temporary file's data start going to the disk while it is still being
// written (a megabyte at a time), so that the flush at the commit finds
// little left to wait for.
// A commit group (BeginCommitGroup, CommitGroup) gathers the flushes of
// many commits: the files are held written but unflushed, then one syncfs per
// file system, the renames, and one flush per folder.
// Not supported: keeping hard links together (the name gets a new file) and
// extended attributes or ACLs of the old file.
// A name that leads (through links followed by that rule) into our own
// descriptor folder, /proc/self/fd (which /dev/stdout, /dev/stderr and
// /dev/fd/N name), is the open descriptor itself: written through it as
// standard output is, whatever it is (a pipe, a socket, a device, or a
// regular file written in place at its offset, as a shell's "3>file" leaves
// it), since its /proc link names no file a rename could replace.
// GetLastError / SetLastError keep the system error number of the last
// failing open, read, seek, replacement, write or profile write (per thread),
// GetLastErrorText a reason in words (a file that is no regular file, the
// print system's); FormatErrorText is strerror's wording.
// Fault switches: FileOpen, FileSeek, FileRead, FileCreate (also for
// CreateReplacement), FileWriteShort (the write stores half of what was
// asked, as a full disk would), FileCommit (CommitReplacement fails before
// the rename), NoUnnamedFiles (the file system has no unnamed files).
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <string.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <utility>
#include <vector>
#include <string>

#include "platform/file_paths.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "platform/hook_points.h"

namespace {

// Whether the name "-" stands for the standard streams (SetStandardStreamNames).
std::atomic<bool> standardStreamNames{false};

bool NamesStandardStream(const char* path) {
  return standardStreamNames.load() && path && std::strcmp(path, "-") == 0;
}

thread_local DWORD lastError = 0;
thread_local std::string lastErrorText;

// The files the program has open through these calls (the tests' count).
struct OpenFiles {
  std::mutex lock;
  std::set<HFILE> handles;
};
OpenFiles& Opened() {
  static OpenFiles files;
  return files;
}
void Forget(HFILE file) {
  std::lock_guard<std::mutex> guard(Opened().lock);
  Opened().handles.erase(file);
}

HFILE AsHandle(int fd) {
  if (fd < 0 || fd > SHRT_MAX) {
    if (fd >= 0) ::close(fd);
    return HFILE_ERROR;
  }
  std::lock_guard<std::mutex> guard(Opened().lock);
  Opened().handles.insert(static_cast<HFILE>(fd));
  return static_cast<HFILE>(fd);
}

// How long a write waits for a FIFO's reader to take more.
constexpr int kReaderWaitMs = 5000;

// True when the write may be tried again: there is room, or the other end
// has gone (*gone: POLLERR, POLLHUP), which the next write tells as its own
// error (EPIPE for a FIFO whose reader closed it).
bool WaitUntilWritable(int fd, bool* gone) {
  pollfd p{fd, POLLOUT, 0};
  int r;
  do {
    r = ::poll(&p, 1, kReaderWaitMs);
  } while (r < 0 && errno == EINTR);
  if (r == 0) errno = ETIMEDOUT;
  *gone = r > 0 && (p.revents & (POLLERR | POLLHUP));
  return r > 0 && !(p.revents & POLLNVAL);
}

// Writes as much as the system takes; returns the count written.
long WriteAll(int fd, const void* buffer, long bytes) {
  const char* p = static_cast<const char*>(buffer);
  long done = 0;
  const bool cut = platform::FaultHit(platform::Fault::FileWriteShort);
  if (cut) bytes /= 2;
  bool gone = false;
  while (done < bytes) {
    ssize_t n = ::write(fd, p + done, static_cast<size_t>(bytes - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // A FIFO the desktop program writes without waiting: its reader gets
      // a while to take more, not for ever. Once the other end is gone, a
      // write that still cannot go ends the loop.
      if (errno == EAGAIN && !gone && WaitUntilWritable(fd, &gone)) continue;
      SetLastError(static_cast<DWORD>(errno));
      break;
    }
    if (n == 0) break;
    done += n;
  }
  if (cut) SetLastError(ENOSPC);
  return done;
}

long ReadAll(int fd, void* buffer, long bytes, bool* error) {
  char* p = static_cast<char*>(buffer);
  long done = 0;
  *error = false;
  while (done < bytes) {
    ssize_t n = ::read(fd, p + done, static_cast<size_t>(bytes - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = true;
      SetLastError(static_cast<DWORD>(errno));
      break;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Starts the disk write of what has been written to a replacement's
// temporary file, defined with the replacements below.
void StartWriteBack(HFILE file, long written);

}  // namespace

HFILE _lopen(const char* path, int16_t mode) {
  if (platform::FaultHit(platform::Fault::FileOpen)) {
    SetLastError(EIO);
    return HFILE_ERROR;
  }
  int flags = O_RDONLY;
  if ((mode & 3) == OF_WRITE) flags = O_WRONLY;
  if ((mode & 3) == OF_READWRITE) flags = O_RDWR;
  // Only regular files are opened. O_NONBLOCK keeps the open itself from
  // waiting (a FIFO with no writer would block for good); what is not a
  // regular file (a FIFO, a device, a folder, a socket) is then refused.
  int fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    SetLastError(static_cast<DWORD>(errno));
    return HFILE_ERROR;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    if (folder)
      SetLastError(EISDIR);
    else
      SetLastErrorText(S_ISFIFO(st.st_mode) ? "Not a regular file (a FIFO)"
                       : S_ISSOCK(st.st_mode) ? "Not a regular file (a socket)"
                                              : "Not a regular file (a device)");
    return HFILE_ERROR;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return AsHandle(fd);
}

HFILE OpenStreamForReading(const char* path) {
  if (platform::FaultHit(platform::Fault::FileOpen)) {
    SetLastError(EIO);
    return HFILE_ERROR;
  }
  if (NamesStandardStream(path)) {
    HFILE file = AsHandle(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
    if (file == HFILE_ERROR) SetLastError(static_cast<DWORD>(errno == 0 ? EBADF : errno));
    return file;
  }
  // A FIFO's open waits for its writer, as any reader of a named pipe does.
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    SetLastError(static_cast<DWORD>(errno));
    return HFILE_ERROR;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetLastError(EISDIR);
    return HFILE_ERROR;
  }
  return AsHandle(fd);
}

BOOL HandleIsStream(HFILE file) {
  struct stat st{};
  return ::fstat(file, &st) == 0 && !S_ISREG(st.st_mode);
}

HFILE _lcreat(const char* path, int16_t) {
  if (platform::FaultHit(platform::Fault::FileCreate)) return HFILE_ERROR;
  return AsHandle(::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

UINT _lread(HFILE file, void* buffer, UINT bytes) {
  if (platform::FaultHit(platform::Fault::FileRead)) {
    SetLastError(EIO);
    return FILE_IO_ERROR;
  }
  bool error = false;
  long n = ReadAll(file, buffer, bytes, &error);
  if (error) return FILE_IO_ERROR;
  return static_cast<UINT>(n);
}

LONG _hread(HFILE file, void* buffer, LONG bytes) {
  if (platform::FaultHit(platform::Fault::FileRead)) {
    SetLastError(EIO);
    return -1;
  }
  bool error = false;
  long n = ReadAll(file, buffer, bytes, &error);
  return error ? -1 : static_cast<LONG>(n);
}

UINT _lwrite(HFILE file, const void* buffer, UINT bytes) {
  const long n = WriteAll(file, buffer, bytes);
  StartWriteBack(file, n);
  return static_cast<UINT>(n);
}

LONG _hwrite(HFILE file, const void* buffer, LONG bytes) {
  if (bytes < 0) return -1;
  const long n = WriteAll(file, buffer, bytes);
  StartWriteBack(file, n);
  return static_cast<LONG>(n);
}

LONG _llseek(HFILE file, LONG offset, int16_t origin) {
  if (platform::FaultHit(platform::Fault::FileSeek)) {
    SetLastError(EIO);
    return -1;
  }
  int whence = origin == SEEK_FROM_END ? SEEK_END : origin == SEEK_FROM_CURRENT ? SEEK_CUR : SEEK_SET;
  off_t r = ::lseek(file, offset, whence);
  if (r < 0) {
    SetLastError(static_cast<DWORD>(errno));
    return -1;
  }
  // A position past what 32 bits can tell (a file of more than 2 GB) is
  // reported as the largest one: "at least this far", so a size check
  // refuses the file as too large instead of failing to measure it.
  if (r > INT32_MAX) return INT32_MAX;
  return static_cast<LONG>(r);
}

HFILE _lclose(HFILE file) {
  Forget(file);
  // A failed close can mean data never reached the disk.
  return ::close(file) == 0 ? 0 : HFILE_ERROR;
}

namespace platform {

int OpenFileCount() {
  std::lock_guard<std::mutex> guard(Opened().lock);
  return static_cast<int>(Opened().handles.size());
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
}  // namespace platform

namespace {

// How a FIFO or a device at a save's path is opened (SetDeviceWrites).
std::atomic<platform::DeviceWrites> deviceWrites{platform::DeviceWrites::Wait};

// The kernel follows no more links than this in one name.
constexpr int kMaxLinks = 40;

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens the folder part of `path` (relative to the folder `at`) as a handle
// that later calls work in, whatever happens to its name meanwhile.
int OpenFolderOf(int at, const std::string& path) {
  return ::openat(at, platform::FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The target of the symbolic link `link` (an O_PATH handle of the link
// itself, so the owner checked and the target read are of one link).
bool ReadLink(int link, std::string* target) {
  std::string text(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(link, "", text.data(), text.size());
  if (n < 0) return false;
  if (n == 0 || static_cast<std::size_t>(n) >= text.size()) {
    errno = n == 0 ? ENOENT : ENAMETOOLONG;
    return false;
  }
  text.resize(static_cast<std::size_t>(n));
  *target = std::move(text);
  return true;
}

// What a save's path names once its last component's links are followed:
// the folder (a handle) and the name in it, and what is there (an O_PATH
// handle and its status) unless the name is free; or one of our open
// descriptors, named through our descriptor folder in /proc.
struct Found {
  int folder = -1;
  std::string name;
  int handle = -1;
  struct stat st{};
  int descriptor = -1;
};

// Whether the folder handle `folder` is our own descriptor folder in /proc
// (/proc/self/fd, or the calling thread's): its names are our descriptors'
// numbers, and its links, read, give no path ("pipe:[1234]").
bool IsOwnDescriptorFolder(int folder) {
  struct statfs fs{};
  struct stat here{};
  if (::fstatfs(folder, &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC || ::fstat(folder, &here) != 0) return false;
  for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat st{};
    if (::stat(own, &st) == 0 && st.st_dev == here.st_dev && st.st_ino == here.st_ino) return true;
  }
  return false;
}

// The descriptor a name in our descriptor folder stands for: 0, or EBADF
// for a name that is no descriptor of ours (the folder handle itself
// included, which the folder lists while we hold it).
int DescriptorNamed(int folder, const std::string& name, int* descriptor) {
  if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) return EBADF;
  const int n = std::stoi(name);
  if (n == folder || ::fcntl(n, F_GETFD) < 0) return EBADF;
  *descriptor = n;
  return 0;
}

// 0, or the reason the path may not be written, as the kernel would give it:
// EACCES for a link that the sticky-folder rule does not follow, ELOOP for a
// chain of more than 40 links.
int Resolve(const std::string& path, Found* found) {
  int folder = OpenFolderOf(AT_FDCWD, path);
  if (folder < 0) return errno;
  std::string name = BaseOf(path);
  for (int links = 0;; ++links) {
    if (name.empty()) {
      ::close(folder);
      return EISDIR;
    }
    const int handle = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st{};
    if (handle < 0 || ::fstat(handle, &st) != 0) {
      const int error = errno;
      if (handle >= 0) ::close(handle);
      // No such descriptor: nothing could be created in its place.
      if (error == ENOENT && IsOwnDescriptorFolder(folder)) {
        ::close(folder);
        return EBADF;
      }
      if (error == ENOENT) {  // a name not yet taken
        found->folder = folder;
        found->name = name;
        return 0;
      }
      ::close(folder);
      return error;
    }
    if (!S_ISLNK(st.st_mode)) {
      found->folder = folder;
      found->name = name;
      found->handle = handle;
      found->st = st;
      return 0;
    }
    if (IsOwnDescriptorFolder(folder)) {
      ::close(handle);
      const int error = DescriptorNamed(folder, name, &found->descriptor);
      if (error) {
        ::close(folder);
        return error;
      }
      found->folder = folder;
      found->name = name;
      return 0;
    }
    struct stat where{};
    std::string target;
    int error = 0;
    if (::fstat(folder, &where) != 0)
      error = errno;
    else if (!platform::StickyFolderAllows(st.st_uid, where.st_mode, where.st_uid, ::geteuid()))
      error = EACCES;
    else if (links == kMaxLinks)
      error = ELOOP;
    else if (!ReadLink(handle, &target))
      error = errno;
    ::close(handle);
    if (error) {
      ::close(folder);
      return error;
    }
    // A relative target is taken from the link's own folder.
    const int next = OpenFolderOf(folder, target);
    error = errno;
    ::close(folder);
    if (next < 0) return error;
    folder = next;
    name = BaseOf(target);
  }
}

// Opens what `handle` (an O_PATH handle) refers to, not whatever its name
// may name by now. Without /proc, by the name, checked to be the same file.
int Reopen(const Found& found, int flags) {
  const std::string self = "/proc/self/fd/" + std::to_string(found.handle);
  int fd = ::open(self.c_str(), flags);
  if (fd >= 0 || errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return fd;
  fd = ::openat(found.folder, found.name.c_str(), flags | O_NOFOLLOW);
  struct stat st{};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_dev != found.st.st_dev || st.st_ino != found.st.st_ino)) {
    ::close(fd);
    errno = EAGAIN;
    return -1;
  }
  return fd;
}

// A FIFO or a device, written directly: -1 with errno when refused. One
// that another user put in a sticky folder every user may write is refused
// as the kernel's protected_fifos refuses it (EACCES). The desktop program
// never waits for a FIFO's reader: with none, ENXIO.
int OpenDirect(const Found& found) {
  if (S_ISDIR(found.st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  if (S_ISSOCK(found.st.st_mode)) {
    errno = ENXIO;
    return -1;
  }
  struct stat where{};
  if (::fstat(found.folder, &where) != 0) return -1;
  if (!platform::StickyFolderAllows(found.st.st_uid, where.st_mode, where.st_uid, ::geteuid())) {
    errno = EACCES;
    return -1;
  }
  int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
  if (deviceWrites.load() == platform::DeviceWrites::NeverWait) flags |= O_NONBLOCK;
  return Reopen(found, flags);
}

// One of our descriptors, named through /proc, to be written through: a
// copy of it (its offset and O_APPEND shared, as a shell's redirection left
// them), -1 with errno. One not open for writing is EBADF. The desktop
// program waits on none: a pipe, FIFO or device is opened anew without
// waiting, as OpenDirect opens one, and a socket is refused (ENXIO).
int OpenDescriptor(const Found& found) {
  const int n = found.descriptor;
  const int flags = ::fcntl(n, F_GETFL);
  struct stat st{};
  if (flags < 0 || (flags & O_PATH) || (flags & O_ACCMODE) == O_RDONLY || ::fstat(n, &st) != 0) {
    errno = EBADF;
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  if (deviceWrites.load() == platform::DeviceWrites::NeverWait && !S_ISREG(st.st_mode)) {
    if (S_ISSOCK(st.st_mode)) {
      errno = ENXIO;
      return -1;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(n);
    return ::open(self.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  }
  return ::fcntl(n, F_DUPFD_CLOEXEC, 0);
}

// Temporary names: ".NAME.XXXXXX" beside the target, the name cut so that
// the whole fits the file system's 255 bytes.
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kRandomLetters = 6;

std::string TemporaryPrefix(const std::string& target) {
  std::string base = target;
  if (base.size() > 240) base.resize(240);
  return "." + base + ".";
}

std::string TemporaryName(const std::string& target) {
  static std::mutex lock;
  static std::mt19937_64 random{std::random_device{}()};
  std::lock_guard<std::mutex> guard(lock);
  std::string name = TemporaryPrefix(target);
  for (int i = 0; i < kRandomLetters; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// A temporary file of ours that a writer killed before its rename left beside
// `target`, untouched for `age` seconds, so that no writer is still at it.
void RemoveLeftovers(int folder, const std::string& target, long age) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  const std::string prefix = TemporaryPrefix(target);
  const time_t now = ::time(nullptr);
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() != prefix.size() + kRandomLetters || name.compare(0, prefix.size(), prefix) != 0 ||
        name.find_first_not_of(kLetters, prefix.size()) != std::string::npos)
      continue;
    struct stat st{};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid() && now - st.st_mtime > age)
      ::unlinkat(fd, name.c_str(), 0);
  }
  ::closedir(dir);
}

// A named temporary file beside target (mode 0666 less the umask).
int CreateNamedTemporary(int folder, const std::string& target, std::string* temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName(target);
    int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *temporary = std::move(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// An open replacement: the folder and the name the file will take, and how
// it is being written.
enum class Writing {
  Direct,   // the FIFO or device itself
  Unnamed,  // an unnamed file in the folder (O_TMPFILE), named at the commit
  Named,    // a named temporary file beside the target
};

struct Replacement {
  Writing writing = Writing::Direct;
  bool replacesFile = false;  // a regular file of the name stays until the commit
  bool saveFaults = false;    // made by CreateReplacement: its fault switches apply
  int folder = -1;
  std::string target;     // the name in folder
  std::string temporary;  // the temporary's name in folder, once it has one
  long unsent = 0;        // bytes written since the disk write was last started
};

struct Replacements {
  std::mutex lock;
  std::map<int, Replacement> open;
};

Replacements& OpenReplacements() {
  static Replacements r;
  return r;
}

// The file that will replace found's: unnamed where the file system allows,
// else named; with the old file's owner and mode, or a new file's mode by
// the rules. -1 with errno.
int OpenTemporary(const Found& found, const platform::ReplacementRules& rules, Replacement* r) {
  const bool exists = found.handle >= 0;
  // A file that may not be written is not replaced behind its owner's
  // back, though the folder would allow the rename.
  if (exists && ::faccessat(found.folder, found.name.c_str(), W_OK, AT_EACCESS) != 0) return -1;
  RemoveLeftovers(found.folder, found.name, rules.leftoverSeconds);
  int fd = -1;
#ifdef O_TMPFILE
  if (!platform::FaultHit(platform::Fault::NoUnnamedFiles)) {
    fd = ::openat(found.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) r->writing = Writing::Unnamed;
  }
#endif
  if (fd < 0) {
    fd = CreateNamedTemporary(found.folder, found.name, &r->temporary);
    if (fd < 0) return -1;
    r->writing = Writing::Named;
  }
  if (exists || rules.newFileMode >= 0) {
    // The owner first: changing it clears the set-id bits the mode restores.
    if (exists && (found.st.st_uid != ::geteuid() || found.st.st_gid != ::getegid()))
      (void)::fchown(fd, found.st.st_uid, found.st.st_gid);
    const mode_t mode = exists ? found.st.st_mode & 07777 : static_cast<mode_t>(rules.newFileMode);
    if (::fchmod(fd, mode) != 0) {
      const int error = errno;
      ::close(fd);
      if (!r->temporary.empty()) ::unlinkat(found.folder, r->temporary.c_str(), 0);
      errno = error;
      return -1;
    }
  }
  return fd;
}

// Gives an unnamed file a temporary name in its folder. linkat cannot
// replace a name, so the rename over the target follows.
bool NameUnnamed(int file, Replacement* r) {
  const std::string self = "/proc/self/fd/" + std::to_string(file);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName(r->target);
    int done = ::linkat(AT_FDCWD, self.c_str(), r->folder, name.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc: by the handle itself (which needs a privilege).
    if (done != 0 && errno == ENOENT) done = ::linkat(file, "", r->folder, name.c_str(), AT_EMPTY_PATH);
    if (done == 0) {
      r->temporary = std::move(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

namespace platform {

bool StickyFolderAllows(unsigned owner, unsigned folderMode, unsigned folderOwner, unsigned us) {
  const bool shared = (folderMode & S_ISVTX) && (folderMode & S_IWOTH);
  return !shared || owner == us || owner == folderOwner;
}

void SetDeviceWrites(DeviceWrites writes) { deviceWrites.store(writes); }

int NamedDescriptor(const char* path, bool* closed) {
  if (closed) *closed = false;
  if (!path || !*path) return -1;
  Found found;
  if (const int error = Resolve(path, &found)) {
    // Resolve's only EBADF: a name in our descriptor folder that is none.
    if (closed) *closed = error == EBADF;
    return -1;
  }
  if (found.handle >= 0) ::close(found.handle);
  ::close(found.folder);
  return found.descriptor;
}
void SetStandardStreamNames(bool on) { standardStreamNames.store(on); }

}  // namespace platform

HFILE CreateReplacement(const char* path) {
  if (platform::FaultHit(platform::Fault::FileCreate)) {
    SetLastError(EIO);
    return HFILE_ERROR;
  }
  if (!path || !*path) {
    SetLastError(ENOENT);
    return HFILE_ERROR;
  }
  if (NamesStandardStream(path)) {
    // Standard output is written as it stands, as a FIFO or a device is.
    HFILE file = AsHandle(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
    if (file == HFILE_ERROR) {
      SetLastError(static_cast<DWORD>(errno));
      return HFILE_ERROR;
    }
    Replacement r;
    r.target = "-";
    std::lock_guard<std::mutex> guard(OpenReplacements().lock);
    OpenReplacements().open[file] = std::move(r);
    return file;
  }
  const HFILE file = platform::OpenReplacement(path, platform::ReplacementRules{});
  if (file != HFILE_ERROR) {
    std::lock_guard<std::mutex> guard(OpenReplacements().lock);
    OpenReplacements().open[file].saveFaults = true;
  }
  return file;
}

namespace platform {

HFILE OpenReplacement(const char* path, const ReplacementRules& rules) {
  if (!path || !*path) {
    SetLastError(ENOENT);
    return HFILE_ERROR;
  }
  Found found;
  if (const int error = Resolve(path, &found)) {
    SetLastError(static_cast<DWORD>(error));
    return HFILE_ERROR;
  }
  Replacement r;
  int fd = -1;
  if (found.descriptor >= 0) {
    if (rules.regularFileOnly)
      errno = EINVAL;
    else
      fd = OpenDescriptor(found);  // written through, as standard output is
  } else if (found.handle >= 0 && !S_ISREG(found.st.st_mode)) {
    if (rules.regularFileOnly) {
      errno = S_ISDIR(found.st.st_mode) ? EISDIR : EINVAL;
    } else {
      fd = OpenDirect(found);  // nothing to keep, nothing to rename over
    }
  } else {
    fd = OpenTemporary(found, rules, &r);
  }
  const int error = errno;
  if (found.handle >= 0) ::close(found.handle);
  r.folder = found.folder;
  r.target = found.name;
  r.replacesFile = found.handle >= 0 && S_ISREG(found.st.st_mode);
  found.folder = -1;
  HFILE file = AsHandle(fd);
  if (file == HFILE_ERROR) {
    if (!r.temporary.empty()) ::unlinkat(r.folder, r.temporary.c_str(), 0);
    ::close(r.folder);
    SetLastError(static_cast<DWORD>(fd < 0 ? error : EMFILE));
    return HFILE_ERROR;
  }
  std::lock_guard<std::mutex> guard(OpenReplacements().lock);
  OpenReplacements().open[file] = std::move(r);
  return file;
}

}  // namespace platform

namespace {

// How much a temporary file collects before its disk write is started.
constexpr long kWriteBackBytes = 1L << 20;

void StartWriteBack(HFILE file, long written) {
  if (written <= 0) return;
  std::lock_guard<std::mutex> guard(OpenReplacements().lock);
  auto it = OpenReplacements().open.find(file);
  if (it == OpenReplacements().open.end() || it->second.writing == Writing::Direct) return;
  it->second.unsent += written;
  if (it->second.unsent < kWriteBackBytes) return;
  it->second.unsent = 0;
#ifdef __linux__
  // Only a start: the pages already on their way are skipped, nothing is
  // waited for, and a failure shows at the flush in CommitReplacement.
  (void)::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool TakeReplacement(HFILE file, Replacement* r) {
  std::lock_guard<std::mutex> guard(OpenReplacements().lock);
  auto it = OpenReplacements().open.find(file);
  if (it == OpenReplacements().open.end()) return false;
  *r = std::move(it->second);
  OpenReplacements().open.erase(it);
  return true;
}

}  // namespace

namespace {

// A folder handle's path, for the tests' look at a temporary file.
std::string PathOf(int folder, const std::string& name) {
  std::string text(PATH_MAX, '\0');
  const std::string self = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t n = ::readlink(self.c_str(), text.data(), text.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) return self + "/" + name;
  text.resize(static_cast<std::size_t>(n));
  return text + "/" + name;
}

// A file held by the open commit group: written, not yet flushed nor named.
struct Held {
  int file = -1;
  Replacement r;
  int16_t kind = REPLACE_NEW;
};

struct CommitGroupState {
  std::mutex lock;
  bool open = false;
  std::vector<Held> held;
};

CommitGroupState& Group() {
  static CommitGroupState group;
  return group;
}

// Names a flushed temporary file and renames it over its target: 0 or the
// reason it was not. The file is closed; a temporary name it got is removed
// on failure.
int NameAndRename(int file, Replacement* r,
                  const std::function<void(const std::string&)>& beforeRename = nullptr) {
  int error = 0;
  if (r->writing == Writing::Unnamed && !NameUnnamed(file, r)) error = errno;
  if (::close(file) != 0 && !error) error = errno;
  if (!error && beforeRename) beforeRename(PathOf(r->folder, r->temporary));
  if (!error && ::renameat(r->folder, r->temporary.c_str(), r->folder, r->target.c_str()) != 0) error = errno;
  if (error && !r->temporary.empty()) ::unlinkat(r->folder, r->temporary.c_str(), 0);
  return error;
}

// Flushes the folder `at` refers to, so that a rename in it is durable.
void FlushFolder(int at) {
  const int folder = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace

BOOL CommitReplacement(HFILE file) { return platform::FinishReplacement(file, nullptr); }

namespace platform {

bool FinishReplacement(HFILE file, const std::function<void(const std::string&)>& beforeRename) {
  const int16_t kind = ReplacementKind(file);
  Replacement r;
  if (!TakeReplacement(file, &r)) return false;
  Forget(file);
  if (r.writing == Writing::Direct) {
    const bool closed = ::close(file) == 0;
    if (!closed) SetLastError(static_cast<DWORD>(errno));
    ::close(r.folder);
    return closed;
  }
  int error = 0;
  if (r.saveFaults && platform::FaultHit(platform::Fault::FileCommit)) error = EIO;
  {
    // An image of a batch waits in the open group for the group's flush;
    // the settings file is never held.
    std::lock_guard<std::mutex> guard(Group().lock);
    if (Group().open && !error && r.saveFaults && !beforeRename) {
      Group().held.push_back(Held{file, std::move(r), kind});
      return true;
    }
  }
  // A disk that fills may say so only when the data are flushed or closed.
  if (!error && ::fsync(file) != 0) error = errno;
  if (error) {
    ::close(file);
    if (!r.temporary.empty()) ::unlinkat(r.folder, r.temporary.c_str(), 0);
  } else {
    error = NameAndRename(file, &r, beforeRename);
  }
  if (error) {
    ::close(r.folder);
    SetLastError(static_cast<DWORD>(error));
    return false;
  }
  // Make the rename itself durable.
  FlushFolder(r.folder);
  ::close(r.folder);
  return true;
}

}  // namespace platform

void BeginCommitGroup() {
  std::lock_guard<std::mutex> guard(Group().lock);
  Group().open = true;
}

int CommitGroupSize() {
  std::lock_guard<std::mutex> guard(Group().lock);
  return static_cast<int>(Group().held.size());
}

std::vector<GroupedCommit> CommitGroup() {
  std::vector<Held> held;
  {
    std::lock_guard<std::mutex> guard(Group().lock);
    held = std::move(Group().held);
    Group().held.clear();
    Group().open = false;
  }
  std::vector<GroupedCommit> outcomes(held.size());
  std::vector<struct stat> folders(held.size());
  for (size_t i = 0; i < held.size(); ++i) {
    outcomes[i].target = held[i].r.target;
    outcomes[i].kind = held[i].kind;
    if (::fstat(held[i].r.folder, &folders[i]) != 0) folders[i] = {};
  }
  // 1. The data: one syncfs for each file system the files are on. One that
  // fails (it reports any write-back error of the file system since it was
  // last asked) is followed by a flush of each of its files, which tells
  // which of them failed.
  std::set<dev_t> synced;
  for (size_t i = 0; i < held.size(); ++i) {
    const dev_t device = folders[i].st_dev;
    if (synced.count(device)) continue;
    synced.insert(device);
    if (::syncfs(held[i].file) == 0) continue;
    for (size_t j = i; j < held.size(); ++j)
      if (folders[j].st_dev == device && ::fsync(held[j].file) != 0) outcomes[j].error = static_cast<DWORD>(errno);
  }
  // 2. The names: each flushed file renamed over its target.
  for (size_t i = 0; i < held.size(); ++i) {
    if (outcomes[i].error) {
      ::close(held[i].file);
      if (!held[i].r.temporary.empty()) ::unlinkat(held[i].r.folder, held[i].r.temporary.c_str(), 0);
      continue;
    }
    outcomes[i].error = static_cast<DWORD>(NameAndRename(held[i].file, &held[i].r));
  }
  // 3. The folders: each flushed once, so that the renames are durable.
  std::set<std::pair<dev_t, ino_t>> flushed;
  for (size_t i = 0; i < held.size(); ++i) {
    if (!outcomes[i].error && flushed.insert({folders[i].st_dev, folders[i].st_ino}).second)
      FlushFolder(held[i].r.folder);
    ::close(held[i].r.folder);
  }
  return outcomes;
}

int16_t ReplacementKind(HFILE file) {
  std::lock_guard<std::mutex> guard(OpenReplacements().lock);
  auto it = OpenReplacements().open.find(file);
  if (it == OpenReplacements().open.end()) return REPLACE_NEW;
  if (it->second.writing == Writing::Direct) return REPLACE_DIRECT;
  return it->second.replacesFile ? REPLACE_EXISTING : REPLACE_NEW;
}

void DiscardReplacement(HFILE file) {
  Replacement r;
  if (!TakeReplacement(file, &r)) return;
  Forget(file);
  ::close(file);
  if (!r.temporary.empty()) ::unlinkat(r.folder, r.temporary.c_str(), 0);
  ::close(r.folder);
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) {
  lastError = error;
  lastErrorText.clear();
}
const char* GetLastErrorText() { return lastErrorText.c_str(); }
void SetLastErrorText(const char* text) {
  lastError = 0;
  lastErrorText = text ? text : "";
}

int16_t FormatErrorText(DWORD error, char* buffer, int16_t bufferSize) {
  if (!buffer || bufferSize <= 0) return 0;
  char text[256];
  // The GNU strerror_r returns its text, which may not be the buffer.
  const char* said = ::strerror_r(static_cast<int>(error), text, sizeof text);
  std::string whole = said ? said : "";
  int16_t n = static_cast<int16_t>(std::min<std::size_t>(whole.size(), static_cast<std::size_t>(bufferSize - 1)));
  std::memcpy(buffer, whole.data(), static_cast<std::size_t>(n));
  buffer[n] = 0;
  return n;
}
