// Fuzz target: the settings reader.
//
// Input: a text for the value parsers, a 0 byte, then the settings file.
// Properties: a number written as a setting reads back as itself (integers
// exactly; reals within the three decimals, or exactly in the exponent form
// of very large values); LoadSettings of any file leaves every member inside
// the values the rules on reading allow; and saving into that same file and
// loading again gives back every member, and once more the same again.
#include <cmath>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "settings/settings.h"
#include "state/app_state.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzzing::Check;

// What LoadSettings sets.
struct Members {
  int16_t CompromizeQuality, SizeIgnore, SizeEnlarge, SizeReduce;
  float MaxFontExtentError, Pagewidth, Leftmargin, Rightmargin, HorzSize, VertSize;
  COLORREF bkgColor, txtColor;
  uint16_t bitsPerPixel;
  int16_t depthButton;
  uint16_t xSaveRes, ySaveRes, xPrintRes, yPrintRes, SaveResChoice, PrintResChoice;
  DWORD saveFilter, openFilter;
  HWND windows[6];
  RECT mainWindowRect;
};

Members Take() {
  return Members{app.CompromizeQuality, app.SizeIgnore, app.SizeEnlarge, app.SizeReduce,
                 app.MaxFontExtentError, app.Pagewidth, app.Leftmargin, app.Rightmargin, app.HorzSize,
                 app.VertSize, app.bkgColor, app.txtColor, app.bitsPerPixel, app.depthButton, app.xSaveRes,
                 app.ySaveRes, app.xPrintRes, app.yPrintRes, app.SaveResChoice, app.PrintResChoice,
                 app.saveDialog.nFilterIndex, app.openDialog.nFilterIndex,
                 {app.printedSizeWindow, app.savedSizeWindow, app.displaySizeWindow, app.logicalSizeWindow,
                  app.sourceSizeWindow, app.pageSizeWindow},
                 app.mainWindowRect};
}

// Reals compare as their bits (a NaN would be no value the rules allow).
bool SameReal(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Everything but the reals, which a save rounds to three decimals.
bool SameExceptReals(const Members& a, const Members& b) {
  return a.CompromizeQuality == b.CompromizeQuality && a.SizeIgnore == b.SizeIgnore &&
         a.SizeEnlarge == b.SizeEnlarge && a.SizeReduce == b.SizeReduce && a.bkgColor == b.bkgColor &&
         a.txtColor == b.txtColor && a.bitsPerPixel == b.bitsPerPixel && a.depthButton == b.depthButton &&
         a.xSaveRes == b.xSaveRes && a.ySaveRes == b.ySaveRes && a.xPrintRes == b.xPrintRes &&
         a.yPrintRes == b.yPrintRes && a.SaveResChoice == b.SaveResChoice &&
         a.PrintResChoice == b.PrintResChoice && a.saveFilter == b.saveFilter && a.openFilter == b.openFilter &&
         std::memcmp(a.windows, b.windows, sizeof a.windows) == 0 &&
         std::memcmp(&a.mainWindowRect, &b.mainWindowRect, sizeof(RECT)) == 0;
}
bool Same(const Members& a, const Members& b) {
  return SameExceptReals(a, b) && SameReal(a.MaxFontExtentError, b.MaxFontExtentError) &&
         SameReal(a.Pagewidth, b.Pagewidth) && SameReal(a.Leftmargin, b.Leftmargin) &&
         SameReal(a.Rightmargin, b.Rightmargin) && SameReal(a.HorzSize, b.HorzSize) &&
         SameReal(a.VertSize, b.VertSize);
}

void CheckAllowed(const Members& m) {
  Check(m.CompromizeQuality == 0 || m.CompromizeQuality == 1, "CompromizeQuality");
  Check(m.SizeIgnore == 0 || m.SizeIgnore == 1025, "SizeIgnore");
  Check(m.SizeEnlarge == 1030 || m.SizeEnlarge == 1031, "SizeEnlarge");
  Check(m.SizeReduce == 1032 || m.SizeReduce == 1033, "SizeReduce");
  Check(m.MaxFontExtentError >= 0.0f && std::isfinite(m.MaxFontExtentError), "MaxFontExtentError");
  Check(m.Pagewidth > 0.0f && std::isfinite(m.Pagewidth), "Pagewidth");
  Check(m.Leftmargin > 0.0f && std::isfinite(m.Leftmargin), "Leftmargin");
  Check(m.Rightmargin > 0.0f && std::isfinite(m.Rightmargin), "Rightmargin");
  Check(m.HorzSize != 0.0f && std::isfinite(m.HorzSize), "HorzSize");
  Check(m.VertSize != 0.0f && std::isfinite(m.VertSize), "VertSize");
  Check((m.bkgColor >> 24) == 0 && (m.txtColor >> 24) == 0, "colours are 0x00BBGGRR");
  const int16_t button = m.bitsPerPixel == 24 ? 1032 : m.bitsPerPixel == 8 ? 1031 : m.bitsPerPixel == 4 ? 1030 : 1029;
  Check(m.bitsPerPixel == 1 || m.bitsPerPixel == 4 || m.bitsPerPixel == 8 || m.bitsPerPixel == 24,
        "bitsPerPixel is a depth the images are built at");
  Check(m.depthButton == button, "depthButton matches bitsPerPixel");
  Check(m.xSaveRes && m.ySaveRes && m.xPrintRes && m.yPrintRes, "no resolution is 0");
  Check(m.SaveResChoice == 1029 && m.PrintResChoice == 1029, "resolution choices");
  Check(m.saveFilter != 0 && m.openFilter != 0, "filter indices are not 0");
  for (HWND w : m.windows) Check(w == 0 || w == 1, "window flags are 0 or 1");
  Check(m.mainWindowRect.right > m.mainWindowRect.left && m.mainWindowRect.bottom > m.mainWindowRect.top,
        "the main window's rectangle has an area");
}

void CheckNumbers(const std::string& text) {
  // Whatever the text, no crash; and the numbers' own texts read back.
  const int16_t integer = ParseSettingInteger(text.c_str());
  Check(ParseSettingInteger(std::to_string(integer).c_str()) == integer, "an integer reads back");
  uint16_t numbers[4];
  Check(ScanSettingNumbers(text.c_str(), 4, numbers) <= 4, "at most the numbers asked for");

  const float real = ParseSettingReal(text.c_str());
  Check(std::isfinite(real), "a real read is finite");
  float bits = 0.0f;
  std::memcpy(&bits, text.data(), text.size() >= 4 ? 4 : 0);
  for (float value : {real, bits}) {
    char written[32];
    FormatSettingReal(value, written);
    Check(std::strlen(written) <= 31, "a written real fits 31 characters");
    if (!std::isfinite(value)) continue;
    const float back = ParseSettingReal(written);
    if (std::fabs(value) >= 1e28f)
      Check(SameReal(back, value), std::string("a large real reads back exactly: ") + written);
    else
      Check(std::fabs(static_cast<double>(back) - value) <= 0.0005 + std::fabs(value) * 1e-7,
            std::string("a real reads back within three decimals: ") + written);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::StartPlatform();
  fuzzing::Bytes in(data, size);
  CheckNumbers(std::string(in.Word()));
  const std::string path = fuzzing::WriteScratchFile("scrplot.ini", in.Rest());

  const platform::HandleCounts before = platform::CurrentHandleCounts();
  ResetAppState();
  app.templateRect = RECT{10, 20, 410, 320};
  LoadSettings(path.c_str());
  const Members read = Take();
  CheckAllowed(read);

  // Saved into the same file, with whatever else it holds, and read again.
  SaveSettings(path.c_str());
  LoadSettings(path.c_str());
  const Members once = Take();
  CheckAllowed(once);
  Check(SameExceptReals(read, once), "a saved file reads back as it was saved");
  SaveSettings(path.c_str());
  LoadSettings(path.c_str());
  Check(Same(Take(), once), "saving what was read back changes nothing");
  fuzzing::CheckBaseline(before, "after the settings");
  return 0;
}
