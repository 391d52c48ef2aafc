// The program's state: one AppState record, alive for the whole run, and the
// two records it holds for the loaded text and the computed layout.
#pragma once

#include "platform/platform.h"
#include "state/colour_depth.h"
#include "state/ids.h"

// ---- what the settings are when nothing says otherwise --------------------------
// A first run has these, and so has any setting the settings file leaves out
// or holds no usable value for: AppState starts with them, the settings
// table (settings/settings.cpp) puts them in place of what it cannot use,
// and the layout and the page setup dialog fall back on them.
constexpr int16_t kDefaultSizeIgnore = 0;              // page sizing on
constexpr int16_t kDefaultSizeEnlarge = PadBlanks;     // unless the file says ScaleUp
constexpr int16_t kDefaultSizeReduce = Truncate;       // unless the file says ScaleDown
constexpr float kDefaultPagewidth = 8.25f;             // inches
constexpr float kDefaultMargin = 0.25f;                // inches, left and right alike
constexpr int16_t kDefaultCompromizeQuality = 0;
// No font error is tolerated at a first run (a missing key reads 0.0); the
// usual 8 % replaces a negative stored value and an empty field of the page
// setup dialog.
constexpr float kDefaultMaxFontExtentError = 0.0f;
constexpr float kUsualMaxFontExtentError = 0.08f;
constexpr float kDefaultHorzSize = 10.25f;             // inches, the screen's width
constexpr float kDefaultVertSize = 7.69f;              // inches, the screen's height
constexpr COLORREF kDefaultBkgColor = 0x00FFFFFF;      // white
constexpr COLORREF kDefaultTxtColor = 0x00000000;      // black
constexpr uint16_t kDefaultBitsPerPixel = 1;
constexpr uint16_t kDefaultResolution = 96;            // dpi: save and print, x and y
constexpr DWORD kDefaultFilterIndex = 1;               // the first file type of a file dialog
// The resolution dialogs open on "User defined:" after every start: the
// choice is not stored.
constexpr uint16_t kDefaultResChoice = IDC_RES_USER;
// The list font of a first run: FixedSys, 12 pixels high, fixed pitch.
constexpr const char* kStartingListFontFace = "FixedSys";
constexpr int16_t kStartingListFontHeight = 12;

// ---- the loaded text (line list control 1026) ----------------------------------
struct SourceText {
  HWND listBox = 0;         // the line list; kept by every reset
  uint16_t lineCount = 0;   // lines in the list
  uint16_t longestLine = 0; // characters of the longest line of the last load
  uint16_t charCount = 0;   // characters stored by the last load
  uint16_t widestLine = 0;  // widest line in logical pixels, list font
  int16_t selectionHeight = 0;  // selectedCount x lineHeight (16-bit product)
  int16_t lineHeight = 0;   // tmHeight + tmExternalLeading of the list font
  int16_t selectedCount = 0;
  int16_t selectAll = 0;    // 0: button 1045 offers "Select All"; 1: "UnSelect All"
};

// ---- the output size at the save resolution -----------------------------------------
struct LayoutResult {
  int16_t PageWidth = 0;
  int16_t PageHeight = 0;
  int16_t LeftMargin = 0;
  int16_t RightMargin = 0;
  int16_t TextAreaWidth = 0;
  int16_t TextHeight = 0;
};

// ---- printing: the printer query and the two resolution dialogs --------------------
// Printer and driver names hold any queue name the print system allows (CUPS:
// up to 127 characters), the port any device URI (CUPS: up to 1024).
constexpr int kPrinterNameSize = 128;
constexpr int kDriverFileSize = kPrinterNameSize + 4;  // the name and ".DRV"
constexpr int kPortSize = 1024;

// The printer whose driver was last looked up, and the resolution chosen at
// the printer query's last Ok.
struct PrinterInfoRecord {
  char DeviceName[kPrinterNameSize] = {};
  char DriverName[kPrinterNameSize] = {};
  char DriverFile[kDriverFileSize] = {};
  char Port[kPortSize] = {};
  uint16_t xRes = 0, yRes = 0;
};

// The five rows of a resolution dialog: one x, y pair per row; the fifth is
// the result slot. Each axis's flag records that the table was filled once.
struct ResolutionTable {
  uint16_t x[5] = {};
  uint16_t y[5] = {};
  bool xFilled = false, yFilled = false;
};

struct AppState {
  // start-up and names
  HINSTANCE instance = 0;
  HWND mainWindow = 0;
  char programName[11] = {};
  char settingsFileName[16] = {};
  char helpFileName[16] = {};
  char clipboardViewerName[16] = {};
  LOGFONT listFont;
  HFONT listFontHandle = 0;

  // main window
  HMENU mainMenu = 0;
  HWND printedSizeWindow = 0, displaySizeWindow = 0, savedSizeWindow = 0;
  HWND logicalSizeWindow = 0, sourceSizeWindow = 0, pageSizeWindow = 0;
  RECT templateRect;
  RECT mainWindowRect;
  HBRUSH listBrush = 0;
  HBRUSH staticBrush = 0;
  int16_t helpActive = 0;
  float freeSpaceShown = 0.0f;

  // rating colours and the two indicators
  COLORREF RatingOff = 0, RatingRed = 0, RatingYellow = 0, RatingDarkGreen = 0, RatingGreen = 0;
  COLORREF sizeColor = 0, qualityColor = 0;

  // the text and the file dialogs
  SourceText sourceText;
  char fileName[PATH_BUFFER] = {};
  OPENFILENAME saveDialog;
  char saveFileBuffer[PATH_BUFFER] = {};
  OPENFILENAME openDialog;
  char openFileBuffer[PATH_BUFFER] = {};

  // resolutions and the sizing model
  uint16_t xLogicalRes = 96, yLogicalRes = 96;
  uint16_t xScreenPixels = 0, yScreenPixels = 0;
  float HorzSize = kDefaultHorzSize, VertSize = kDefaultVertSize;
  uint16_t xDisplayRes = 0, yDisplayRes = 0;
  uint16_t xSaveRes = kDefaultResolution, ySaveRes = kDefaultResolution;
  uint16_t xPrintRes = kDefaultResolution, yPrintRes = kDefaultResolution;
  uint16_t SaveResChoice = kDefaultResChoice, PrintResChoice = kDefaultResChoice;
  float xTextInches = 0.0f, yTextInches = 0.0f;
  float xSaveRatio = 1.0f, ySaveRatio = 1.0f;
  float saveTextWidth = 0.0f;

  // page settings
  int16_t SizeIgnore = kDefaultSizeIgnore;
  int16_t SizeEnlarge = kDefaultSizeEnlarge;
  int16_t SizeReduce = kDefaultSizeReduce;
  float Pagewidth = kDefaultPagewidth, Leftmargin = kDefaultMargin, Rightmargin = kDefaultMargin;
  // The page figures given in pixels ("Npx"): kPixelPageWidth and the others
  // of state/page_pixels.h; 0 when all were given in inches.
  uint16_t pagePixelFields = 0;
  int16_t CompromizeQuality = kDefaultCompromizeQuality;
  float MaxFontExtentError = kDefaultMaxFontExtentError;

  // layout results
  LayoutResult layoutResult;
  LOGFONT renderFont;
  float fontScale = 1.0f;
  float fontError = 0.0f;
  int16_t measuredWidth = 0, measuredHeight = 0;
  int16_t drawWidth = 0, drawHeight = 0;
  int16_t clippedWidth = 0;
  int16_t stretchText = 0;
  int16_t scaleNotApplied = 0;
  int16_t textClipped = 0;
  int16_t ratingMessage = 48;
  // With "Wrap lines": the width the renderer wraps the lines at, and how
  // many lines the selected ones make once wrapped (0 and the selected
  // count otherwise).
  int16_t wrapWidth = 0;
  int32_t wrappedLineCount = 0;
  // Set when a pixel figure of the layout would not fit 16 bits (it is then
  // held at the nearest limit); the output commands refuse the image.
  int16_t layoutTooLarge = 0;
  // The figures as they would be without the 16-bit limit: the size windows
  // mark a held figure, and the refusal names the size the image would have.
  double realPageWidth = 0.0, realPageHeight = 0.0;
  double realDrawWidth = 0.0, realClippedWidth = 0.0;
  // Messages explaining an indicator that is red because the image cannot
  // be made (0: the rating message explains it).
  int16_t sizeProblemMessage = 0;
  int16_t qualityProblemMessage = 0;

  // size windows' rectangles
  RECT displaySizeRect, sourceSizeRect, logicalSizeRect, savedSizeRect, printedSizeRect,
      pageSizeRect;

  // colours and depth
  COLORREF bkgColor = kDefaultBkgColor;
  COLORREF txtColor = kDefaultTxtColor;
  uint16_t bitsPerPixel = kDefaultBitsPerPixel;
  // The compression of .tif files (TIFF_G4 and the others of state/ids.h);
  // TIFF_DEFAULT: G4 at depth 1, Deflate otherwise. Not stored.
  uint16_t tiffCompression = 0;
  int16_t depthButton = ButtonOfDepth(kDefaultBitsPerPixel);

  // output commands
  DWORD lastResult = 0;

  // the reason (a system error number) the settings could not be saved at
  // exit; 0 when they were
  DWORD settingsSaveError = 0;
  // the print job
  PRINTDLG printDlg;
  DOCINFO docInfo;
  int16_t printCancelled = 0;   // set by the cancel dialog, read by the job and its abort procedure
  HWND cancelPrintDialog = 0;   // the cancel dialog while a job runs

  // printing: the printer query and the resolution dialogs
  PrinterInfoRecord PrinterInfo;
  HINSTANCE printerDriver = 0;  // above 32: a driver is loaded
  // Rows 2 to 4 of the print table and row 4 of the save table are constant.
  ResolutionTable printResTable{{0, 180, 204, 300, 0}, {0, 180, 196, 300, 0}};
  ResolutionTable saveResTable{{0, 0, 0, 300, 0}, {0, 0, 0, 300, 0}};
};

// The one state of the run.
extern AppState app;

// Puts every member back to its value before start-up (tests start afresh).
void ResetAppState();
