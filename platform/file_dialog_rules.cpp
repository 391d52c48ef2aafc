// Rules the file dialogs share.
#include "platform/file_dialog_rules.h"

#include <cstring>
#include <string_view>

namespace platform {

namespace {

// The extension of a pattern "*.ext", or "" for any other pattern
// (wildcards in the extension, as in "*.*", name none).
std::string_view PlainExtension(std::string_view pattern) {
  if (pattern.size() < 3 || pattern.substr(0, 2) != "*.") return {};
  std::string_view extension = pattern.substr(2);
  return extension.find_first_of("*?[ ") == std::string_view::npos ? extension : std::string_view{};
}

}  // namespace

std::string SaveNameExtension(const OPENFILENAME& record) {
  if (!record.lpstrDefExt || !*record.lpstrDefExt) return "";
  const char* p = record.lpstrFilter;
  for (DWORD pair = 1; p && *p; ++pair) {
    p += std::strlen(p) + 1;  // the description
    if (!*p) break;
    std::string_view patterns = p;
    p += std::strlen(p) + 1;
    if (pair != record.nFilterIndex) continue;
    // One pattern "*.ext", or several ("*.tif;*.tiff", one format under two
    // names): the first names the extension, as long as every one is a
    // plain "*.ext"; a filter with any other pattern names no one extension.
    std::string_view first;
    for (size_t at = 0;;) {
      const size_t end = patterns.find(';', at);
      const std::string_view extension = PlainExtension(patterns.substr(at, end - at));
      if (extension.empty()) return record.lpstrDefExt;
      if (first.empty()) first = extension;
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
    return std::string(first);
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
