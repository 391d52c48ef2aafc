/*
 * Gives tests scratch folders, whole-file reads and writes, sorted listings and memory figures
 * from /proc. No state is kept between calls; TempDir takes its root from ProcessTempRoot.
 */
#include "tests/support/test_support.h"

#include <algorithm>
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
  // The process id keeps apart processes that share one root.
  fs::path dir = ProcessTempRoot() / ("test-" + std::to_string(::getpid())) / name;
  // A second call with the same name in one process deletes what the first one's folder holds.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::string WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

long StatusKilobytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/status");
  // The colon makes the whole field name match. From "VmHWM:   5120 kB" strtol skips the blanks,
  // reads 5120 and stops at the unit.
  const std::string prefix = field + ":";
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  return -1;
}

}  // namespace testing_support
