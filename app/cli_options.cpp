#include "app/cli_options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "output/image_formats.h"

namespace {

// A whole decimal number that is the entire text (no sign, no blanks).
std::optional<uint32_t> WholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

std::optional<bool> OnOff(const std::string& text) {
  if (text == "on") return true;
  if (text == "off") return false;
  return std::nullopt;
}

}  // namespace

std::optional<float> ParseCliReal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.data();
  if (*begin == '+') ++begin;  // from_chars takes no plus sign
  double value = 0.0;
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  float stored = static_cast<float>(value);
  if (!std::isfinite(stored)) return std::nullopt;
  return stored;
}

std::optional<CliIntPair> ParseCliIntPair(const std::string& text, char separator, uint16_t min,
                                          uint16_t max, bool allowSingle) {
  std::vector<std::string> parts = Split(text, separator);
  if (parts.size() == 1 && !allowSingle) return std::nullopt;
  if (parts.size() > 2) return std::nullopt;
  uint16_t values[2] = {};
  for (size_t i = 0; i < parts.size(); ++i) {
    std::optional<uint32_t> n = WholeNumber(parts[i]);
    if (!n || *n < min || *n > max) return std::nullopt;
    values[i] = static_cast<uint16_t>(*n);
  }
  if (parts.size() == 1) values[1] = values[0];
  return CliIntPair{values[0], values[1]};
}

std::optional<CliRealPair> ParseCliRealPair(const std::string& text, char separator,
                                            bool positive) {
  std::vector<std::string> parts = Split(text, separator);
  if (parts.size() != 2) return std::nullopt;
  std::optional<float> a = ParseCliReal(Trim(parts[0]));
  std::optional<float> b = ParseCliReal(Trim(parts[1]));
  if (!a || !b) return std::nullopt;
  if (positive && (*a <= 0.0f || *b <= 0.0f)) return std::nullopt;
  return CliRealPair{*a, *b};
}

std::optional<CliColor> ParseCliColor(const std::string& text) {
  std::vector<std::string> parts = Split(text, ',');
  if (parts.size() != 3) return std::nullopt;
  uint8_t values[3] = {};
  for (int i = 0; i < 3; ++i) {
    std::optional<uint32_t> n = WholeNumber(Trim(parts[i]));
    if (!n || *n > 255) return std::nullopt;
    values[i] = static_cast<uint8_t>(*n);
  }
  return CliColor{values[0], values[1], values[2]};
}

std::optional<std::vector<CliLineRange>> ParseCliLines(const std::string& text) {
  std::vector<CliLineRange> ranges;
  for (const std::string& rawPart : Split(text, ',')) {
    std::string part = Trim(rawPart);
    size_t dash = part.find('-');
    std::optional<uint32_t> first, last;
    if (dash == std::string::npos) {
      first = last = WholeNumber(part);
    } else {
      first = WholeNumber(part.substr(0, dash));
      last = WholeNumber(part.substr(dash + 1));
    }
    if (!first || !last || *first < 1 || *last > 65535 || *first > *last) return std::nullopt;
    ranges.push_back({static_cast<uint16_t>(*first), static_cast<uint16_t>(*last)});
  }
  return ranges;
}

bool CliLinesContain(const std::vector<CliLineRange>& ranges, uint32_t number) {
  for (const CliLineRange& range : ranges)
    if (number >= range.first && number <= range.last) return true;
  return false;
}

CliParseResult ParseCliOptions(const std::vector<std::string>& args) {
  CliParseResult result;
  CliOptions& o = result.options;
  auto fail = [&result](const std::string& message) {
    result.status = CliParseStatus::UsageError;
    result.error = message;
    return result;
  };

  // Options that take a value: each stores it, or returns false when the
  // value is not one of its kind.
  using Setter = std::function<bool(const std::string&)>;
  const std::map<std::string, Setter> valued = {
      {"-o", [&](const std::string& v) { o.imageFile = v; return !v.empty(); }},
      {"--output", [&](const std::string& v) { o.imageFile = v; return !v.empty(); }},
      {"--settings", [&](const std::string& v) { o.settingsFile = v; return !v.empty(); }},
      {"--lines",
       [&](const std::string& v) {
         auto lines = ParseCliLines(v);
         if (lines) o.lines = *lines;
         return lines.has_value();
       }},
      {"--font", [&](const std::string& v) { o.fontFamily = v; return !v.empty() && v.size() < 32; }},
      {"--font-size",
       [&](const std::string& v) {
         auto n = WholeNumber(v);
         o.fontPoints.reset();
         if (n && *n >= 1 && *n <= 999) o.fontPoints = static_cast<int16_t>(*n);
         return o.fontPoints.has_value();
       }},
      {"--weight",
       [&](const std::string& v) {
         auto n = WholeNumber(v);
         o.fontWeight.reset();
         if (n && *n >= 100 && *n <= 900) o.fontWeight = static_cast<int16_t>(*n);
         return o.fontWeight.has_value();
       }},
      {"--dpi", [&](const std::string& v) { return bool(o.saveDpi = ParseCliIntPair(v, 'x', 1, 65535, true)); }},
      {"--print-dpi", [&](const std::string& v) { return bool(o.printDpi = ParseCliIntPair(v, 'x', 1, 65535, true)); }},
      {"--logical-dpi", [&](const std::string& v) { return bool(o.logicalDpi = ParseCliIntPair(v, 'x', 1, 32767, true)); }},
      {"--screen-pixels", [&](const std::string& v) { return bool(o.screenPixels = ParseCliIntPair(v, 'x', 1, 32767, false)); }},
      {"--screen-size", [&](const std::string& v) { return bool(o.screenSize = ParseCliRealPair(v, 'x', true)); }},
      {"--depth",
       [&](const std::string& v) {
         auto n = WholeNumber(v);
         o.depth.reset();
         if (n && (*n == 1 || *n == 4 || *n == 8 || *n == 24)) o.depth = static_cast<uint16_t>(*n);
         return o.depth.has_value();
       }},
      {"--text-color", [&](const std::string& v) { return bool(o.textColor = ParseCliColor(v)); }},
      {"--background", [&](const std::string& v) { return bool(o.background = ParseCliColor(v)); }},
      {"--page-sizing", [&](const std::string& v) { return bool(o.pageSizing = OnOff(v)); }},
      {"--page-width", [&](const std::string& v) { return bool(o.pageWidth = ParseCliReal(v)); }},
      {"--margins", [&](const std::string& v) { return bool(o.margins = ParseCliRealPair(v, ',', false)); }},
      {"--enlarge",
       [&](const std::string& v) {
         o.enlargeScale.reset();
         if (v == "scale") o.enlargeScale = true;
         if (v == "pad") o.enlargeScale = false;
         return o.enlargeScale.has_value();
       }},
      {"--reduce",
       [&](const std::string& v) {
         o.reduceScale.reset();
         if (v == "scale") o.reduceScale = true;
         if (v == "truncate") o.reduceScale = false;
         return o.reduceScale.has_value();
       }},
      {"--stretch", [&](const std::string& v) { return bool(o.stretch = OnOff(v)); }},
      {"--max-error", [&](const std::string& v) { return bool(o.maxErrorPercent = ParseCliReal(v)); }},
  };

  bool help = false, version = false, optionsEnded = false;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      version = true;
      continue;
    }
    if (arg == "--info") {
      o.info = true;
      continue;
    }
    if (arg == "--italic") {
      o.italic = true;
      continue;
    }
    if (arg == "--no-settings") {
      o.noSettings = true;
      continue;
    }
    std::string name = arg, value;
    bool inlineValue = false;
    size_t equals = arg.find('=');
    if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      inlineValue = true;
    } else if (arg.rfind("-o", 0) == 0 && arg.size() > 2) {
      name = "-o";
      value = arg.substr(2);
      inlineValue = true;
    }
    auto option = valued.find(name);
    if (option == valued.end()) return fail("unknown option " + name);
    if (!inlineValue) {
      if (i + 1 >= args.size()) return fail("option " + name + " needs a value");
      value = args[++i];
    }
    if (!option->second(value)) return fail("invalid value for " + name + ": '" + value + "'");
  }

  if (help) {
    result.status = CliParseStatus::Help;
    return result;
  }
  if (version) {
    result.status = CliParseStatus::Version;
    return result;
  }
  if (positional.empty()) return fail("no text file given");
  if (positional.size() > 1) return fail("more than one text file given: '" + positional[1] + "'");
  o.textFile = positional[0];
  if (o.info && !o.imageFile.empty()) return fail("give either -o IMAGE or --info, not both");
  if (!o.info && o.imageFile.empty()) return fail("give -o IMAGE or --info");
  if (o.noSettings && o.settingsFile) return fail("give either --settings FILE or --no-settings");
  result.status = CliParseStatus::Run;
  return result;
}

std::string CliUsageText(const std::string& programName) {
  return "usage: " + programName + " [OPTIONS] TEXTFILE -o IMAGE\n"
         "       " + programName + " [OPTIONS] TEXTFILE --info\n"
         "Try '" + programName + " --help' for the options.\n";
}

namespace {

// The extensions Save knows, from the table of formats, as the lines of the
// help below "-o": "(.bmp, .dib, .pcx, .png)", broken after a comma before
// the 80th column.
std::string OutputExtensionLines() {
  const std::string indent(25, ' ');
  const std::string list = "(" + ImageExtensionList(", ", ", ") + ")";
  std::string out, line = indent;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(", ", at);
    std::string piece = end == std::string::npos ? list.substr(at) : list.substr(at, end + 1 - at);
    if (line.size() > indent.size() && line.size() + 1 + piece.size() > 79) {
      out += line + "\n";
      line = indent;
    }
    line += (line.size() > indent.size() ? " " : "") + piece;
    at = end == std::string::npos ? list.size() : end + 2;
  }
  return out + line + "\n";
}

}  // namespace

std::string CliHelpText(const std::string& programName) {
  return "usage: " + programName + " [OPTIONS] TEXTFILE -o IMAGE\n"
         "       " + programName + " [OPTIONS] TEXTFILE --info\n"
         "\n"
         "Renders selected lines of a text file (less than 65500 bytes) into an image,\n"
         "exactly as Scribeplot's Save does, or prints the figures of its size windows.\n"
         "No display is needed. Lines may end with CR LF, LF or CR; a text that is valid\n"
         "UTF-8 is read as UTF-8, any other as Windows-1252; figures count characters.\n"
         "\n"
         "Output:\n"
         "  -o, --output IMAGE     write IMAGE; its type follows its extension\n" +
         OutputExtensionLines() +
         "  --info                 print the figures as one JSON object on standard output;\n"
         "                         its \"problems\" list the messages Save would show before\n"
         "                         writing (an image too large, a page setup without room,\n"
         "                         a blank image), [] when it would go on\n"
         "\n"
         "Settings (each option below overrides the settings file; the file is never\n"
         "written):\n"
         "  --settings FILE        read FILE instead of your own settings file,\n"
         "                         $XDG_CONFIG_HOME/scribeplot/scrplot.ini (by default\n"
         "                         ~/.config/scribeplot/scrplot.ini); a FILE that cannot\n"
         "                         be read is a usage error\n"
         "  --no-settings          read no settings file (the defaults of a first run)\n"
         "\n"
         "Text and font:\n"
         "  --lines LIST           1-based line numbers and ranges, comma separated\n"
         "                         (1-20,25); default: every line\n"
         "  --font FAMILY          the list font's family (default: FixedSys, which is\n"
         "                         the system's monospace font)\n"
         "  --font-size POINTS     the list font's size in points, as the font dialog sets\n"
         "                         it (default: the list font of a new start, height 12)\n"
         "  --weight N             the font's weight, 100 to 900, as the font dialog's\n"
         "                         style sets it: 400 regular, 700 bold (default 400)\n"
         "  --italic               the font's italic or oblique style\n"
         "\n"
         "Resolutions and the screen:\n"
         "  --dpi X[xY]            save resolution in dots per inch\n"
         "  --print-dpi X[xY]      print resolution\n"
         "  --logical-dpi X[xY]    the screen's logical resolution (default 96)\n"
         "  --screen-pixels WxH    the screen's size in pixels (default 1024x768)\n"
         "  --screen-size WxH      the screen's measured size in inches (calibration)\n"
         "\n"
         "Colours:\n"
         "  --depth 1|4|8|24       bits per pixel; at 1 every colour but black becomes white\n"
         "  --text-color R,G,B     text colour, components 0 to 255\n"
         "  --background R,G,B     background colour\n"
         "\n"
         "Page setup:\n"
         "  --page-sizing on|off   map the text onto the page width between the margins\n"
         "  --page-width IN        total page width in inches\n"
         "  --margins L,R          left and right margins in inches\n"
         "  --enlarge scale|pad    text narrower than the margins: scale up, or pad blanks\n"
         "  --reduce scale|truncate  text wider than the margins: scale down, or cut it\n"
         "  --stretch on|off       stretch or shrink the text to the exact size when the\n"
         "                         font's size error is above the limit\n"
         "  --max-error PERCENT    the tolerated font size error in percent\n"
         "\n"
         "  -h, --help             show this text\n"
         "  --version              show the version\n"
         "\n"
         "Exit status: 0 on success; 1 when Scribeplot would show a failure message\n"
         "(printed on standard error as its title, a colon and its text), such as an\n"
         "image that cannot be made or a file not written; 2 for a usage error. A file\n"
         "that cannot be written whole leaves an older one of the same name as it was.\n";
}
