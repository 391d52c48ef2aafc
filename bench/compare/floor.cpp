// The floors for scribeplot-render: programs that start with the same
// libraries and do only what every render must do, so that no render can
// take less. bench/compare/run.sh reports scribeplot-render's time as a
// multiple of them.
//
//   scribeplot-floor BYTES OUTPUT                   the write floor
//   scribeplot-floor BYTES OUTPUT safe              the write floor, saved safely
//   scribeplot-floor BYTES OUTPUT complete WIDTH HEIGHT FAMILY POINTS DPI
//                                                   the complete floor
//
// The write floor fills as many bytes as the image has in memory and writes
// them to the file with one write. With "safe" the bytes go out as Save
// writes an image file: through the platform's replacement file (a
// temporary file beside the old one, flushed to the disk and renamed over
// it, the folder flushed), still in one write.
//
// The complete floor adds what a render cannot leave out: it starts
// fontconfig (most of which is reading its XML configuration), matches one
// face of FAMILY, loads and renders its 95 printable ASCII glyphs at POINTS
// and DPI as two-tone glyphs, fills a two-tone bitmap of WIDTH x HEIGHT
// pixels (each of its pages faulted in), and writes BYTES bytes a band of
// 1 MiB at a time through the replacement file, committed as Save commits.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/platform.h"

namespace {

// Writes `bytes` bytes (0xFF) through the platform's replacement file: the
// safe floor in one write, the complete floor a band at a time.
int WriteReplacement(const char* path, const BYTE* data, unsigned long long bytes, unsigned long long band) {
  HFILE file = CreateReplacement(path);
  bool ok = file != HFILE_ERROR;
  for (unsigned long long done = 0; ok && done < bytes;) {
    const unsigned long long n = bytes - done < band ? bytes - done : band;
    ok = _hwrite(file, data, static_cast<LONG>(n)) == static_cast<LONG>(n);
    done += n;
  }
  if (!ok) {
    if (file != HFILE_ERROR) DiscardReplacement(file);
    std::fprintf(stderr, "scribeplot-floor: %s not written\n", path);
    return 1;
  }
  if (!CommitReplacement(file)) {
    std::fprintf(stderr, "scribeplot-floor: %s not put in place\n", path);
    return 1;
  }
  return 0;
}

unsigned long long Number(const char* text) {
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text, &end, 10);
  return end && !*end ? n : 0;
}

// The complete floor: fontconfig, one face and its glyphs, the bitmap, the
// bytes committed.
int CompleteFloor(unsigned long long bytes, const char* path, char** args) {
  const unsigned long long width = Number(args[0]), height = Number(args[1]);
  const char* family = args[2];
  const unsigned long long points = Number(args[3]), dpi = Number(args[4]);
  if (!width || !height || !points || !dpi) {
    std::fprintf(stderr, "scribeplot-floor: WIDTH, HEIGHT, POINTS and DPI must be positive numbers\n");
    return 2;
  }
  if (!FcInit()) {
    std::fprintf(stderr, "scribeplot-floor: fontconfig did not start\n");
    return 1;
  }
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8* file = nullptr;
  int index = 0;
  if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file) {
    std::fprintf(stderr, "scribeplot-floor: no face for %s\n", family);
    return 1;
  }
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 ||
      FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) != 0 ||
      FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(points * 64), static_cast<FT_UInt>(dpi),
                       static_cast<FT_UInt>(dpi)) != 0) {
    std::fprintf(stderr, "scribeplot-floor: %s does not open\n", reinterpret_cast<const char*>(file));
    return 1;
  }
  FcPatternDestroy(match);
  // The glyphs, rendered as two-tone bitmaps; their ink is counted so that
  // the work cannot be left out.
  unsigned long inked = 0;
  for (FT_ULong c = 0x20; c < 0x7F; ++c) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
    inked += face->glyph->bitmap.rows;
  }
  // The two-tone bitmap, rows of whole 16-bit words, every page touched.
  const unsigned long long bitmapBytes = (width + 15) / 16 * 2 * height;
  HGLOBAL bitmap = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bitmapBytes));
  BYTE* bits = bitmap ? GlobalLock(bitmap) : nullptr;
  // The band the bytes go out through.
  const unsigned long long band = bytes < (1u << 20) ? bytes : (1u << 20);
  HGLOBAL bandBlock = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(band));
  BYTE* data = bandBlock ? GlobalLock(bandBlock) : nullptr;
  if (!bits || !data) {
    std::fprintf(stderr, "scribeplot-floor: not enough memory\n");
    return 1;
  }
  std::memset(bits, 0xFF, bitmapBytes);
  bits[inked % bitmapBytes] = 0;
  std::memset(data, 0xFF, band);
  const int written = WriteReplacement(path, data, bytes, band);
  GlobalUnlock(bandBlock);
  GlobalFree(bandBlock);
  GlobalUnlock(bitmap);
  GlobalFree(bitmap);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  const bool safe = argc == 4 && std::strcmp(argv[3], "safe") == 0;
  const bool complete = argc == 9 && std::strcmp(argv[3], "complete") == 0;
  if (argc != 3 && !safe && !complete) {
    std::fprintf(stderr,
                 "usage: scribeplot-floor BYTES OUTPUT [safe]\n"
                 "       scribeplot-floor BYTES OUTPUT complete WIDTH HEIGHT FAMILY POINTS DPI\n");
    return 2;
  }
  const unsigned long long bytes = Number(argv[1]);
  if (bytes == 0) {
    std::fprintf(stderr, "scribeplot-floor: BYTES must be a positive number\n");
    return 2;
  }
  if (complete) return CompleteFloor(bytes, argv[2], argv + 4);
  // The program's own allocator, as the image's block would come from it.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes));
  BYTE* data = block ? GlobalLock(block) : nullptr;
  if (!data) {
    std::fprintf(stderr, "scribeplot-floor: not enough memory\n");
    return 1;
  }
  std::memset(data, 0xFF, bytes);
  if (safe) {
    const int written = WriteReplacement(argv[2], data, bytes, bytes);
    GlobalUnlock(block);
    GlobalFree(block);
    return written;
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
