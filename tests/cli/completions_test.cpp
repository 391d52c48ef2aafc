// The shell completions of scribeplot-render (data/completions/): each
// offers every option --help lists and every type of the table of formats,
// and bash's completes as a user would type.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>

#include "app/cli_options.h"
#include "output/image_formats.h"
#include "tests/support/test_support.h"

namespace {

std::string Source(const std::string& path) {
  return testing_support::ReadFile(std::string(SCRIBEPLOT_SOURCE_DIR) + "/" + path);
}

std::set<std::string> OptionsOfHelp() {
  const std::string help = CliHelpText("scribeplot-render");
  std::set<std::string> options;
  const std::regex option(R"((^|[ ,])(--[a-z][a-z-]*|-[a-zA-Z])\b)");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
    options.insert((*it)[2]);
  return options;
}

// What bash's completion offers for the words typed (the last one being
// completed), one word a line.
std::string BashOffers(const std::string& words) {
  const std::string script = "source '" + std::string(SCRIBEPLOT_SOURCE_DIR) +
                             "/data/completions/scribeplot-render.bash'; COMP_WORDS=(" + words +
                             "); COMP_CWORD=$((${#COMP_WORDS[@]}-1)); _scribeplot_render; "
                             "printf '%s\\n' \"${COMPREPLY[@]}\"";
  FILE* pipe = ::popen(("bash -c " + std::string("'") +
                        std::regex_replace(script, std::regex("'"), "'\\''") + "'").c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

}  // namespace

TEST(Completions, EachShellOffersEveryOptionAndEveryType) {
  const std::set<std::string> options = OptionsOfHelp();
  ASSERT_TRUE(options.count("--require") && options.count("-V") && options.count("--info"));
  struct Shell {
    const char* file;
    // How an option is spelled there: bash lists them as words, zsh as
    // --name= or {-o,--output}, fish as "-l name" or "-s o".
    bool fish;
  };
  for (const Shell shell : {Shell{"data/completions/scribeplot-render.bash", false},
                            Shell{"data/completions/_scribeplot-render", false},
                            Shell{"data/completions/scribeplot-render.fish", true}}) {
    const std::string text = Source(shell.file);
    ASSERT_FALSE(text.empty()) << shell.file;
    for (const std::string& option : options) {
      std::string spelled = option;
      if (shell.fish) spelled = option.size() == 2 ? "-s " + option.substr(1) : "-l " + option.substr(2);
      const std::regex word("(^|[^a-z-])" + spelled + "($|[^a-z-])");
      EXPECT_TRUE(std::regex_search(text, word)) << shell.file << " lacks " << option;
    }
    for (const ImageFormat& format : ImageFormats()) {
      for (const char* extension : format.extensions) {
        if (!extension) continue;
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string("[ '(]") + extension + "[ ')]")))
            << shell.file << " offers no --format " << extension;
      }
    }
  }
}

TEST(Completions, BashCompletesOptionsAndTheirValues) {
  EXPECT_EQ(BashOffers("scribeplot-render --for"), "--format\n");
  EXPECT_EQ(BashOffers("scribeplot-render --font-"), "--font-size\n--font-file\n--font-index\n");
  EXPECT_EQ(BashOffers("scribeplot-render --depth ''"), "1\n4\n8\n24\n");
  EXPECT_EQ(BashOffers("scribeplot-render --reduce w"), "wrap\n");
  EXPECT_EQ(BashOffers("scribeplot-render --require quality=y"), "quality=yellow\n");
  std::string formats;
  for (const ImageFormat& format : ImageFormats())
    for (const char* extension : format.extensions)
      if (extension) formats += std::string(extension) + "\n";
  EXPECT_EQ(BashOffers("scribeplot-render -o - --format ''"), formats);
}
