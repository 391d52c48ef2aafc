// Putting an image on the clipboard (PutOnClipboard, with the copy the Qt
// back end makes for other programs), beside memcpy of the same bytes.
//
// A 2250 x 5000 two-tone pattern (100 lines at 300 dpi) packed as a 24-bit
// display bitmap (CF_BITMAP: converted to a QImage), a 24-bit DIB (CF_DIB:
// a .bmp file's bytes) and a 24-bit PCX block. Qt's offscreen platform
// holds the clipboard, so no other process takes part. Bytes per second are
// bytes of the packed image.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "output/clipboard.h"
#include "output/image_formats.h"
#include "platform/backends.h"
#include "platform/startup.h"
#include "state/ids.h"

namespace {

constexpr int16_t kWidth = 2250, kHeight = 5000;

void Start() {
  static bool started = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "clipboard_bench";
    static char* argv[] = {name, nullptr};
    platform::UseQtBackends();  // the clipboard through Qt, as the program copies
    platform::Start(platform::Mode::Desktop, argc, argv);
    return true;
  }();
  (void)started;
}

HBITMAP Pattern() {
  const int16_t rowBytes = static_cast<int16_t>(((kWidth + 15) / 16) * 2);
  std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < rowBytes; ++x) bits[static_cast<size_t>(y) * rowBytes + x] = (y / 12 + x) % 5 ? 0xFF : 0x81;
  return CreateBitmap(kWidth, kHeight, 1, 1, bits.data());
}

DWORD ImageBytes(WORD type, HANDLE image) {
  if (type == OUTPUT_DISPLAY) return static_cast<DWORD>(kWidth) * kHeight * 3;
  return GlobalSize(image);
}

void BM_PutOnClipboard(benchmark::State& state) {
  Start();
  const WORD type = static_cast<WORD>(state.range(0));
  DWORD bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    HBITMAP bitmap = Pattern();
    HANDLE image = PackImage(type, bitmap, kHeight, RGB(0, 0, 0), RGB(255, 255, 255), 24);
    if (type != OUTPUT_DISPLAY) DeleteObject(bitmap);
    bytes = ImageBytes(type, image);
    state.ResumeTiming();
    if (LOWORD(PutOnClipboard(0, type, image)) != RESULT_OK) state.SkipWithError("not on the clipboard");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_PutOnClipboard)->Arg(OUTPUT_DISPLAY)->Arg(OUTPUT_DIB)->Arg(OUTPUT_PCX)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfADib(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(((kWidth * 3 + 3) & ~3)) * kHeight;
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyOfADib)->Unit(benchmark::kMillisecond);

// The floor of any copy the clipboard keeps: the same bytes into memory
// just allocated (the kernel gives each page on first touch).
void BM_MemcpyIntoNewMemory(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(((kWidth * 3 + 3) & ~3)) * kHeight;
  std::vector<uint8_t> from(bytes, 0x5A);
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> to(new uint8_t[bytes]);
    std::memcpy(to.get(), from.data(), bytes);
    benchmark::DoNotOptimize(to.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyIntoNewMemory)->Unit(benchmark::kMillisecond);

}  // namespace
