// The command line of scribeplot-render: what it may say, and how it is read.
//
// Pure functions over the words of the command line; nothing here touches
// the program's state. The front end (app/render_cli.cpp) applies the result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A pair of whole numbers given as X or XxY (a lone X stands for both).
struct CliIntPair {
  uint16_t x = 0, y = 0;
};
struct CliRealPair {
  float x = 0.0f, y = 0.0f;
};
// One range of 1-based line numbers, first <= last.
struct CliLineRange {
  uint16_t first = 0, last = 0;
};
struct CliColor {
  uint8_t red = 0, green = 0, blue = 0;
};

// The rating levels, worst first, as --require names them.
enum class CliRating : int { Red = 0, Yellow = 1, DarkGreen = 2, Green = 3 };
// --require: the least each indicator may show; either may be left out.
struct CliRequire {
  std::optional<CliRating> size, quality;
};

// The name "-": standard input as the text file, standard output as -o.
inline constexpr const char* kCliStandardStream = "-";

struct CliOptions {
  std::string textFile;                // the first of textFiles
  std::vector<std::string> textFiles;  // every TEXTFILE, in the order given
  std::string imageFile;  // -o; empty with --info. With several text files a
                          // folder (ending in '/', or one that exists) or a
                          // pattern holding {name} or {n}
  bool info = false;
  std::optional<uint16_t> format;  // --format: the file type of the table of formats

  std::optional<unsigned> jobs;  // --jobs: files rendered at once (default: the processors)

  std::optional<CliRequire> require;
  std::optional<std::string> fontFile;  // --font-file: no font matching at all
  std::optional<int> fontIndex;         // --font-index: the face in the file (default 0)

  std::optional<std::string> settingsFile;
  bool noSettings = false;

  std::vector<CliLineRange> lines;  // empty: every line

  std::optional<std::string> fontFamily;
  std::optional<int16_t> fontPoints;
  std::optional<int16_t> fontWeight;  // 100 (thin) to 900 (black); 400 normal, 700 bold
  bool italic = false;

  std::optional<CliIntPair> saveDpi, printDpi, logicalDpi, screenPixels;
  std::optional<CliRealPair> screenSize;  // inches

  std::optional<uint16_t> depth;
  std::optional<uint16_t> tiffCompression;  // TIFF_G4 and the others of state/ids.h
  std::optional<CliColor> textColor, background;

  std::optional<bool> pageSizing;
  std::optional<float> pageWidth;       // inches
  std::optional<CliRealPair> margins;   // left, right, inches
  // A page width or margin given as "Npx": that many pixels at the save
  // resolution (the inch figure above is then 0).
  std::optional<uint16_t> pageWidthPixels, leftMarginPixels, rightMarginPixels;
  std::optional<bool> enlargeScale;     // true: scale, false: pad
  std::optional<bool> reduceScale;      // true: scale, false: truncate
  bool reduceWrap = false;              // --reduce wrap (reduceScale is then unset)
  std::optional<bool> stretch;
  std::optional<float> maxErrorPercent;
  // --page-height: pages of at most this height (inches, or pixels at the
  // save resolution), each ending after a whole line. Above 0.
  std::optional<float> pageHeight;
  std::optional<uint16_t> pageHeightPixels;
};

enum class CliParseStatus { Run, Help, Version, UsageError };

struct CliParseResult {
  CliParseStatus status = CliParseStatus::UsageError;
  CliOptions options;
  std::string error;  // for UsageError: what was wrong, one line
};

// Reads the arguments after the program name. Options may come before or
// after TEXTFILE, as "--name value" or "--name=value"; "--" ends the options.
CliParseResult ParseCliOptions(const std::vector<std::string>& args);

// The image name -o gives for text file number n (from 1) of a run: in a
// folder, FOLDER/NAME.EXT (NAME the text's file name without its extension,
// "stdin" for "-"; EXT the --format's, else png); else the pattern with
// {name} and {n} put in.
std::string CliImageName(const CliOptions& options, bool outputIsFolder, const std::string& textFile,
                         size_t n);

// The file type an image name is written as: --format, else the type its
// extension names; nothing for "-" without --format (the parse gives it
// png) or a name of no known type.
std::optional<uint16_t> CliImageType(const CliOptions& options, const std::string& image);
// The type a stream is written in without --format (PNG).
uint16_t CliStreamType();
// The name of page n (from 1) of an image written in pages one file each:
// "-N" put before the extension of the file's name (after its last '/'),
// or after a name without one: "out/notes.png" -> "out/notes-2.png".
std::string CliPageName(const std::string& image, size_t n);

// Parsers of the single values, shared with the tests. Each returns nothing
// when the text is not a value of its kind.
std::optional<CliIntPair> ParseCliIntPair(const std::string& text, char separator, uint16_t min,
                                          uint16_t max, bool allowSingle);
std::optional<CliRealPair> ParseCliRealPair(const std::string& text, char separator,
                                            bool positive);
std::optional<float> ParseCliReal(const std::string& text);
// A page length: inches as ParseCliReal reads them, or a whole number of
// pixels followed by "px" (in `pixels`, with inches 0).
struct CliLength {
  float inches = 0.0f;
  std::optional<uint16_t> pixels;
};
std::optional<CliLength> ParseCliLength(const std::string& text);
std::optional<CliColor> ParseCliColor(const std::string& text);
std::optional<std::vector<CliLineRange>> ParseCliLines(const std::string& text);
// "size=COLOUR,quality=COLOUR", either part optional (not both); a colour is
// green, dark-green (or "dark green"), yellow or red.
std::optional<CliRequire> ParseCliRequire(const std::string& text);
// A rating's name as --require and --info name it: "red" ... "dark green".
const char* CliRatingName(CliRating rating);

// True when 1-based line `number` is named by one of the ranges.
bool CliLinesContain(const std::vector<CliLineRange>& ranges, uint32_t number);

// The two synopsis lines and a pointer to --help (shown with a usage error).
std::string CliUsageText(const std::string& programName);
// Every option with its meaning (--help).
std::string CliHelpText(const std::string& programName);
