// What the help texts, the man pages and the README say about the formats,
// checked against the table of formats: each place that lists the file types
// names exactly the table's extensions, in its order, and each place that
// describes Copy's format bar names exactly the formats it offers and how
// many buttons that makes. A format added to the table, or taken out, fails
// here until every text says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "app/cli_options.h"
#include "app/desktop_options.h"
#include "output/image_formats.h"
#include "resources/resources.h"
#include "tests/support/test_support.h"

namespace {

std::string Source(const std::string& relative) {
  return testing_support::ReadFile(std::string(SCRIBEPLOT_SOURCE_DIR) + "/" + relative);
}

// Runs of blanks and line ends as one blank, so that a passage reads the
// same however its lines are broken.
std::string Flat(const std::string& text) {
  return std::regex_replace(text, std::regex("[ \t\r\n]+"), " ");
}

// The text from `begin` (which must occur in the document) up to the next
// `end` after it, flattened; "" when either is missing.
std::string Passage(const std::string& document, const std::string& begin, const std::string& end) {
  const std::string flat = Flat(document);
  const size_t from = flat.find(Flat(begin));
  if (from == std::string::npos) return "";
  const size_t to = flat.find(Flat(end), from + Flat(begin).size());
  if (to == std::string::npos) return "";
  return flat.substr(from, to - from);
}

// The file extensions a passage names (".bmp"), in order, each once.
std::vector<std::string> NamedExtensions(const std::string& passage) {
  std::vector<std::string> named;
  const std::regex extension(R"((^|[^A-Za-z0-9])(\.[a-z][a-z0-9]*)\b)");
  for (auto it = std::sregex_iterator(passage.begin(), passage.end(), extension); it != std::sregex_iterator();
       ++it) {
    const std::string e = (*it)[2];
    if (std::find(named.begin(), named.end(), e) == named.end()) named.push_back(e);
  }
  return named;
}

std::vector<std::string> TableExtensions() {
  std::vector<std::string> all;
  for (const ImageFormat& format : ImageFormats())
    for (int e = 0; e < ImageFormat::kMaxExtensions && format.extensions[e]; ++e)
      all.push_back(std::string(".") + format.extensions[e]);
  return all;
}

struct Place {
  const char* name;       // where the text is, for the failure message
  std::string document;
  const char* begin;      // the passage: from this text ...
  const char* end;        // ... to the next of this
};

}  // namespace

TEST(FormatDocs, EveryListOfFileTypesIsTheTables) {
  const std::string readme = Source("README.md"), manDesktop = Source("data/man/scribeplot.1"),
                    manRender = Source("data/man/scribeplot-render.1");
  const Place places[] = {
      {"README.md, the introduction", readme, "Then save the image as", "## On a fresh"},
      {"README.md, Bitmap > Save", readme, "the file's extension picks the format", ")"},
      {"README.md, scribeplot-render's usage", readme, "TEXTFILE -o IMAGE", ")"},
      {"scribeplot(1), Bitmap > Save", manDesktop, "the extension of the name decides the format", "\n.PP"},
      {"scribeplot-render(1), -o", manRender, "its type follows its extension", "\n.TP"},
      {"scribeplot --help", DesktopHelpText("scribeplot"), "into a raster image (", ")"},
      {"scribeplot-render --help", CliHelpText("scribeplot-render"), "its type follows its extension",
       "--info"},
      {"the help window, its index", kHelpText, "saves the image as a", " file,"},
      {"the help window, Save", kHelpText, "the ending of the name (", ")"},
  };
  for (const Place& place : places) {
    const std::string passage = Passage(place.document, place.begin, place.end);
    ASSERT_FALSE(passage.empty()) << place.name << ": \"" << place.begin << "\" is no longer there";
    EXPECT_EQ(NamedExtensions(passage), TableExtensions()) << place.name << ": " << passage;
  }
}

// The command-line help's list of extensions is built from the table: its
// lines under -o stay within 79 columns however many extensions there are.
TEST(FormatDocs, TheCommandLineHelpsExtensionLinesKeepTheirColumns) {
  const std::string help = CliHelpText("scribeplot-render");
  const size_t from = help.find("\n", help.find("-o, --output IMAGE"));
  const size_t to = help.find("  --info", from);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  for (size_t start = from + 1; start < to;) {
    const size_t end = help.find('\n', start);
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    EXPECT_EQ(help.compare(start, 26, std::string(25, ' ') + (start == from + 1 ? "(" : ".")), 0)
        << "not in the column of the option texts: " << help.substr(start, end - start);
    start = end + 1;
  }
}

TEST(FormatDocs, EveryDescriptionOfTheFormatBarNamesItsButtons) {
  const char* const kCount[] = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight"};
  int offered = 0;
  for (const ImageFormat& format : ImageFormats()) offered += format.onFormatBar ? 1 : 0;
  ASSERT_LT(offered, 9);
  const std::string count = std::string("bar of ") + kCount[offered] + " buttons";

  struct BarPlace {
    Place place;
    const char* labelBefore;  // a button's label as the text marks it up
    const char* labelAfter;
  };
  const std::string readme = Source("README.md"), manDesktop = Source("data/man/scribeplot.1");
  const BarPlace places[] = {
      {{"README.md, Bitmap > Copy", readme, "**Bitmap ▸ Copy...**", "Enter takes"}, "**", "**"},
      {{"scribeplot(1), Bitmap > Copy", manDesktop, "asks for a format on a bar", "The clipboard keeps"},
       " .B ", " "},
      {{"the help window, Copy", kHelpText, "<li><b>Copy</b>", "</li>"}, "<b>", "</b>"},
  };
  for (const BarPlace& bar : places) {
    const std::string passage = Passage(bar.place.document, bar.place.begin, bar.place.end);
    ASSERT_FALSE(passage.empty()) << bar.place.name << ": \"" << bar.place.begin << "\" is no longer there";
    EXPECT_NE(passage.find(count), std::string::npos) << bar.place.name << " does not say \"" << count << "\"";
    for (const ImageFormat& format : ImageFormats()) {
      const std::string label = std::string(bar.labelBefore) + format.extensions[0] + bar.labelAfter;
      EXPECT_EQ(passage.find(label) != std::string::npos, format.onFormatBar)
          << bar.place.name << (format.onFormatBar ? " does not name " : " names ") << label;
    }
  }
}
