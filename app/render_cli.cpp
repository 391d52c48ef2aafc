// scribeplot-render: the road of Save without a window, for scripts, batch
// jobs and checks.
//
//   scribeplot-render [OPTIONS] TEXTFILE -o IMAGE   write IMAGE, of the type its extension names
//   scribeplot-render [OPTIONS] TEXTFILE --info     print the figures as JSON
//
// Every step is the program's own: the settings are read by LoadSettings, the
// text by LoadTextFile into a line list, the selection is counted as the list's
// notification counts it, RecomputeLayout computes every figure, and the image
// is made by the Save command's own road (MaySave, SaveSelectionAs) with the
// name given in place of the save dialog's. Failures are the message boxes
// the desktop program would show; a message sink keeps them instead of
// showing them, and they are printed on standard error as "title: text". No display is needed: the platform runs
// headless on a screen given by the options.
//
// Exit status: 0 success; 1 a failure message; 2 a usage error.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "state/app_state.h"
#include "state/catalogue.h"
#include "app/cli_info.h"
#include "app/cli_options.h"
#include "app/cli_report.h"
#include "state/ids.h"
#include "app/main_window.h"
#include "app/output_commands.h"
#include "app/program_start.h"
#include "layout/image_checks.h"
#include "layout/recompute.h"
#include "layout/size_windows.h"
#include "state/colour_depth.h"
#include "output/image_formats.h"
#include "platform/platform.h"
#include "platform/startup.h"
#include "platform/file_dialog_rules.h"
#include "platform/message_sink.h"
#include "render/renderer.h"
#include "settings/settings.h"
#include "text/file_dialogs.h"
#include "app/selection.h"
#include "app/version.h"
#include "text/source_text.h"

namespace {

constexpr const char* kProgram = "scribeplot-render";
constexpr const char* kVersion = kScribeplotVersion;
constexpr HWND kNoWindow = 0;  // the road runs without a main window

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n%s", kProgram, what.c_str(), CliUsageText(kProgram).c_str());
  return kExitUsage;
}

// The message boxes the program asked for since they were last printed: the
// message sink of this tool keeps them (answered with OK) for PrintFailures.
struct KeptBox {
  std::string caption;
  std::string text;
};
std::vector<KeptBox> keptBoxes;

int16_t KeepBox(HWND, const char* text, const char* caption, UINT) {
  keptBoxes.push_back(KeptBox{caption, text});
  return IDOK;
}

// Prints every message box the program asked for, as one line each; true
// when there was one (the run has failed).
bool PrintFailures() {
  for (const KeptBox& box : keptBoxes)
    std::fprintf(stderr, "%s\n", FailureLine(box.caption, box.text).c_str());
  bool failed = !keptBoxes.empty();
  keptBoxes.clear();
  return failed;
}

COLORREF ColorOf(const CliColor& c) { return RGB(c.red, c.green, c.blue); }

// A colour as the colour dialog stores a chosen one: the nearest the screen
// shows, then the dialog's monochrome rule (MonochromeColor) at depth 1.
COLORREF ChosenColor(const CliColor& chosen) {
  HDC dc = GetDC(app.sourceText.listBox);
  COLORREF color = GetNearestColor(dc, ColorOf(chosen));
  ReleaseDC(app.sourceText.listBox, dc);
  return app.bitsPerPixel == 1 ? MonochromeColor(color) : color;
}

// A path that names no file, for reading no settings at all: the settings
// then take the values of a first run.
std::string PathOfNoFile() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/";
  for (int n = 0;; ++n) {
    std::filesystem::path candidate =
        base / ("scribeplot-render-no-settings-" + std::to_string(n)) / "scrplot.ini";
    if (!std::filesystem::exists(candidate.parent_path(), error)) return candidate.string();
  }
}

// True when the whole file can be read (as far as the settings store reads).
bool ReadableFile(const std::string& path) {
  HFILE file = _lopen(path.c_str(), OF_READ);
  if (file == HFILE_ERROR) return false;
  constexpr LONG kMostRead = 1 << 20;
  std::vector<char> buffer(64 * 1024);
  bool readable = true;
  for (LONG total = 0; total < kMostRead;) {
    LONG n = _hread(file, buffer.data(), static_cast<LONG>(buffer.size()));
    if (n < 0) readable = false;
    if (n <= 0) break;
    total += n;
  }
  _lclose(file);
  return readable;
}

// The settings file to read: --no-settings, --settings FILE, or the user's
// own. Empty (with a usage error printed) when FILE is not a readable file.
std::string SettingsPath(const CliOptions& o, int& status) {
  status = kExitOk;
  if (o.noSettings) return PathOfNoFile();
  if (!o.settingsFile) return app.settingsFileName;  // the user's own, as the desktop reads it
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(*o.settingsFile, error);
  if (error || !std::filesystem::is_regular_file(path, error)) {
    status = UsageError("no settings file '" + *o.settingsFile + "'");
    return "";
  }
  // A file that cannot be read would silently give the values of a first run.
  if (!ReadableFile(path.string())) {
    status = UsageError("the settings file '" + *o.settingsFile + "' cannot be read");
    return "";
  }
  // With a directory in it the profile calls take the name as it stands.
  return path.string();
}

void ApplySettingsOptions(const CliOptions& o) {
  if (o.saveDpi) {
    app.xSaveRes = o.saveDpi->x;
    app.ySaveRes = o.saveDpi->y;
  }
  if (o.printDpi) {
    app.xPrintRes = o.printDpi->x;
    app.yPrintRes = o.printDpi->y;
  }
  if (o.screenSize) {
    app.HorzSize = o.screenSize->x;
    app.VertSize = o.screenSize->y;
  }
  if (o.pageSizing) app.SizeIgnore = *o.pageSizing ? 0 : SIZE_IGNORE;
  if (o.pageWidth) app.Pagewidth = *o.pageWidth;
  if (o.margins) {
    app.Leftmargin = o.margins->x;
    app.Rightmargin = o.margins->y;
  }
  if (o.enlargeScale) app.SizeEnlarge = *o.enlargeScale ? ScaleUp : PadBlanks;
  if (o.reduceScale) app.SizeReduce = *o.reduceScale ? ScaleDown : Truncate;
  if (o.stretch) app.CompromizeQuality = *o.stretch ? 1 : 0;
  // The page setup dialog takes the limit in percent.
  if (o.maxErrorPercent) app.MaxFontExtentError = static_cast<float>(*o.maxErrorPercent / 100.0);
}

// Depth and colours in the order the colour dialog would take them: the
// depth button first, then the two colour choices.
void ApplyColorOptions(const CliOptions& o) {
  if (o.depth) {
    app.bitsPerPixel = *o.depth;
    app.depthButton = ButtonOfDepth(*o.depth);
    if (app.bitsPerPixel == 1) {
      app.txtColor = MonochromeColor(app.txtColor);
      app.bkgColor = MonochromeColor(app.bkgColor);
    }
  }
  if (o.textColor) app.txtColor = ChosenColor(*o.textColor);
  if (o.background) app.bkgColor = ChosenColor(*o.background);
}

// The screen as the main window reads it when it is created.
void ReadScreen() {
  HDC dc = GetDC(app.sourceText.listBox);
  ReadScreenFigures(dc);
  ReleaseDC(app.sourceText.listBox, dc);
}

// The metrics of a font on the list's screen DC.
TEXTMETRIC MetricsOf(HFONT font) {
  HWND list = app.sourceText.listBox;
  HDC dc = GetDC(list);
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRIC metrics;
  GetTextMetrics(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(list, dc);
  return metrics;
}

// The point size the main window shows for a font (control 1090).
int16_t PointsOf(HFONT font) {
  TEXTMETRIC m = MetricsOf(font);
  return MulDiv(static_cast<int16_t>(m.tmHeight - m.tmInternalLeading), 72,
                static_cast<int16_t>(app.yLogicalRes));
}

unsigned ListFontPoints() {
  HFONT font = static_cast<HFONT>(SendMessage(app.sourceText.listBox, WM_GETFONT, 0, 0));
  return static_cast<uint16_t>(PointsOf(font));
}

// The list font: that of a new start. With --font, --font-size, --weight or
// --italic it is the font the font dialog hands back when that family, size
// and style are picked in it: a character height of -MulDiv(points,
// yLogicalRes, 72), the weight given (normal without one), italic or
// upright, the ANSI character set and the family's own pitch. A size not
// given stays the one the dialog opens on, a family not given stays the
// list's.
void SetListFont(const CliOptions& o) {
  CreateStartingListFont();

  if (o.fontFamily || o.fontPoints || o.fontWeight || o.italic) {
    int16_t points = o.fontPoints ? *o.fontPoints : PointsOf(app.listFontHandle);
    LOGFONT chosen;
    chosen.lfHeight =
        static_cast<int16_t>(-MulDiv(points, static_cast<int16_t>(app.yLogicalRes), 72));
    chosen.lfWeight = o.fontWeight ? *o.fontWeight : FW_NORMAL;
    chosen.lfItalic = o.italic ? 1 : 0;
    chosen.lfCharSet = ANSI_CHARSET;
    if (o.fontFamily)
      std::strncpy(chosen.lfFaceName, o.fontFamily->c_str(), LF_FACESIZE - 1);
    else
      lstrcpy(chosen.lfFaceName, app.listFont.lfFaceName);
    // The family's pitch, as the font engine realises it (a family that is not
    // installed falls back to the system's monospace).
    chosen.lfPitchAndFamily = FIXED_PITCH;
    HFONT probe = CreateFontIndirect(&chosen);
    if (probe) {
      bool variable = (MetricsOf(probe).tmPitchAndFamily & 0x01) != 0;
      chosen.lfPitchAndFamily = variable ? VARIABLE_PITCH : FIXED_PITCH;
      DeleteObject(probe);
    }
    HFONT font = CreateFontIndirect(&chosen);
    app.listFont = chosen;
    if (font) {
      if (app.listFontHandle) DeleteObject(app.listFontHandle);
      app.listFontHandle = font;
    }
  }
  SendMessage(app.sourceText.listBox, WM_SETFONT, app.listFontHandle, 0);
}

// Selects the lines the options name (every line by default) and counts them
// as the list's notification does; false (a usage error printed) when a line
// is past the end of the text.
bool SelectLines(const CliOptions& o, int& status) {
  SourceText& source = app.sourceText;
  if (o.lines.empty()) {
    SendMessage(source.listBox, LB_SETSEL, TRUE, -1);
  } else {
    for (const CliLineRange& range : o.lines) {
      if (range.last > source.lineCount) {
        status = UsageError("line " + std::to_string(range.last) + " is past the end of the text (" +
                            std::to_string(source.lineCount) + " lines)");
        return false;
      }
      for (uint32_t line = range.first; line <= range.last; ++line)
        SendMessage(source.listBox, LB_SETSEL, TRUE, static_cast<LPARAM>(line - 1));
    }
  }
  OnLineListNotify(kNoWindow, LBN_SELCHANGE);
  return true;
}

// The Save command with the name given in place of the save dialog's.
void SaveImage(const std::string& imagePath) {
  if (!MaySave(kNoWindow)) return;

  // The name as the save dialog hands it over (its offsets set), but without
  // the default extension: the type must follow the name as given.
  std::vector<char> name(imagePath.size() + 1, 0);
  app.saveDialog.lpstrFile = name.data();
  app.saveDialog.nMaxFile = static_cast<DWORD>(name.size());
  struct NameBufferEnds {  // the record must not keep pointing at it
    ~NameBufferEnds() {
      app.saveDialog.lpstrFile = nullptr;
      app.saveDialog.nMaxFile = 0;
    }
  } nameBufferEnds;
  const char* defaultExtension = app.saveDialog.lpstrDefExt;
  app.saveDialog.lpstrDefExt = nullptr;
  platform::FillFileDialogResult(app.saveDialog, imagePath);
  app.saveDialog.lpstrDefExt = defaultExtension;

  // The file is written under the name as given, as the desktop's Save does,
  // and by the same road.
  SaveSelectionAs(kNoWindow, app.saveDialog, name.data());
}

int Run(const CliOptions& o) {
  app.instance = kProgramInstance;
  LoadProgramStrings(kProgramInstance);
  platform::SetMessageSink(KeepBox);

  int status = kExitOk;
  std::string settings = SettingsPath(o, status);
  if (status != kExitOk) return status;
  LoadSettings(settings.c_str());
  // The settings mark the size windows that were open at the last exit; none
  // is opened here.
  app.printedSizeWindow = app.displaySizeWindow = app.savedSizeWindow = 0;
  app.logicalSizeWindow = app.sourceSizeWindow = app.pageSizeWindow = 0;
  SetRatingColors();

  // The line list: a free list box with the main window's list styles.
  app.sourceText.listBox =
      CreateWindow("listbox", "", WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_EXTENDEDSEL |
                                      LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
                   0, 0, 400, 300, 0, 0, kProgramInstance, nullptr);
  if (!app.sourceText.listBox) {
    std::fprintf(stderr, "%s: the line list could not be made\n", kProgram);
    return kExitFailure;
  }
  ReadScreen();
  ApplySettingsOptions(o);
  app.xDisplayRes = DisplayResolutionOf(app.xScreenPixels, app.HorzSize);
  app.yDisplayRes = DisplayResolutionOf(app.yScreenPixels, app.VertSize);
  SetupFileDialog(kNoWindow, app.saveDialog, kSaveFilters, kSaveDefaultExtension);
  SetupFileDialog(kNoWindow, app.openDialog, kOpenFilters, "txt");
  SetListFont(o);
  ResetLineList(app.sourceText);
  MeasureLineList(app.sourceText);
  ApplyColorOptions(o);

  // Open: the text into the list, then measured.
  std::strncpy(app.fileName, o.textFile.c_str(), sizeof app.fileName - 1);
  app.lastResult = LoadTextFile(o.textFile.c_str(), app.sourceText);
  ReportResult(app.lastResult, kNoWindow);
  if (PrintFailures()) return kExitFailure;
  MeasureLineList(app.sourceText);
  RecomputeLayout(kNoWindow, REASON_NEWTEXT, app.sourceText, app.layoutResult);

  // Select: counted as the list's notification counts it, which redoes the
  // layout from the selection on.
  if (!SelectLines(o, status)) return status;

  if (o.info) {
    std::string json = CollectInfo(app, ListFontPoints()).Write() + "\n";
    bool written = std::fwrite(json.data(), 1, json.size(), stdout) == json.size();
    if (std::fflush(stdout) != 0 || !written) {
      std::fprintf(stderr, "%s: the figures could not be written to standard output\n", kProgram);
      return kExitFailure;
    }
    return kExitOk;
  }
  SaveImage(o.imageFile);
  return PrintFailures() ? kExitFailure : kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CliParseResult parsed = ParseCliOptions(args);
  switch (parsed.status) {
    case CliParseStatus::Help:
      std::fputs(CliHelpText(kProgram).c_str(), stdout);
      return kExitOk;
    case CliParseStatus::Version:
      std::printf("%s (Scribeplot) %s\n", kProgram, kVersion);
      return kExitOk;
    case CliParseStatus::UsageError:
      return UsageError(parsed.error);
    case CliParseStatus::Run:
      break;
  }
  const CliOptions& o = parsed.options;

  platform::ScreenInfo screen;
  if (o.logicalDpi) {
    screen.logicalDpiX = o.logicalDpi->x;
    screen.logicalDpiY = o.logicalDpi->y;
  }
  if (o.screenPixels) {
    screen.pixelsX = o.screenPixels->x;
    screen.pixelsY = o.screenPixels->y;
  }
  // No back ends are chosen (platform/backends.h): windows exist as models
  // only, and there is neither a system clipboard nor a printer.
  // Qt sees no arguments: the command line is ours.
  int platformArgc = 1;
  char* platformArgv[] = {argv[0], nullptr};
  StartProgramPlatform(platform::Mode::Headless, platformArgc, platformArgv, screen);
  int status = Run(o);
  platform::Stop();
  return status;
}
