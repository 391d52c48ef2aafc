// The desktop program's command line: `scribeplot [FILE...]`, --help and
// --version. Qt takes its own options (-platform, -style, ...) first.
#pragma once

#include <string>
#include <vector>

enum class DesktopParseStatus { Run, Help, Version, UsageError };

struct DesktopCommandLine {
  DesktopParseStatus status = DesktopParseStatus::Run;
  std::vector<std::string> files;  // in the order given
  std::string error;               // for UsageError
};

// Parses the arguments after the program's name. "--" ends the options;
// "-" alone and everything after "--" are file names.
DesktopCommandLine ParseDesktopCommandLine(const std::vector<std::string>& args);
// True when the arguments ask for --help or --version: answered before a
// display is opened.
bool AsksForHelpOrVersion(const std::vector<std::string>& args);

std::string DesktopUsageText(const std::string& programName);
std::string DesktopHelpText(const std::string& programName);
