/*
 * Holds the main window's fixed data; the only function in it counts menu entries while compiling.
 * The data nests from the inside out: control rows go into the dialog template, and command rows
 * go into popup menus, which go into the bar and then the menu. Push buttons and menu entries for
 * the same action carry the same CMD_ id, so either route raises one command. The string table and
 * the message catalogue are looked up by id, each with its own numbering: 5 is a window title in
 * one and a warning in the other. The help page restates limits and names found in these tables,
 * such as 32767 pixels, so both need changing together.
 */
#include "resources/resources.h"
#include "state/ids.h"

// The main window's template "Scribeplot", menu 9, the whole string table,
// the message catalogue and the help text.

namespace {

// The base of every control style in the table below. WS_CHILD places a control inside the
// window's client area and ties its life to the window; WS_VISIBLE shows it with the window, where
// otherwise it would stay hidden until a ShowWindow call. The WS_ bits used here sit in the upper
// half of the 32-bit style and the BS_, SS_ and LBS_ bits in the lower half, so the two kinds can
// be joined with | without clashing, and the type must stay 32 bits wide.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// For the eleven ordinary push buttons. Help spells its style out instead, because the low BS_
// values are button types and not independent flags: BS_PUSHBUTTON is 0 and BS_DEFPUSHBUTTON is 1,
// and a button has exactly one type. Joining a second type other than 0 to an existing one can
// yield a third, unrelated type, so a new kind of button should start from kChild, as the
// indicator and the group box do.
constexpr uint32_t kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// For the Size and Quality squares. An owner-drawn button paints nothing by itself: its parent
// gets WM_DRAWITEM and must draw it, which is why both rows have an empty text. It is still a
// button, so a click or the keyboard raises its command id. The text beside each square is a
// separate static with an id of its own, and needs SS_NOTIFY to report clicks at all. The Size
// square spans x 87 to 93 and its label starts at 94, one unit further on.
constexpr uint32_t kIndicator = kChild | WS_TABSTOP | BS_OWNERDRAW;
// The list has no LBS_SORT, so lines stay in the order they were added; sorting would shuffle the
// text and the image made from it. LBS_EXTENDEDSEL gives Shift and Ctrl selection, and
// LB_GETSELITEMS, with which the renderer collects the lines, fails on a single-selection list.
// LBS_HASSTRINGS has the list keep the text, which the renderer reads back with LB_GETTEXT.
// LBS_NOINTEGRALHEIGHT keeps the box at the size given instead of shrinking it to whole rows, so
// the last visible line may be cut.
constexpr uint32_t kLineList = kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                               LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT |
                               LBS_EXTENDEDSEL;
// The id of the three controls that nothing needs to address: the group box, " pt" and "Free:".
// Since they share it, GetDlgItem cannot tell them apart. A control whose text, colour or position
// is to be changed by id therefore needs an id of its own, as the point size and free memory
// fields beside those labels have.
constexpr int16_t kNoId = -1;

// Template order is the keyboard order.
const DlgItemTemplate kMainItems[] = {
    {CMD_HELP, "button", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, "Help", 6, 136, 30, 11},
    {CMD_ABOUT, "button", kButton, "About...", 6, 148, 30, 11},
    {CMD_FONTS, "button", kButton, "Fonts", 40, 136, 30, 11},
    {CMD_COLORS, "button", kButton, "Colors", 40, 148, 30, 11},
    {CMD_OPEN, "button", kButton, "Open", 74, 136, 45, 11},
    {CMD_SELECTALL, "button", kButton, "Select All", 74, 148, 45, 11},
    {CMD_SAVE, "button", kButton, "Save", 123, 136, 30, 11},
    {CMD_COPY, "button", kButton, "Copy", 123, 148, 30, 11},
    {CMD_PRINT, "button", kButton, "Print", 153, 136, 30, 11},
    {CMD_PREVIEW, "button", kButton, "Preview", 153, 148, 30, 11},
    {CMD_CLEAR, "button", kButton, "Clear", 187, 136, 30, 11},
    {CMD_EXIT, "button", kButton, "Exit", 187, 148, 30, 11},
    {CMD_SIZEINDICATOR, "button", kIndicator, "", 87, 124, 6, 6},
    {kNoId, "button", kChild | BS_GROUPBOX, "", 3, 130, 217, 31},
    {IDC_LINELIST, "listbox", kLineList, "", 4, 14, 216, 108},
    {IDC_FILENAME, "static", kChild | SS_CENTER, "", 5, 3, 212, 8},
    {kNoId, "static", kChild | SS_LEFT, " pt", 15, 123, 11, 8},
    {IDC_FONTFACE, "static", kChild | SS_LEFT, "FixedSys", 26, 123, 57, 8},
    {IDC_FONTPOINTS, "static", kChild | SS_RIGHT, "9", 4, 123, 11, 8},
    {kNoId, "static", kChild | SS_RIGHT, "Free:", 169, 123, 19, 8},
    {IDC_FREEMEMORY, "static", kChild | SS_LEFT, "", 188, 123, 32, 8},
    {CMD_SIZELABEL, "static", kChild | SS_LEFT | SS_NOTIFY, "Size", 94, 123, 16, 8},
    {CMD_QUALITYLABEL, "static", kChild | SS_LEFT | SS_NOTIFY, "Quality", 121, 123, 25, 8},
    {CMD_QUALITYINDICATOR, "button", kIndicator, "", 114, 124, 6, 6},
};

// Each row holds a text, a command id, a nested menu and that menu's count; null and 0 at the end
// mark a plain command. The & underlines the letter after it and makes it the entry's key while
// the menu is open, so letters should differ within one menu: here C, O and x. What follows \t is
// only drawn at the right edge. It binds no key, so changing "Ctrl+O" here changes the label and
// not the shortcut.
const MenuItemTemplate kFileMenu[] = {
    {"&Clear", CMD_CLEAR, nullptr, 0},
    {"&Open...\tCtrl+O", CMD_OPEN, nullptr, 0},
    {"E&xit\tCtrl+Q", CMD_EXIT, nullptr, 0},
};
// A row with a null text and id 0 is a separator. It still takes a position and is counted: Select
// All is at position 0, the line at 1 and Save at 2, so code that reaches entries by position must
// allow for it, while lookup by command id is unaffected. Select All uses e and Preview v as menu
// letters because S and P belong to Save and Print. Each command here also has a push button in
// the main window.
const MenuItemTemplate kBitmapMenu[] = {
    {"S&elect All", CMD_SELECTALL, nullptr, 0},
    {nullptr, 0, nullptr, 0},
    {"&Save...\tCtrl+S", CMD_SAVE, nullptr, 0},
    {"&Copy...\tCtrl+C", CMD_COPY, nullptr, 0},
    {"&Print...\tCtrl+P", CMD_PRINT, nullptr, 0},
    {"Pre&view", CMD_PREVIEW, nullptr, 0},
};
// One entry for each size window, which the help text describes as a toggle with a check mark
// while the window is open. These commands have no push button in the main window's template. The
// order differs from that of the window titles in the string table: Display comes first here, but
// its title is id 18, after Source (16) and Printed (17). Pair a command with its title explicitly
// and never by adding an offset.
const MenuItemTemplate kViewMenu[] = {
    {"&Display Size", CMD_DISPLAYSIZE, nullptr, 0},
    {"&Page Size", CMD_PAGESIZE, nullptr, 0},
    {"&Source Size", CMD_SOURCESIZE, nullptr, 0},
    {"&Logical Size", CMD_LOGICALSIZE, nullptr, 0},
    {"S&aved Size", CMD_SAVEDSIZE, nullptr, 0},
    {"P&rinted Size", CMD_PRINTEDSIZE, nullptr, 0},
};
// Nine rows, of which six are commands and three are separators. Colors and Fonts repeat the ids
// of the main window's buttons; the other four commands have no button there. The letters a and t
// for Calibrate Display and Page Setup keep them clear of C for Colors, S for Save Resolution and
// P for Print Resolution.
const MenuItemTemplate kSettingsMenu[] = {
    {"C&alibrate Display", CMD_CALIBRATE, nullptr, 0},
    {nullptr, 0, nullptr, 0},
    {"Page Se&tup...", CMD_PAGESETUP, nullptr, 0},
    {nullptr, 0, nullptr, 0},
    {"&Colors", CMD_COLORS, nullptr, 0},
    {"&Fonts", CMD_FONTS, nullptr, 0},
    {nullptr, 0, nullptr, 0},
    {"&Save Resolution", CMD_SAVERES, nullptr, 0},
    {"&Print Resolution", CMD_PRINTRES, nullptr, 0},
};
// Both commands also have a button in the main window. Help is that window's default push button
// as well, so under the usual dialog key handling Enter raises the same command as this entry when
// the focus is not on another push button.
const MenuItemTemplate kHelpMenu[] = {
    {"&Help\tF1", CMD_HELP, nullptr, 0},
    {"&About", CMD_ABOUT, nullptr, 0},
};

// Takes the array by reference, so the compiler deduces N from its type and the count follows when
// a row is added or removed. A plain pointer is refused at compile time, where a sizeof quotient
// would accept it and quietly give a wrong number. It fits MenuItemTemplate arrays only, hence the
// written-out quotients for the control, string and message tables.
template <size_t N>
constexpr int16_t CountOf(const MenuItemTemplate (&)[N]) {
  // N is a size_t, and the cast makes the narrowing to the 16-bit count explicit. It keeps the
  // value up to 32767 entries, far above the sizes here: 3 for the File menu, 6 for Bitmap, 6 for
  // View, 9 for Settings, 2 for Help and 5 for the bar.
  return static_cast<int16_t>(N);
}

// The popups from left to right. A popup row has id 0 like a separator, but differs by having a
// text and a nested array. The arrays must be defined above this one, since CountOf needs their
// full types. Each row names its array twice, and the compiler does not check that the two agree:
// kFileMenu with the count of kBitmapMenu would make a reader walk 6 rows through an array of 3.
const MenuItemTemplate kMenuBar[] = {
    {"&File", 0, kFileMenu, CountOf(kFileMenu)},
    {"&Bitmap", 0, kBitmapMenu, CountOf(kBitmapMenu)},
    {"&View", 0, kViewMenu, CountOf(kViewMenu)},
    {"&Settings", 0, kSettingsMenu, CountOf(kSettingsMenu)},
    {"&Help", 0, kHelpMenu, CountOf(kHelpMenu)},
};

}  // namespace

// This template is found by its name, with 0 in the number's place, whereas the colour dialog has
// a null name and a number. After the menu come the window class, the caption and the font.
// Because a class is named, it must be registered before the window is created. Positions and
// sizes are dialog units scaled by the font, so another font or point size resizes the whole
// layout. The 24 controls fit inside 224 by 173: the list ends at x 220 and the group box at y
// 161.
const DlgTemplate kMainDialog = {
    "Scribeplot", 0,
    WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
    11, 30, 224, 173,
    nullptr,  // menu 9 comes from the class
    "Scribeplot", "Scribeplot", "System", 10,
    kMainItems, static_cast<int16_t>(sizeof kMainItems / sizeof kMainItems[0])};

// The count covers the bar's five popups only, not the 26 rows beneath them; a loader has to go
// down through each popup's own pointer and count. The structure refers to the arrays above and
// holds no copy of them, which works because they last as long as the program. As the dialog
// template names no menu, MENU_MAIN has to be the id that the window class asks for.
const MenuTemplate kMainMenu = {MENU_MAIN, kMenuBar, CountOf(kMenuBar)};

// The string table: the program's names (1-4), the message titles (5-21),
// and the settings file's sections, keys and words (32-109), which the
// settings code loads by id.
const platform::StringEntry kStringTable[] = {
    {1, "Scribeplot"},
    {2, "scrplot.ini"},
    {3, "scrplot.hlp"},
    {4, "clipbrd.exe"},
    {5, "About Scribeplot"},
    {6, "Memory Shortage"},
    {7, "Notice"},
    {8, "Scribeplot contains a File !"},
    {9, "Problem"},
    {11, "File System"},
    {16, "Source Size Window"},
    {17, "Printed Size Window"},
    {18, "Display Size Window"},
    {19, "Logical Size Window"},
    {20, "Map to Page Size"},
    {21, "Saved Size Window"},
    {32, "PageSizeDlg"},
    {33, "SizeIgnore"},
    {34, "SizeEnlarge"},
    {35, "SizeReduce"},
    {36, "PadBlanks"},
    {37, "ScaleUp"},
    {38, "Truncate"},
    {39, "ScaleDown"},
    {40, "Pagewidth"},
    {41, "Leftmargin"},
    {42, "Rightmargin"},
    {43, "CompromizeQuality"},
    {44, "MaxFontExtentError"},
    {45, "WrapLines"},
    {46, "PixelFields"},
    {48, "ActSizeDlg"},
    {49, "HorzSize"},
    {50, "VertSize"},
    {64, "ColorDlg"},
    {65, "BkgColor"},
    {66, "TxtColor"},
    {67, "BitsPerPixel"},
    {80, "SaveResDlg"},
    {81, "xSaveRes"},
    {82, "ySaveRes"},
    {83, "PrintResDlg"},
    {84, "xPrintRes"},
    {85, "yPrintRes"},
    {86, "FileFormats"},
    {87, "DefExtSaveAs"},
    {88, "DefExtOpen"},
    {89, "Window"},
    {97, "MainWnd"},
    {98, "LogicalSize"},
    {99, "SavedSize"},
    {100, "PageSize"},
    {101, "PrintedSize"},
    {102, "DisplaySize"},
    {103, "SourceSize"},
    {104, "LogSize"},
    {105, "SavSize"},
    {106, "PgeSize"},
    {107, "PrtSize"},
    {108, "DspSize"},
    {109, "SrcSize"},
    {110, "Image Too Large"},
    {111, "Page Setup"},
    {112, "Blank Image"},
    {113, "Settings Not Saved"},
    {114, "Colour Depth"},
    {116, "Print System"},
    {117, "No File Hand-over"},
    {118, "No Answer"},
    {130, "ListFont"},
    {131, "FaceName"},
    {132, "Height"},
    {133, "Weight"},
    {134, "Italic"},
    {135, "PitchAndFamily"},
};
// Counts rows, 75 at present, and is not the highest id, which is 135. The ids have gaps, so a
// row's position says nothing about its id: id 9 is at index 8, id 11 at index 9 and id 16 at
// index 10. A lookup must compare ids over this many rows. The count is exported because code that
// sees only an unsized declaration of the array cannot apply sizeof to it. Setting names such as
// "CompromizeQuality" are matched against users' files, so correcting the spelling would orphan
// saved values.
const int kStringTableCount = static_cast<int>(sizeof kStringTable / sizeof kStringTable[0]);

// The message catalogue. Lines are separated by a single CR byte. Messages
// 53, 54, 55 and 57 have no text and are never raised.
const platform::StringEntry kCatalogue[] = {
    {3,
     "Scribeplot v3.0\rConverts Textfile to Bitmap\r\r"
     "Turns lines of a text file into bitmap images.\r"
     "Copyright (C) 2026 the Scribeplot developers."},
    {4,
     "Could not allocate enough bitmap memory to work with\rthe Selected Text.\r\r"
     "Try lowering the Save Resolution or number of Colors.\rThen try quitting all other "
     "applications.  If the problem\rstill persists, then you have insufficient memory to\r"
     "convert the selected amount of text."},
    {5, "To EXIT, first CLEAR the file from Scribeplot."},
    {6, "To OPEN or DROP, first CLEAR the file currently in Scribeplot."},
    {7, "This choice has no effect unless Scribeplot\rcontains Selected Text."},
    {9, "Note: No filename was Entered.\rThe image was NOT saved."},
    {10, "Scribeplot could not save the file using\rthe specified Name.typ ."},
    {16,
     "The File System did not allow creation of the file.\rThe disk is most likely full, or, "
     "in the case of a floppy,\rnot inserted properly.\rFinally, there could be a hardware "
     "problem."},
    {17, "The Disk is Full.  The file was not completely\rsaved, and should be deleted."},
    {18,
     "After successfully opening the file, an\rError occured while Reading the file.\r\r"
     "This indicates any number of file-system\rproblems.  Do Not Continue before these\r"
     "are resolved."},
    {19,
     "Either couldn't FIND, or couldn't OPEN\rthe file in question.\r\rThe file must consist "
     "of ASCII text lines\rseparated by <NEWLINE> characters."},
    {20, "Size of Source text must not exceed 64k."},
    {21, "Cannot SAVE to Clipboard.\r\rClipboard is either already\rin use or not available."},
    {22,
     "Cannot find/load/run the Clipboard Viewer.\r\rCheck to be sure it is located in the "
     "search path."},
    {32, "Windows won't create this window for us.\rHmmmm."},
    {48,
     "The Size and Quality displays are only on when\rthe window contains Selected Text.  "
     "After that,\rthis message explains the significance of\reach display.\r\rGREEN "
     "indicates the quality and size tradeoff\rdetermined by the Settings is achieved.\r\r"
     "DARK GREEN indicates that the quality or\rsize is only affected in a minor way with\r"
     "respect to the Settings.\r\rYELLOW is a warning that the quality of the\rtext is "
     "affected by scaling, or the size is\rsubstantially different from the Settings."},
    {49,
     "At Save Resolution, the font draws text of\rsubstantially incorrect size.\r\rSize "
     "GREEN\rBecause the Font Scaling Error setting allows\rit, the drawn text will be scaled "
     "to the exact\rsize required at this Save Resolution.\r\rQuality YELLOW\rScaling will "
     "adversely affect text quality."},
    {50,
     "At Save Resolution, the font draws text of\rsubstantially incorrect size.\r\rSize "
     "YELLOW\rBecause the Font Scaling Error setting does not\rallow it, the drawn text will "
     "be NOT be scaled\rto the exact size.\r\rQuality GREEN\rBecause no scaling is performed, "
     "the text has\rthe best quality."},
    {51,
     "At Save Resolution, the font draws text that\ris within the Font Scaling Error limits."
     "\rIt will be close to but not exactly the\rcorrect size.\r\rSize DARK GREEN\rBecause "
     "the Font Scaling Error setting does\rnot apply, the drawn text will be not be\rscaled "
     "to the exact size.\r\rQuality GREEN\rBecause no scaling is performed, the text has\r"
     "the best quality."},
    {52,
     "Size GREEN\rAt Save Resolution, the font draws text that\ris exactly the correct size."
     "\r\rQuality GREEN\rBecause no scaling is performed, the text has\rthe best quality."},
    {56,
     "At Save Resolution, the font draws text that\ris substantially too short.\r\rSize "
     "GREEN\rBecause the Font Scaling Error setting allows\rit, the drawn text will be scaled "
     "to fit\rexactly between the margins.\r\rQuality YELLOW\rStretching will adversely "
     "affect text quality."},
    {58,
     "At Save Resolution, the font draws text that\ris substantially too short.\r\rSize "
     "YELLOW\rBecause the Font Scaling Error setting does not\rallow it, the drawn text will "
     "not be scaled to\rfit between the margins.  This overrides the\rEnlarge to Fit "
     "setting, having the same effect\ras Pad Blanks.\r\rQuality GREEN\rBecause no scaling "
     "is performed, the text has\rthe best quality."},
    {59,
     "At Save Resolution, the font draws text that\rextends substantially beyond the margins."
     "\r\rSize GREEN\rBecause the Font Scaling Error setting allows\rit, the drawn text will "
     "be reduced to exactly\rfit between the margins.\r\rQuality YELLOW\rReducing the image "
     "adversely affects text quality."},
    {60,
     "At Save Resolution, the font draws text that\rextends substantially beyond the margins."
     "\r\rSize YELLOW\rBecause the Font Scaling Error setting does not\rallow it, the drawn "
     "text will be clipped at the\rright margin.  This overrides the Reduce to Fit\rsetting."
     "\r\rQuality GREEN\rBecause no scaling is performed, the text has\rthe best quality."},
    {61,
     "At Save Resolution, the font draws text that\ris within the Font Scaling Error limits."
     "\rHowever the text still extends past the margins.\r\rSize GREEN\rBecause the Reduce To "
     "Fit setting allows it,\rthe drawn text will be reduced to exactly\rfit between the "
     "margins.\r\rQuality DARK GREEN\rReducing the image MAY affect text quality."},
    {62,
     "At Save Resolution, the font draws text that is\rwithin the Font Scaling Error limits."
     "\rHowever the text still extends past the margins.\r\rSize YELLOW\rBecause the Font "
     "Scaling Error setting does not\rallow it, the drawn text will be clipped at the\rright "
     "margin.\r\rQuality GREEN\rBecause no scaling is performed, the text has\rthe best "
     "quality."},
    {63,
     "Size GREEN\rAt Save Resolution, the font draws text that\rfits exactly between the "
     "margins.\r\rQuality GREEN\rBecause no scaling is performed, the text has\rthe best "
     "quality."},
    {64,
     "At Save Resolution, the font draws text that is\rwithin the Font Scaling Error limits.  "
     "It will\rbe close to, but smaller than the margins.\r\rSize DARK GREEN\rBecause the "
     "Font Scaling Error setting does not\rapply, the drawn text will be not be scaled to\r"
     "the exact size.  This may override the Enlarge\rto Fit setting.\r\rQuality GREEN\r"
     "Because no scaling is performed, the text has\rthe best quality."},
    // {width}, {height}, {path} and {reason} are filled in when shown.
    {65,
     "The image would be {width} x {height} pixels.\rNo side of an image may be longer than\r"
     "32767 pixels.\r\rSelect fewer lines, lower the Save Resolution,\rchoose a smaller font "
     "or a narrower page."},
    {66,
     "The Page Setup leaves no room for the text:\rthe image would not show it whole.\r\r"
     "In Settings, Page Setup, make the Total Page\rWidth more than 0 and more than the Left\r"
     "and Right Margins together, with neither\rmargin below 0, or check No Page Sizing."},
    {67,
     "The text and the background have the same\rcolour: the image would be blank.\r\r"
     "In Settings, Colors, choose black text or\ranother background, or another depth\r"
     "(Monochrome turns every colour but black\rinto white)."},
    {68,
     "Quality RED\rThe text and the background have the same\rcolour: the text cannot be "
     "seen, and the\rimage would be blank.\r\rIn Settings, Colors, choose black text or\r"
     "another depth."},
    {69,
     "The page leaves no room for the text.\r\rTotal Page Width must be more than 0, and\r"
     "more than Left Margin and Right Margin\rtogether."},
    {70,
     "The settings could not be saved to\r{path}\r{reason}\r\rThe choices of this session "
     "will not be\rthere at the next start."},
    // Printing: shown under the printer's name.
    {71,
     "The printer or the print system reported an error.\r\rThe image was NOT printed."},
    {72,
     "The printer reports a page with no printable\rheight.\r\rThe image was NOT printed.  "
     "It is still on\rthe clipboard."},
    // Wrapped lines: the rating of "Wrap lines".
    {73,
     "At Save Resolution, the font draws the text at\rits own size: lines wider than the "
     "margins\rare wrapped onto the lines below.\r\rSize GREEN\rBecause the Wrap Lines "
     "setting is chosen,\revery wrapped line fits between the margins.\r(YELLOW when a "
     "single character is wider\rthan the margins: it is clipped.)\r\rQuality GREEN\r"
     "Because no scaling is performed, the text has\rthe best quality."},
    // Save: a format that does not hold the chosen depth.
    {74,
     "A .pbm file holds black and white only: the\rimage cannot be saved as one at this depth.\r\r"
     "In Settings, Colors, choose Monochrome\r(depth 1), or save as .ppm, which holds\revery "
     "depth."},
    // Before the print dialog, when the print system is asked and is silent.
    {75,
     "The print system does not answer.\r\rThe print service (cupsd) may be stopped\r"
     "or busy.  Start it, or wait for it, and\rtry again.\r\rThe image was NOT printed."},
    // At start, without a private folder for the instance lock.
    {76,
     "Scribeplot could not find a private folder for\rits lock, so files cannot be handed to this\r"
     "copy from another: starting Scribeplot with a\rfile while this copy runs only says that one\r"
     "copy may run at a time.\r\rThe folder named by XDG_RUNTIME_DIR (else\r"
     "scribeplot-<user id> in the temporary folder)\rmust be your own, a real folder and of\r"
     "mode 0700."},
    // In a second copy started with a file, when the running copy is silent.
    {77,
     "The running copy did not answer within\r30 seconds: it may be busy or stopped.\r\r"
     "The file was NOT handed to it.  Try again\rwhen it answers, or drop the file on its\r"
     "window."},
    // Save into a FIFO whose reader went away before the image was complete.
    {78,
     "The program reading the file stopped reading\rbefore the image was complete.\r\r"
     "The image was NOT saved whole."},
};
// Counts 42 messages, whose ids run from 3 to 78 with gaps, so here too a row must be found by its
// id: message 16 is at index 7. Adjacent string literals join into one text, which lets a message
// span several source lines; only the \r bytes break it on screen. The names in braces in messages
// 65 and 70 are replaced when shown, so a reworded message must keep them letter for letter, or
// the figures and the path would be missing.
const int kCatalogueCount = static_cast<int>(sizeof kCatalogue / sizeof kCatalogue[0]);

// The help window's text. WinHelp's index command opens it at "index".
const char kHelpText[] = R"HTML(<html><head><title>Scribeplot Help</title></head><body>
<h1><a name="index"></a>Scribeplot Help: Index</h1>
<p>Scribeplot turns lines of a plain text file into a raster image. You choose the lines,
the font, the colours, the colour depth and the resolution; Scribeplot shows how large the
image will be and how well the text will come out, and then saves the image as a
<b>.bmp</b>, <b>.dib</b>, <b>.pcx</b>, <b>.png</b>, <b>.tif</b> (<b>.tiff</b>), <b>.pbm</b> or <b>.ppm</b> file, copies it to the clipboard, previews it or
prints it.</p>
<ul>
<li><a href="#open">Opening a text file</a></li>
<li><a href="#select">Choosing the lines</a></li>
<li><a href="#font">Font and colours</a></li>
<li><a href="#page">Page setup and resolutions</a></li>
<li><a href="#output">Saving, copying, previewing and printing</a></li>
<li><a href="#indicators">The Size and Quality indicators</a></li>
<li><a href="#view">The size windows</a></li>
<li><a href="#exit">Clearing the text and leaving the program</a></li>
<li><a href="#settings">Where your settings are kept</a></li>
</ul>

<h2><a name="open"></a>Opening a text file</h2>
<p>Press <b>Open</b> (or choose <b>File &gt; Open...</b>) and pick a text file, or drop a
file from your file manager onto the main window. The file must be a plain text file of
less than 65500 bytes. Its lines may end with CR LF, LF (as Linux programs write them) or CR
alone. A file that is valid UTF-8 is read as UTF-8, and every character the font has is shown
with its own glyph (a byte-order mark at the start is dropped); any other file is read as
Windows-1252. Lines longer than 255 characters are split, and a tab becomes 8 blanks. Its
lines appear in the list, and its path is shown above the list.</p>
<p>You can also name the file when you start the program: <code>scribeplot notes.txt</code>.
When Scribeplot is already running, that file goes to the running copy, as if it had been
dropped on its window.</p>
<p>Only one file is held at a time: to load another, press <b>Clear</b> first.</p>

<h2><a name="select"></a>Choosing the lines</h2>
<p>Click a line to select it; hold Shift or Ctrl to select several. <b>Select All</b>
selects every line; pressed again (it then reads <b>UnSelect All</b>) it deselects them.
Only the selected lines go into the image.</p>

<h2><a name="font"></a>Font and colours</h2>
<p><b>Fonts</b> chooses the font of the list, which is also the font of the image. Its face
and point size are shown below the list. <b>Colors</b> chooses the text and background
colours and the colour depth of the image (monochrome, 16, 256 or true colour); the list
shows the text in the chosen colours.</p>

<h2><a name="page"></a>Page setup and resolutions</h2>
<p><b>Settings &gt; Page Setup...</b> maps the text onto a page width with left and right
margins. The text can be enlarged or reduced to fit between the margins, or padded with
blank space and cut at the right margin instead, and a font scaling limit says how far the
font may miss the exact size before the image is stretched. <b>Wrap lines</b> breaks a line
wider than the margins at its last blank before the right margin (a longer word at the
margin) and keeps the font's own size, as receipts and labels need.</p>
<p>The page width and the margins take inches, or pixels at the save resolution written as
<b>576px</b>: the image is then exactly that many pixels wide, as receipt and label printers
(384, 576 or 832 dots at 203 dpi) want it.</p>
<p>With page sizing on, <b>Ok</b> refuses a Total Page Width of 0 or less, and margins that
leave no room between them; the dialog stays open until the page has room for the
text.</p>
<p><b>Settings &gt; Save Resolution</b> sets the dots per inch of the saved image: the
screen's logical resolution, the display's measured one, the print resolution, 300 by 300,
or numbers of your own under <b>User defined</b> (a field left empty, or holding anything
but a positive number, takes the logical resolution). A save resolution chosen as the
display's or the print resolution follows that one when it changes later.</p>
<p><b>Settings &gt; Print Resolution</b> sets the dots per inch of the printer in the same
way. Its <b>User defined</b> opens <b>Select Printer &amp; Resolution</b>, which lists the
printers of the system and the resolutions the chosen printer offers; <b>Ok</b> takes the
selected one into the X and Y fields, <b>Cancel</b> (or Enter) leaves them as they were.
Each dialog ends only through its <b>Ok</b>.</p>
<p><b>Settings &gt; Calibrate Display</b> takes the
measured width and height of your screen so that the program knows its true
resolution.</p>

<h2><a name="output"></a>Saving, copying, previewing and printing</h2>
<p>Select some lines first; without a selection these commands only remind you to.</p>
<ul>
<li><b>Save</b> asks for a file name; the ending of the name (.bmp, .dib, .pcx, .png, .tif or .tiff, .pbm or .ppm)
decides the file type. A name typed without an ending gets the one of the file type chosen
in the dialog. A .png file keeps the colour depth and records the save resolution; so does
a .tif file (black and white in CCITT G4 at depth 1, as fax servers take it). A .pbm file
holds black and white only (depth 1); a .ppm file holds the colours at every depth.</li>
<li><b>Copy</b> asks for a format on a small bar of three buttons and puts the image on
the clipboard: <b>bmp</b> as a picture that image editors, office programs and browsers
paste, <b>dib</b> as the bytes of a .bmp file, <b>pcx</b> as the bytes of a .pcx file.
Enter takes the highlighted button, Escape takes dib. The clipboard holds one image at a
time.</li>
<li><b>Preview</b> puts the image on the clipboard as a DIB and opens the Scribeplot
Clipboard Viewer, which shows the clipboard's image at its real size and follows the
clipboard as it changes. Pressing Preview again brings the open viewer to the front;
Escape closes it.</li>
<li><b>Print</b> puts the image on the clipboard (as Copy's bmp does, without asking for
a format) and opens the print dialog on your default printer. The image is printed pixel
for pixel at the printer's own resolution (the one chosen under <b>Properties</b> in the
dialog, else the printer's default), so its printed size is its size in pixels at that
resolution; the Printed Size window predicts it from the Print Resolution setting. Each
page takes one band of the image, as high as the page's printable area, at the page's top
left corner; an image wider than the page is cut off at the right. The job is called
"Clipboard" in the print queue. While it runs a small window offers <b>Cancel</b> (or
Enter, or Escape): the whole job is then dropped and nothing reaches the printer. Printing
takes the image off the clipboard; if you cancel the print dialog it stays there. If the
printer or the print system fails, Scribeplot says that the image was not printed.</li>
</ul>
<p>Before anything is made, Save, Copy and Print refuse an image that cannot be made, and
say why:</p>
<ul>
<li><b>Image Too Large</b>: no side of an image may be longer than 32767 pixels. The
message gives the size the image would have; select fewer lines, lower the save
resolution, choose a smaller font or a narrower page.</li>
<li><b>Page Setup</b>: the page is 0 inches wide or less, a margin is below 0, or the
margins leave no room between them (such values can come from the settings file or
the command line). Change them in Page Setup, or check No Page Sizing.</li>
<li><b>Blank Image</b>: the text and the background have the same colour, so the image
would show nothing. Monochrome turns every colour but black into white: choose black
text, another background or another depth.</li>
</ul>
<p>A file is written whole or not at all: when saving fails (the disk is full, for
instance), a file of the same name that was there before stays as it was, and nothing
half-written is left behind.</p>
<p>What Scribeplot copies stays on the clipboard only while Scribeplot runs: unless your
desktop keeps a clipboard manager, the image leaves the clipboard when you leave the
program. If the clipboard cannot take the image, Copy says so and the clipboard keeps what
it held.</p>
<p>The save and print resolutions are kept in <code>scrplot.ini</code> (sections
<code>SaveResDlg</code> and <code>PrintResDlg</code>); <code>scribeplot-render --dpi</code>
renders at any resolution.</p>

<h2><a name="indicators"></a>The Size and Quality indicators</h2>
<p>The two small squares below the list rate the image. Green means the settings are met,
dark green that the size or quality is affected only slightly, yellow that the text will be
scaled or that the size differs noticeably from the settings. Red means the image cannot
be made: Size turns red when the image would be too large or the page setup leaves no room
for the text, Quality when the text would not show against the background. Click a square
to read what it means at present.</p>
<p>A figure in the size windows that is too large to be made is shown as <b>&gt;32767</b>
(or with a <b>&gt;</b> in front), never as a plain number.</p>

<h2><a name="view"></a>The size windows</h2>
<p>The <b>View</b> menu opens six small windows that show the size of the image: of the
source text, at the screen's logical resolution, on the display as measured, at the save
resolution, as printed, and mapped onto the page. A checked menu item means its window is
open; choose it again to close the window. The windows that are open when you leave the
program open again at the next start, where you left them.</p>

<h2><a name="exit"></a>Clearing the text and leaving the program</h2>
<p><b>Clear</b> empties the list. While a text is loaded the program will not close, so that
you do not lose your work by accident: press <b>Clear</b>, then <b>Exit</b>.</p>
<p>The free memory of the system is shown at the bottom right of the window.</p>

<h2><a name="settings"></a>Where your settings are kept</h2>
<p>Your choices (page setup, colours, depth, resolutions, screen size, file types, window
places and open size windows) are written to <code>scrplot.ini</code> in your configuration
folder (usually <code>~/.config/scribeplot/</code>) when you leave the program, and read
again at the next start. The list font always starts as FixedSys. If they cannot be
written when you leave, a message says where and why, and the program still ends.</p>
</body></html>
)HTML";
