/*
 * Turns the desktop program's arguments into a status, a file list and an error text, and builds
 * the usage and help texts. The caller scans with AsksForHelpOrVersion first and parses early only
 * if that is true; it parses again once Qt has taken its options. No state is kept between calls.
 */
#include "app/desktop_options.h"

DesktopCommandLine ParseDesktopCommandLine(const std::vector<std::string>& args) {
  DesktopCommandLine result;
  bool help = false, version = false, optionsEnded = false;
  for (const std::string& arg : args) {
    // The empty test must come before arg[0]; an empty argument counts as a file name. In "--
    // --help" the second argument lands in files, as optionsEnded is already set.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      result.files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else {
      // The first unknown option ends the parse, even after --help: "--help -x" gives UsageError.
      result.status = DesktopParseStatus::UsageError;
      result.error = "unknown option " + arg;
      result.files.clear();
      return result;
    }
  }
  // Help wins over version in either order.
  if (help) result.status = DesktopParseStatus::Help;
  else if (version) result.status = DesktopParseStatus::Version;
  if (result.status != DesktopParseStatus::Run) result.files.clear();
  return result;
}

// True does not mean the parse will agree: "-platform offscreen --help" gives true here, but the
// parse stops at -platform with UsageError, so the caller goes on to start Qt.
bool AsksForHelpOrVersion(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "-h" || arg == "--help" || arg == "--version") return true;
  }
  return false;
}

std::string DesktopUsageText(const std::string& programName) {
  return "usage: " + programName + " [FILE...]\n"
         "Try '" + programName + " --help' for more.\n";
}

std::string DesktopHelpText(const std::string& programName) {
  return "usage: " + programName + " [FILE...]\n"
         "\n"
         "Scribeplot turns selected lines of a text file into a raster image (.bmp, .dib,\n"
         ".pcx, .png, .tif, .tiff, .pbm or .ppm). FILE is loaded at start as a file\n"
         "dropped on the window would be (with several files, the first).\n"
         "\n"
         "A text file is accepted when it is a regular file of less than 65500 bytes.\n"
         "Its lines may end with CR LF, LF or CR. It is read as UTF-8 when it is valid\n"
         "UTF-8 (a leading byte-order mark is dropped), otherwise as Windows-1252.\n"
         "Lines longer than 255 characters are split; a tab becomes 8 blanks.\n"
         "\n"
         "When Scribeplot already runs for this user, FILE is handed to that copy,\n"
         "which takes it as a dropped file and comes forward, and this one ends;\n"
         "without FILE this copy says that only one copy may run.\n"
         "\n"
         "  -h, --help    show this text\n"
         "  --version     show the version\n"
         "  --            end of the options: what follows is a file name\n"
         "\n"
         "Qt's own options (-platform, -style, ...) are taken as well.\n";
}
