// The floor for scribeplot-render: a program that starts with the same
// libraries, fills as many bytes as the image has in memory and writes them
// to a file with one write. Nothing a render does can take less time than
// this; bench/compare/run.sh reports scribeplot-render's time as a multiple
// of it.
//
//   scribeplot-floor BYTES OUTPUT [safe]
//
// With "safe" the bytes go out as Save writes an image file: through the
// platform's replacement file (a temporary file beside the old one, flushed
// to the disk and renamed over it), still in one write.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

int main(int argc, char** argv) {
  const bool safe = argc == 4 && std::strcmp(argv[3], "safe") == 0;
  if (argc != 3 && !safe) {
    std::fprintf(stderr, "usage: scribeplot-floor BYTES OUTPUT [safe]\n");
    return 2;
  }
  char* end = nullptr;
  const unsigned long long bytes = std::strtoull(argv[1], &end, 10);
  if (!end || *end || bytes == 0) {
    std::fprintf(stderr, "scribeplot-floor: BYTES must be a positive number\n");
    return 2;
  }
  // The program's own allocator, as the image's block would come from it.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes));
  BYTE* data = block ? GlobalLock(block) : nullptr;
  if (!data) {
    std::fprintf(stderr, "scribeplot-floor: not enough memory\n");
    return 1;
  }
  std::memset(data, 0xFF, bytes);
  if (safe) {
    HFILE file = CreateReplacement(argv[2]);
    const bool ok = file != HFILE_ERROR &&
                    _hwrite(file, data, static_cast<LONG>(bytes)) == static_cast<LONG>(bytes);
    if (!ok) {
      if (file != HFILE_ERROR) DiscardReplacement(file);
      std::fprintf(stderr, "scribeplot-floor: %s not written\n", argv[2]);
      return 1;
    }
    if (!CommitReplacement(file)) {
      std::fprintf(stderr, "scribeplot-floor: %s not put in place\n", argv[2]);
      return 1;
    }
    GlobalUnlock(block);
    GlobalFree(block);
    return 0;
  }
  int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(argv[2]);
    return 1;
  }
  unsigned long long done = 0;
  while (done < bytes) {
    ssize_t n = ::write(fd, data + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::perror(argv[2]);
      return 1;
    }
    done += static_cast<unsigned long long>(n);
  }
  if (::close(fd) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return 0;
}
