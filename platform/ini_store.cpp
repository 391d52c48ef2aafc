// The profile calls on an INI store of our own.
//
// Supports: GetPrivateProfileString (a value, the key names of a section with
// no key, the section names with no section), WritePrivateProfileString (set
// a value, remove a key with no value, remove a section with no key), and
// GetProfileString on the system profile, which is the file "win.ini" in the
// configuration folder, read only, except for its printer entries ([windows]
// device and [devices]), which the print system answers.
// Lookups ignore ASCII letter case. A file is read afresh on every call, at
// most 1 MiB of it, and parsed again only when its bytes differ from those
// of the call before; every change is written to a temporary file in the same
// folder, flushed to the disk and renamed over the old file, so the old file
// stays whole until the new one is complete. The replacement is the file
// calls' own (posix_file.cpp): a symbolic link at the name is followed only as
// the kernel's protected_symlinks rule follows one, and then its target is
// replaced and the link kept; a chain of more than 40 links is refused.
// A temporary file left by a writer that died before its rename is removed
// by a later write once it is a minute old.
// Not supported: the old API's flush call, the
// stripping of quotes around values, and files larger than 1 MiB, which are
// read up to the cap and never rewritten.
// A settings file without write permission for us is left as it is (the
// write fails), although the folder would allow replacing it.
// Fault switch: ProfileWrite (writing the temporary file fails).
#include "platform/ini_store.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/file_paths.h"
#include "platform/platform.h"
#include "platform/printers.h"
#include "platform/hook_points.h"

namespace platform::ini {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Adds name to names unless one of them is the same name (in any case).
void AddNameOnce(std::vector<std::string>& names, std::string_view name) {
  bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, name); });
  if (!seen) names.emplace_back(name);
}

// The last of the lines an entry holds (an entry of blank lines and
// comments may hold many).
std::string_view LastLineOf(std::string_view text) {
  std::size_t nl = text.rfind('\n');
  return nl == std::string_view::npos ? text : text.substr(nl + 1);
}

bool HasLineBreak(std::string_view s) {
  return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

std::function<void(const std::string&)>& BeforeRenameHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

}  // namespace

// ---- the document ----------------------------------------------------------------

Document::Line Document::MakeLine(std::string text, std::string end) {
  Line line;
  line.text = std::move(text);
  line.end = std::move(end);
  Classify(line);
  return line;
}

Document Document::Parse(std::string_view bytes) {
  Document doc;
  bool newlineKnown = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t nl = bytes.find('\n', start);
    Line line;
    if (nl == std::string_view::npos) {
      line.text.assign(bytes.substr(start));
      start = bytes.size();
    } else {
      std::size_t textEnd = nl;
      if (textEnd > start && bytes[textEnd - 1] == '\r') --textEnd;
      line.text.assign(bytes.substr(start, textEnd - start));
      line.end.assign(bytes.substr(textEnd, nl + 1 - textEnd));
      start = nl + 1;
      if (!newlineKnown) {
        doc.newline_ = line.end;
        newlineKnown = true;
      }
    }
    Classify(line);
    // Lines that are neither a section nor a key (blank lines, comments)
    // are kept together, one entry for each run of them: a file of a
    // million blank lines is one entry.
    if (line.kind == Kind::Other && !doc.lines_.empty() && doc.lines_.back().kind == Kind::Other) {
      Line& run = doc.lines_.back();
      run.text += run.end;
      run.text += line.text;
      run.end = std::move(line.end);
      continue;
    }
    doc.lines_.push_back(std::move(line));
  }
  doc.Reindex();
  return doc;
}

std::string Document::Text() const {
  std::size_t size = 0;
  for (const Line& line : lines_) size += line.text.size() + line.end.size();
  std::string out;
  out.reserve(size);
  for (const Line& line : lines_) {
    out += line.text;
    out += line.end;
  }
  return out;
}

void Document::Classify(Line& line) {
  line.kind = Kind::Other;
  line.nameStart = line.nameSize = line.valueStart = line.valueSize = 0;
  const std::string_view whole(line.text);
  std::string_view s = Trim(whole);
  if (s.empty() || s.front() == ';' || s.front() == '#') return;
  auto at = [&](std::string_view part) { return static_cast<uint32_t>(part.data() - whole.data()); };
  if (s.front() == '[') {
    std::size_t close = s.find(']');
    if (close == std::string_view::npos) return;
    std::string_view name = Trim(s.substr(1, close - 1));
    line.kind = Kind::Section;
    line.nameStart = name.empty() ? 0 : at(name);
    line.nameSize = static_cast<uint32_t>(name.size());
    return;
  }
  std::size_t eq = s.find('=');
  if (eq == std::string_view::npos) return;
  std::string_view name = Trim(s.substr(0, eq));
  if (name.empty()) return;
  std::string_view value = Trim(s.substr(eq + 1));
  line.kind = Kind::Key;
  line.nameStart = at(name);
  line.nameSize = static_cast<uint32_t>(name.size());
  line.valueStart = value.empty() ? 0 : at(value);
  line.valueSize = static_cast<uint32_t>(value.size());
}

void Document::Reindex() {
  sections_.clear();
  keys_.clear();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::Section) sections_.push_back(i);
    if (lines_[i].kind == Kind::Key) keys_.push_back(i);
  }
}

long Document::FindSection(std::string_view section) const {
  for (std::size_t i : sections_)
    if (SameName(lines_[i].Name(), section)) return static_cast<long>(i);
  return -1;
}

std::size_t Document::SectionEnd(std::size_t header) const {
  auto next = std::upper_bound(sections_.begin(), sections_.end(), header);
  return next == sections_.end() ? lines_.size() : *next;
}

std::pair<std::size_t, std::size_t> Document::KeysBetween(std::size_t from, std::size_t to) const {
  auto first = std::lower_bound(keys_.begin(), keys_.end(), from);
  auto last = std::lower_bound(first, keys_.end(), to);
  return {static_cast<std::size_t>(first - keys_.begin()), static_cast<std::size_t>(last - keys_.begin())};
}

std::optional<std::string> Document::Get(std::string_view section, std::string_view key) const {
  long header = FindSection(section);
  if (header < 0) return std::nullopt;
  auto [first, last] = KeysBetween(static_cast<std::size_t>(header) + 1, SectionEnd(static_cast<std::size_t>(header)));
  for (std::size_t k = first; k < last; ++k) {
    const Line& line = lines_[keys_[k]];
    if (SameName(line.Name(), key)) return std::string(line.Value());
  }
  return std::nullopt;
}

std::vector<std::string> Document::Sections() const {
  std::vector<std::string> names;
  for (std::size_t i : sections_) {
    std::string_view name = lines_[i].Name();
    AddNameOnce(names, name);
  }
  return names;
}

std::vector<std::string> Document::Keys(std::string_view section) const {
  std::vector<std::string> names;
  long header = FindSection(section);
  if (header < 0) return names;
  auto [first, last] = KeysBetween(static_cast<std::size_t>(header) + 1, SectionEnd(static_cast<std::size_t>(header)));
  for (std::size_t k = first; k < last; ++k) {
    std::string_view name = lines_[keys_[k]].Name();
    AddNameOnce(names, name);
  }
  return names;
}

void Document::EnsureLastLineEnded() {
  if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = newline_;
}

// Inserts a line before line `at`, keeping the indices in step.
void Document::Insert(std::size_t at, Line line) {
  for (std::vector<std::size_t>* index : {&sections_, &keys_})
    for (auto it = std::lower_bound(index->begin(), index->end(), at); it != index->end(); ++it) ++*it;
  const Kind kind = line.kind;
  lines_.insert(lines_.begin() + static_cast<long>(at), std::move(line));
  if (kind == Kind::Other) return;
  std::vector<std::size_t>& index = kind == Kind::Section ? sections_ : keys_;
  index.insert(std::lower_bound(index.begin(), index.end(), at), at);
}

bool Document::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key)) return false;
  if (section.find(']') != std::string_view::npos) return false;
  if (key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';' ||
      key.front() == '#')
    return false;
  std::size_t cut = value.find_first_of("\r\n");
  if (cut != std::string_view::npos) value = value.substr(0, cut);
  value = Trim(value);

  std::string newText = std::string(key) + "=" + std::string(value);
  long header = FindSection(section);
  if (header < 0) {
    EnsureLastLineEnded();
    // A blank line before the new section, unless the file ends with one
    // (the last line of the last entry).
    if (!lines_.empty() && !Trim(LastLineOf(lines_.back().text)).empty())
      Insert(lines_.size(), MakeLine("", newline_));
    Insert(lines_.size(), MakeLine("[" + std::string(section) + "]", newline_));
    Insert(lines_.size(), MakeLine(newText, newline_));
    return true;
  }
  std::size_t end = SectionEnd(static_cast<std::size_t>(header));
  std::size_t lastKey = static_cast<std::size_t>(header);
  auto [first, last] = KeysBetween(static_cast<std::size_t>(header) + 1, end);
  for (std::size_t k = first; k < last; ++k) {
    Line& line = lines_[keys_[k]];
    if (SameName(line.Name(), key)) {
      // Keep the key as the file spells it and any indentation before it.
      line.text = line.text.substr(0, line.nameStart + line.nameSize) + "=" + std::string(value);
      Classify(line);
      return true;
    }
    lastKey = keys_[k];
  }
  std::size_t at = lastKey + 1;
  if (at == lines_.size()) EnsureLastLineEnded();
  Insert(at, MakeLine(newText, newline_));
  return true;
}

void Document::RemoveKey(std::string_view section, std::string_view key) {
  long header = FindSection(section);
  if (header < 0) return;
  auto [first, last] = KeysBetween(static_cast<std::size_t>(header) + 1, SectionEnd(static_cast<std::size_t>(header)));
  for (std::size_t k = first; k < last; ++k) {
    if (SameName(lines_[keys_[k]].Name(), key)) {
      lines_.erase(lines_.begin() + static_cast<long>(keys_[k]));
      Reindex();
      return;
    }
  }
}

void Document::RemoveSection(std::string_view section) {
  long header = FindSection(section);
  if (header < 0) return;
  std::size_t end = SectionEnd(static_cast<std::size_t>(header));
  lines_.erase(lines_.begin() + header, lines_.begin() + static_cast<long>(end));
  Reindex();
}

// ---- files -------------------------------------------------------------------------

std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home && home[0]) {
      base = home;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
      base = pw->pw_dir;
    }
    base += "/.config";
  }
  return base + "/scribeplot";
}

std::string ResolvePath(const char* fileName) {
  if (!fileName || !fileName[0]) return std::string();
  if (std::strchr(fileName, '/')) return fileName;
  return ConfigFolder() + "/" + fileName;
}

ReadResult ReadFileCapped(const std::string& path, std::string* bytes) {
  bytes->clear();
  if (path.empty()) return ReadResult::Missing;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing
                                                          : ReadResult::Unreadable;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::Unreadable;
  }
  std::size_t expected =
      std::min(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0), kMaxFileBytes);
  bytes->resize(expected + 1);
  std::size_t done = 0;
  bool failed = false;
  while (done < bytes->size()) {
    ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (failed) {
    bytes->clear();
    return ReadResult::Unreadable;
  }
  if (done <= kMaxFileBytes) {
    bytes->resize(done);
    return ReadResult::Read;
  }
  // Keep the whole lines within the cap.
  bytes->resize(kMaxFileBytes);
  std::size_t lastNl = bytes->rfind('\n');
  bytes->resize(lastNl == std::string::npos ? 0 : lastNl + 1);
  return ReadResult::Oversize;
}

namespace {

std::string Folder(const std::string& path) { return platform::FolderOf(path); }

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  std::string parent = Folder(folder);
  if (parent != folder && !MakeFolders(parent)) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The settings file is replaced as Save replaces an image (posix_file.cpp):
// the folder held as a handle, a link at the name followed only as the
// kernel's sticky-folder rule follows one, the target replaced and the link
// kept. Unlike an image: a regular file only, a new file private to the
// user, and a dead writer's temporary file gone after a minute.
platform::ReplacementRules SettingsRules() {
  platform::ReplacementRules rules;
  rules.newFileMode = 0600;
  rules.regularFileOnly = true;
  rules.leftoverSeconds = 60;
  return rules;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
  if (path.empty()) return false;
  if (!MakeFolders(Folder(path))) return false;
  const HFILE file = platform::OpenReplacement(path.c_str(), SettingsRules());
  if (file == HFILE_ERROR) {
    errno = static_cast<int>(GetLastError());
    return false;
  }
  bool ok = true;
  if (platform::FaultHit(platform::Fault::ProfileWrite)) {
    errno = EIO;
    ok = false;
  }
  ok = ok && WriteAll(file, bytes);
  if (!ok) {
    const int error = errno;
    DiscardReplacement(file);
    errno = error;
    return false;
  }
  if (!platform::FinishReplacement(file, BeforeRenameHook())) {
    errno = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

void SetBeforeRenameHook(std::function<void(const std::string&)> hook) {
  BeforeRenameHook() = std::move(hook);
}

// Copies a list of names, each ended by a zero byte, with one more zero byte
// after the last; cut to the buffer as the old call did.
int16_t CopyNameList(const std::vector<std::string>& names, char* buffer, int16_t size) {
  std::string list;
  for (const std::string& n : names) {
    list += n;
    list.push_back('\0');
  }
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  if (list.size() + 1 <= static_cast<std::size_t>(size)) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = 0;
    if (list.empty()) buffer[1] = 0;
    return static_cast<int16_t>(list.size());
  }
  std::memcpy(buffer, list.data(), static_cast<std::size_t>(size - 2));
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  return static_cast<int16_t>(size - 2);
}

int16_t CopyValue(std::string_view text, char* buffer, int16_t size) {
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<int16_t>(n);
}

}  // namespace platform::ini

// ---- the profile calls ----------------------------------------------------------------

namespace {

using platform::ini::CopyNameList;
using platform::ini::CopyValue;
using platform::ini::Document;
using platform::ini::ReadResult;

}  // namespace

namespace {

// The last text read of each file and its parsed document. Every call reads
// the file again and compares its bytes with the kept ones; only a file
// whose bytes changed is parsed again. So a load of many keys parses once,
// and a change made to the file by someone else between two calls is
// always seen.
struct KnownFile {
  std::string bytes;
  Document doc;
  bool valid = false;
};

std::map<std::string, KnownFile>& KnownFiles() {
  static std::map<std::string, KnownFile> files;
  return files;
}

// The document of a file as it is now; *read gets how it was read and
// *readError the system's error of a failed read.
KnownFile& Current(const std::string& path, ReadResult* read, int* readError = nullptr) {
  std::string bytes;
  errno = 0;
  *read = platform::ini::ReadFileCapped(path, &bytes);
  if (readError) *readError = errno;
  auto& files = KnownFiles();
  if (files.size() > 16 && !files.count(path)) files.clear();
  KnownFile& known = files[path];
  if (!known.valid || known.bytes != bytes) {
    known.doc = Document::Parse(bytes);
    known.bytes = std::move(bytes);
    known.valid = true;
  }
  return known;
}

}  // namespace

int16_t GetPrivateProfileString(const char* section, const char* key, const char* defaultText,
                                char* buffer, int16_t bufferSize, const char* fileName) {
  if (!buffer || bufferSize <= 0) return 0;
  ReadResult read;
  const Document& doc = Current(platform::ini::ResolvePath(fileName), &read).doc;
  if (!section) return CopyNameList(doc.Sections(), buffer, bufferSize);
  if (!key) return CopyNameList(doc.Keys(section), buffer, bufferSize);
  std::optional<std::string> value = doc.Get(section, key);
  return CopyValue(value ? std::string_view(*value)
                         : std::string_view(defaultText ? defaultText : ""),
                   buffer, bufferSize);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
  if (!section) return FALSE;
  std::string path = platform::ini::ResolvePath(fileName);
  if (path.empty()) {
    SetLastError(ENOENT);
    return FALSE;
  }
  ReadResult read;
  int readError = 0;
  KnownFile& known = Current(path, &read, &readError);
  // A file we cannot read whole is never replaced by a partial copy.
  if (read == ReadResult::Oversize || read == ReadResult::Unreadable) {
    SetLastError(read == ReadResult::Oversize ? EFBIG : (readError ? readError : EIO));
    return FALSE;
  }
  // The kept document is changed in place; it stands for the file again
  // only once the file holds its text.
  Document& doc = known.doc;
  known.valid = false;
  if (!key) {
    doc.RemoveSection(section);
  } else if (!value) {
    doc.RemoveKey(section, key);
  } else if (!doc.Set(section, key, value)) {
    known.valid = true;  // unchanged
    SetLastError(EINVAL);
    return FALSE;
  }
  std::string text = doc.Text();
  if (text == known.bytes && (read == ReadResult::Read || text.empty())) {
    known.valid = true;
    return TRUE;
  }
  if (!platform::ini::WriteFileAtomic(path, text)) {
    SetLastError(errno ? errno : EIO);
    return FALSE;
  }
  // The kept copy must answer as the file read afresh would: parse what was
  // written, since an edit can change what a parse learns from the text (a
  // last line given its line end can make the file's own line end CR LF).
  known.doc = Document::Parse(text);
  known.bytes = std::move(text);
  known.valid = true;
  return TRUE;
}

int16_t GetPrivateProfilePath(const char* fileName, char* buffer, int16_t bufferSize) {
  if (!buffer || bufferSize <= 0) return 0;
  std::string path = platform::ini::ResolvePath(fileName);
  int16_t n = static_cast<int16_t>(std::min<std::size_t>(path.size(), static_cast<std::size_t>(bufferSize - 1)));
  std::memcpy(buffer, path.data(), static_cast<std::size_t>(n));
  buffer[n] = 0;
  return n;
}

// The system profile: its printer entries come from the print system
// (printer_core.cpp), the rest from win.ini.
int16_t GetProfileString(const char* section, const char* key, const char* defaultText,
                         char* buffer, int16_t bufferSize) {
  if (!buffer || bufferSize <= 0) return 0;
  int16_t length = 0;
  if (platform::PrinterProfileString(section, key, defaultText, buffer, bufferSize, &length)) {
    return length;
  }
  return GetPrivateProfileString(section, key, defaultText, buffer, bufferSize, "win.ini");
}
