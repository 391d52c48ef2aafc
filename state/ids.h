// Numbers the program lives by: command and control ids, reason codes,
// string-table ids, results and the rating colours.
#pragma once

#include "platform/win_types.h"

// ResultPair: low word RESULT_OK or the title's string id; high word the
// catalogue message id.
constexpr WORD RESULT_OK = 1123;
constexpr DWORD ResultPair(WORD title, WORD message) { return MAKELONG(title, message); }
constexpr DWORD kResultOk = MAKELONG(RESULT_OK, 0);

// Commands of the main window (menu items and buttons share them).
enum Command : WORD {
  CMD_LINELIST = 1026,
  CMD_HELP = 1028,
  CMD_SAVE = 1029,
  CMD_CLEAR = 1030,
  CMD_ABOUT = 1031,
  CMD_SAVEDSIZE = 1032,
  CMD_PAGESIZE = 1033,
  CMD_PRINTEDSIZE = 1034,
  CMD_DISPLAYSIZE = 1035,
  CMD_FONTS = 1036,
  CMD_COLORS = 1037,
  CMD_COPY = 1038,
  CMD_PRINT = 1039,
  CMD_OPEN = 1040,
  CMD_EXIT = 1041,
  CMD_PREVIEW = 1042,
  CMD_SELECTALL = 1045,
  CMD_LOGICALSIZE = 1046,
  CMD_SOURCESIZE = 1047,
  CMD_SIZEINDICATOR = 1048,
  CMD_QUALITYINDICATOR = 1049,
  CMD_SAVERES = 1057,
  CMD_PAGESETUP = 1068,
  CMD_PRINTRES = 1083,
  CMD_CALIBRATE = 1088,
};

// Controls of the main window.
constexpr int16_t IDC_FILENAME = 1025;
constexpr int16_t IDC_LINELIST = 1026;
constexpr int16_t IDC_FONTFACE = 1089;
constexpr int16_t IDC_FONTPOINTS = 1090;
constexpr int16_t IDC_FREEMEMORY = 1097;
constexpr int16_t IDC_SIZEINDICATOR = 1048;
constexpr int16_t IDC_QUALITYINDICATOR = 1049;
constexpr int16_t IDC_SELECTALL = 1045;

// RecomputeLayout reason codes: the first stage to redo.
constexpr int16_t REASON_NEWTEXT = 1044;
constexpr int16_t REASON_CLEARED = 1030;
constexpr int16_t REASON_SELECTION = 1036;
constexpr int16_t REASON_SAVERES = 1032;
constexpr int16_t REASON_PAGESETUP = 1068;

// Page setting values.
constexpr int16_t SIZE_IGNORE = 1025;
constexpr int16_t ScaleUp = 1030;
constexpr int16_t PadBlanks = 1031;
constexpr int16_t ScaleDown = 1032;
constexpr int16_t Truncate = 1033;

// OutputType
constexpr WORD OUTPUT_DISPLAY = 0;
constexpr WORD OUTPUT_BMP = 1;
constexpr WORD OUTPUT_DIB = 2;
constexpr WORD OUTPUT_PCX = 3;
constexpr WORD OUTPUT_PNG = 4;  // an addition: a PNG file (saving only)

// String-table ids of the titles.
constexpr WORD STR_PROGRAM = 1;
constexpr WORD STR_SETTINGSFILE = 2;
constexpr WORD STR_HELPFILE = 3;
constexpr WORD STR_CLIPBOARDVIEWER = 4;
constexpr WORD TITLE_ABOUT = 5;
constexpr WORD TITLE_MEMORY = 6;
constexpr WORD TITLE_NOTICE = 7;
constexpr WORD TITLE_HASFILE = 8;
constexpr WORD TITLE_PROBLEM = 9;
constexpr WORD TITLE_FILESYSTEM = 11;
// Titles of the refusals that come before an image is made, and of the
// settings that could not be saved.
constexpr WORD TITLE_TOOLARGE = 110;
constexpr WORD TITLE_PAGESETUP = 111;
constexpr WORD TITLE_BLANKIMAGE = 112;
constexpr WORD TITLE_SETTINGSNOTSAVED = 113;

// Catalogue messages of those refusals and of their indicators.
constexpr WORD MSG_IMAGETOOLARGE = 65;  // Save, Copy, Print; the red Size indicator
constexpr WORD MSG_NOROOM = 66;         // Save, Copy, Print; the red Size indicator
constexpr WORD MSG_BLANKIMAGE = 67;     // Save, Copy, Print
constexpr WORD MSG_QUALITYBLANK = 68;   // the red Quality indicator
constexpr WORD MSG_PAGEFIELDS = 69;     // Page Setup's Ok
constexpr WORD MSG_SETTINGSNOTSAVED = 70;  // at exit

// Catalogue messages of the print job, shown under the printer's name.
constexpr WORD MSG_PRINT_FAILED = 71;    // the job failed and was aborted
constexpr WORD MSG_NO_PAGE_HEIGHT = 72;  // the printer reports no printable height

// At start, when the instance lock found no private folder: files cannot be
// handed to this copy.
constexpr WORD MSG_NOHANDOVER = 76;
constexpr WORD TITLE_NOHANDOVER = 117;

// The cancel dialog's controls.
constexpr int16_t IDC_CANCELPRINT = 1122;
constexpr int16_t IDC_CANCELTEXT = 1123;
