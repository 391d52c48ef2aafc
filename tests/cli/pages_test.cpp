// Pages on the command line (--page-height): each page ends after a whole
// line, as the image's own rows show it, no further line would have fit,
// and the pages stacked are the whole image; a .tif holds them all, one
// directory each, as libtiff's tools and ImageMagick read them; the other
// types are written one file a page.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/cli_options.h"
#include "tests/cli/cli_fixture.h"
#include "tests/output/image_readers.h"
#include "tests/output/tiff_reader.h"

namespace cli_process {
namespace {

// The image's rows, true where a row of the page holds ink.
using Rows = std::vector<std::vector<bool>>;

Rows InkOf(const readers::Image& image) {
  Rows rows(static_cast<size_t>(image.height), std::vector<bool>(static_cast<size_t>(image.width)));
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) rows[y][x] = image.At(x, y) != 0xFFFFFF;
  return rows;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

class Pages : public CliProcess {
 protected:
  // A .bmp written with the options, decoded.
  Rows Render(const std::string& text, const std::vector<std::string>& options) {
    const std::string image = dir_ + "/whole.bmp";
    std::vector<std::string> args = {text};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-o", image});
    Outcome o = Run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    readers::Image decoded;
    std::string why;
    EXPECT_TRUE(readers::DecodeBmp(ReadFile(image), &decoded, &why)) << why;
    std::filesystem::remove(image);
    return InkOf(decoded);
  }
};

// The rows where two renderings differ: [first, last], or {-1, -1}.
std::pair<int, int> ChangedRows(const Rows& a, const Rows& b) {
  std::pair<int, int> span{-1, -1};
  for (size_t y = 0; y < a.size() && y < b.size(); ++y)
    if (a[y] != b[y]) {
      if (span.first < 0) span.first = static_cast<int>(y);
      span.second = static_cast<int>(y);
    }
  return span;
}

// Each case: the lines as they are drawn (the pieces a wrapped line is
// drawn in, grouped into the text's lines), the options, and the page
// height in rows at the save resolution.
struct Case {
  const char* name;
  std::vector<std::vector<std::string>> lines;  // each text line, as the pieces it is drawn in
  std::vector<std::string> options;
  int pageRows;
  bool stretched;  // the text is stretched: line ends are not a multiple of a pitch
  bool tall;       // a line is taller than a page
};

TEST_F(Pages, EveryPageEndsAfterAWholeLineAndThePagesMakeTheImage) {
  // A page of fixed width, the text neither scaled nor stretched: a line
  // drawn otherwise keeps the image's size.
  const std::vector<std::string> plain = {"--no-settings", "--depth", "1", "--page-sizing", "on", "--page-width", "4",
                                          "--margins", "0,0", "--enlarge", "pad", "--reduce", "truncate",
                                          "--stretch", "off"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = plain;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // The pieces of a wrapped line are as long as the wrap width allows in a
  // fixed-pitch font: the width is set from the font's advance below.
  const std::vector<std::vector<std::string>> five = {
      {"|||| one gjpq"}, {"#### two"}, {"MMMM three"}, {""}, {"gjpq four"}, {"WWWW five"}, {"|||| six"}};
  std::vector<Case> cases = {
      {"DejaVu Sans Mono 10 pt at 150 dpi", five, with({"--dpi", "150", "--font", "DejaVu Sans Mono", "--font-size", "10"}),
       100, false, false},
      {"DejaVu Serif 14 pt at 200 dpi", five, with({"--dpi", "200", "--font", "DejaVu Serif", "--font-size", "14"}), 170,
       false, false},
      {"DejaVu Sans 9 pt at 300x150 dpi", five, with({"--dpi", "300x150", "--font", "DejaVu Sans", "--font-size", "9"}),
       64, false, false},
      {"a line taller than a page", {{"gjpq|"}, {"a"}, {"|||"}},
       with({"--dpi", "150", "--font", "DejaVu Sans Mono", "--font-size", "36"}), 40, false, true},
      {"stretched text",
       five,
       {"--no-settings", "--depth", "1", "--dpi", "150", "--font", "DejaVu Sans Mono", "--font-size", "10",
        "--page-sizing", "on", "--page-width", "2", "--margins", "0,0", "--enlarge", "scale", "--reduce",
        "scale", "--stretch", "on", "--max-error", "0"},
       110, true, false},
  };
  // Wrapped lines at twelve characters of a fixed-pitch font.
  const std::vector<std::string> mono = {"--no-settings", "--depth", "1", "--dpi", "203", "--font", "DejaVu Sans Mono",
                                         "--font-size", "10"};
  std::vector<std::string> digitsOptions = mono;
  digitsOptions.insert(digitsOptions.end(), {"--page-sizing", "off"});
  const Value digits = Info(WriteFile(dir_ + "/digits.txt", "0123456789\n"), digitsOptions);
  const int advance = static_cast<int>(digits["measured"]["width"].number) / 10;
  ASSERT_GT(advance, 0);
  std::vector<std::string> wrap = mono;
  wrap.insert(wrap.end(), {"--page-sizing", "on", "--page-width", std::to_string(12 * advance + 10) + "px",
                           "--margins", "4px,6px", "--reduce", "wrap", "--enlarge", "pad"});
  cases.push_back({"wrapped lines",
                   {{"one two", "three four", "five six"}, {"short"}, {"abcdefghijkl", "mnopq"}, {"gjpq |||"}},
                   wrap, 75, false, false});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> textLines, drawn;
    for (const std::vector<std::string>& pieces : c.lines) {
      std::string line;
      for (const std::string& piece : pieces) line += (line.empty() ? "" : " ") + piece;
      textLines.push_back(line);
      drawn.insert(drawn.end(), pieces.begin(), pieces.end());
    }
    const std::string text = WriteFile(dir_ + "/text.txt", Joined(textLines));
    const Value whole = Info(text, c.options);
    ASSERT_EQ(whole["measured"]["stretch"].number, c.stretched ? 1 : 0);
    if (c.lines.size() != drawn.size()) {
      ASSERT_EQ(whole["measured"]["wrapped_lines"].number, static_cast<double>(drawn.size()));
    }
    const Rows full = Render(text, c.options);
    const int height = static_cast<int>(full.size());
    ASSERT_EQ(height, whole["saved"]["height"].number);
    ASSERT_EQ(whole["saved"]["pages"].items.size(), size_t{1});  // without the option, one page
    EXPECT_EQ(whole["saved"]["pages"][0].number, height);

    // The pages, as --info tells them and as they are written.
    std::vector<std::string> paged = c.options;
    paged.insert(paged.end(), {"--page-height", std::to_string(c.pageRows) + "px"});
    const Value info = Info(text, paged);
    std::vector<int> ends;
    for (const Value& h : info["saved"]["pages"].items) ends.push_back((ends.empty() ? 0 : ends.back()) + static_cast<int>(h.number));
    ASSERT_GT(ends.size(), 1u) << "the case should need several pages";
    ASSERT_EQ(ends.back(), height);
    std::vector<std::string> write = paged;
    write.insert(write.begin(), text);
    write.insert(write.end(), {"-o", dir_ + "/page.bmp"});
    Outcome o = Run(write);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/page.bmp"));
    Rows stacked;
    for (size_t n = 1; n <= ends.size(); ++n) {
      const std::string name = dir_ + "/page-" + std::to_string(n) + ".bmp";
      readers::Image page;
      std::string why;
      ASSERT_TRUE(readers::DecodeBmp(ReadFile(name), &page, &why)) << name << ": " << why;
      EXPECT_EQ(page.height, ends[n - 1] - (n > 1 ? ends[n - 2] : 0)) << "page " << n;
      EXPECT_LE(page.height, c.pageRows) << "page " << n;
      const Rows rows = InkOf(page);
      stacked.insert(stacked.end(), rows.begin(), rows.end());
      std::filesystem::remove(name);
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/page-" + std::to_string(ends.size() + 1) + ".bmp"));
    EXPECT_TRUE(stacked == full) << "the pages stacked are not the image";

    auto pageOf = [&](int row) {
      return static_cast<int>(std::upper_bound(ends.begin(), ends.end(), row) - ends.begin());
    };
    // Where each drawn line's ink lies: the rows that change when its
    // letters (and no blank, so the wrapping stays) are drawn as dots.
    std::vector<std::pair<int, int>> spans;
    for (size_t k = 0; k < drawn.size(); ++k) {
      if (drawn[k].empty()) continue;
      std::vector<std::vector<std::string>> dotted = c.lines;
      size_t at = 0;
      for (std::vector<std::string>& pieces : dotted)
        for (std::string& piece : pieces)
          if (at++ == k)
            for (char& ch : piece)
              if (ch != ' ') ch = '.';
      std::vector<std::string> dottedLines;
      for (const std::vector<std::string>& pieces : dotted) {
        std::string line;
        for (const std::string& piece : pieces) line += (line.empty() ? "" : " ") + piece;
        dottedLines.push_back(line);
      }
      const std::pair<int, int> span =
          ChangedRows(full, Render(WriteFile(dir_ + "/dotted.txt", Joined(dottedLines)), c.options));
      ASSERT_GE(span.first, 0) << "line " << k << " shows no ink";
      spans.push_back(span);
    }
    // No page cuts through a line, unless the line is taller than a page:
    // then every page inside it is a whole page high.
    for (const std::pair<int, int>& span : spans) {
      if (c.tall && span.second - span.first + 1 > c.pageRows) continue;
      EXPECT_EQ(pageOf(span.first), pageOf(span.second))
          << "rows " << span.first << ".." << span.second << " are cut at " << ends[pageOf(span.first)];
    }
    if (!c.stretched) {
      // Lines are a pitch apart from the top: a page ends at a multiple of
      // it, and one more line would not have fit; inside a line taller than
      // a page, the page is a page high.
      const int pitch = height / static_cast<int>(drawn.size());
      ASSERT_EQ(pitch * static_cast<int>(drawn.size()), height);
      for (size_t i = 0; i + 1 < ends.size(); ++i) {
        const int start = i ? ends[i - 1] : 0, cut = ends[i];
        if (cut % pitch == 0) {
          EXPECT_GT(cut + pitch - start, c.pageRows) << "another line fits on page " << i + 1;
        } else {
          EXPECT_TRUE(c.tall) << "page " << i + 1 << " ends inside a line at " << cut;
          EXPECT_EQ(cut - start, c.pageRows) << "page " << i + 1;
          EXPECT_GT((start / pitch + 1) * pitch, start + c.pageRows) << "a line end fitted on page " << i + 1;
        }
      }
    } else {
      // The line after a page's end would have reached past its last row.
      for (size_t i = 0; i + 1 < ends.size(); ++i) {
        const int start = i ? ends[i - 1] : 0;
        for (const std::pair<int, int>& span : spans)
          if (span.first >= ends[i]) {
            EXPECT_GE(span.second, start + c.pageRows) << "the line at " << span.first << " fits on page " << i + 1;
            break;
          }
      }
    }
  }
}

// A shell command's standard output and exit status.
std::string Shell(const std::string& command, int* status) {
  std::string result;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return *status = -1, result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) result.append(buffer, n);
  const int rc = pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return result;
}

// A fax: the pages of a 1-bit G3 or G4 TIFF are the pages the .bmp files
// hold, one directory each with its own size, resolution and page number,
// as tiffinfo, tiffsplit and ImageMagick read them; written to standard
// output too.
TEST_F(Pages, ATiffHoldsEveryPageAsAFaxReaderReadsIt) {
  if (::access("/usr/bin/tiffsplit", X_OK) != 0 || ::access("/usr/bin/tiffcp", X_OK) != 0)
    GTEST_SKIP() << "libtiff's tools are not installed";
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + " of the fax, gjpq |||\n";
  WriteFile(dir_ + "/fax.txt", text);
  const std::vector<std::string> options = {"--no-settings", "--depth", "1", "--dpi", "204x196", "--page-width",
                                            "1728px", "--reduce", "wrap", "--page-height", "1.5"};
  const Value info = Info(dir_ + "/fax.txt", options);
  std::vector<int> heights;
  for (const Value& h : info["saved"]["pages"].items) heights.push_back(static_cast<int>(h.number));
  ASSERT_GT(heights.size(), 2u);
  for (int h : heights) EXPECT_LE(h, 294);  // 1.5 inches at 196 dpi

  auto run = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {dir_ + "/fax.txt"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  };
  Outcome o = run({"-o", dir_ + "/fax.bmp"});
  ASSERT_EQ(o.status, 0) << o.err;
  for (const char* compression : {"g4", "g3", "g3-2d"}) {
    SCOPED_TRACE(compression);
    const std::string fax = dir_ + "/fax.tif";
    o = run({"--tiff-compression", compression, "-o", fax});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/fax-1.tif"));
    int status = 0;
    const std::string tiffinfo = Shell("/usr/bin/tiffinfo '" + fax + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << tiffinfo;
    for (size_t n = 0; n < heights.size(); ++n) {
      EXPECT_NE(tiffinfo.find("Image Width: 1728 Image Length: " + std::to_string(heights[n]) + "\n"),
                std::string::npos)
          << tiffinfo;
      EXPECT_NE(tiffinfo.find("Page Number: " + std::to_string(n) + "-" + std::to_string(heights.size())),
                std::string::npos)
          << tiffinfo;
    }
    size_t resolutions = 0;
    for (size_t at = tiffinfo.find("Resolution: 204, 196 pixels/inch"); at != std::string::npos;
         at = tiffinfo.find("Resolution: 204, 196 pixels/inch", at + 1))
      ++resolutions;
    EXPECT_EQ(resolutions, heights.size());

    // tiffsplit's files, each decoded apart, are the .bmp pages.
    const std::string split = dir_ + "/split-" + compression;
    std::filesystem::create_directories(split);
    Shell("cd '" + split + "' && /usr/bin/tiffsplit '" + fax + "' page- 2>&1", &status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(split)) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), heights.size());
    for (size_t n = 0; n < files.size(); ++n) {
      readers::Image fromTiff, fromBmp;
      std::string why;
      ASSERT_TRUE(readers::DecodeTiffThroughTiffcp(ReadFile(files[n]), &fromTiff, &why)) << why;
      const std::string bmp = dir_ + "/fax-" + std::to_string(n + 1) + ".bmp";
      ASSERT_TRUE(readers::DecodeBmp(ReadFile(bmp), &fromBmp, &why)) << why;
      EXPECT_EQ(fromTiff.height, heights[n]);
      EXPECT_TRUE(fromTiff.width == fromBmp.width && fromTiff.height == fromBmp.height &&
                  fromTiff.pixels == fromBmp.pixels)
          << "page " << n + 1;
    }
    std::filesystem::remove_all(split);

    // ImageMagick sees the pages with their sizes and resolution.
    if (::access("/usr/bin/identify", X_OK) == 0) {
      const std::string pages = Shell("/usr/bin/identify -format '%p %wx%h %xx%y\\n' '" + fax + "' 2>&1", &status);
      EXPECT_EQ(status, 0) << pages;
      std::string expected;
      for (size_t n = 0; n < heights.size(); ++n)
        expected += std::to_string(n) + " 1728x" + std::to_string(heights[n]) + " 204x196\n";
      EXPECT_EQ(pages, expected);
    }

    // To standard output: the very file.
    const std::string file = ReadFile(fax);
    o = run({"--tiff-compression", compression, "-o", "-", "--format", "tif"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(o.out == file) << "standard output is not the file";
    std::filesystem::remove(fax);
  }
  for (size_t n = 1; n <= heights.size(); ++n) std::filesystem::remove(dir_ + "/fax-" + std::to_string(n) + ".bmp");
}

// What is no page height, and standard output, which takes one file.
TEST_F(Pages, UsageErrorsAndStandardOutput) {
  for (const char* height : {"0", "0px", "-1", "-2px", "0.0", "abc", "", "3pt", "1.5px"}) {
    Outcome o = Run({text_, "--no-settings", "--page-height", height, "-o", dir_ + "/x.png"});
    EXPECT_EQ(o.status, 2) << "'" << height << "': " << o.err;
    EXPECT_NE(o.err.find("--page-height"), std::string::npos) << o.err;
  }
  // Less than a row at the save resolution is no height either.
  Outcome o = Run({text_, "--no-settings", "--dpi", "100", "--page-height", "0.005", "--info"});
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("less than a row"), std::string::npos) << o.err;

  // Below one line is fine: the lines are cut where they must be.
  const Value info = Info({"--no-settings", "--dpi", "100", "--page-height", "3px"});
  int total = 0;
  for (const Value& h : info["saved"]["pages"].items) {
    EXPECT_LE(h.number, 3);
    EXPECT_GT(h.number, 0);
    total += static_cast<int>(h.number);
  }
  EXPECT_EQ(total, info["saved"]["height"].number);

  // Several pages of a type of one page cannot go to standard output.
  for (const char* format : {"png", "bmp", "pbm"}) {
    o = Run({text_, "--no-settings", "--depth", "1", "--dpi", "100", "--page-height", "20px", "-o", "-",
             "--format", format});
    EXPECT_EQ(o.status, 2) << format;
    EXPECT_EQ(o.out, "") << format;
    EXPECT_NE(o.err.find("standard output takes one page"), std::string::npos) << o.err;
  }
  // A FIFO named by -o is a stream too: refused before it is opened.
  const std::string fifo = dir_ + "/pages.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  o = Run({text_, "--no-settings", "--dpi", "100", "--page-height", "20px", "-o", fifo, "--format", "png"});
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find(fifo + " takes one page"), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists(fifo + "-1"));
  std::filesystem::remove(fifo);
  // One page goes, as the file of that page.
  o = Run({text_, "--no-settings", "--dpi", "100", "--page-height", "5", "-o", "-", "--format", "bmp"});
  ASSERT_EQ(o.status, 0) << o.err;
  Outcome file = Run({text_, "--no-settings", "--dpi", "100", "--page-height", "5", "-o", dir_ + "/one.bmp"});
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_TRUE(o.out == ReadFile(dir_ + "/one-1.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/one.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/--1")) << "standard output's page went to a file";
}

// Several text files: each name a folder or a pattern gives takes its
// page numbers before its extension.
TEST_F(Pages, PagesOfSeveralFilesFollowTheirNames) {
  const std::string a = WriteFile(dir_ + "/a.txt", kSixLines), b = WriteFile(dir_ + "/b.txt", "one\ntwo\n");
  const std::vector<std::string> options = {"--no-settings", "--dpi", "100", "--page-height", "30px"};
  const Value ia = Info(a, options), ib = Info(b, options);
  const size_t pagesA = ia["saved"]["pages"].items.size(), pagesB = ib["saved"]["pages"].items.size();
  ASSERT_GT(pagesA, 1u);
  ASSERT_EQ(pagesB, 1u);
  struct Case {
    std::string out;
    std::vector<std::string> namesA, namesB;
  } cases[] = {
      {dir_ + "/folder/", {}, {}},
      {dir_ + "/p{n}-{name}.pcx", {}, {}},
  };
  for (size_t n = 1; n <= pagesA; ++n) {
    cases[0].namesA.push_back(dir_ + "/folder/a-" + std::to_string(n) + ".png");
    cases[1].namesA.push_back(dir_ + "/p1-a-" + std::to_string(n) + ".pcx");
  }
  cases[0].namesB = {dir_ + "/folder/b-1.png"};
  cases[1].namesB = {dir_ + "/p2-b-1.pcx"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    std::vector<std::string> args = {a, b};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-o", c.out});
    Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    for (const std::vector<std::string>* names : {&c.namesA, &c.namesB})
      for (const std::string& name : *names) EXPECT_TRUE(std::filesystem::exists(name)) << name;
  }
}

TEST(PageNames, TheNumberGoesBeforeTheExtension) {
  struct Case {
    const char* image;
    size_t n;
    const char* page;
  } cases[] = {
      {"notes.png", 1, "notes-1.png"},      {"out/notes.png", 12, "out/notes-12.png"},
      {"a.b/notes", 2, "a.b/notes-2"},      {"notes.tar.bmp", 3, "notes.tar-3.bmp"},
      {".hidden", 1, ".hidden-1"},          {"dir/.hidden", 4, "dir/.hidden-4"},
      {"page-{n}.pcx", 2, "page-{n}-2.pcx"},
  };
  for (const Case& c : cases) EXPECT_EQ(CliPageName(c.image, c.n), c.page) << c.image;
}

}  // namespace
}  // namespace cli_process
