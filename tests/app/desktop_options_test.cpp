// The desktop program's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/desktop_options.h"

namespace {

// Checks how the argument list, given without the program name, becomes a status, a list of files
// and an error text, and what the help text promises. AsksForHelpOrVersion runs on the same
// arguments and is a separate, earlier question: "--help --bogus" answers yes there, yet parses as
// a usage error.
TEST(DesktopOptions, FilesHelpVersionAndErrors) {
  struct Row {
    std::vector<std::string> args;
    DesktopParseStatus status;
    std::vector<std::string> files;
    bool asksEarly;  // answered before a display is opened
  };
  // A usage error outranks help, and help outranks version, whatever their order. A lone "-"
  // counts as a file, and after "--" even "--help" is one.
  const Row rows[] = {
      {{}, DesktopParseStatus::Run, {}, false},
      {{"notes.txt"}, DesktopParseStatus::Run, {"notes.txt"}, false},
      {{"a.txt", "b.txt"}, DesktopParseStatus::Run, {"a.txt", "b.txt"}, false},
      {{"-"}, DesktopParseStatus::Run, {"-"}, false},
      {{"--", "--help", "-x"}, DesktopParseStatus::Run, {"--help", "-x"}, false},
      {{"--help"}, DesktopParseStatus::Help, {}, true},
      {{"-h", "a.txt"}, DesktopParseStatus::Help, {}, true},
      {{"--version"}, DesktopParseStatus::Version, {}, true},
      {{"--version", "--help"}, DesktopParseStatus::Help, {}, true},
      {{"-x"}, DesktopParseStatus::UsageError, {}, false},
      {{"a.txt", "--verbose"}, DesktopParseStatus::UsageError, {}, false},
      {{"--help", "--bogus"}, DesktopParseStatus::UsageError, {}, true},
  };
  for (const Row& r : rows) {
    std::string name;
    for (const std::string& a : r.args) name += "[" + a + "]";
    SCOPED_TRACE(name);
    DesktopCommandLine c = ParseDesktopCommandLine(r.args);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.files, r.files);
    EXPECT_EQ(AsksForHelpOrVersion(r.args), r.asksEarly);
    // An error text is present exactly when the status is UsageError.
    EXPECT_EQ(c.error.empty(), r.status != DesktopParseStatus::UsageError);
  }
  EXPECT_EQ(ParseDesktopCommandLine({"-q"}).error, "unknown option -q");
}

TEST(DesktopOptions, HelpSaysWhichFilesAreAccepted) {
  std::string help = DesktopHelpText("scribeplot");
  // Searching backwards from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(help.rfind("usage: scribeplot [FILE...]\n", 0), 0u);
  for (const char* part : {"65500 bytes", "CR LF, LF or CR", "UTF-8", "Windows-1252", "--version", "--help"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}

}  // namespace
