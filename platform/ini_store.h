// The INI store behind the profile calls, as a small pure API for tests.
//
// A document keeps the file as its lines: a value is changed where it
// stands, a new key goes after its section's last key, a new section at the
// end, and every other line (comments, blank lines, lines it does not
// understand, bytes that are not text) comes back out exactly as it went in.
// Section and key names are compared without regard to ASCII letter case;
// the first matching section and the first matching key in it win.
//
// The program itself never includes this header: it calls
// GetPrivateProfileString, WritePrivateProfileString and GetProfileString.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ini {

// At most this many bytes of a file are read; the rest of a larger file is
// not looked at, and such a file is never rewritten (see WriteFileAtomic).
constexpr std::size_t kMaxFileBytes = 1u << 20;

class Document {
 public:
  static Document Parse(std::string_view bytes);
  std::string Text() const;

  // The value of a key (blanks around it removed), or nothing.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Names as spelled in the file, in file order, each once (first spelling).
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

  // False (and nothing changed) for names that cannot be written as a line:
  // empty, holding a line break, a key holding '=' or starting with '[', ';'
  // or '#', a section holding ']'. A value is cut at its first line break.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  void RemoveKey(std::string_view section, std::string_view key);
  void RemoveSection(std::string_view section);

 private:
  enum class Kind : uint8_t { Other, Section, Key };
  // A line of the file, or a run of lines that are neither a section nor a
  // key, kept as one entry (their inner line ends stay in text).
  struct Line {
    std::string text;  // without its (last) line end
    std::string end;   // "\n", "\r\n", or "" for a last line without one
    // What the line is, found once when it is read or changed: its name
    // (section or key, trimmed) and its value (trimmed), as positions in text.
    Kind kind = Kind::Other;
    uint32_t nameStart = 0, nameSize = 0, valueStart = 0, valueSize = 0;
    std::string_view Name() const { return std::string_view(text).substr(nameStart, nameSize); }
    std::string_view Value() const { return std::string_view(text).substr(valueStart, valueSize); }
  };
  static Line MakeLine(std::string text, std::string end);
  static void Classify(Line& line);
  // Index of the first line of the section's header, or -1.
  long FindSection(std::string_view section) const;
  // One past the section's last line (the next section's header or the end).
  std::size_t SectionEnd(std::size_t header) const;
  // The indices of key lines in [from, to), as positions in keys_.
  std::pair<std::size_t, std::size_t> KeysBetween(std::size_t from, std::size_t to) const;
  void EnsureLastLineEnded();
  void Insert(std::size_t at, Line line);
  void Reindex();

  std::vector<Line> lines_;
  // The lines that are section headers and keys, in file order, so that a
  // lookup in a large file looks only at them.
  std::vector<std::size_t> sections_, keys_;
  std::string newline_ = "\n";  // the file's own line end, used for new lines
};

// Where a profile file lives: a name without a directory in
// $XDG_CONFIG_HOME/scribeplot/ (default ~/.config/scribeplot/), any other
// name as given.
std::string ResolvePath(const char* fileName);
// The configuration folder itself.
std::string ConfigFolder();

// Reads up to kMaxFileBytes of a file (a larger file is cut after its last
// whole line within the cap). The text is empty unless the result is Read or
// Oversize.
enum class ReadResult { Read, Missing, Oversize, Unreadable };
ReadResult ReadFileCapped(const std::string& path, std::string* bytes);

// Replaces the file with the bytes: a temporary file in the same folder,
// written, flushed to the disk, then renamed over the old one, and the
// folder flushed. On any failure (or the ProfileWrite fault) the temporary
// file is removed and the old file is left as it was; errno tells why. A
// symbolic link is followed as the kernel's protected_symlinks rule allows
// (ours, the folder owner's, or any in a folder that is not sticky and open
// to all; else EACCES; more than 40 in a row, ELOOP): its target is
// replaced, the link stays. The path's folder is created when it does not
// exist, a link's target folder is not. An existing file we may not write,
// or a name holding no regular file, is not replaced (false). A new file
// has mode 0600.
bool WriteFileAtomic(const std::string& path, const std::string& bytes);

// The profile calls' ways of handing over an answer: a list of names, each
// ended by a zero byte, with one more zero byte after the last; or one value.
// Both are cut to the buffer (size at least 1) as the old calls did, and
// return the count of characters copied.
int16_t CopyNameList(const std::vector<std::string>& names, char* buffer, int16_t size);
int16_t CopyValue(std::string_view text, char* buffer, int16_t size);

// Tests: called after the temporary file is written and flushed, just before
// the rename, with the temporary file's path.
void SetBeforeRenameHook(std::function<void(const std::string& tempPath)> hook);

}  // namespace platform::ini
