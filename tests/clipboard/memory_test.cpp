// Peak memory of Copy and Print on a large image, each measured in a child
// process of its own (this program run again for one test): the kernel's
// high-water mark of the resident set (VmHWM), reset just before the
// command. Copy holds the rendered bitmap and what it packs, and converts
// nothing for the clipboard; Print's job keeps a 1-bit copy and makes no
// 32-bit one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "print/print_job.h"
#include "tests/clipboard/copy_fixture.h"
#include "tests/support/print_system.h"
#include "tests/support/test_support.h"
#include <cups/cups.h>

namespace clipboard_tests {
namespace {

constexpr const char* kChildVariable = "SCRIBEPLOT_MEMORY_CHILD";

// The child: a large text, page sizing on at 300 dpi, 1 bit; the command
// run with the high-water mark reset before it. Prints what it measured.
class MemoryChild : public CopyFixture {
 protected:
  void SetUp() override {
    mode_ = std::getenv(kChildVariable) ? std::getenv(kChildVariable) : "";
    if (mode_.empty()) GTEST_SKIP() << "run by MemoryTest in a process of its own";
    CopyFixture::SetUp();
  }
  std::string mode_;
};

TEST_F(MemoryChild, Measure) {
  testing_support::PrintSystem cups;
  if (mode_ == "print") {
    ASSERT_TRUE(cups.Start() && cups.AddPdfQueue("PDF") && cups.SetDefault("PDF") && cups.DisableQueue("PDF"))
        << cups.WhyNot();
    cupsSetServer(nullptr);
    platform::SetPrintDialogHook([](PRINTDLG& record) { return platform::AnswerPrintDialog(record, "PDF"); });
  }
  std::string text;
  for (int i = 0; i < 420; ++i) text += "Line " + std::to_string(i) + " of a long listing, printed on many pages\r\n";
  const std::string source = testing_support::WriteFile(dir_ + "/long.txt", text);
  ASSERT_EQ(LoadTextFile(source.c_str(), app.sourceText), kResultOk);
  MeasureLineList(app.sourceText);
  app.xSaveRes = app.ySaveRes = 300;
  app.bitsPerPixel = 1;
  app.txtColor = RGB(0, 0, 0);
  app.bkgColor = RGB(255, 255, 255);
  std::vector<int16_t> all;
  for (int16_t i = 0; i < 420; ++i) all.push_back(i);
  Select(all);
  RecomputeLayout(window_, REASON_NEWTEXT, app.sourceText, app.layoutResult);
  const long pixels = long{app.layoutResult.PageWidth} * app.layoutResult.PageHeight;
  ASSERT_GT(pixels, 30'000'000L) << app.layoutResult.PageWidth << " x " << app.layoutResult.PageHeight;

  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const long before = testing_support::StatusKilobytes(0, "VmRSS");
  if (mode_ == "copy")
    Command(CMD_COPY, MAKELPARAM(Control(CMD_PRINT), OUTPUT_DISPLAY));
  else
    Command(CMD_PRINT);
  const long peak = testing_support::StatusKilobytes(0, "VmHWM");
  ASSERT_TRUE(Boxes().empty());
  ASSERT_EQ(app.lastResult, kResultOk);
  if (mode_ == "print") {
    ASSERT_EQ(cups.JobFiles().size(), 1u);
    cups.Stop();
  }
  std::printf("MEASURED grew_kb=%ld pixels=%ld\n", peak - before, pixels);
}

struct Measured {
  long grewKb = -1, pixels = 0;
};

Measured RunChild(const std::string& mode) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  Measured m;
  if (n <= 0) return m;
  self[n] = 0;
  const std::string command = std::string(kChildVariable) + "=" + mode + " '" + self +
                              "' --gtest_filter=MemoryChild.Measure 2>&1";
  FILE* child = popen(command.c_str(), "r");
  if (!child) return m;
  std::string out;
  char buffer[4096];
  while (size_t got = fread(buffer, 1, sizeof buffer, child)) out.append(buffer, got);
  pclose(child);
  const size_t at = out.find("MEASURED ");
  EXPECT_NE(at, std::string::npos) << out;
  if (at != std::string::npos) std::sscanf(out.c_str() + at, "MEASURED grew_kb=%ld pixels=%ld", &m.grewKb, &m.pixels);
  return m;
}

// What a command may hold at once on a 1-bit image: the display bitmap
// Copy packs (4 bytes a pixel), the rendered bitmap, the DIB it is packed
// from and the renderer's copy of its bits (an eighth of a byte a pixel
// each), Print's own 1-bit copy, and a band's worth besides (32 MB). A
// 32-bit conversion of the whole image would add another 4 bytes a pixel.
// AddressSanitizer's allocator and shadow memory add about a seventh to
// what the program holds: that build gets 30 % more, still far below the
// 4 bytes a pixel a whole-image conversion would add.
constexpr long kSanitizerPercent = testing_support::kAddressSanitizer ? 130 : 100;

long BudgetKb(const Measured& m) {
  const long packed = m.pixels * 4, mono = m.pixels / 8;
  return ((packed + 4 * mono) / 1024 + 32 * 1024) * kSanitizerPercent / 100;
}

TEST(MemoryTest, CopyConvertsNothingForTheClipboard) {
  const Measured m = RunChild("copy");
  ASSERT_GT(m.grewKb, 0);
  EXPECT_LE(m.grewKb, BudgetKb(m)) << "pixels " << m.pixels;
  EXPECT_GE(m.grewKb, m.pixels * 4 / 1024) << "the display bitmap itself is held";
}

TEST(MemoryTest, PrintMakesNoThirtyTwoBitCopy) {
  if (geteuid() != 0) GTEST_SKIP() << "the print system needs root";
  const Measured m = RunChild("print");
  ASSERT_GT(m.grewKb, 0);
  EXPECT_LE(m.grewKb, BudgetKb(m)) << "pixels " << m.pixels;
}

}  // namespace
}  // namespace clipboard_tests
