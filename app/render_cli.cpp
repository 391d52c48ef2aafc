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
// The text file "-" is standard input, and a pipe or FIFO named by path is
// read to its end (within the text's size limit); "-o -" writes standard
// output directly, as a FIFO or a device named by -o is, and a name of one
// of our descriptors (/dev/stdout, /dev/fd/3) is "-o -" on that descriptor.
//
// Exit status: 0 success; 1 a failure message; 2 a usage error; 3 the
// rating was below what --require asks for (nothing written).
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "state/app_state.h"
#include "state/catalogue.h"
#include "app/cli_info.h"
#include "app/cli_jobs.h"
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
#include "state/page_pixels.h"
#include "output/image_file_out.h"
#include "output/image_formats.h"
#include "output/tiff_format.h"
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
constexpr int kExitRequire = 3;

// In a run of several files, what each line about one of them starts with:
// "scribeplot-render: FILE: ". Empty for a single file.
std::string fileLead;

// A line about the file being rendered: after the file's lead, or else after
// the program's name.
void Tell(const std::string& line) {
  if (fileLead.empty())
    std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str());
  else
    std::fprintf(stderr, "%s%s\n", fileLead.c_str(), line.c_str());
}

// Set when a write ended because its reader went away.
bool brokenPipe = false;

// The rating an indicator's colour stands for (off, the colour before a
// selection, counts below red).
int RatingRank(COLORREF color) {
  if (color == app.RatingGreen) return static_cast<int>(CliRating::Green);
  if (color == app.RatingDarkGreen) return static_cast<int>(CliRating::DarkGreen);
  if (color == app.RatingYellow) return static_cast<int>(CliRating::Yellow);
  if (color == app.RatingRed) return static_cast<int>(CliRating::Red);
  return -1;
}

// --require: true when both indicators are at least what it asks for.
// Otherwise each one below is named on standard error, followed by the
// message its indicator shows when clicked (once when both show the same).
bool RatingMeets(const CliRequire& require) {
  struct Indicator {
    const char* name;
    std::optional<CliRating> least;
    COLORREF color;
    int16_t message;
  };
  const Indicator indicators[] = {
      {"size", require.size, app.sizeColor,
       app.sizeProblemMessage ? app.sizeProblemMessage : app.ratingMessage},
      {"quality", require.quality, app.qualityColor,
       app.qualityProblemMessage ? app.qualityProblemMessage : app.ratingMessage},
  };
  bool meets = true;
  int16_t explained = 0;
  for (const Indicator& i : indicators) {
    if (!i.least || RatingRank(i.color) >= static_cast<int>(*i.least)) continue;
    meets = false;
    Tell(std::string("the ") + i.name + " rating is " + RatingColorName(app, i.color) +
         ", below the " + CliRatingName(*i.least) + " required");
    if (i.message == explained) continue;
    explained = i.message;
    char title[64];
    LoadString(app.instance, STR_PROGRAM, title, 63);
    const char* text = LoadCatalogueText(app.instance, static_cast<WORD>(i.message));
    if (text)
      std::fprintf(stderr, "%s%s\n", fileLead.c_str(), FailureLine(title, ExpandCatalogueText(text)).c_str());
  }
  return meets;
}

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
  for (const KeptBox& box : keptBoxes) {
    // In a run of several, every line (the reason's too) names its file.
    std::string line = FailureLine(box.caption, box.text);
    for (size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at + 1))
      line.insert(at + 1, fileLead);
    std::fprintf(stderr, "%s%s\n", fileLead.c_str(), line.c_str());
  }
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
  // Pixels are counted at the save resolution just set: the inches stored
  // are those the page setup dialog stores for "Npx".
  auto given = [](bool inInches, const std::optional<uint16_t>& pixels, float& inches, uint16_t bit) {
    if (inInches) app.pagePixelFields &= static_cast<uint16_t>(~bit);
    if (!pixels) return;
    if (std::optional<float> stored = InchesOfPixels(*pixels, app.xSaveRes)) {
      inches = *stored;
      app.pagePixelFields |= bit;
    }
  };
  given(o.pageWidth && !o.pageWidthPixels, o.pageWidthPixels, app.Pagewidth, kPixelPageWidth);
  given(o.margins && !o.leftMarginPixels, o.leftMarginPixels, app.Leftmargin, kPixelLeftMargin);
  given(o.margins && !o.rightMarginPixels, o.rightMarginPixels, app.Rightmargin, kPixelRightMargin);
  if (o.enlargeScale) app.SizeEnlarge = *o.enlargeScale ? ScaleUp : PadBlanks;
  if (o.reduceScale) app.SizeReduce = *o.reduceScale ? ScaleDown : Truncate;
  if (o.reduceWrap) app.SizeReduce = WrapLines;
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
        if (!fileLead.empty()) {  // in a run of several, this file fails alone
          Tell("line " + std::to_string(range.last) + " is past the end of the text (" +
               std::to_string(source.lineCount) + " lines)");
          status = kExitFailure;
          return false;
        }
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

// True when the image goes to a stream, not a file of its own: standard
// output, or a FIFO or device named by -o. Such a stream takes one page.
bool IsStream(const std::string& imagePath) {
  if (imagePath == kCliStandardStream) return true;
  // /dev/stdout and the like: an open descriptor, even of a regular file.
  if (platform::NamedDescriptor(imagePath.c_str()) >= 0) return true;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(imagePath, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
         !std::filesystem::is_directory(status);
}

// The Save command with the name given in place of the save dialog's, and
// the type --format gives where the name's extension does not; in pages
// (their ends, as SelectionPageEnds gives them) when `pages` is not empty.
void SaveImage(const std::string& imagePath, std::optional<uint16_t> format, const std::vector<int32_t>& pages) {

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
  // and by the same road; in pages, page n of a type of one page a file as
  // NAME-n.EXT.
  const int16_t givenType = format ? static_cast<int16_t>(*format) : 0;
  if (pages.empty()) {
    SaveSelectionAs(kNoWindow, app.saveDialog, name.data(), givenType);
  } else {
    std::vector<std::string> pageNames;
    // A stream takes the one page as it is (Run refuses more).
    for (size_t n = 1; n <= pages.size(); ++n)
      pageNames.push_back(IsStream(imagePath) ? imagePath : CliPageName(imagePath, n));
    SaveSelectionPages(kNoWindow, app.saveDialog, name.data(), givenType, pages, pageNames);
  }

  // A reader that went away (standard output, a FIFO): the reason alone, as
  // the reason line tells it, in place of the message.
  const std::string brokenReason = ": " + std::string(std::strerror(EPIPE));
  if (app.lastResult == ResultPair(TITLE_FILESYSTEM, MSG_READERGONE) && !keptBoxes.empty()) {
    keptBoxes.pop_back();
    brokenPipe = true;
    const std::string where = imagePath == kCliStandardStream ? "standard output" : imagePath;
    Tell(where + brokenReason);
  }
}

// One text into one image (or its figures): the whole road from the
// settings on, as a run of its own would take it.
int Run(const CliOptions& o, const std::string& textFile, const std::string& imageFile) {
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
  if (o.tiffCompression) {
    app.tiffCompression = *o.tiffCompression;
    // The fax compressions are bilevel.
    if (!TiffCompressionOf(app.tiffCompression, ImageDepth(app.bitsPerPixel)))
      return UsageError("--tiff-compression g3, g3-2d and g4 need depth 1");
  }

  // Open: the text into the list, then measured.
  std::strncpy(app.fileName, textFile.c_str(), sizeof app.fileName - 1);
  app.lastResult = LoadTextFile(textFile.c_str(), app.sourceText, TextReads::AlsoStreams);
  ReportResult(app.lastResult, kNoWindow);
  if (PrintFailures()) return kExitFailure;
  MeasureLineList(app.sourceText);
  RecomputeLayout(kNoWindow, REASON_NEWTEXT, app.sourceText, app.layoutResult);

  // Select: counted as the list's notification counts it, which redoes the
  // layout from the selection on.
  if (!SelectLines(o, status)) return status;

  // --require judges the rating the indicators show for this selection.
  const bool rated = !o.require || RatingMeets(*o.require);

  // --page-height: the pages' height in rows at the save resolution, as
  // the page width's inches become pixels.
  int32_t pageRows = 0;
  if (o.pageHeightPixels) {
    pageRows = *o.pageHeightPixels;
  } else if (o.pageHeight) {
    bool tooLarge = false;
    pageRows = PagePixels(app.ySaveRes, *o.pageHeight, tooLarge);
    if (tooLarge) pageRows = INT16_MAX;  // taller than any image
    if (pageRows <= 0) {
      char what[96];
      std::snprintf(what, sizeof what, "--page-height %g is less than a row at %u dpi", *o.pageHeight,
                    unsigned{app.ySaveRes});
      if (fileLead.empty()) return UsageError(what);
      Tell(what);
      return kExitFailure;
    }
  }
  // The whole image is one page without --page-height (told by --info).
  const std::vector<int32_t> pageEnds =
      pageRows > 0 ? SelectionPageEnds(pageRows)
                   : o.info ? SelectionPageEnds(int32_t{app.layoutResult.PageHeight}) : std::vector<int32_t>{};

  if (o.info) {
    // Several files: one compact object a line, each naming its file.
    std::vector<int32_t> heights;
    for (size_t i = 0; i < pageEnds.size(); ++i) heights.push_back(pageEnds[i] - (i ? pageEnds[i - 1] : 0));
    std::string json = fileLead.empty()
                           ? CollectInfo(app, ListFontPoints(), nullptr, &heights).Write() + "\n"
                           : CollectInfo(app, ListFontPoints(), &textFile, &heights).Write(-1) + "\n";
    bool written = std::fwrite(json.data(), 1, json.size(), stdout) == json.size();
    if (std::fflush(stdout) != 0 || !written) {
      std::fprintf(stderr, "%s: the figures could not be written to standard output\n", kProgram);
      return kExitFailure;
    }
    return rated ? kExitOk : kExitRequire;
  }
  if (!rated) return kExitRequire;
  if (!MaySave(kNoWindow)) return PrintFailures() ? kExitFailure : kExitOk;
  if (pageRows > 0 && pageEnds.size() > 1 && IsStream(imageFile)) {
    // A stream takes one file: only a type that holds pages.
    const std::optional<uint16_t> type = CliImageType(o, imageFile);
    if (!type || !FormatHoldsPages(*type)) {
      const std::string where = imageFile == kCliStandardStream ? "standard output" : imageFile;
      const std::string what = where + " takes one page, and the image has " +
                               std::to_string(pageEnds.size()) + " (a .tif file holds them all: --format tif)";
      if (fileLead.empty()) return UsageError(what);
      Tell(what);
      return kExitFailure;
    }
  }
  // In a batch's job, the image waits for its memory.
  CliJobAwaitMemory(CliImageBytes(app.layoutResult.PageWidth, app.layoutResult.PageHeight, app.bitsPerPixel));
  SaveImage(imageFile, o.format, pageRows > 0 ? pageEnds : std::vector<int32_t>{});
  return PrintFailures() || brokenPipe ? kExitFailure : kExitOk;
}

// What a run left that the next file's run makes anew: the line list and
// its font. Then the state is that of a new start; what the set-up made (the
// platform, the resources, the font system and its open font files) stays.
void ForgetTheRun() {
  if (app.sourceText.listBox) DestroyWindow(app.sourceText.listBox);
  if (app.listFontHandle) DeleteObject(app.listFontHandle);
  keptBoxes.clear();
  ForgetFailure();
  brokenPipe = false;
  app = AppState{};
}

// True when -o names a folder: it ends in '/' or is one.
bool OutputIsFolder(const std::string& out) {
  std::error_code error;
  return !out.empty() && (out.back() == '/' || std::filesystem::is_directory(out, error));
}

// The image of each text file, in their order; a usage error (status 2)
// when several files have a pattern without {name} or {n}, or when two of
// them would write the same image.
std::vector<std::string> ImageNames(const CliOptions& o, int& status) {
  status = kExitOk;
  std::vector<std::string> names;
  if (o.imageFile == kCliStandardStream) return {o.imageFile};
  const bool folder = OutputIsFolder(o.imageFile);
  if (!folder && o.textFiles.size() > 1 && o.imageFile.find("{name}") == std::string::npos &&
      o.imageFile.find("{n}") == std::string::npos) {
    status = UsageError("with several text files, -o names a folder (ending in '/') or a pattern "
                        "holding {name} or {n}: '" + o.imageFile + "'");
    return {};
  }
  std::vector<std::string> seen;
  for (size_t i = 0; i < o.textFiles.size(); ++i) {
    names.push_back(CliImageName(o, folder, o.textFiles[i], i + 1));
    std::error_code error;
    std::string same = std::filesystem::absolute(names.back(), error).lexically_normal().string();
    for (size_t j = 0; j < seen.size(); ++j) {
      if (seen[j] != same) continue;
      status = UsageError("'" + o.textFiles[j] + "' and '" + o.textFiles[i] +
                          "' would both be written to '" + names.back() + "'");
      return {};
    }
    seen.push_back(same);
  }
  return names;
}

// Several text files, each run as a run of its own would run it, after the
// one set-up, --jobs of them at a time (app/cli_jobs.h): a file that fails is
// told after its name and the others go on; what each prints comes in the
// order of the files. 1 when any failed, else 3 when --require stopped any,
// else 0.
int RunEach(const CliOptions& o, const std::vector<std::string>& images) {
  // The settings are checked once, before any file.
  {
    app.instance = kProgramInstance;
    LoadProgramStrings(kProgramInstance);
    int status = kExitOk;
    SettingsPath(o, status);
    ForgetTheRun();
    if (status != kExitOk) return status;
  }
  // A folder named with a '/' at its end is made when it is missing.
  if (!o.info && o.imageFile.back() == '/') {
    std::error_code error;
    std::filesystem::create_directories(o.imageFile, error);
  }
  CliJobs jobs;
  jobs.files = o.textFiles.size();
  for (const std::string& text : o.textFiles)
    jobs.labels.push_back(text == kCliStandardStream ? "standard input" : text);
  jobs.jobs = o.jobs ? *o.jobs : CliDefaultJobs();
  jobs.progress = ::isatty(STDERR_FILENO) == 1;
  auto lead = [&](size_t i) { return std::string(kProgram) + ": " + jobs.labels[i] + ": "; };
  jobs.render = [&](size_t i) {
    fileLead = lead(i);
    const int status = Run(o, o.textFiles[i], o.info ? std::string() : images[i]);
    std::fflush(stdout);
    ForgetTheRun();
    return status;
  };
  // An image the commit group could not put in place: the message a single
  // run gives when its commit fails.
  jobs.commitFailed = [&](size_t i, const GroupedCommit& failed) {
    fileLead = lead(i);
    app.instance = kProgramInstance;
    LoadProgramStrings(kProgramInstance);
    platform::SetMessageSink(KeepBox);
    app.lastResult = ImageFileNotCommitted(images[i], failed.error, failed.kind);
    ReportResult(app.lastResult, kNoWindow);
    PrintFailures();
    ForgetTheRun();
    return kExitFailure;
  };
  bool failed = false, stopped = false;
  for (const CliFileOutcome& outcome : RunCliJobs(jobs)) {
    failed = failed || outcome.status == kExitFailure || outcome.status == kExitUsage;
    stopped = stopped || outcome.status == kExitRequire;
  }
  fileLead.clear();
  return failed ? kExitFailure : stopped ? kExitRequire : kExitOk;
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
  // A name of one of our descriptors (/dev/stdout, /dev/fd/3) is "-o -" on
  // that descriptor: typed PNG unless --format or its extension says
  // otherwise, one stream for one text, never a terminal.
  // One that is not open is typed alike, so that its save tells why it fails.
  bool closedDescriptor = false;
  const int outDescriptor =
      parsed.options.imageFile.empty()                   ? -1
      : parsed.options.imageFile == kCliStandardStream ? STDOUT_FILENO
                                                         : platform::NamedDescriptor(parsed.options.imageFile.c_str(),
                                                                                     &closedDescriptor);
  if ((outDescriptor >= 0 || closedDescriptor) && !CliImageType(parsed.options, parsed.options.imageFile))
    parsed.options.format = CliStreamType();
  const CliOptions& o = parsed.options;
  if (outDescriptor >= 0 && o.imageFile != kCliStandardStream && o.textFiles.size() > 1)
    return UsageError("several text files cannot all be written to " + o.imageFile);
  std::vector<std::string> images;
  if (!o.info) {
    int status = kExitOk;
    images = ImageNames(o, status);
    if (status != kExitOk) return status;
  }
  // An image is no text for a terminal.
  if (o.imageFile == kCliStandardStream && ::isatty(STDOUT_FILENO))
    return UsageError("standard output is a terminal: redirect it, or give -o FILE");
  if (outDescriptor >= 0 && ::isatty(outDescriptor))
    return UsageError(o.imageFile + " is a terminal: redirect it, or give -o FILE");
  // A reader that goes away ends a write with EPIPE, told as such.
  std::signal(SIGPIPE, SIG_IGN);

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
  platform::SetStandardStreamNames(true);
  if (o.fontFile && !UseFontFile(o.fontFile->c_str(), o.fontIndex.value_or(0))) {
    platform::Stop();
    return UsageError("the font file '" + *o.fontFile + "' cannot be used (no such file, or no " +
                      "scalable face " + std::to_string(o.fontIndex.value_or(0)) + " in it)");
  }
  int status = kExitOk;
  if (o.textFiles.size() == 1) {
    status = Run(o, o.textFile, o.info ? o.imageFile : images[0]);
  } else {
    status = RunEach(o, images);
  }
  platform::Stop();
  return status;
}
