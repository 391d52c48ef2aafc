// Every test process gets configuration, home and runtime folders of its own,
// so tests that run at the same time never share a settings file or an
// instance lock. ctest starts one process per test. Processes a test starts
// itself inherit the folders of that test (the marker variable says so).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct IsolatedEnvironment {
  std::filesystem::path base;
  IsolatedEnvironment() {
    namespace fs = std::filesystem;
    if (std::getenv("SCRIBEPLOT_TEST_ENV")) return;  // started by a test: share its folders
    base = fs::temp_directory_path() / ("scribeplot-env-" + std::to_string(::getpid()));
    for (const char* name : {"XDG_CONFIG_HOME", "HOME", "XDG_RUNTIME_DIR"}) {
      fs::path dir = base / name;
      fs::create_directories(dir);
      ::chmod(dir.c_str(), 0700);
      ::setenv(name, dir.c_str(), 1);
    }
    ::setenv("SCRIBEPLOT_TEST_ENV", base.c_str(), 1);
  }
  ~IsolatedEnvironment() {
    if (base.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
  }
};

const IsolatedEnvironment isolatedEnvironment;

}  // namespace
