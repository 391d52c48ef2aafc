#include "tests/support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace testing_support {

std::filesystem::path ProcessTempRoot() {
  // The test process's own folder (support/isolated_env.cpp), which goes
  // when the process ends; a process a test started shares its test's.
  if (const char* base = std::getenv("SCRIBEPLOT_TEST_ENV"); base && *base) return base;
  return std::filesystem::temp_directory_path();
}

std::string TempDir(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path dir = ProcessTempRoot() / ("test-" + std::to_string(::getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::string WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testing_support
