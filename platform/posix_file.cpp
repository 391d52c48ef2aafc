// The old file calls on POSIX files.
//
// Supports: _lopen (read, write, read-write, of regular files only, never
// waiting on a FIFO or device; the share flags are accepted and ignored), _lcreat (create or truncate, mode 0666 less the umask), _lread,
// _lwrite, _hread, _hwrite (short writes retried until the disk refuses),
// _llseek (positions past 2 GB read as 2 GB - 1), _lclose. Handles are the
// descriptors themselves.
// Safe replacement of a file (CreateReplacement, CommitReplacement,
// DiscardReplacement): a regular file, or a name not yet taken, is written to
// a temporary file ".NAME.XXXXXX" in its folder that is flushed and renamed
// over the old file only when complete; the old file's mode (and, where we
// may, its owner) is kept, and a symbolic link's target is replaced, not the
// link. Anything else (a device, a FIFO) is opened and written directly.
// A temporary file's data start going to the disk while it is still being
// written (a megabyte at a time), so that the flush at the commit finds
// little left to wait for.
// Not supported: keeping hard links together (the name gets a new file) and
// extended attributes or ACLs of the old file.
// GetLastError / SetLastError keep the system error number of the last
// failing profile write (per thread); FormatErrorText is strerror's wording.
// Fault switches: FileOpen, FileSeek, FileRead, FileCreate (also for
// CreateReplacement), FileWriteShort (the write stores half of what was
// asked, as a full disk would), FileCommit (CommitReplacement fails before
// the rename).
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>

#include "platform/file_paths.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"

namespace {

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

// Writes as much as the system takes; returns the count written.
long WriteAll(int fd, const void* buffer, long bytes) {
  const char* p = static_cast<const char*>(buffer);
  long done = 0;
  if (platform::FaultHit(platform::Fault::FileWriteShort)) bytes /= 2;
  while (done < bytes) {
    ssize_t n = ::write(fd, p + done, static_cast<size_t>(bytes - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    done += n;
  }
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
  if (platform::FaultHit(platform::Fault::FileOpen)) return HFILE_ERROR;
  int flags = O_RDONLY;
  if ((mode & 3) == OF_WRITE) flags = O_WRONLY;
  if ((mode & 3) == OF_READWRITE) flags = O_RDWR;
  // Only regular files are opened. O_NONBLOCK keeps the open itself from
  // waiting (a FIFO with no writer would block for good); what is not a
  // regular file (a FIFO, a device, a folder, a socket) is then refused.
  int fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return HFILE_ERROR;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return HFILE_ERROR;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return AsHandle(fd);
}

HFILE _lcreat(const char* path, int16_t) {
  if (platform::FaultHit(platform::Fault::FileCreate)) return HFILE_ERROR;
  return AsHandle(::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

UINT _lread(HFILE file, void* buffer, UINT bytes) {
  if (platform::FaultHit(platform::Fault::FileRead)) return FILE_IO_ERROR;
  bool error = false;
  long n = ReadAll(file, buffer, bytes, &error);
  if (error) return FILE_IO_ERROR;
  return static_cast<UINT>(n);
}

LONG _hread(HFILE file, void* buffer, LONG bytes) {
  if (platform::FaultHit(platform::Fault::FileRead)) return -1;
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
  if (platform::FaultHit(platform::Fault::FileSeek)) return -1;
  int whence = origin == SEEK_FROM_END ? SEEK_END : origin == SEEK_FROM_CURRENT ? SEEK_CUR : SEEK_SET;
  off_t r = ::lseek(file, offset, whence);
  if (r < 0) return -1;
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

std::string FollowLinks(std::string path) {
  for (int depth = 0; depth < 16; ++depth) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) return path;
    target.resize(static_cast<std::size_t>(n));
    path = target[0] == '/' ? target : FolderOf(path) + "/" + target;
  }
  return path;
}

}  // namespace platform

namespace {

// An open replacement: the temporary file and the name it will take. An
// empty temporary name means the target itself is being written.
struct Replacement {
  std::string temporary;
  std::string target;
  long unsent = 0;  // bytes written since the disk write was last started
};

struct Replacements {
  std::mutex lock;
  std::map<int, Replacement> open;
};

Replacements& OpenReplacements() {
  static Replacements r;
  return r;
}

// Creates ".NAME.XXXXXX" beside target (mode 0666 less the umask, as a new
// file would get); -1 when the folder does not allow it.
int CreateTemporaryBeside(const std::string& target, std::string* temporary) {
  const std::string folder = platform::FolderOf(target);
  std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  // The temporary name must fit the file system's 255 bytes.
  if (base.size() > 240) base.resize(240);
  static std::mt19937_64 random{std::random_device{}()};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = folder + "/." + base + ".";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *temporary = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

HFILE CreateReplacement(const char* path) {
  if (platform::FaultHit(platform::Fault::FileCreate)) return HFILE_ERROR;
  if (!path || !*path) return HFILE_ERROR;
  const std::string target = platform::FollowLinks(path);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  Replacement r;
  r.target = target;
  int fd = -1;
  if (exists && !S_ISREG(old.st_mode)) {
    // A device or a FIFO: nothing to keep, nothing to rename over.
    fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } else {
    // A file that may not be written is not replaced behind its owner's
    // back, though the folder would allow the rename.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return HFILE_ERROR;
    fd = CreateTemporaryBeside(target, &r.temporary);
    if (fd >= 0 && exists) {
      // The owner first: changing it clears the set-id bits the mode restores.
      if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
        (void)::fchown(fd, old.st_uid, old.st_gid);
      if (::fchmod(fd, old.st_mode & 07777) != 0) {
        ::close(fd);
        ::unlink(r.temporary.c_str());
        return HFILE_ERROR;
      }
    }
  }
  HFILE file = AsHandle(fd);
  if (file == HFILE_ERROR) {
    if (!r.temporary.empty()) ::unlink(r.temporary.c_str());
    return HFILE_ERROR;
  }
  std::lock_guard<std::mutex> guard(OpenReplacements().lock);
  OpenReplacements().open[file] = std::move(r);
  return file;
}

namespace {

// How much a temporary file collects before its disk write is started.
constexpr long kWriteBackBytes = 1L << 20;

void StartWriteBack(HFILE file, long written) {
  if (written <= 0) return;
  std::lock_guard<std::mutex> guard(OpenReplacements().lock);
  auto it = OpenReplacements().open.find(file);
  if (it == OpenReplacements().open.end() || it->second.temporary.empty()) return;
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

BOOL CommitReplacement(HFILE file) {
  Replacement r;
  if (!TakeReplacement(file, &r)) return FALSE;
  Forget(file);
  if (r.temporary.empty()) return ::close(file) == 0;
  bool ok = !platform::FaultHit(platform::Fault::FileCommit);
  // A disk that fills may say so only when the data are flushed or closed.
  ok = ok && ::fsync(file) == 0;
  ok = (::close(file) == 0) && ok;
  ok = ok && ::rename(r.temporary.c_str(), r.target.c_str()) == 0;
  if (!ok) {
    ::unlink(r.temporary.c_str());
    return FALSE;
  }
  // Make the rename itself durable.
  int folder = ::open(platform::FolderOf(r.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return TRUE;
}

void DiscardReplacement(HFILE file) {
  Replacement r;
  if (!TakeReplacement(file, &r)) return;
  Forget(file);
  ::close(file);
  if (!r.temporary.empty()) ::unlink(r.temporary.c_str());
}

namespace {
thread_local DWORD lastError = 0;
}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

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
