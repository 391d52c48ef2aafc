/*
 * Prints a bitmap two and a half pages tall through a print DC taken from an answered print
 * dialog. It writes the device metrics, the recorded call names and each job to stdout, then runs
 * pdfinfo and pdfimages on each job's document. The assertions cover the set-up; the printing
 * outcome is output to read.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "tests/support/app_fixture.h"
#include "tests/print/print_system.h"
#include "print/print_job.h"
#include "platform/test_hooks.h"

using namespace testing_support;

struct Scratch : AppFixture {};
TEST_F(Scratch, PrintOne) {
  PrintSystem cups;
  ASSERT_TRUE(cups.Start()) << cups.Error();
  auto& f = *this;
  f.StartProgram();
  PRINTDLG r{};
  r.Flags = PD_RETURNDC;
  ASSERT_TRUE(platform::AnswerPrintDialog(r, "PDF"));
  printf("vert %d horz %d dpi %d\n", GetDeviceCaps(r.hDC, VERTRES), GetDeviceCaps(r.hDC, HORZRES), GetDeviceCaps(r.hDC, LOGPIXELSY));
  int h = GetDeviceCaps(r.hDC, VERTRES);
  // With VERTRES at 3000 this gives 6000 + 1500 = 7500 rows.
  HBITMAP bm = CreateBitmap(40, h * 2 + h / 2, 1, 1, nullptr);
  HDC mem = CreateCompatibleDC(0);
  SelectObject(mem, bm);
  PatBlt(mem, 0, 0, 40, h*3, 0x00F00021);
  DOCINFO d{}; d.cbSize = 10; d.lpszDocName = "Clipboard";
  int16_t res = PrintBands(f.MainWindow(), r.hDC, mem, 40, h * 2 + h / 2, d, "PDF");
  printf("res %d calls %s\n", res, platform::PrintCallNames().c_str());
  for (auto& j : cups.Jobs()) printf("job %d %s %s\n", j.id, j.title.c_str(), j.document.c_str());
  for (auto& j : cups.Jobs()) { system(("cp " + j.document + " /tmp/pj.pdf; pdfinfo " + j.document + "; pdfimages -list " + j.document).c_str()); }
  DeleteDC(r.hDC);
}
