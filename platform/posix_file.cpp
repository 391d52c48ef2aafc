// The old file calls on POSIX files.
//
// Supports: _lopen (read, write, read-write, of regular files only, never
// waiting on a FIFO or device; the share flags are accepted and ignored), _lcreat (create or truncate, mode 0666 less the umask), _lread,
// _lwrite, _hread, _hwrite (short writes retried until the disk refuses),
// _llseek (positions past 2 GB read as 2 GB - 1), _lclose. Handles are the
// descriptors themselves.
// Fault switches: FileOpen, FileSeek, FileRead, FileCreate, FileWriteShort
// (the write stores half of what was asked, as a full disk would).
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>

#include "platform/platform.h"
#include "platform/test_hooks.h"

namespace {

HFILE AsHandle(int fd) {
  if (fd < 0 || fd > SHRT_MAX) {
    if (fd >= 0) ::close(fd);
    return HFILE_ERROR;
  }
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
  return static_cast<UINT>(WriteAll(file, buffer, bytes));
}

LONG _hwrite(HFILE file, const void* buffer, LONG bytes) {
  if (bytes < 0) return -1;
  return static_cast<LONG>(WriteAll(file, buffer, bytes));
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
  // A failed close can mean data never reached the disk.
  return ::close(file) == 0 ? 0 : HFILE_ERROR;
}
