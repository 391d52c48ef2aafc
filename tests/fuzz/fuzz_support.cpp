/*
 * Gives the fuzz targets one environment per process and ends the run when a property fails. The
 * first StartPlatform creates the scratch folder and points the home and settings variables into
 * it before the platform layer starts, so that layer starts with the redirected folders; later
 * calls do nothing. The file helpers share that folder through a single static object, whose
 * destructor removes it.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "platform/resources_registry.h"
#include "platform/startup.h"
#include "platform/test_hooks.h"
#include "resources/resources.h"

namespace fuzzing {

namespace {

struct Scratch {
  std::filesystem::path folder;
  Scratch() {
    namespace fs = std::filesystem;
    std::error_code error;
    // The error_code overload makes a missing /dev/shm a plain false instead of an exception.
    fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    // The process id keeps fuzzers running side by side out of each other's files.
    folder = base / ("scribeplot-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The settings folder too, so that nothing reaches the user's own.
    for (const char* name : {"XDG_CONFIG_HOME", "HOME", "XDG_RUNTIME_DIR"}) {
      fs::path dir = folder / name;
      fs::create_directories(dir);
      ::setenv(name, dir.c_str(), 1);
    }
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

}  // namespace

void StartPlatform() {
  // The static's initialiser runs once, so a target can call this for each input.
  static bool started = [] {
    TheScratch();
    // These are static so that they stay valid after the lambda returns, should the platform layer
    // keep pointers to them.
    static int argc = 1;
    static char name[] = "scribeplot-fuzz";
    static char* argv[] = {name, nullptr};
    platform::Start(platform::Mode::Headless, argc, argv);
    platform::InstallResources(ProgramResources());
    platform::RecordMessageBoxes(true, IDOK);
    return true;
  }();
  (void)started;
}

const std::string& ScratchFolder() {
  static const std::string folder = TheScratch().folder.string();
  return folder;
}

std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
  std::string path = ScratchFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so the test below also catches a write that fails only
  // then.
  out.close();
  if (!out) Fail("could not write the scratch file " + path);
  return path;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void CheckBaseline(const platform::HandleCounts& before, const char* where) {
  platform::HandleCounts now = platform::CurrentHandleCounts();
  if (!(now == before))
    Fail(std::string(where) + ": handle tables not back at their baseline: now " +
         platform::DescribeHandleCounts(now) + "; before " + platform::DescribeHandleCounts(before));
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "\n== property failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzzing
