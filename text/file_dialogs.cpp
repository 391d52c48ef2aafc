// The open and save dialogs and the file-type rule.
//
// The two dialog records live in AppState for the whole run. SetupFileDialog
// fills them once; each run of a dialog changes only the owner, the file
// buffer and the flags, and the platform writes back the chosen path, its
// offsets and the filter index the user picked (kept for the settings file).
#include "text/file_dialogs.h"

#include <cstring>

const char kOpenFilters[] =
    "Text Files (*.txt)\0*.txt\0Doc Files (*.doc)\0*.doc\0Readme Files (*.me)\0*.me\0All Files (*.*)\0*.*\0";

namespace {

constexpr DWORD kOpenFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;  // 0x1804
constexpr DWORD kSaveFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;  // 0x0806

// Every pair of a filter list has a pattern, or several separated by ';'
// ("*.tif;*.tiff"); the extension of each starts at its third character
// ("*.bmp" gives "bmp").
constexpr int kMaxFilterPairs = 16;
// The longest extension compared with a filter's.
constexpr size_t kExtensionChars = 32;

int16_t FilterPatterns(const char* filters, const char* (&patterns)[kMaxFilterPairs]) {
  int16_t pairs = 0;
  const char* p = filters;
  while (p && *p && pairs < kMaxFilterPairs) {
    p += std::strlen(p) + 1;  // the description
    if (!*p) break;           // a description without a pattern ends the list
    patterns[pairs++] = p;
    p += std::strlen(p) + 1;
  }
  return pairs;
}

// Whether one of the patterns of a pair names the extension.
bool PatternsName(const char* patterns, const char* extension) {
  const size_t length = std::strlen(extension);
  for (const char* p = patterns;;) {
    const char* end = std::strchr(p, ';');
    const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    // The pattern's extension from its third character on.
    const char* from = n >= 2 ? p + 2 : p + n;
    if (static_cast<size_t>(p + n - from) == length && std::strncmp(from, extension, length) == 0)
      return true;
    if (!end) return false;
    p = end + 1;
  }
}

}  // namespace

// Fills every field of the record but the filter index, which keeps what
// LoadSettings put there. The file buffers the program hands over hold any
// path the system accepts (PATH_BUFFER bytes with the terminator).
void SetupFileDialog(HWND owner, OPENFILENAME& record, const char* filters, const char* defExt) {
  DWORD filterIndex = record.nFilterIndex;
  record = OPENFILENAME{};
  record.lStructSize = sizeof(OPENFILENAME);
  record.hwndOwner = owner;
  record.hInstance = 0;
  record.lpstrFilter = filters;
  record.lpstrCustomFilter = nullptr;
  record.nMaxCustFilter = 0;
  record.nFilterIndex = filterIndex;
  record.lpstrFile = nullptr;
  record.nMaxFile = PATH_BUFFER;
  record.lpstrFileTitle = nullptr;
  record.nMaxFileTitle = 0;
  record.lpstrInitialDir = nullptr;
  record.lpstrTitle = nullptr;
  record.Flags = 0;
  record.nFileOffset = 0;
  record.nFileExtension = 0;
  record.lpstrDefExt = defExt;
  record.lCustData = 0;
  record.lpfnHook = nullptr;
  record.lpTemplateName = nullptr;
}

// buffer: PATH_BUFFER bytes; its text is the dialog's initial name and
// receives the chosen path. Returns non-zero when a file was chosen.
BOOL ChooseOpenFile(HWND owner, OPENFILENAME& record, char* buffer) {
  record.hwndOwner = owner;
  record.lpstrFile = buffer;
  record.lpstrFileTitle = nullptr;
  record.Flags = kOpenFlags;
  return GetOpenFileName(&record);
}

BOOL ChooseSaveFile(HWND owner, OPENFILENAME& record, char* buffer) {
  record.hwndOwner = owner;
  record.lpstrFile = buffer;
  record.lpstrFileTitle = nullptr;
  record.Flags = kSaveFlags;
  return GetSaveFileName(&record);
}

// The type of the filter pair with a pattern of the name's extension (any of
// a pair's patterns, so ".tif" and ".tiff" can name one format), searched
// from the last pair down; the name's extension (at nFileExtension) matches
// in any case. The name itself is left as the user gave it: file names are
// case-sensitive here, so "Out.PCX" turned into "Out.pcx" would be another
// file, one the save dialog never asked about replacing. An unknown
// extension empties the name and gives -1.
int16_t FileTypeOf(OPENFILENAME& record, char* name, const int16_t* table, int16_t count) {
  const char* patterns[kMaxFilterPairs] = {};
  int16_t pairs = FilterPatterns(record.lpstrFilter, patterns);
  if (!name || !*name) return -1;

  // The offset comes from the dialog that wrote the name; one past the name's
  // end would point outside it, so it is held to the terminator.
  size_t length = std::strlen(name);
  size_t at = record.nFileExtension <= length ? record.nFileExtension : length;
  // A lower-case copy is compared; an extension too long for it matches no
  // pattern of a filter list anyway.
  char extension[kExtensionChars + 2] = {};
  std::strncpy(extension, name + at, kExtensionChars + 1);
  AnsiLower(extension);

  for (int16_t k = static_cast<int16_t>(count - 1); k >= 0; --k) {
    if (k >= pairs) continue;
    if (PatternsName(patterns[k], extension)) return table[k + 1];
  }
  name[0] = 0;
  return -1;
}
