// RecomputeLayout(1036), which runs on every selection change: a text of
// 65499 bytes in lines of 80 characters, every line selected, measured with
// the list font scaled to a save resolution of 96 and of 600 dpi.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "state/app_state.h"
#include "state/ids.h"
#include "layout/recompute.h"
#include "platform/startup.h"

namespace {

// 798 lines of 80 characters and one of 61, each ended by CR LF: 65499 bytes.
void FillList(HWND list) {
  const std::string alphabet =
      "The quick brown fox jumps over the lazy dog; 0123456789 \x80\xE9\xFC ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int bytes = 0;
  int n = 0;
  // The count includes two line end bytes a line, which the list itself never holds. 65436 is 798
  // times 82, so the loop stops exactly there and leaves 63 bytes for the last line.
  while (bytes + 82 <= 65499 - 63) {
    std::string line;
    // Each line starts seven characters further into the alphabet than the one before, wrapping at
    // its end, so neighbouring lines differ.
    for (int i = 0; i < 80; ++i) line += alphabet[(n * 7 + i) % alphabet.size()];
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    bytes += 82;
    ++n;
  }
  std::string last(61, 'x');
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(last.c_str()));
}

void BM_RecomputeSelection(benchmark::State& state) {
  // The library may call this function several times, for each argument and while it settles the
  // iteration count, but the platform is started just once per process.
  static bool started = false;
  if (!started) {
    int argc = 1;
    char name[] = "layout_bench";
    char* argv[] = {name, nullptr};
    platform::Start(platform::Mode::Headless, argc, argv);
    started = true;
  }
  ResetAppState();
  HWND list = CreateWindow("listbox", "", LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_HASSTRINGS | WS_VSCROLL, 0,
                           0, 400, 300, 0, 0, 0, nullptr);
  std::strcpy(app.listFont.lfFaceName, "FixedSys");
  app.listFont.lfHeight = 12;
  app.listFont.lfPitchAndFamily = FIXED_PITCH;
  HFONT font = CreateFontIndirect(&app.listFont);
  SendMessage(list, WM_SETFONT, font, FALSE);
  FillList(list);
  // Index -1 selects every line. This has to come before the selected count is read below.
  SendMessage(list, LB_SETSEL, TRUE, -1);

  SourceText& source = app.sourceText;
  source.listBox = list;
  source.lineCount = static_cast<uint16_t>(SendMessage(list, LB_GETCOUNT, 0, 0));
  source.selectedCount = static_cast<int16_t>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
  HDC dc = CreateCompatibleDC(0);
  SelectObject(dc, font);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  source.lineHeight = static_cast<int16_t>(tm.tmHeight + tm.tmExternalLeading);
  // Any 80 characters serve as the widest line because the font is asked for with a fixed pitch.
  source.widestLine = LOWORD(GetTextExtent(dc, std::string(80, 'W').c_str(), 80));
  DeleteDC(dc);
  // With all 799 lines selected, the product fits 16 bits up to a line height of 41 pixels
  // (32759).
  source.selectionHeight = static_cast<int16_t>(source.selectedCount * source.lineHeight);
  app.xSaveRes = app.ySaveRes = static_cast<uint16_t>(state.range(0));
  app.SizeIgnore = SIZE_IGNORE;
  app.MaxFontExtentError = 0.08f;

  for (auto _ : state) {
    RecomputeLayout(0, REASON_SELECTION, source, app.layoutResult);
    // Reading a result of the call keeps the compiler from dropping the work being timed.
    benchmark::DoNotOptimize(app.measuredWidth);
  }
  state.counters["lines"] = source.lineCount;
  state.counters["measuredWidth"] = app.measuredWidth;
  state.counters["measuredHeight"] = app.measuredHeight;
  // The list goes before the font it was told to draw with.
  DestroyWindow(list);
  DeleteObject(font);
}

}  // namespace

BENCHMARK(BM_RecomputeSelection)->Arg(96)->Arg(600)->Unit(benchmark::kMicrosecond);
