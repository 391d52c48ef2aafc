/*
 * Turns the words of a command line into a CliParseResult, and works out from the options which
 * name and file type an image gets. ParseCliOptions reads the words once from left to right; a
 * table maps each option that takes a value to a setter, which passes the text to one of the small
 * parsers and stores what comes back. Those parsers return nothing for text they cannot read in
 * full, and the first such failure ends the parse. Rules that involve two options are tested after
 * the last word, so they hold whatever order the options came in. Extensions and type numbers are
 * looked up in ImageFormats(), which the help text draws on as well.
 */
#include "app/cli_options.h"

#include <cctype>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "output/image_formats.h"
#include "state/ids.h"
#include "state/page_pixels.h"

namespace {

// A whole decimal number that is the entire text (no sign, no blanks).
std::optional<uint32_t> WholeNumber(const std::string& text) {
  // Nine digits reach at most 999999999, which fits uint32_t, so the conversion below cannot
  // overflow. The limit counts characters: ten digits are refused even when leading zeros make the
  // value small.
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "12x" converts to 12 without an
  // error; comparing `end` with the end of the text is what refuses it.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Removes blanks and tabs at both ends only. Blanks inside stay, so "1 2" still fails as a number
// later on.
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part. The
// result thus has at least one element, and a stray separator shows up as an empty part that the
// number parsers refuse.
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

// Only these two lower-case words count; "ON" or "1" gives nothing.
std::optional<bool> OnOff(const std::string& text) {
  if (text == "on") return true;
  if (text == "off") return false;
  return std::nullopt;
}

// The type a name's own extension gives: none for "-" or an extension of no
// format.
std::optional<uint16_t> NamedType(const std::string& image) {
  std::optional<uint16_t> named;
  if (image == kCliStandardStream) return named;
  const size_t slash = image.rfind('/'), dot = image.rfind('.');
  // The dot has to come after the last slash, or the folder in "out.d/notes" would lend its
  // ".d/notes" as an extension.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    std::string extension = image.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char first. Lowering the case lets "A.PNG" match "png".
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A slot in `extensions` can be null, so each is tested before the comparison.
    for (const ImageFormat& f : ImageFormats())
      for (const char* e : f.extensions)
        if (e && extension == e) named = f.type;
  }
  return named;
}

}  // namespace

// --format goes first. ParseCliOptions has already refused one that contradicts the extension of
// -o, so the order matters mainly for names without a known extension.
std::optional<uint16_t> CliImageType(const CliOptions& options, const std::string& image) {
  return options.format ? options.format : NamedType(image);
}

// Finds the type through the table instead of naming a constant. This needs "png" to be the first
// extension of its row; without such a row the result is 0.
uint16_t CliStreamType() {
  uint16_t type = 0;
  for (const ImageFormat& f : ImageFormats())
    if (std::string(f.extensions[0]) == "png") type = f.type;
  return type;
}

std::string CliPageName(const std::string& image, size_t n) {
  const size_t slash = image.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  // A dot in a folder's name is also at or before `base` and so is no extension: for "out.d/notes"
  // the slash is at 5, `base` is 6 and the dot is at 3, which gives "out.d/notes-2" for page 2.
  size_t dot = image.rfind('.');
  // A leading dot starts a hidden name, no extension.
  if (dot == std::string::npos || dot <= base) dot = image.size();
  return image.substr(0, dot) + "-" + std::to_string(n) + image.substr(dot);
}

// Accepts a sign and an exponent and leaves the range to the caller: a negative number is a valid
// result here. from_chars ignores the locale, so the decimal sign is a point everywhere.
std::optional<float> ParseCliReal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.data();
  if (*begin == '+') ++begin;  // from_chars takes no plus sign
  double value = 0.0;
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The text is read as a double and then narrowed, so "1e39" is a good double but too large for a
  // float. The finite test refuses it, along with "inf" and "nan", which from_chars accepts as
  // words.
  float stored = static_cast<float>(value);
  if (!std::isfinite(stored)) return std::nullopt;
  return stored;
}

// A text that ends in "px" but fails the other tests, such as "px" alone or "5 px", falls through
// to ParseCliReal, which refuses it because of the letters.
std::optional<CliLength> ParseCliLength(const std::string& text) {
  CliLength length;
  // No blanks on the command line: "576px" exactly.
  if (text.size() > 2 && text.compare(text.size() - 2, 2, "px") == 0 &&
      text.find_first_of(" \t") == std::string::npos) {
    // `inches` keeps its 0 in this form, so whoever uses a CliLength has to look at `pixels`
    // first; 0 inches alone does not tell the two forms apart.
    length.pixels = ParsePixelLength(text.c_str());
    if (!length.pixels) return std::nullopt;
    return length;
  }
  std::optional<float> inches = ParseCliReal(text);
  // Zero and negative inches pass. An option that cannot take them tests for itself, as
  // --page-height does.
  if (!inches) return std::nullopt;
  length.inches = *inches;
  return length;
}

// With 'x' as separator, "300x600" gives {300, 600} and a lone "300" gives {300, 300} if
// `allowSingle` is set. "300x" splits into "300" and an empty part, which WholeNumber refuses.
// Blanks are not trimmed.
std::optional<CliIntPair> ParseCliIntPair(const std::string& text, char separator, uint16_t min,
                                          uint16_t max, bool allowSingle) {
  std::vector<std::string> parts = Split(text, separator);
  if (parts.size() == 1 && !allowSingle) return std::nullopt;
  if (parts.size() > 2) return std::nullopt;
  uint16_t values[2] = {};
  for (size_t i = 0; i < parts.size(); ++i) {
    std::optional<uint32_t> n = WholeNumber(parts[i]);
    if (!n || *n < min || *n > max) return std::nullopt;
    // Lossless, because `max` is itself a uint16_t and the value was just tested against it.
    values[i] = static_cast<uint16_t>(*n);
  }
  if (parts.size() == 1) values[1] = values[0];
  return CliIntPair{values[0], values[1]};
}

// Both numbers are required, and unlike in ParseCliIntPair blanks around them are dropped.
std::optional<CliRealPair> ParseCliRealPair(const std::string& text, char separator,
                                            bool positive) {
  std::vector<std::string> parts = Split(text, separator);
  if (parts.size() != 2) return std::nullopt;
  std::optional<float> a = ParseCliReal(Trim(parts[0]));
  std::optional<float> b = ParseCliReal(Trim(parts[1]));
  if (!a || !b) return std::nullopt;
  // The test sees the stored floats, not the text: "1e-60" is above 0 as written but becomes 0 as
  // a float, and is refused.
  if (positive && (*a <= 0.0f || *b <= 0.0f)) return std::nullopt;
  return CliRealPair{*a, *b};
}

// Exactly three parts from 0 to 255, with blanks allowed around each: "255, 0,0" is read,
// "256,0,0" and "255,0" are not.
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

// "1-20,25" gives {1, 20} and {25, 25}. Ranges stay in the order given and may overlap. An empty
// text fails on its one empty part, so a successful result holds at least one range; that matters
// because an empty list in CliOptions stands for every line.
std::optional<std::vector<CliLineRange>> ParseCliLines(const std::string& text) {
  std::vector<CliLineRange> ranges;
  for (const std::string& rawPart : Split(text, ',')) {
    std::string part = Trim(rawPart);
    size_t dash = part.find('-');
    std::optional<uint32_t> first, last;
    if (dash == std::string::npos) {
      first = last = WholeNumber(part);
    } else {
      // Cuts at the first dash. "5-" and "-5" leave an empty side and "1-2-3" leaves "2-3" as the
      // last number; WholeNumber refuses them all. Blanks beside the dash are refused too, since
      // only the whole part was trimmed.
      first = WholeNumber(part.substr(0, dash));
      last = WholeNumber(part.substr(dash + 1));
    }
    // Testing `last` against 65535 covers `first` as well, because `first` may not be larger; both
    // casts below rely on it. A reversed range such as "20-1" is refused, not swapped.
    if (!first || !last || *first < 1 || *last > 65535 || *first > *last) return std::nullopt;
    ranges.push_back({static_cast<uint16_t>(*first), static_cast<uint16_t>(*last)});
  }
  return ranges;
}

std::optional<CliRequire> ParseCliRequire(const std::string& text) {
  CliRequire require;
  for (const std::string& rawPart : Split(text, ',')) {
    std::string part = Trim(rawPart);
    size_t equals = part.find('=');
    // This also catches the empty part that a trailing comma leaves.
    if (equals == std::string::npos) return std::nullopt;
    std::string name = Trim(part.substr(0, equals)), colour = Trim(part.substr(equals + 1));
    std::optional<CliRating> rating;
    if (colour == "green") rating = CliRating::Green;
    // The spelling with a blank is the one CliRatingName returns, so a rating printed by the
    // program can be given back to it.
    if (colour == "dark-green" || colour == "dark green" || colour == "darkgreen")
      rating = CliRating::DarkGreen;
    if (colour == "yellow") rating = CliRating::Yellow;
    if (colour == "red") rating = CliRating::Red;
    if (!rating) return std::nullopt;
    // Points at the field to fill, so that the test for a repeated name and the assignment are
    // written once for both indicators.
    std::optional<CliRating>* slot = name == "size" ? &require.size
                                     : name == "quality" ? &require.quality
                                                         : nullptr;
    if (!slot || slot->has_value()) return std::nullopt;  // unknown, or named twice
    *slot = rating;
  }
  if (!require.size && !require.quality) return std::nullopt;
  return require;
}

// The names are string literals, so the caller may keep the pointer and must not free it.
const char* CliRatingName(CliRating rating) {
  switch (rating) {
    case CliRating::Red: return "red";
    case CliRating::Yellow: return "yellow";
    case CliRating::DarkGreen: return "dark green";
    case CliRating::Green: return "green";
  }
  // Reached only by a value that is none of the enumerators, and answers with the worst rating.
  return "red";
}

// An empty list contains no line, while an empty `lines` in CliOptions means every line. Callers
// therefore have to test for the empty list before asking here. Overlapping ranges do no harm, as
// the first match decides.
bool CliLinesContain(const std::vector<CliLineRange>& ranges, uint32_t number) {
  for (const CliLineRange& range : ranges)
    if (number >= range.first && number <= range.last) return true;
  return false;
}

// Works in three stages: read every word, answer --help or --version, then check how the options
// combine. The status starts as UsageError and becomes Run only at the very end.
CliParseResult ParseCliOptions(const std::vector<std::string>& args) {
  CliParseResult result;
  // The setters write through this reference straight into the result, so after an error the
  // options hold whatever was read up to then. They are meaningful only once the status is Run.
  CliOptions& o = result.options;
  // Returns a copy of the result, so a caller can write "return fail(...)" in one step.
  auto fail = [&result](const std::string& message) {
    result.status = CliParseStatus::UsageError;
    result.error = message;
    return result;
  };

  // Options that take a value: each stores it, or returns false when the
  // value is not one of its kind.
  using Setter = std::function<bool(const std::string&)>;
  // The setters hold references to locals of this call, so the table is built anew each time and
  // must not outlive it. An option given twice runs its setter twice, and the later value replaces
  // the earlier one.
  const std::map<std::string, Setter> valued = {
      {"-o", [&](const std::string& v) { o.imageFile = v; return !v.empty(); }},
      {"--output", [&](const std::string& v) { o.imageFile = v; return !v.empty(); }},
      {"--settings", [&](const std::string& v) { o.settingsFile = v; return !v.empty(); }},
      {"--lines",
       [&](const std::string& v) {
         // A second --lines replaces the first list; the two are not joined.
         auto lines = ParseCliLines(v);
         if (lines) o.lines = *lines;
         return lines.has_value();
       }},
      {"--font", [&](const std::string& v) { o.fontFamily = v; return !v.empty() && v.size() < 32; }},
      {"--font-size",
       [&](const std::string& v) {
         auto n = WholeNumber(v);
         // The reset makes has_value() speak for this value alone. Without it "--font-size 12
         // --font-size 0" would pass, because the 12 would still be stored when the 0 is judged.
         // The setters below that reset a field and then test it depend on the same order.
         o.fontPoints.reset();
         if (n && *n >= 1 && *n <= 999) o.fontPoints = static_cast<int16_t>(*n);
         return o.fontPoints.has_value();
       }},
      {"--weight",
       [&](const std::string& v) {
         auto n = WholeNumber(v);
         o.fontWeight.reset();
         // Any whole number in the range is taken, 450 as well as 400.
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
      {"--tiff-compression",
       [&](const std::string& v) {
         // Built on the first use and shared by later calls, which is sound because it captures
         // nothing from this call.
         static const std::map<std::string, uint16_t> kNames = {
             {"g4", TIFF_G4},         {"g3", TIFF_G3}, {"g3-2d", TIFF_G3_2D},
             {"deflate", TIFF_DEFLATE}, {"lzw", TIFF_LZW}, {"none", TIFF_NONE}};
         auto it = kNames.find(v);
         o.tiffCompression.reset();
         if (it != kNames.end()) o.tiffCompression = it->second;
         return o.tiffCompression.has_value();
       }},
      {"--text-color", [&](const std::string& v) { return bool(o.textColor = ParseCliColor(v)); }},
      {"--background", [&](const std::string& v) { return bool(o.background = ParseCliColor(v)); }},
      {"--page-sizing", [&](const std::string& v) { return bool(o.pageSizing = OnOff(v)); }},
      {"--page-width",
       [&](const std::string& v) {
         o.pageWidth.reset();
         o.pageWidthPixels.reset();
         std::optional<CliLength> length = ParseCliLength(v);
         if (!length) return false;
         // Both fields are written together so that the last value wins entirely: "576px" stores 0
         // inches and a pixel count, and a later "8" stores 8 inches and empties the pixel count.
         o.pageWidth = length->inches;
         o.pageWidthPixels = length->pixels;
         return true;
       }},
      {"--margins",
       [&](const std::string& v) {
         o.margins.reset();
         o.leftMarginPixels.reset();
         o.rightMarginPixels.reset();
         std::vector<std::string> parts = Split(v, ',');
         if (parts.size() != 2) return false;
         std::optional<CliLength> left = ParseCliLength(Trim(parts[0]));
         std::optional<CliLength> right = ParseCliLength(Trim(parts[1]));
         if (!left || !right) return false;
         // Each side has its own unit. "1,96px" stores the margins as {1, 0} with the pixel field
         // set for the right side only, so a 0 here has to be read together with that field.
         o.margins = CliRealPair{left->inches, right->inches};
         o.leftMarginPixels = left->pixels;
         o.rightMarginPixels = right->pixels;
         return true;
       }},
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
         // Assigned on every call, so a later "--reduce scale" takes back an earlier "--reduce
         // wrap". At most one of `reduceWrap` and `reduceScale` is set afterwards.
         o.reduceWrap = v == "wrap";
         if (v == "scale") o.reduceScale = true;
         if (v == "truncate") o.reduceScale = false;
         // "wrap" leaves `reduceScale` empty, so success has to look at both fields.
         return o.reduceScale.has_value() || o.reduceWrap;
       }},
      {"--stretch", [&](const std::string& v) { return bool(o.stretch = OnOff(v)); }},
      {"--page-height",
       [&](const std::string& v) {
         o.pageHeight.reset();
         o.pageHeightPixels.reset();
         // ParseCliLength accepts "-1" as inches, so being a length is not enough here and the
         // sign is tested as well.
         std::optional<CliLength> length = ParseCliLength(v);
         // A page holds at least a row: 0 and less are no height.
         if (!length || (length->pixels ? *length->pixels == 0 : !(length->inches > 0.0f))) return false;
         o.pageHeight = length->inches;
         o.pageHeightPixels = length->pixels;
         return true;
       }},
      {"--max-error", [&](const std::string& v) { return bool(o.maxErrorPercent = ParseCliReal(v)); }},
      {"--format",
       [&](const std::string& v) {
         o.format.reset();
         // The comparison is exact, so "PNG" is refused here although NamedType accepts it as a
         // file's extension. Any extension listed for a format selects that format.
         for (const ImageFormat& f : ImageFormats())
           for (const char* extension : f.extensions)
             if (extension && v == extension) o.format = f.type;
         return o.format.has_value();
       }},
      {"--require", [&](const std::string& v) { return bool(o.require = ParseCliRequire(v)); }},
      {"--jobs",
       [&](const std::string& v) {
         auto n = WholeNumber(v);
         o.jobs.reset();
         // 0 is refused and not read as a default; leaving the option out is what leaves `jobs`
         // empty.
         if (n && *n >= 1 && *n <= 1024) o.jobs = static_cast<unsigned>(*n);
         return o.jobs.has_value();
       }},
      {"--font-file", [&](const std::string& v) { o.fontFile = v; return !v.empty(); }},
      {"--font-index",
       [&](const std::string& v) {
         auto n = WholeNumber(v);
         o.fontIndex.reset();
         // 0 is a valid index, so the field is an optional and "not given" stays distinct from
         // "the first face".
         if (n && *n <= 65535) o.fontIndex = static_cast<int>(*n);
         return o.fontIndex.has_value();
       }},
  };

  bool help = false, version = false, optionsEnded = false;
  std::vector<std::string> positional;
  // Counts by index because an option may take the next word as its value and step over it.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is a file name, the standard stream, and not an option. After "--" every word
    // lands here, even one that starts with a dash.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.push_back(arg);
      continue;
    }
    // Only the first "--" is dropped. A second one is caught by the test above and counts as a
    // file name.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // This flag and those below must match the whole word. "--info=1" matches none of them,
    // reaches the table under the name "--info" and is reported as unknown.
    if (arg == "-h" || arg == "--help") {
      help = true;
      continue;
    }
    if (arg == "--version" || arg == "-V") {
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
    // Splits at the first '=' only, so "--require=size=green" gives the name "--require" and the
    // value "size=green". The split is for names with two dashes; a value may also be joined to
    // "-o", as in "-oout.png".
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
      // Takes the next word whatever it looks like. That is what lets "-o -" and "--max-error -1"
      // work, and it also means that "-o --info" names an image called "--info".
      value = args[++i];
    }
    if (!option->second(value)) return fail("invalid value for " + name + ": '" + value + "'");
  }

  // Answered after all words were read but before the combinations are checked: "--help" needs no
  // text file, yet an unknown option anywhere on the line is still an error. Help wins over
  // version when both are given.
  if (help) {
    result.status = CliParseStatus::Help;
    return result;
  }
  if (version) {
    result.status = CliParseStatus::Version;
    return result;
  }
  if (positional.empty()) return fail("no text file given");
  o.textFiles = positional;
  o.textFile = positional[0];
  // Standard input can be read to its end only once, so a second "-" would have nothing left to
  // read.
  if (std::count(positional.begin(), positional.end(), kCliStandardStream) > 1)
    return fail("standard input ('-') may be given once only");
  // Whether -o is a folder or a pattern is not decided here, as that can depend on what exists on
  // disk.
  if (positional.size() > 1 && o.imageFile == kCliStandardStream)
    return fail("several text files cannot all be written to standard output");
  if (o.info && !o.imageFile.empty()) return fail("give either -o IMAGE or --info, not both");
  // The setter refuses an empty -o, so an empty `imageFile` means that none was given. Past this
  // line exactly one of -o and --info is set.
  if (!o.info && o.imageFile.empty()) return fail("give -o IMAGE or --info");
  if (o.noSettings && o.settingsFile) return fail("give either --settings FILE or --no-settings");
  if (!o.imageFile.empty()) {
    // The type a name's own extension gives (none for "-").
    const std::string& image = o.imageFile;
    // For several files this looks at the pattern itself: "{name}.png" already has a type, so a
    // contradicting --format is refused before any file is rendered. A folder ending in '/' has
    // none.
    std::optional<uint16_t> named = NamedType(image);
    // Types are compared, not spellings, so two extensions of the same format agree.
    if (o.format && named && *named != *o.format)
      return fail("--format does not agree with the extension of '" + image + "'");
    // A stream has no extension to go by, so from here on `format` is set whenever the output is
    // "-".
    if (image == kCliStandardStream && !o.format) o.format = CliStreamType();
  }
  if (o.fontIndex && !o.fontFile) return fail("--font-index needs --font-file");
  if (o.fontFile && o.fontFamily) return fail("give either --font FAMILY or --font-file FILE");
  result.status = CliParseStatus::Run;
  return result;
}

// Depends on its arguments alone and does not look at the disk. Only the last part of the text's
// path is used, so "a/notes.txt" and "b/notes.txt" give the same name in a folder.
std::string CliImageName(const CliOptions& o, bool outputIsFolder, const std::string& textFile,
                         size_t n) {
  if (outputIsFolder) {
    std::string name = textFile == kCliStandardStream ? "stdin" : textFile;
    if (size_t slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    // Cuts the last extension only, "notes.tar.gz" becoming "notes.tar". The test for `dot > 0`
    // keeps a hidden name such as ".profile" from being cut down to nothing.
    if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    std::string extension = "png";
    // Uses the first extension of the format, whichever one --format was spelled with.
    for (const ImageFormat& f : ImageFormats())
      if (o.format && f.type == *o.format) extension = f.extensions[0];
    std::string folder = o.imageFile;
    // back() needs a folder name that is not empty. ParseCliOptions ensures that by refusing an
    // empty -o.
    if (folder.back() != '/') folder += '/';
    return folder + name + "." + extension;
  }
  std::string stem = textFile == kCliStandardStream ? "stdin" : textFile;
  if (size_t slash = stem.rfind('/'); slash != std::string::npos) stem = stem.substr(slash + 1);
  if (size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  std::string out;
  const std::string& pattern = o.imageFile;
  // Each branch moves `i` past what it has read. Text put in is not searched again, so a file
  // called "{n}.txt" keeps its braces. "out/{name}-{n}.png" with "docs/a.txt" as file 2 gives
  // "out/a-2.png", and a name without placeholders comes out unchanged.
  for (size_t i = 0; i < pattern.size();) {
    if (pattern.compare(i, 6, "{name}") == 0) {
      out += stem;
      i += 6;
    } else if (pattern.compare(i, 3, "{n}") == 0) {
      out += std::to_string(n);
      i += 3;
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

// CliHelpText opens with the same synopsis lines, so a change to them has to be made in both
// places.
std::string CliUsageText(const std::string& programName) {
  return "usage: " + programName + " [OPTIONS] TEXTFILE -o IMAGE\n"
         "       " + programName + " [OPTIONS] TEXTFILE --info\n"
         "       " + programName + " [OPTIONS] TEXTFILE... -o FOLDER/|PATTERN\n"
         "Try '" + programName + " --help' for the options.\n";
}

namespace {

// The extensions Save knows, from the table of formats, as the lines of the
// help below "-o": "(.bmp, .dib, .pcx, .png)", broken after a comma before
// the 80th column.
std::string OutputExtensionLines() {
  // The width of the column where the help text starts its descriptions; the two have to stay
  // equal for the lines to align.
  const std::string indent(25, ' ');
  const std::string list = "(" + ImageExtensionList(", ", ", ") + ")";
  std::string out, line = indent;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(", ", at);
    // The piece keeps its comma but not the blank after it, which is why `at` moves on by two
    // below.
    std::string piece = end == std::string::npos ? list.substr(at) : list.substr(at, end + 1 - at);
    // The added 1 is the blank before the piece: a line of 73 characters takes a piece of 5,
    // reaching 79, but not one of 6. A line that holds only the indent is never broken, so a very
    // long piece gets a line of its own and no blank line is written.
    if (line.size() > indent.size() && line.size() + 1 + piece.size() > 79) {
      out += line + "\n";
      line = indent;
    }
    line += (line.size() > indent.size() ? " " : "") + piece;
    at = end == std::string::npos ? list.size() : end + 2;
  }
  // The loop writes a line only when the next piece does not fit, so the last one is still waiting
  // here.
  return out + line + "\n";
}

}  // namespace

// Apart from the extension list, this text is written by hand. Options, ranges and defaults named
// here have to be kept in step with the setters in ParseCliOptions, and lines are broken by hand
// to stay within 80 columns. The inserted list brings its own indent and final line end.
std::string CliHelpText(const std::string& programName) {
  return "usage: " + programName + " [OPTIONS] TEXTFILE -o IMAGE\n"
         "       " + programName + " [OPTIONS] TEXTFILE --info\n"
         "       " + programName + " [OPTIONS] TEXTFILE... -o FOLDER/|PATTERN\n"
         "\n"
         "Renders selected lines of a text file (less than 65500 bytes) into an image,\n"
         "exactly as Scribeplot's Save does, or prints the figures of its size windows.\n"
         "No display is needed. Lines may end with CR LF, LF or CR; a text that is valid\n"
         "UTF-8 is read as UTF-8, any other as Windows-1252; figures count characters.\n"
         "TEXTFILE \"-\" is standard input; a pipe or a FIFO is read to its end.\n"
         "\n"
         "Several text files are rendered in one run, each as it would be alone: -o\n"
         "names a folder (ending in '/', or one that exists), which takes FOLDER/NAME.EXT\n"
         "(NAME the text's name without its extension, EXT the --format's, else png),\n"
         "or a pattern holding {name} or {n} (the file's place, from 1). A file that\n"
         "fails is told as \"scribeplot-render: FILE: message\" and the others go on.\n"
         "With --info, one JSON object a line, each with a \"file\" member.\n"
         "  --jobs N               render N files at a time (default: the processors);\n"
         "                         messages, output and exit status are those of\n"
         "                         --jobs 1, which renders them one after another\n"
         "\n"
         "Output:\n"
         "  -o, --output IMAGE     write IMAGE; its type follows its extension\n" +
         OutputExtensionLines() +

         "  --info                 print the figures as one JSON object on standard output;\n"
         "                         its \"problems\" list the messages Save would show before\n"
         "                         writing (an image too large, a page setup without room,\n"
         "                         a blank image), [] when it would go on\n"
         "  -o -                   write the image to standard output (never to a\n"
         "                         terminal), of the --format type (default png);\n"
         "                         /dev/stdout, /dev/fd/N and the like are the same\n"
         "                         on their descriptor\n"
         "  --format EXT           the image's type by one of the extensions above, for\n"
         "                         \"-o -\" and for a name without such an extension\n"
         "  --require size=COLOUR,quality=COLOUR\n"
         "                         write nothing and exit 3 when the size or quality\n"
         "                         rating is below COLOUR (green, dark-green, yellow,\n"
         "                         red; either part may be left out); the rating's\n"
         "                         explanation goes to standard error\n"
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
         "  --font-file FILE       make every font from the font file FILE (TrueType,\n"
         "                         OpenType), without asking the system's font set-up\n"
         "  --font-index N         the face in a font file that holds several (default 0)\n"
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
         "  --tiff-compression g4|g3|g3-2d|deflate|lzw|none\n"
         "                         the compression of a .tif file: g4 at depth 1 and\n"
         "                         deflate at the others unless given; g3 and g4 at depth 1 only\n"
         "\n"
         "Page setup:\n"
         "  --page-sizing on|off   map the text onto the page width between the margins\n"
         "  --page-width IN|Npx    total page width in inches, or N pixels at the save dpi\n"
         "  --margins L,R          left and right margins in inches (or Npx each)\n"
         "  --enlarge scale|pad    text narrower than the margins: scale up, or pad blanks\n"
         "  --reduce scale|truncate|wrap  text wider than the margins: scale down, cut it,\n"
         "                         or wrap its lines at the margin\n"
         "  --stretch on|off       stretch or shrink the text to the exact size when the\n"
         "                         font's size error is above the limit\n"
         "  --max-error PERCENT    the tolerated font size error in percent\n"
         "  --page-height IN|Npx   cut the image into pages of at most that height, in\n"
         "                         inches or N pixels at the save dpi, each ending after a\n"
         "                         whole line (a line taller than a page is cut): a .tif\n"
         "                         holds every page, other types are written as\n"
         "                         NAME-1.EXT, NAME-2.EXT, ... (\"-o -\": one page only);\n"
         "                         --info gives the heights as \"pages\" under \"saved\"\n"
         "\n"
         "  -h, --help             show this text\n"
         "  -V, --version          show the version\n"
         "\n"
         "Exit status: 0 on success; 1 when Scribeplot would show a failure message\n"
         "(printed on standard error as its title, a colon and its text), such as an\n"
         "image that cannot be made or a file not written; 2 for a usage error; 3 when\n"
         "--require stopped the run. With several files: 2 for a usage error before any\n"
         "file, else 1 when a file failed, else 3 when --require stopped one. A file\n"
         "that cannot be written whole leaves an older one of the same name as it was.\n";
}
