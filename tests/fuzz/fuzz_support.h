// What the fuzz targets share: the headless platform started once, a
// scratch folder of this process (on a memory file system when there is
// one), a reader of the fuzzer's bytes, and the check that stops the run
// with a message when a property fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/test_hooks.h"

namespace fuzzing {

// Starts the platform layer headless and installs the program's resources,
// once per process.
void StartPlatform();
// A folder of this process, removed when it ends.
const std::string& ScratchFolder();
// Writes bytes to a file of the scratch folder; returns its path.
std::string WriteScratchFile(const std::string& name, std::string_view bytes);
std::string ReadWholeFile(const std::string& path);

// The handle tables must be as the fuzzed code found them.
void CheckBaseline(const platform::HandleCounts& before, const char* where);

// A failed property: prints it and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool condition, const std::string& what) {
  if (!condition) Fail(what);
}

// Takes the fuzzer's bytes from the front; past the end every read gives 0
// and Rest() is empty.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
  uint32_t U32() { return U16() | (static_cast<uint32_t>(U16()) << 16); }
  bool Empty() const { return at_ >= size_; }
  size_t Left() const { return at_ < size_ ? size_ - at_ : 0; }
  // Up to n bytes.
  std::string_view Take(size_t n) {
    size_t k = n < Left() ? n : Left();
    std::string_view s(reinterpret_cast<const char*>(data_ + at_), k);
    at_ += k;
    return s;
  }
  // A piece ended by a 0 byte (the 0 is consumed), or the rest.
  std::string_view Word() {
    size_t start = at_;
    while (at_ < size_ && data_[at_] != 0) ++at_;
    std::string_view s(reinterpret_cast<const char*>(data_ + start), at_ - start);
    if (at_ < size_) ++at_;
    return s;
  }
  std::string_view Rest() { return Take(Left()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzzing
