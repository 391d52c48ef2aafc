// The settings file at start and at exit: LoadSettings of a full file, and
// SaveSettings when nothing changed (no disk write) and when every value
// changed (a flushed, atomic replacement per key); and both on a hostile
// file of a million blank lines.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "state/app_state.h"
#include "platform/resources_registry.h"
#include "resources/resources.h"
#include "settings/settings.h"

namespace {

// A private settings folder, removed when the benchmark ends.
struct Folder {
  std::string path = std::filesystem::temp_directory_path() /
                     ("scribeplot-bench-" + std::to_string(::getpid()));
  ~Folder() { std::filesystem::remove_all(path); }
};

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  static Folder folder;
  const std::string& dir = folder.path;
  std::filesystem::create_directories(dir);
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  platform::InstallResources(ProgramResources());
  ResetAppState();
  std::strcpy(app.settingsFileName, "scrplot.ini");
  LoadSettings(app.settingsFileName);
  SaveSettings(app.settingsFileName);
}

void BM_LoadSettings(benchmark::State& state) {
  Prepare();
  for (auto _ : state) LoadSettings(app.settingsFileName);
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMillisecond);

void BM_SaveSettingsUnchanged(benchmark::State& state) {
  Prepare();
  for (auto _ : state) SaveSettings(app.settingsFileName);
}
BENCHMARK(BM_SaveSettingsUnchanged)->Unit(benchmark::kMillisecond);

void BM_SaveSettingsAllChanged(benchmark::State& state) {
  Prepare();
  uint16_t dpi = 100;
  for (auto _ : state) {
    ++dpi;
    app.xSaveRes = app.ySaveRes = app.xPrintRes = app.yPrintRes = dpi;
    app.Pagewidth = app.Leftmargin = app.Rightmargin = app.HorzSize = app.VertSize = dpi / 10.0f;
    SaveSettings(app.settingsFileName);
  }
}
BENCHMARK(BM_SaveSettingsAllChanged)->Unit(benchmark::kMillisecond);

}  // namespace

// A hostile file just under the store's 1 MiB cap: a million blank lines
// before the program's own sections. Every profile call reads it; it is
// parsed once.
void PrepareBlankLines() {
  Prepare();
  std::string path = std::string(std::getenv("XDG_CONFIG_HOME")) + "/scribeplot/blank.ini";
  if (std::filesystem::exists(path)) return;
  std::string text((1u << 20) - 4096, '\n');
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void BM_LoadSettingsAfterAMillionBlankLines(benchmark::State& state) {
  PrepareBlankLines();
  for (auto _ : state) LoadSettings("blank.ini");
}
BENCHMARK(BM_LoadSettingsAfterAMillionBlankLines)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SaveSettingsAfterAMillionBlankLines(benchmark::State& state) {
  PrepareBlankLines();
  for (auto _ : state) {
    app.Pagewidth += 1.0f;  // one key changes: one flushed replacement
    SaveSettings("blank.ini");
  }
}
BENCHMARK(BM_SaveSettingsAfterAMillionBlankLines)->Unit(benchmark::kMillisecond)->Iterations(2);
