// Helpers shared by the tests.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Whether this build runs under AddressSanitizer, whose allocator and shadow
// memory make a process's peak memory larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Where a test process keeps its temporary folders: a folder of its own
// under TMPDIR that is removed when the process ends.
std::filesystem::path ProcessTempRoot();

// A fresh folder under the build tree for one test's files.
std::string TempDir(const std::string& name);
// Writes bytes to a file; returns its path.
std::string WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// The names in a folder (not below it), sorted.
std::vector<std::string> NamesIn(const std::string& folder);
// A field of a process's /proc/PID/status in kB ("VmHWM", the peak resident
// memory; "VmRSS"); pid 0: this process. -1 when it cannot be read.
long StatusKilobytes(pid_t pid, const std::string& field);

}  // namespace testing_support
