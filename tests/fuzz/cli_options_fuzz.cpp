// Fuzz target: the command-line option parser of scribeplot-render.
//
// Input: the arguments, separated by 0 bytes. Properties: a run has exactly
// one text file and exactly one of -o and --info, never both --settings and
// --no-settings, and every value inside its range; a usage error says what
// was wrong; and the options of a run, written back as a command line of
// their own, parse to the same options.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli_options.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Nine significant digits bring a finite float back to the same value, which the exact comparison
// in Same relies on: 0.1f is written as 0.100000001. With fewer digits, two different floats could
// be written alike.
std::string Real(float v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}
std::string Ints(const CliIntPair& p) { return std::to_string(p.x) + "x" + std::to_string(p.y); }
std::string Reals(const CliRealPair& p, char separator) { return Real(p.x) + separator + Real(p.y); }
std::string Color(const CliColor& c) {
  return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// The options as a command line of their own, each value as --name=value.
std::vector<std::string> Rewrite(const CliOptions& o) {
  // An option is written only when it is set, so an unset one stays unset in the second parse;
  // Same compares presence as well as value.
  std::vector<std::string> a;
  if (o.info) a.push_back("--info");
  if (!o.imageFile.empty()) a.push_back("--output=" + o.imageFile);
  if (o.settingsFile) a.push_back("--settings=" + *o.settingsFile);
  if (o.noSettings) a.push_back("--no-settings");
  if (!o.lines.empty()) {
    // The ranges are joined by commas in their stored order, and a single line is still written as
    // a range: {1, 3} and {5, 5} become "1-3,5-5".
    std::string list;
    for (const CliLineRange& r : o.lines)
      list += (list.empty() ? "" : ",") + std::to_string(r.first) + "-" + std::to_string(r.last);
    a.push_back("--lines=" + list);
  }
  if (o.fontFamily) a.push_back("--font=" + *o.fontFamily);
  if (o.fontPoints) a.push_back("--font-size=" + std::to_string(*o.fontPoints));
  if (o.saveDpi) a.push_back("--dpi=" + Ints(*o.saveDpi));
  if (o.printDpi) a.push_back("--print-dpi=" + Ints(*o.printDpi));
  if (o.logicalDpi) a.push_back("--logical-dpi=" + Ints(*o.logicalDpi));
  if (o.screenPixels) a.push_back("--screen-pixels=" + Ints(*o.screenPixels));
  if (o.screenSize) a.push_back("--screen-size=" + Reals(*o.screenSize, 'x'));
  if (o.depth) a.push_back("--depth=" + std::to_string(*o.depth));
  if (o.textColor) a.push_back("--text-color=" + Color(*o.textColor));
  if (o.background) a.push_back("--background=" + Color(*o.background));
  // Presence and value are separate tests for the optional booleans: one set to false is written
  // as "off", while an unset one is left out.
  if (o.pageSizing) a.push_back(std::string("--page-sizing=") + (*o.pageSizing ? "on" : "off"));
  if (o.pageWidth) a.push_back("--page-width=" + Real(*o.pageWidth));
  if (o.margins) a.push_back("--margins=" + Reals(*o.margins, ','));
  if (o.enlargeScale) a.push_back(std::string("--enlarge=") + (*o.enlargeScale ? "scale" : "pad"));
  if (o.reduceScale) a.push_back(std::string("--reduce=") + (*o.reduceScale ? "scale" : "truncate"));
  if (o.stretch) a.push_back(std::string("--stretch=") + (*o.stretch ? "on" : "off"));
  if (o.maxErrorPercent) a.push_back("--max-error=" + Real(*o.maxErrorPercent));
  // The separator keeps a text file whose name begins with a dash from being read as an option.
  a.push_back("--");
  a.push_back(o.textFile);
  return a;
}

// Two unset pairs are equal. Once both sides agree on presence, testing a alone is enough to make
// reading b valid too.
bool SamePair(const std::optional<CliIntPair>& a, const std::optional<CliIntPair>& b) {
  return a.has_value() == b.has_value() && (!a || (a->x == b->x && a->y == b->y));
}
bool SamePair(const std::optional<CliRealPair>& a, const std::optional<CliRealPair>& b) {
  return a.has_value() == b.has_value() && (!a || (a->x == b->x && a->y == b->y));
}
bool SameColor(const std::optional<CliColor>& a, const std::optional<CliColor>& b) {
  return a.has_value() == b.has_value() &&
         (!a || (a->red == b->red && a->green == b->green && a->blue == b->blue));
}

// The sizes are compared first because the loop indexes b.lines by the length of a.lines. The
// order of the ranges counts: the same ranges in another order are a difference.
bool Same(const CliOptions& a, const CliOptions& b) {
  if (a.lines.size() != b.lines.size()) return false;
  for (size_t k = 0; k < a.lines.size(); ++k)
    if (a.lines[k].first != b.lines[k].first || a.lines[k].last != b.lines[k].last) return false;
  // Comparing two optionals with == checks presence, then value. The floats are compared exactly,
  // and a NaN would differ even from itself, so the fuzz target rules out non-finite numbers
  // before it gets here.
  return a.textFile == b.textFile && a.imageFile == b.imageFile && a.info == b.info &&
         a.settingsFile == b.settingsFile && a.noSettings == b.noSettings && a.fontFamily == b.fontFamily &&
         a.fontPoints == b.fontPoints && SamePair(a.saveDpi, b.saveDpi) && SamePair(a.printDpi, b.printDpi) &&
         SamePair(a.logicalDpi, b.logicalDpi) && SamePair(a.screenPixels, b.screenPixels) &&
         SamePair(a.screenSize, b.screenSize) && a.depth == b.depth && SameColor(a.textColor, b.textColor) &&
         SameColor(a.background, b.background) && a.pageSizing == b.pageSizing && a.pageWidth == b.pageWidth &&
         SamePair(a.margins, b.margins) && a.enlargeScale == b.enlargeScale && a.reduceScale == b.reduceScale &&
         a.stretch == b.stretch && a.maxErrorPercent == b.maxErrorPercent;
}

// An unset pair passes; a set one needs both members from 1 to max, inclusive.
bool InRange(const std::optional<CliIntPair>& p, unsigned max) {
  return !p || (p->x >= 1 && p->y >= 1 && p->x <= max && p->y <= max);
}
bool Finite(const std::optional<float>& v) { return !v || std::isfinite(*v); }
bool Finite(const std::optional<CliRealPair>& p) { return !p || (std::isfinite(p->x) && std::isfinite(p->y)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzzing::Check;
  fuzzing::Bytes in(data, size);
  // An empty argument in the middle is kept, but a final 0 byte adds none: the bytes a, 0, 0, b
  // give "a", "" and "b", and a, 0 gives just "a". Whatever follows the 64th argument is ignored.
  std::vector<std::string> args;
  while (!in.Empty() && args.size() < 64) args.emplace_back(in.Word());

  CliParseResult r = ParseCliOptions(args);
  if (r.status == CliParseStatus::UsageError) {
    Check(!r.error.empty(), "a usage error says what was wrong");
    return 0;
  }
  // The properties below describe a run, so an input that ends in another status has nothing more
  // to check.
  if (r.status != CliParseStatus::Run) return 0;
  const CliOptions& o = r.options;
  // Comparing the two booleans with != is an exclusive or, so having both fails just as having
  // neither does.
  Check(o.info != !o.imageFile.empty(), "a run has either -o or --info");
  Check(!(o.noSettings && o.settingsFile), "never both --settings and --no-settings");
  Check(!o.settingsFile || !o.settingsFile->empty(), "a settings file has a name");
  Check(!o.depth || *o.depth == 1 || *o.depth == 4 || *o.depth == 8 || *o.depth == 24, "depth");
  Check(!o.fontPoints || (*o.fontPoints >= 1 && *o.fontPoints <= 999), "font size");
  // The length is counted in bytes, not characters, so the longest name let through has 31.
  Check(!o.fontFamily || (!o.fontFamily->empty() && o.fontFamily->size() < 32), "font family");
  Check(InRange(o.saveDpi, 65535) && InRange(o.printDpi, 65535), "resolutions");
  Check(InRange(o.logicalDpi, 32767) && InRange(o.screenPixels, 32767), "screen");
  // A NaN fails here because it is not greater than 0, but an infinity passes and is caught by the
  // finite check that follows.
  Check(!o.screenSize || (o.screenSize->x > 0 && o.screenSize->y > 0), "screen size");
  Check(Finite(o.pageWidth) && Finite(o.maxErrorPercent) && Finite(o.margins) && Finite(o.screenSize),
        "finite numbers");
  // Each range is checked by itself; overlapping or unordered ranges are let through.
  for (const CliLineRange& range : o.lines)
    Check(range.first >= 1 && range.first <= range.last, "a line range runs forward from 1");

  // The status is checked before the options, so that a rejected rewrite is reported with the
  // parser's own message and not as a difference between options.
  CliParseResult again = ParseCliOptions(Rewrite(o));
  Check(again.status == CliParseStatus::Run, "the rewritten command line runs: " + again.error);
  Check(Same(again.options, o), "the rewritten command line gives the same options");
  return 0;
}
