// Numbers the program lives by: command, control and dialog ids, reason
// codes, string-table ids and results, each under one name.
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
  // The indicators' labels: a click on one is a click on its square.
  CMD_SIZELABEL = 1091,
  CMD_QUALITYLABEL = 1092,
};

// Controls of the main window. The buttons carry their commands' ids; the
// line list, the Select All button and the two indicators are addressed as
// controls too, by the same numbers.
constexpr int16_t IDC_FILENAME = 1025;
constexpr int16_t IDC_LINELIST = static_cast<int16_t>(CMD_LINELIST);
constexpr int16_t IDC_FONTFACE = 1089;
constexpr int16_t IDC_FONTPOINTS = 1090;
constexpr int16_t IDC_FREEMEMORY = 1097;
constexpr int16_t IDC_SIZEINDICATOR = static_cast<int16_t>(CMD_SIZEINDICATOR);
constexpr int16_t IDC_QUALITYINDICATOR = static_cast<int16_t>(CMD_QUALITYINDICATOR);
constexpr int16_t IDC_SELECTALL = static_cast<int16_t>(CMD_SELECTALL);

// The dialogs, by template number or name, and the main menu.
constexpr int16_t DLG_PAGESETUP = 2;
constexpr int16_t DLG_SAVERES = 3;
constexpr int16_t DLG_CALIBRATE = 4;
constexpr int16_t DLG_PRINTRES = 5;
constexpr int16_t DLG_COLORS = 6;
constexpr int16_t DLG_SELECTPRINTER = 7;
constexpr int16_t DLG_FORMATBAR = 8;
constexpr int16_t MENU_MAIN = 9;
constexpr char DLG_DISPLAYSIZE[] = "DISPLAYSIZEDLG";
constexpr char DLG_SOURCESIZE[] = "SOURCESIZEDLG";
constexpr char DLG_LOGICALSIZE[] = "LOGICALSIZEDLG";
constexpr char DLG_SAVEDSIZE[] = "SAVEDSIZEDLG";
constexpr char DLG_PRINTEDSIZE[] = "PRINTEDSIZEDLG";
constexpr char DLG_PAGESIZE[] = "PAGESIZEDLG";
constexpr char DLG_CANCELPRINT[] = "SP_CANCELPRINTDLG";

// The Ok button of every dialog that has one, and the printer query's
// Cancel; the printer query ends with the id of the one pressed. The
// program's other dialogs end with IDOK.
constexpr int16_t IDC_CANCEL = 1122;
constexpr int16_t IDC_OK = 1123;

// The page setup dialog. Its check box and radio buttons are the page
// setting values below.
constexpr int16_t IDC_PAGEWIDTH = 1026;
constexpr int16_t IDC_LEFTMARGIN = 1027;
constexpr int16_t IDC_RIGHTMARGIN = 1028;
constexpr int16_t IDC_BETWEENMARGINS = 1029;
constexpr int16_t IDC_SOURCEPIXELS = 1035;
constexpr int16_t IDC_SOURCEINCHES = 1036;
constexpr int16_t IDC_COMPROMISE = 1037;
constexpr int16_t IDC_LIMITPERCENT = 1038;

// RecomputeLayout reason codes: the first stage to redo.
constexpr int16_t REASON_NEWTEXT = 1044;
constexpr int16_t REASON_CLEARED = 1030;
constexpr int16_t REASON_SELECTION = 1036;
constexpr int16_t REASON_SAVERES = 1032;
constexpr int16_t REASON_PAGESETUP = 1068;

// Page setting values: each is the id of the page setup's button that
// chooses it.
constexpr int16_t SIZE_IGNORE = 1025;  // "No Page Sizing"
constexpr int16_t ScaleUp = 1030;
constexpr int16_t PadBlanks = 1031;
constexpr int16_t ScaleDown = 1032;
constexpr int16_t Truncate = 1033;
constexpr int16_t WrapLines = 1034;  // text wider than the margins is wrapped

// The calibration dialog.
constexpr int16_t IDC_MEASUREDWIDTH = 1025;
constexpr int16_t IDC_MEASUREDHEIGHT = 1026;

// The colour dialog. The depth buttons' ids are the values of depthButton,
// and the group box around them shares the first one's.
constexpr int16_t IDC_BACKGROUND = 1025;
constexpr int16_t IDC_TEXT = 1026;
constexpr int16_t IDC_BACKGROUNDSWATCH = 1027;
constexpr int16_t IDC_TEXTSWATCH = 1028;
constexpr int16_t IDC_MONOCHROME = 1029;
constexpr int16_t IDC_16COLOR = 1030;
constexpr int16_t IDC_256COLOR = 1031;
constexpr int16_t IDC_24BIT = 1032;

// The save and print resolution dialogs: five rows, whose ids are the
// values of SaveResChoice and PrintResChoice, and the two fields of
// "User defined:".
constexpr int16_t IDC_RES_LOGICAL = 1025;
constexpr int16_t IDC_RES_ROW2 = 1026;
constexpr int16_t IDC_RES_ROW3 = 1027;
constexpr int16_t IDC_SAVERES_DISPLAY = IDC_RES_ROW2;  // "Same as Display dpi"
constexpr int16_t IDC_SAVERES_PRINT = IDC_RES_ROW3;    // "Same as Print Resolution"
constexpr int16_t IDC_PRINTRES_24PIN = IDC_RES_ROW2;   // "180 x 180 (24pin)"
constexpr int16_t IDC_PRINTRES_FAX = IDC_RES_ROW3;     // "204 x 196  (FAX)"
constexpr int16_t IDC_RES_300 = 1028;
constexpr int16_t IDC_RES_USER = 1029;
constexpr int16_t IDC_RES_X = 1030;
constexpr int16_t IDC_RES_Y = 1031;

// The printer query.
constexpr int16_t IDC_PRINTERLIST = 1026;
constexpr int16_t IDC_QUALITYLIST = 1029;

// The figures of the six size windows.
constexpr int16_t IDC_DISPLAY_WIDTH = 1084;
constexpr int16_t IDC_DISPLAY_HEIGHT = 1085;
constexpr int16_t IDC_DISPLAY_XDPI = 1086;
constexpr int16_t IDC_DISPLAY_YDPI = 1087;
constexpr int16_t IDC_SOURCE_COLS = 1094;
constexpr int16_t IDC_SOURCE_ROWS = 1095;
constexpr int16_t IDC_SOURCE_CHARS = 1096;
constexpr int16_t IDC_LOGICAL_WIDTH = 1049;
constexpr int16_t IDC_LOGICAL_HEIGHT = 1050;
constexpr int16_t IDC_LOGICAL_BYTES = 1051;
constexpr int16_t IDC_LOGICAL_XINCHES = 1052;
constexpr int16_t IDC_LOGICAL_YINCHES = 1053;
constexpr int16_t IDC_LOGICAL_XDPI = 1054;
constexpr int16_t IDC_LOGICAL_YDPI = 1056;
constexpr int16_t IDC_SAVED_WIDTH = 1059;
constexpr int16_t IDC_SAVED_HEIGHT = 1060;
constexpr int16_t IDC_SAVED_BYTES = 1061;
constexpr int16_t IDC_SAVED_XDPI = 1062;
constexpr int16_t IDC_SAVED_YDPI = 1063;
constexpr int16_t IDC_PAGESIZE_WIDTH = 1069;
constexpr int16_t IDC_PAGESIZE_TEXT = 1070;
constexpr int16_t IDC_PAGESIZE_HEIGHT = 1071;
constexpr int16_t IDC_PAGESIZE_SCALED = 1072;
constexpr int16_t IDC_PAGESIZE_CLIPPED = 1073;
constexpr int16_t IDC_PRINTED_WIDTH = 1079;
constexpr int16_t IDC_PRINTED_HEIGHT = 1080;
constexpr int16_t IDC_PRINTED_XDPI = 1081;
constexpr int16_t IDC_PRINTED_YDPI = 1082;

// OutputType
constexpr WORD OUTPUT_DISPLAY = 0;
constexpr WORD OUTPUT_BMP = 1;
constexpr WORD OUTPUT_DIB = 2;
constexpr WORD OUTPUT_PCX = 3;
constexpr WORD OUTPUT_PNG = 4;  // an addition: a PNG file (saving only)
constexpr WORD OUTPUT_TIFF = 5;  // an addition: a TIFF file (saving only)
constexpr WORD OUTPUT_PBM = 6;   // an addition: a netpbm bitmap, P4 (saving only, depth 1)
constexpr WORD OUTPUT_PPM = 7;   // an addition: a netpbm pixmap, P6 (saving only)

// TIFF compressions (AppState::tiffCompression); 0: the format's own choice,
// CCITT G4 at depth 1 and Deflate at the others.
constexpr uint16_t TIFF_DEFAULT = 0, TIFF_G4 = 1, TIFF_G3 = 2, TIFF_G3_2D = 3, TIFF_DEFLATE = 4,
                   TIFF_LZW = 5, TIFF_NONE = 6;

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
constexpr WORD TITLE_DEPTHNOTHELD = 114;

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

// The rating of text wrapped at the margins ("Wrap lines").
constexpr WORD MSG_WRAPPEDLINES = 73;
// Save and the tool: a .pbm file holds depth 1 only.
constexpr WORD MSG_DEPTHNOTHELD = 74;

// At start, when the instance lock found no private folder: files cannot be
// handed to this copy.
constexpr WORD MSG_NOHANDOVER = 76;
constexpr WORD TITLE_NOHANDOVER = 117;

// In a second copy: the running copy gave no verdict on the files handed to it.
constexpr WORD MSG_NOANSWER = 77;
constexpr WORD TITLE_NOANSWER = 118;

// Save into a FIFO or a pipe whose reader closed it before the image was
// complete (EPIPE): no full disk, told apart from message 17.
constexpr WORD MSG_READERGONE = 78;

// Before the print dialog: the print system (cupsd) does not answer.
constexpr WORD MSG_PRINTSYSTEM = 75;
constexpr WORD TITLE_PRINTSYSTEM = 116;

// The cancel dialog's controls.
constexpr int16_t IDC_CANCELPRINT = 1122;
constexpr int16_t IDC_CANCELTEXT = 1123;
