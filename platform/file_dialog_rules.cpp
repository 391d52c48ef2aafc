// Rules the file dialogs share.
#include "platform/file_dialog_rules.h"

#include <cstring>

namespace platform {

std::string SaveNameExtension(const OPENFILENAME& record) {
  if (!record.lpstrDefExt || !*record.lpstrDefExt) return "";
  const char* p = record.lpstrFilter;
  for (DWORD pair = 1; p && *p; ++pair) {
    p += std::strlen(p) + 1;  // the description
    if (!*p) break;
    const char* pattern = p;
    p += std::strlen(p) + 1;
    if (pair != record.nFilterIndex) continue;
    // One pattern of the form "*.ext"; several, or wildcards in the
    // extension ("*.*"), name no one extension.
    if (std::strncmp(pattern, "*.", 2) != 0 || !pattern[2] || std::strpbrk(pattern + 2, "*?;[ "))
      break;
    return pattern + 2;
  }
  return record.lpstrDefExt;
}

void FillFileDialogResult(OPENFILENAME& record, const std::string& chosen) {
  std::string path = chosen;
  size_t slash = path.find_last_of('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of('.');
  bool hasExtension = dot != std::string::npos && dot > nameStart;
  const std::string extension = SaveNameExtension(record);
  if (!hasExtension && !extension.empty()) {
    path += ".";
    path += extension;
    dot = path.find_last_of('.');
    hasExtension = true;
  }
  if (record.lpstrFile && record.nMaxFile > 0) {
    size_t n = path.size() < record.nMaxFile - 1 ? path.size() : record.nMaxFile - 1;
    std::memcpy(record.lpstrFile, path.data(), n);
    record.lpstrFile[n] = 0;
  }
  record.nFileOffset = static_cast<UINT>(nameStart);
  record.nFileExtension = static_cast<UINT>(hasExtension ? dot + 1 : path.size());
}

}  // namespace platform
