// Writing an image file safely, in pieces: over the platform's replacement
// files.
#include "output/image_file_out.h"

#include "state/ids.h"

DWORD OpenImageFile(ImageFileOut* out, const char* path) {
  out->file = CreateReplacement(path);
  out->stored = out->file != HFILE_ERROR;
  return out->stored ? kResultOk : ResultPair(TITLE_FILESYSTEM, 16);
}

BOOL PutImageBytes(ImageFileOut* out, const void* bytes, DWORD count) {
  if (out->file == HFILE_ERROR || !out->stored) return FALSE;
  // _hwrite takes a signed 32-bit count: more than 1 GB goes out in parts.
  constexpr DWORD kPiece = 0x40000000u;
  const BYTE* from = static_cast<const BYTE*>(bytes);
  while (count > 0) {
    const DWORD n = count < kPiece ? count : kPiece;
    if (_hwrite(out->file, from, static_cast<LONG>(n)) != static_cast<LONG>(n)) {
      out->stored = FALSE;
      return FALSE;
    }
    from += n;
    count -= n;
  }
  return TRUE;
}

DWORD FinishImageFile(ImageFileOut* out) {
  if (out->file == HFILE_ERROR) return ResultPair(TITLE_FILESYSTEM, 16);
  const HFILE file = out->file;
  out->file = HFILE_ERROR;
  if (!out->stored) {
    DiscardReplacement(file);
    return ResultPair(TITLE_FILESYSTEM, 17);
  }
  // A flush or close that fails may mean the bytes never reached the disk.
  return CommitReplacement(file) ? kResultOk : ResultPair(TITLE_FILESYSTEM, 17);
}

void AbandonImageFile(ImageFileOut* out) {
  if (out->file != HFILE_ERROR) DiscardReplacement(out->file);
  out->file = HFILE_ERROR;
  out->stored = FALSE;
}

DWORD WriteImageParts(const char* path, const BYTE* head, UINT headBytes, const BYTE* head2,
                      UINT head2Bytes, const BYTE* body, DWORD bodyBytes) {
  ImageFileOut out;
  const DWORD opened = OpenImageFile(&out, path);
  if (opened != kResultOk) return opened;
  // After a piece comes up short, the later ones store nothing.
  PutImageBytes(&out, head, headBytes);
  if (head2Bytes > 0) PutImageBytes(&out, head2, head2Bytes);
  PutImageBytes(&out, body, bodyBytes);
  return FinishImageFile(&out);
}

DWORD WriteImageBytes(const char* path, const BYTE* bytes, DWORD count) {
  return WriteImageParts(path, nullptr, 0, nullptr, 0, bytes, count);
}
