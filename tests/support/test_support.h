// Helpers shared by the tests.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the build tree for one test's files.
std::string TempDir(const std::string& name);
// Writes bytes to a file; returns its path.
std::string WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace testing_support
