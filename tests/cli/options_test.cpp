// The command line of scribeplot-render, read without running anything.
#include <gtest/gtest.h>

#include <sstream>

#include "app/cli_options.h"

namespace {

// Checks how a command line becomes options. Words cuts a line at whitespace into the argument
// list, ParseCliOptions turns that into a result, and its status says whether to run, to show help
// or the version, or to report a usage error with its text. Tests of a successful parse check the
// status first and read the options after it. Since Words splits at every blank, a value that
// holds a blank or is empty cannot be written in such a line, and those list forms go straight to
// ParseCliLines.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The list holds no program name: its first word is already an argument.
CliParseResult Parse(const std::string& line) { return ParseCliOptions(Words(line)); }

}  // namespace

TEST(CliOptions, EveryOptionReachesItsField) {
  CliParseResult r = Parse(
      "--settings my.ini --lines 1-20,25 --font Courier --font-size 14 --weight 700 --italic --dpi 300 "
      "--print-dpi 180x360 --logical-dpi 120 --screen-pixels 1920x1080 --screen-size 13.5x7.6 "
      "--depth 24 --text-color 255,0,0 --background 0,0,128 --page-sizing on "
      "--page-width 8.5 --margins 0.5,1 --enlarge scale --reduce truncate --stretch off "
      "--max-error 12.5 --jobs 3 in.txt -o out.pcx");
  // Has to stop the test on failure, since the lines below dereference options that a failed parse
  // may leave unset.
  ASSERT_EQ(r.status, CliParseStatus::Run) << r.error;
  const CliOptions& o = r.options;
  EXPECT_EQ(o.textFile, "in.txt");
  EXPECT_EQ(o.imageFile, "out.pcx");
  EXPECT_FALSE(o.info);
  EXPECT_EQ(*o.settingsFile, "my.ini");
  // Also fatal, because both elements are indexed next.
  ASSERT_EQ(o.lines.size(), 2u);
  EXPECT_EQ(o.lines[0].first, 1);
  EXPECT_EQ(o.lines[0].last, 20);
  // A single number becomes a range with equal ends, so "25" is 25 to 25.
  EXPECT_EQ(o.lines[1].first, 25);
  EXPECT_EQ(o.lines[1].last, 25);
  EXPECT_EQ(*o.fontFamily, "Courier");
  EXPECT_EQ(*o.fontPoints, 14);
  EXPECT_EQ(*o.fontWeight, 700);
  EXPECT_TRUE(o.italic);
  EXPECT_EQ(o.saveDpi->x, 300);
  EXPECT_EQ(o.saveDpi->y, 300);  // one number stands for both
  // The two numbers differ, so horizontal and vertical swapped would show.
  EXPECT_EQ(o.printDpi->x, 180);
  EXPECT_EQ(o.printDpi->y, 360);
  EXPECT_EQ(o.logicalDpi->x, 120);
  EXPECT_EQ(o.logicalDpi->y, 120);
  EXPECT_EQ(o.screenPixels->x, 1920);
  EXPECT_EQ(o.screenPixels->y, 1080);
  EXPECT_FLOAT_EQ(o.screenSize->x, 13.5f);
  EXPECT_FLOAT_EQ(o.screenSize->y, 7.6f);
  EXPECT_EQ(*o.depth, 24);
  EXPECT_EQ(o.textColor->red, 255);
  EXPECT_EQ(o.textColor->green, 0);
  EXPECT_EQ(o.background->blue, 128);
  EXPECT_TRUE(*o.pageSizing);
  EXPECT_FLOAT_EQ(*o.pageWidth, 8.5f);
  // The left margin is kept in x and the right one in y.
  EXPECT_FLOAT_EQ(o.margins->x, 0.5f);
  EXPECT_FLOAT_EQ(o.margins->y, 1.0f);
  // True stands for "scale" in both settings; "pad" for enlarging and "truncate" for reducing are
  // false.
  EXPECT_TRUE(*o.enlargeScale);
  EXPECT_FALSE(*o.reduceScale);
  EXPECT_FALSE(*o.stretch);
  // Kept as a percentage, 12.5 and not 0.125.
  EXPECT_FLOAT_EQ(*o.maxErrorPercent, 12.5f);
  EXPECT_EQ(*o.jobs, 3u);
}

TEST(CliOptions, OptionsNotGivenStayUnset) {
  CliParseResult r = Parse("in.txt --info");
  ASSERT_EQ(r.status, CliParseStatus::Run) << r.error;
  const CliOptions& o = r.options;
  EXPECT_TRUE(o.info);
  EXPECT_TRUE(o.imageFile.empty());
  EXPECT_TRUE(o.lines.empty());
  // For the options that hold a value, this asks whether one was given, not what it is: "--stretch
  // off" would count as set. That keeps "not given" apart from "given as off".
  EXPECT_FALSE(o.settingsFile || o.noSettings || o.fontFamily || o.fontPoints || o.fontWeight ||
               o.italic || o.saveDpi ||
               o.printDpi || o.logicalDpi || o.screenPixels || o.screenSize || o.depth ||
               o.textColor || o.background || o.pageSizing || o.pageWidth || o.margins ||
               o.enlargeScale || o.reduceScale || o.stretch || o.maxErrorPercent || o.jobs);
}

// A value may follow a long option after "=" or a short one with nothing between, and "--" ends
// the options, so "-dash.txt" after it is a file name.
TEST(CliOptions, ValueForms) {
  struct Row {
    const char* line;
    const char* image;
    const char* text;
  } rows[] = {
      {"in.txt --output=a.bmp", "a.bmp", "in.txt"},
      {"-ob.dib in.txt", "b.dib", "in.txt"},
      {"-o c.bmp -- -dash.txt", "c.bmp", "-dash.txt"},
      {"--dpi=200x100 -o d.bmp in.txt", "d.bmp", "in.txt"},
  };
  for (const Row& row : rows) {
    CliParseResult r = Parse(row.line);
    ASSERT_EQ(r.status, CliParseStatus::Run) << row.line << ": " << r.error;
    EXPECT_EQ(r.options.imageFile, row.image) << row.line;
    EXPECT_EQ(r.options.textFile, row.text) << row.line;
  }
  // The table checks only the file names, so the value given with "=" is looked at here: 200x100
  // has 100 as its vertical part.
  EXPECT_EQ(Parse("--dpi=200x100 -o d.bmp in.txt").options.saveDpi->y, 100);
}

// Each line has a fault that must be refused with a text naming it. Several rows sit just outside
// a limit, such as 0 and 65536 for --dpi, 99 and 901 for --weight, or 1025 for --jobs. Only a part
// of the text is compared, so the wording around it may change.
TEST(CliOptions, UsageErrorsNameTheirCause) {
  struct Row {
    const char* line;
    const char* cause;  // part of the error text
  } rows[] = {
      {"-o a.bmp", "no text file"},
      {"a.txt b.txt -o -", "standard output"},
      {"- b.txt - -o out/", "standard input ('-') may be given once"},
      {"a.txt", "-o IMAGE or --info"},
      {"a.txt -o a.bmp --info", "not both"},
      {"a.txt --info --settings x.ini --no-settings", "--no-settings"},
      {"a.txt --info --frobnicate", "unknown option --frobnicate"},
      {"a.txt --info --dpi", "needs a value"},
      {"a.txt --info --dpi 0", "--dpi"},
      {"a.txt --info --dpi 65536", "--dpi"},
      {"a.txt --info --dpi 300x", "--dpi"},
      {"a.txt --info --dpi 3x4x5", "--dpi"},
      {"a.txt --info --dpi -300", "--dpi"},
      {"a.txt --info --print-dpi abc", "--print-dpi"},
      {"a.txt --info --logical-dpi 40000", "--logical-dpi"},
      {"a.txt --info --screen-pixels 1024", "--screen-pixels"},
      {"a.txt --info --screen-size 0x7.69", "--screen-size"},
      {"a.txt --info --screen-size -10x7", "--screen-size"},
      {"a.txt --info --screen-size 10,7", "--screen-size"},
      {"a.txt --info --depth 2", "--depth"},
      {"a.txt --info --depth 32", "--depth"},
      {"a.txt --info --text-color 256,0,0", "--text-color"},
      {"a.txt --info --text-color 1,2", "--text-color"},
      {"a.txt --info --background red", "--background"},
      {"a.txt --info --lines 0", "--lines"},
      {"a.txt --info --lines 5-3", "--lines"},
      {"a.txt --info --lines 1,,2", "--lines"},
      {"a.txt --info --lines 70000", "--lines"},
      {"a.txt --info --lines x", "--lines"},
      {"a.txt --info --font-size 0", "--font-size"},
      {"a.txt --info --font-size 12.5", "--font-size"},
      {"a.txt --info --weight 99", "--weight"},
      {"a.txt --info --weight 901", "--weight"},
      {"a.txt --info --weight bold", "--weight"},
      {"a.txt -o - --italic yes", "standard output"},  // "yes" is a second text, not a value
      {"a.txt --info --page-sizing yes", "--page-sizing"},
      {"a.txt --info --page-width 8in", "--page-width"},
      {"a.txt --info --page-width inf", "--page-width"},
      {"a.txt --info --margins 0.5", "--margins"},
      {"a.txt --info --enlarge up", "--enlarge"},
      {"a.txt --info --reduce pad", "--reduce"},
      {"a.txt --info --stretch 1", "--stretch"},
      {"a.txt --info --max-error 5%", "--max-error"},
      {"a.txt --info --jobs 0", "--jobs"},
      {"a.txt --info --jobs 1025", "--jobs"},
      {"a.txt --info --jobs two", "--jobs"},
  };
  for (const Row& row : rows) {
    CliParseResult r = Parse(row.line);
    EXPECT_EQ(r.status, CliParseStatus::UsageError) << row.line;
    EXPECT_NE(r.error.find(row.cause), std::string::npos) << row.line << " gave: " << r.error;
  }
}

// Each occurrence of a repeated option has to be valid. With "--depth 8 --depth 3" the field
// already holds 8 when the 3 is refused, and that earlier value must not make the parse pass.
TEST(CliOptions, ABadValueIsNotRescuedByAnEarlierGoodOne) {
  for (const char* line : {"a.txt --info --depth 8 --depth 3", "a.txt --info --font-size 9 --font-size x",
                           "a.txt --info --enlarge pad --enlarge x", "a.txt --info --dpi 96 --dpi 0"}) {
    EXPECT_EQ(Parse(line).status, CliParseStatus::UsageError) << line;
  }
}

TEST(CliOptions, HelpAndVersionNeedNoTextFile) {
  EXPECT_EQ(Parse("--help").status, CliParseStatus::Help);
  EXPECT_EQ(Parse("-h").status, CliParseStatus::Help);
  EXPECT_EQ(Parse("--version").status, CliParseStatus::Version);
  // Help wins even over a line that could run as it stands.
  EXPECT_EQ(Parse("a.txt -o x.bmp --help").status, CliParseStatus::Help);
}

TEST(CliOptions, LineListsAndTheirMembers) {
  // Called directly because of the blank after the comma, at which Words would split the list in
  // two.
  auto ranges = ParseCliLines("3, 7-9,12");
  ASSERT_TRUE(ranges);
  // Both ends of a range belong to it: 7-9 holds 7, 8 and 9, while the neighbours 6 and 10 below
  // are outside.
  for (uint32_t n : {3u, 7u, 8u, 9u, 12u}) EXPECT_TRUE(CliLinesContain(*ranges, n)) << n;
  for (uint32_t n : {1u, 2u, 4u, 6u, 10u, 11u, 13u}) EXPECT_FALSE(CliLinesContain(*ranges, n)) << n;
  // The largest 16-bit number is still a line number; 70000 is refused in the table of usage
  // errors.
  EXPECT_TRUE(ParseCliLines("65535"));
  // An empty list is an error, not a choice of no lines, and a range needs both of its ends.
  EXPECT_FALSE(ParseCliLines(""));
  EXPECT_FALSE(ParseCliLines("-4"));
  EXPECT_FALSE(ParseCliLines("4-"));
}

// Options are searched together with the form of their value, so a changed placeholder fails as
// well. The list is kept by hand: a new option is checked only once it is entered here.
TEST(CliOptions, HelpListsEveryOption) {
  std::string help = CliHelpText("scribeplot-render");
  for (const char* option :
       {"--settings FILE", "--no-settings", "--lines LIST", "--font FAMILY", "--font-size POINTS",
        "--weight N", "--italic",
        "--dpi X[xY]", "--print-dpi X[xY]", "--logical-dpi X[xY]", "--screen-pixels WxH",
        "--screen-size WxH", "--depth 1|4|8|24", "--text-color R,G,B", "--background R,G,B",
        "--page-sizing on|off", "--page-width IN", "--margins L,R", "--enlarge scale|pad",
        "--reduce scale|truncate", "--stretch on|off", "--max-error PERCENT", "-h, --help",
        "--version", "-o, --output IMAGE", "--info"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  // The usage text has to show both ways to run the program, writing an image and printing the
  // figures.
  std::string usage = CliUsageText("scribeplot-render");
  EXPECT_NE(usage.find("TEXTFILE -o IMAGE"), std::string::npos);
  EXPECT_NE(usage.find("TEXTFILE --info"), std::string::npos);
}
