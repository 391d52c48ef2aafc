// Helpers shared by the tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Where a test process keeps its temporary folders: a folder of its own
// under TMPDIR that is removed when the process ends.
std::filesystem::path ProcessTempRoot();

// A fresh folder under the build tree for one test's files.
std::string TempDir(const std::string& name);
// Writes bytes to a file; returns its path.
std::string WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace testing_support
