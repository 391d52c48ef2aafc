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

}  // namespace platform
