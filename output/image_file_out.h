// Writing an image file safely, in pieces.
//
// A writer opens the file, puts its bytes in as many pieces as it likes
// (headers, rows, a band at a time) and finishes it:
//
//   ImageFileOut out;
//   DWORD result = OpenImageFile(&out, path);
//   if (result != kResultOk) return result;            // (11, 16): not created
//   PutImageBytes(&out, header, headerBytes);
//   for (...) PutImageBytes(&out, row, rowBytes);      // stops storing after a failure
//   return FinishImageFile(&out);                      // RESULT_OK, (11, 17) or (11, 78)
//
// Until FinishImageFile succeeds, an existing file under the name stays as it
// was; a failure anywhere leaves it untouched and no partial or temporary
// file behind. A writer that gives up for reasons of its own (memory ran
// short halfway) calls AbandonImageFile instead. A path that is no regular
// file (a device, a FIFO) is written directly. Either call ends the record.
// A file not created or not written whole notes the path and the system's
// reason for its message (NoteFailure): "PATH: No such file or directory";
// for a file not written whole also what became of the name ("...; the
// earlier file is unchanged", "...; no file was left behind"). A FIFO or a
// pipe whose reader went away (EPIPE) is message 78, not the full disk's 17.
#pragma once

#include <string>

#include "platform/platform.h"

struct ImageFileOut {
  HFILE file = HFILE_ERROR;
  BOOL stored = TRUE;  // FALSE once a piece came up short
  std::string path;    // as given, for the reason line of a failure
  std::string reason;  // the system's reason for the short piece
  DWORD error = 0;     // and its error number
};

// RESULT_OK, or (title 11, message 16) when the file cannot be created.
DWORD OpenImageFile(ImageFileOut* out, const char* path);
// Appends count bytes (any size; large pieces go out in parts). FALSE when
// fewer were stored, now or by an earlier piece: nothing more is written.
BOOL PutImageBytes(ImageFileOut* out, const void* bytes, DWORD count);
// Puts the file in place when every piece was stored: RESULT_OK. Otherwise,
// or when flushing, closing or renaming fails, the old file stays and the
// outcome is (title 11, message 17), or message 78 for a reader gone.
DWORD FinishImageFile(ImageFileOut* out);
// Drops what was written; the old file stays as it was.
void AbandonImageFile(ImageFileOut* out);

// A file that joined a commit group (platform.h) and could not be put in
// place at the group's commit: notes the reason as FinishImageFile notes
// one (`error` the system's number, `kind` what the name was), and returns
// (title 11, message 17).
DWORD ImageFileNotCommitted(const std::string& path, DWORD error, int16_t kind);

// Whole files from pieces in memory, with the outcomes above.
// WriteImageParts: head, head2 and body, in that order (a piece of 0 bytes
// is left out); the file takes the name only once every byte is stored.
DWORD WriteImageParts(const char* path, const BYTE* head, UINT headBytes, const BYTE* head2,
                      UINT head2Bytes, const BYTE* body, DWORD bodyBytes);
// `count` bytes as a new file.
DWORD WriteImageBytes(const char* path, const BYTE* bytes, DWORD count);
