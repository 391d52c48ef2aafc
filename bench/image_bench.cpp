// Rendering, packing and writing images, beside memcpy of the same bytes.
//
// Two workloads: the whole 65499-byte text at 150 dpi, and 100 lines at 300
// dpi, each at depths 1 and 24, as .bmp and as .pcx. The text is drawn with
// the list font at the save resolution (page sizing off, natural size; the
// "stretch" rows shrink it by 10 %, the black-wins path; the render rows of
// 500 lines also stretch it to other sizes). Bytes per second
// are bytes of the resulting image: the DIB or PCX block, or for rendering
// the two-tone bitmap.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/ids.h"
#include "output/bmp_format.h"
#include "output/image_formats.h"
#include "platform/startup.h"
#include "render/renderer.h"

namespace {

// A deterministic text of exactly `bytes` bytes with CR LF line ends, lines
// of 30 to 90 characters of words.
std::vector<std::string> MakeText(size_t bytes) {
  static const char* const words[] = {"scribe", "plot", "raster", "image", "line", "of",  "text",
                                      "the",    "bitmap", "at",   "dpi",   "font", "page", "white"};
  std::vector<std::string> lines;
  size_t total = 0;
  uint32_t seed = 12345;
  auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  while (total < bytes) {
    size_t want = 30 + next() % 61;
    std::string line;
    while (line.size() < want) {
      if (!line.empty()) line += ' ';
      line += words[next() % (sizeof words / sizeof words[0])];
    }
    line.resize(want);
    if (total + line.size() + 2 > bytes) line.resize(bytes - total >= 2 ? bytes - total - 2 : 0);
    total += line.size() + 2;
    lines.push_back(line);
  }
  return lines;
}

struct Workload {
  int lines;        // 0: the whole text
  uint16_t dpi;
  bool stretch;
  int scalePercent = 90;  // the stretched size, in percent of the natural one
};

class Scene {
 public:
  static Scene& Get() {
    static Scene scene;
    return scene;
  }

  // Sets the list's selection and the layout for one workload.
  void Prepare(const Workload& w) {
    SendMessage(list_, LB_SETSEL, FALSE, -1);
    int count = w.lines ? w.lines : static_cast<int>(text_.size());
    for (int i = 0; i < count; ++i) SendMessage(list_, LB_SETSEL, TRUE, i);
    app.sourceText.listBox = list_;
    app.sourceText.selectedCount = static_cast<int16_t>(count);

    // The list font (the system's monospace, 16-pixel cell at 96 dpi)
    // scaled to the save resolution.
    LOGFONT lf{};
    lf.lfHeight = static_cast<int16_t>(16 * w.dpi / 96);
    lf.lfWidth = static_cast<int16_t>(8 * w.dpi / 96);
    lf.lfPitchAndFamily = FIXED_PITCH;
    lf.lfQuality = PROOF_QUALITY;
    std::strcpy(lf.lfFaceName, "FixedSys");
    app.renderFont = lf;
    HDC dc = CreateCompatibleDC(0);
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    int32_t widest = 0;
    for (const std::string& line : text_)
      widest = std::max<int32_t>(widest, LOWORD(GetTextExtent(dc, line.data(), static_cast<int16_t>(line.size()))));
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);

    app.measuredWidth = static_cast<int16_t>(widest);
    app.measuredHeight = static_cast<int16_t>((tm.tmHeight + tm.tmExternalLeading) * count);
    app.stretchText = w.stretch;
    app.drawWidth = w.stretch ? static_cast<int16_t>(widest * w.scalePercent / 100) : app.measuredWidth;
    app.drawHeight =
        w.stretch ? static_cast<int16_t>(app.measuredHeight * w.scalePercent / 100) : app.measuredHeight;
    LayoutResult& l = app.layoutResult;
    l.PageWidth = l.TextAreaWidth = app.drawWidth;
    l.PageHeight = l.TextHeight = app.drawHeight;
    l.LeftMargin = l.RightMargin = 0;
  }

  std::string Path(const char* ext) const { return dir_ + "/bench" + ext; }

 private:
  Scene() {
    int argc = 1;
    static char name[] = "image_bench";
    char* argv[] = {name, nullptr};
    platform::Start(platform::Mode::Headless, argc, argv);
    text_ = MakeText(65499);
    list_ = CreateWindow("listbox", "", WS_VSCROLL | LBS_EXTENDEDSEL | LBS_HASSTRINGS, 0, 0, 200, 200, 0,
                         0, 0, nullptr);
    for (const std::string& line : text_) SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    dir_ = "/tmp/scribeplot-bench-" + std::to_string(::getpid());
    if (::mkdir(dir_.c_str(), 0700) != 0) dir_ = "/tmp";
  }

  ~Scene() {
    if (dir_ != "/tmp") ::rmdir(dir_.c_str());
  }

  std::vector<std::string> text_;
  HWND list_ = 0;
  std::string dir_;
};

// The first three are packed and written below; the others compare the
// plain render of 500 lines with the same lines stretched or shrunk.
const Workload kWorkloads[] = {{0, 150, false},      {100, 300, false},     {100, 300, true},
                               {500, 300, false},    {500, 300, true, 99},  {500, 300, true, 103},
                               {500, 300, true, 117}, {500, 300, true, 90}, {500, 300, true, 50}};

const Workload& WorkloadOf(const benchmark::State& state) { return kWorkloads[state.range(0)]; }

void Label(benchmark::State& state, const Workload& w, HBITMAP bm) {
  BITMAP info{};
  GetObject(bm, sizeof info, &info);
  state.SetLabel((w.lines ? std::to_string(w.lines) + " lines" : std::string("whole text")) + " at " +
                 std::to_string(w.dpi) + " dpi" +
                 (w.stretch ? " stretched to " + std::to_string(w.scalePercent) + " %" : "") + ", " +
                 std::to_string(info.bmWidth) + "x" + std::to_string(info.bmHeight));
}

void BM_Render(benchmark::State& state) {
  const Workload& w = WorkloadOf(state);
  Scene::Get().Prepare(w);
  int64_t bytes = 0;
  HBITMAP last = 0;
  for (auto _ : state) {
    HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
    if (!bm) {
      state.SkipWithError("rendering failed");
      return;
    }
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    bytes += static_cast<int64_t>(info.bmWidthBytes) * info.bmHeight;
    if (last) DeleteObject(last);
    last = bm;
  }
  Label(state, w, last);
  DeleteObject(last);
  state.SetBytesProcessed(bytes);
}

// StretchBlt alone: the natural-size text of a stretched workload onto its
// page, both bitmaps made once.
void BM_StretchBlt(benchmark::State& state) {
  const Workload& w = WorkloadOf(state);
  Scene::Get().Prepare(w);
  HBITMAP text = DrawTextBitmap(0, 0, app.measuredWidth, app.measuredHeight, 0, 0, app.measuredWidth,
                                app.measuredHeight, app.sourceText, app.renderFont);
  HBITMAP page = CreateBitmap(app.layoutResult.PageWidth, app.layoutResult.PageHeight, 1, 1, nullptr);
  HDC from = CreateCompatibleDC(0), to = CreateCompatibleDC(0);
  HGDIOBJ oldFrom = SelectObject(from, text), oldTo = SelectObject(to, page);
  for (auto _ : state)
    StretchBlt(to, 0, 0, app.drawWidth, app.drawHeight, from, 0, 0, app.measuredWidth, app.measuredHeight,
               SRCCOPY);
  Label(state, w, page);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  DeleteObject(text);
  DeleteObject(page);
}

// Packs the rendered bitmap for a file type and depth; optionally writes it.
void PackAndWrite(benchmark::State& state, WORD type, bool write, bool render) {
  const Workload& w = WorkloadOf(state);
  const uint16_t depth = static_cast<uint16_t>(state.range(1));
  Scene::Get().Prepare(w);
  HBITMAP bm = RenderSelection(app.sourceText, app.layoutResult);
  if (!bm) {
    state.SkipWithError("rendering failed");
    return;
  }
  const std::string path = Scene::Get().Path(type == OUTPUT_PCX ? ".pcx" : type == OUTPUT_PNG ? ".png" : ".bmp");
  int64_t bytes = 0;
  for (auto _ : state) {
    if (render) {
      DeleteObject(bm);
      bm = RenderSelection(app.sourceText, app.layoutResult);
    }
    HGLOBAL image = PackImage(type, bm, app.layoutResult.PageHeight, RGB(20, 20, 120), RGB(255, 255, 240), depth,
                              app.xSaveRes, app.ySaveRes);
    if (!image) {
      state.SkipWithError("packing failed");
      break;
    }
    // A PNG is counted by the pixel rows it holds (as a DIB would), not by
    // its compressed size, so that the rates compare.
    bytes += type == OUTPUT_PNG ? DibImageBytes(app.layoutResult.PageWidth, app.layoutResult.PageHeight, depth)
                                : GlobalSize(image);
    if (write && WriteImageFile(type, image, path.c_str()) != kResultOk) {
      state.SkipWithError("writing failed");
      GlobalFree(image);
      break;
    }
    GlobalFree(image);
  }
  Label(state, w, bm);
  DeleteObject(bm);
  state.SetBytesProcessed(bytes);
  ::unlink(path.c_str());
}

void BM_PackDib(benchmark::State& state) { PackAndWrite(state, OUTPUT_BMP, false, false); }
void BM_PackPcx(benchmark::State& state) { PackAndWrite(state, OUTPUT_PCX, false, false); }
void BM_PackWriteBmp(benchmark::State& state) { PackAndWrite(state, OUTPUT_BMP, true, false); }
void BM_PackWritePcx(benchmark::State& state) { PackAndWrite(state, OUTPUT_PCX, true, false); }
void BM_SaveBmp(benchmark::State& state) { PackAndWrite(state, OUTPUT_BMP, true, true); }
void BM_SavePcx(benchmark::State& state) { PackAndWrite(state, OUTPUT_PCX, true, true); }
void BM_PackPng(benchmark::State& state) { PackAndWrite(state, OUTPUT_PNG, false, false); }
void BM_SavePng(benchmark::State& state) { PackAndWrite(state, OUTPUT_PNG, true, true); }

// memcpy of as many bytes as the DIB of the workload at that depth holds.
void BM_MemcpyOfTheDib(benchmark::State& state) {
  const Workload& w = WorkloadOf(state);
  const uint16_t depth = static_cast<uint16_t>(state.range(1));
  Scene::Get().Prepare(w);
  const size_t n = DibHeaderBytes(depth) + DibImageBytes(app.layoutResult.PageWidth, app.layoutResult.PageHeight, depth);
  std::vector<char> from(n, 1), to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
  state.SetLabel(std::to_string(n) + " bytes");
}

void Args(benchmark::internal::Benchmark* b) {
  for (int w = 0; w < 3; ++w)
    for (int depth : {1, 24}) b->Args({w, depth});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Render)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchBlt)->DenseRange(4, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackDib)->Apply(Args);
BENCHMARK(BM_PackPcx)->Apply(Args);
BENCHMARK(BM_PackWriteBmp)->Apply(Args);
BENCHMARK(BM_PackWritePcx)->Apply(Args);
BENCHMARK(BM_SaveBmp)->Apply(Args);
BENCHMARK(BM_SavePcx)->Apply(Args);
BENCHMARK(BM_PackPng)->Apply(Args);
BENCHMARK(BM_SavePng)->Apply(Args);
BENCHMARK(BM_MemcpyOfTheDib)->Apply(Args);
