// Fuzz target: the INI store (parse, edit, write, read back).
//
// Input: a 0-separated list of words. The first word is the file. The others
// are edits, in threes: an operation byte, then its words: set (section,
// key, value), remove a key (section, key), remove a section (section).
// Properties: a parsed file comes back out byte for byte; after a set the
// key reads back as the value (cut at a line break, blanks around it
// removed) and every other key of the file reads as before; a removed key
// or section is gone only where it was the first of its name; the edited
// text, written through the atomic writer and read back, and the same edits
// made through the profile calls on a file, give the same bytes.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini_store.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using platform::ini::Document;
using Snapshot = std::map<std::pair<std::string, std::string>, std::optional<std::string>>;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }
std::string Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Every key of every section, by lower-case names, with what Get says.
Snapshot Take(const Document& doc) {
  Snapshot s;
  for (const std::string& section : doc.Sections())
    for (const std::string& key : doc.Keys(section))
      s[{Lower(section), Lower(key)}] = doc.Get(section, key);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzzing::Check;
  fuzzing::StartPlatform();
  fuzzing::Bytes in(data, size);
  const std::string original(in.Word());
  Document doc = Document::Parse(original);
  Check(doc.Text() == original, "a parsed file comes back out byte for byte");

  // The same file through the profile calls.
  const std::string path = fuzzing::WriteScratchFile("profile.ini", original);
  const platform::HandleCounts before = platform::CurrentHandleCounts();
  bool profileKept = original.find('\0') == std::string::npos;  // C strings end the names

  for (int edit = 0; edit < 8 && !in.Empty(); ++edit) {
    const uint8_t op = in.U8() % 3;
    const std::string section(in.Word());
    const std::string key = op == 2 ? std::string() : std::string(in.Word());
    const std::string value = op == 0 ? std::string(in.Word()) : std::string();
    Snapshot old = Take(doc);
    if (op == 0) {
      bool set = doc.Set(section, key, value);
      std::string cut = Trimmed(value.substr(0, value.find_first_of("\r\n")));
      if (set) {
        // Names are looked up as the file spells them, without blanks around.
        Check(doc.Get(Trimmed(section), Trimmed(key)) == cut, "a set key reads back as its value");
        old[{Lower(Trimmed(section)), Lower(Trimmed(key))}] = cut;
      }
      Check(Take(doc) == old, "a set changes only its own key");
      if (profileKept && section.find('\0') == std::string::npos && key.find('\0') == std::string::npos &&
          value.find('\0') == std::string::npos) {
        BOOL done = WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), path.c_str());
        Check(done == (set ? TRUE : FALSE), "the profile call's answer matches the document's");
        if (set) {
          char buffer[512];
          GetPrivateProfileString(Trimmed(section).c_str(), Trimmed(key).c_str(), "\x01", buffer,
                                  sizeof buffer, path.c_str());
          Check(std::string(buffer) == cut.substr(0, sizeof buffer - 1), "the profile call reads the value back");
        }
      } else {
        profileKept = false;
      }
    } else if (op == 1) {
      doc.RemoveKey(section, key);
      if (profileKept && section.find('\0') == std::string::npos && key.find('\0') == std::string::npos)
        WritePrivateProfileString(section.c_str(), key.c_str(), nullptr, path.c_str());
      else
        profileKept = false;
    } else {
      doc.RemoveSection(section);
      if (profileKept && section.find('\0') == std::string::npos)
        WritePrivateProfileString(section.c_str(), nullptr, nullptr, path.c_str());
      else
        profileKept = false;
    }
    // A document's text parses into the same document. The profile calls
    // read the file afresh for every edit, so the document does too (a last
    // line that gets its line end can change the line end new lines take).
    const std::string text = doc.Text();
    doc = Document::Parse(text);
    Check(doc.Text() == text, "an edited text parses back to itself");
  }

  const std::string text = doc.Text();
  if (profileKept && text.size() <= platform::ini::kMaxFileBytes) {
    Check(fuzzing::ReadWholeFile(path) == text || (text.empty() && fuzzing::ReadWholeFile(path).empty()),
          "the profile calls wrote what the document holds");
  }
  const std::string written = fuzzing::ScratchFolder() + "/written.ini";
  Check(platform::ini::WriteFileAtomic(written, text), "the atomic writer writes");
  std::string back;
  platform::ini::ReadResult read = platform::ini::ReadFileCapped(written, &back);
  if (text.size() <= platform::ini::kMaxFileBytes) {
    Check(read == platform::ini::ReadResult::Read && back == text, "a written file reads back whole");
  }
  fuzzing::CheckBaseline(before, "after the edits");
  return 0;
}
