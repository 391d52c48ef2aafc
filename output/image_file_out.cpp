// Writing an image file safely, in pieces: over the platform's replacement
// files.
#include "output/image_file_out.h"

#include <errno.h>

#include "state/catalogue.h"
#include "state/ids.h"

namespace {

constexpr WORD kNotCreated = 16;
constexpr WORD kNotWhole = 17;

// The message of a file not written whole: a reader that went away (EPIPE)
// is no full disk.
WORD NotWholeMessage(DWORD error) { return error == EPIPE ? MSG_READERGONE : kNotWhole; }

// What a file not written whole left under its name, after the reason.
std::string WhatWasLeft(int16_t kind) {
  if (kind == REPLACE_EXISTING) return "; the earlier file is unchanged";
  if (kind == REPLACE_NEW) return "; no file was left behind";
  return "";  // a device or FIFO took what it took
}

// A file not written whole: its reason line, when the system gave a reason,
// and its outcome.
DWORD NoteNotWhole(const std::string& path, DWORD error, const std::string& reason, int16_t kind) {
  const WORD message = NotWholeMessage(error);
  if (reason.empty())
    ForgetFailure();
  else
    NoteFailure(message, path, reason + WhatWasLeft(kind));
  return ResultPair(TITLE_FILESYSTEM, message);
}

}  // namespace

DWORD OpenImageFile(ImageFileOut* out, const char* path) {
  ForgetFailure();
  out->path = path ? path : "";
  out->reason.clear();
  out->error = 0;
  out->file = CreateReplacement(path);
  out->stored = out->file != HFILE_ERROR;
  if (!out->stored) NoteFailure(kNotCreated, out->path, LastErrorReason());
  return out->stored ? kResultOk : ResultPair(TITLE_FILESYSTEM, kNotCreated);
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
      out->error = GetLastError();
      out->reason = LastErrorReason();
      return FALSE;
    }
    from += n;
    count -= n;
  }
  return TRUE;
}

DWORD FinishImageFile(ImageFileOut* out) {
  if (out->file == HFILE_ERROR) return ResultPair(TITLE_FILESYSTEM, kNotCreated);
  const HFILE file = out->file;
  out->file = HFILE_ERROR;
  const int16_t kind = ReplacementKind(file);
  if (!out->stored) {
    DiscardReplacement(file);
    return NoteNotWhole(out->path, out->error, out->reason, kind);
  }
  // A flush or close that fails may mean the bytes never reached the disk.
  if (CommitReplacement(file)) return kResultOk;
  return NoteNotWhole(out->path, GetLastError(), LastErrorReason(), kind);
}

DWORD ImageFileNotCommitted(const std::string& path, DWORD error, int16_t kind) {
  SetLastError(error);
  return NoteNotWhole(path, error, LastErrorReason(), kind);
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
