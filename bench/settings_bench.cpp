// The settings file at start and at exit: LoadSettings of a full file, and
// SaveSettings when nothing changed (no disk write) and when every value
// changed (a flushed, atomic replacement per key).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/app_state.h"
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
