// Cutting a bitmap into printer bands: StretchBlt onto a printer's context,
// the platform's side of a print job (reading the rectangle's colours,
// building the two-tone mask or the colour band, running the abort
// procedure between pieces), on a printer that takes the bands and drops
// them, so that Qt's PDF writing and CUPS are not measured here.
//
// One band of a letter page at 300 dpi (2400 x 3300 pixels): a monochrome
// bitmap, a two-colour display bitmap (the clipboard bitmap Print makes)
// and a bitmap of more colours. Bytes per second are the band's pixels at
// one byte each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/print_backend.h"
#include "platform/startup.h"

namespace {

constexpr int16_t kWidth = 2400, kHeight = 3300;

class DroppingPrinter final : public platform::PrinterDevice {
 public:
  const std::string& Name() const override { return name_; }
  int32_t PageWidth() const override { return kWidth; }
  int32_t PageHeight() const override { return kHeight; }
  int32_t DpiX() const override { return 300; }
  int32_t DpiY() const override { return 300; }
  bool TakesBitmaps() const override { return true; }
  bool BeginDocument(const std::string&) override { return true; }
  bool NewPage() override { return true; }
  bool Draw(const platform::PrintBand& band, int32_t, int32_t) override {
    benchmark::DoNotOptimize(band.mask.data());
    return true;
  }
  bool EndDocument() override { return true; }
  void AbortDocument() override {}

 private:
  std::string name_ = "bench";
};

BOOL KeepGoing(HDC, int16_t) { return TRUE; }

// A two-tone pattern like text: short runs of ink on a background.
bool Ink(int x, int y) { return (x / 3 + y / 5) % 7 == 0; }

HBITMAP MakeBitmap(int kind) {
  if (kind == 0) {
    const int16_t rowBytes = ((kWidth + 15) / 16) * 2;
    std::vector<BYTE> bits(static_cast<size_t>(rowBytes) * kHeight, 0xFF);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (Ink(x, y)) bits[static_cast<size_t>(y) * rowBytes + x / 8] &= ~(0x80 >> (x % 8));
    return CreateBitmap(kWidth, kHeight, 1, 1, bits.data());
  }
  BITMAPINFOHEADER header;
  header.biWidth = kWidth;
  header.biHeight = -kHeight;
  header.biBitCount = 24;
  const size_t rowBytes = ((kWidth * 3 + 3) / 4) * 4;
  std::vector<BYTE> rows(rowBytes * kHeight, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      BYTE* p = rows.data() + y * rowBytes + x * 3;
      const bool ink = Ink(x, y);
      p[0] = ink ? 255 : 96;  // white on dark blue
      p[1] = ink ? 255 : 0;
      p[2] = ink ? 255 : (kind == 2 && x < 8 ? 200 : 0);
    }
  return CreateDIBitmap(0, &header, CBM_INIT, rows.data(), &header, DIB_RGB_COLORS);
}

void BM_PrintBand(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "print_bench";
  static char* argv[] = {name, nullptr};
  platform::Start(platform::Mode::Headless, argc, argv);
  PRINTDLG record;
  record.Flags = PD_RETURNDC;
  platform::CompletePrintDialog(record, std::make_unique<DroppingPrinter>());
  GlobalFree(record.hDevMode);
  GlobalFree(record.hDevNames);
  const HDC printer = record.hDC;
  const HBITMAP bitmap = MakeBitmap(static_cast<int>(state.range(0)));
  const HDC source = CreateCompatibleDC(0);
  SelectObject(source, bitmap);
  SetAbortProc(printer, KeepGoing);
  DOCINFO document;
  document.lpszDocName = "bench";
  StartDoc(printer, &document);
  StartPage(printer);
  for (auto _ : state) {
    if (!StretchBlt(printer, 0, 0, kWidth, kHeight, source, 0, 0, kWidth, kHeight, SRCCOPY))
      state.SkipWithError("StretchBlt failed");
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight);
  AbortDoc(printer);
  DeleteDC(source);
  DeleteObject(bitmap);
  DeleteDC(printer);
  platform::Stop();
}
BENCHMARK(BM_PrintBand)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"kind"})->Unit(benchmark::kMillisecond);

}  // namespace
