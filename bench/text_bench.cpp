// Loading and measuring a text of the largest size accepted (65499 bytes of
// 80-character lines) into a free line list, in the default list font: an
// ASCII text with CR LF line ends, and a UTF-8 text (Greek letters and box
// drawing, two and three bytes a character) with LF line ends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "state/app_state.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "text/source_text.h"

namespace {

std::string WriteText(bool utf8) {
  static const char* const kWide[] = {"\xCE\xB1", "\xCE\xB2", "\xCE\xA9", "\xE2\x94\x80", "\xE2\x94\x82", "a"};
  std::string text;
  int n = 0;
  while (text.size() + (utf8 ? 82 * 3 : 82) <= 65499) {
    std::string line;
    for (int k = 0; k < 80; ++k) {
      if (utf8)
        line += kWide[(n + k) % 6];
      else
        line += static_cast<char>('!' + (n + k) % 94);
    }
    text += line + (utf8 ? "\n" : "\r\n");
    ++n;
  }
  text.append(65499 - text.size(), 'x');
  auto path = std::filesystem::temp_directory_path() /
              ("scribeplot-bench-" + std::to_string(::getpid()) + (utf8 ? "-utf8" : "") + ".txt");
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  return path.string();
}

void LoadAndMeasure(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "text_bench";
  static char* argv[] = {name, nullptr};
  platform::Start(platform::Mode::Headless, argc, argv);
  std::string path = WriteText(state.range(0) != 0);

  LOGFONT lf{};
  lf.lfHeight = -13;
  lf.lfPitchAndFamily = FIXED_PITCH;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "FixedSys");
  HFONT font = CreateFontIndirect(&lf);
  HWND list = CreateWindow("listbox", "",
                           LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_HASSTRINGS | WS_VSCROLL | WS_HSCROLL, 0, 0,
                           432, 176, 0, 0, 0, nullptr);
  SendMessage(list, WM_SETFONT, font, 0);
  SourceText source;
  source.listBox = list;

  for (auto _ : state) {
    ResetLineList(source);
    DWORD result = LoadTextFile(path.c_str(), source);
    MeasureLineList(source);
    if (LOWORD(result) != RESULT_OK || source.lineCount == 0) state.SkipWithError("the text did not load");
    benchmark::DoNotOptimize(source.widestLine);
  }
  state.counters["lines"] = source.lineCount;
  state.counters["widest_px"] = source.widestLine;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65499);

  DestroyWindow(list);
  DeleteObject(font);
  std::filesystem::remove(path);
  platform::Stop();
}
BENCHMARK(LoadAndMeasure)->Arg(0)->Arg(1)->ArgName("utf8")->Unit(benchmark::kMillisecond);

}  // namespace
