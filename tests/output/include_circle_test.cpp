// scripts/check-layers.py, the guard that keeps the formats' files from
// leaning on each other again: small source trees with and without a circle
// between the files of one folder (a header and its source being one file),
// and between folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/output/image_readers.h"
#include "tests/support/test_support.h"

namespace {

struct Tree {
  const char* name;
  std::map<std::string, std::string> files;  // path -> text
  int status;                                // what the check answers
  const char* says;                          // a line it prints
};

std::string Include(const std::string& header) { return "#include \"" + header + "\"\n"; }

}  // namespace

TEST(IncludeCircles, TheLayeringCheckFindsCirclesBetweenTheFilesOfAFolder) {
  int status = 0;
  readers::Run("python3 --version > /dev/null 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "no python3";
  const Tree trees[] = {
      // The circle the image formats once had: no header includes another,
      // but each source includes the other's header.
      {"sources",
       {{"output/a.h", ""},
        {"output/a.cpp", Include("output/a.h") + Include("output/b.h")},
        {"output/b.h", ""},
        {"output/b.cpp", Include("output/b.h") + Include("output/a.h")}},
       1,
       "include circle inside output/: a -> b -> a"},
      {"one way",
       {{"output/a.h", ""},
        {"output/a.cpp", Include("output/a.h") + Include("output/b.h")},
        {"output/b.h", ""},
        {"output/b.cpp", Include("output/b.h") + Include("output/common.h")},
        {"output/common.h", ""}},
       0,
       "layering ok"},
      {"through headers",
       {{"output/a.h", Include("output/b.h")},
        {"output/b.h", Include("output/c.h")},
        {"output/c.h", ""},
        {"output/c.cpp", Include("output/c.h") + Include("output/a.h")}},
       1,
       "include circle inside output/: a -> b -> c -> a"},
      {"folders",
       {{"output/y.h", ""},
        {"output/y.cpp", Include("text/x.h")},
        {"text/x.h", ""},
        {"text/x.cpp", Include("output/y.h")}},
       1,
       "include circle: text -> output -> text"},
  };
  const std::string script = std::string(SCRIBEPLOT_SOURCE_DIR) + "/scripts/check-layers.py";
  for (const Tree& tree : trees) {
    SCOPED_TRACE(tree.name);
    const std::string top = testing_support::TempDir("circles");
    for (const auto& [path, text] : tree.files) {
      std::filesystem::create_directories(std::filesystem::path(top + "/" + path).parent_path());
      testing_support::WriteFile(top + "/" + path, text);
    }
    const std::string out = readers::Run("python3 '" + script + "' '" + top + "'", &status);
    EXPECT_EQ(status, tree.status) << out;
    EXPECT_NE(out.find(tree.says), std::string::npos) << out;
  }
}
