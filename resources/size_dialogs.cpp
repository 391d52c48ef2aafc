/*
 * Describes eight dialog windows as constant data: a table of controls for each, and a template
 * that gives the frame, position, caption, font and a pointer to that table with its length.
 * Nothing here runs beyond building the constants; whatever creates a window reads its template
 * and, through it, the rows in order. The control ids in the rows are the link to the rest of the
 * program, which can reach a figure or field only through its id. The tables stay private to the
 * file and the templates refer to them, so a table has to stand above its template.
 */
#include "resources/resources.h"
#include "state/ids.h"

// The six size windows, the page setup dialog (2) and the calibration dialog
// (4). Positions and sizes are in dialog units. The size windows stand in
// two columns beside the main window until the user moves them, with room
// between them for a window manager's title bar, and each is wide enough
// for its caption beside the manager's buttons.

namespace {

// Part of each control style below. Without WS_VISIBLE a control would be created but stay hidden
// until something showed it.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kLabel = kChild | SS_LEFT;
constexpr uint32_t kRightLabel = kChild | SS_RIGHT;
// The same bits as kLabel, under a separate name for the texts that are replaced at run time, so
// the figures can be restyled without touching the captions.
constexpr uint32_t kFigure = kChild | SS_LEFT;
// ES_AUTOHSCROLL lets the text grow past the visible width; without it the field refuses
// characters once it is full.
constexpr uint32_t kRightEdit = kChild | WS_BORDER | WS_TABSTOP | ES_RIGHT | ES_AUTOHSCROLL;
// BS_CHECKBOX is not the automatic kind: a click only notifies the dialog, whose procedure has to
// set or clear the mark itself.
constexpr uint32_t kCheckBox = kChild | WS_TABSTOP | BS_CHECKBOX;
// Not automatic either, so the dialog procedure must clear the other buttons of the group.
// WS_TABSTOP is left out here and added with WS_GROUP on the first button of a group; the arrow
// keys move within the group.
constexpr uint32_t kRadio = kChild | BS_RADIOBUTTON;
constexpr uint32_t kGroupBox = kChild | BS_GROUPBOX;
constexpr uint32_t kDefaultButton = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;
// For controls the program has no need to address. Many rows share it, so looking a control up by
// this id could not tell them apart.
constexpr int16_t kNoId = -1;

// Small floating windows: a caption with a close box and a minimise box.
constexpr uint32_t kSizeWindowStyle =
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The two modal dialogs have no system menu: "Ok" is the only way out.
constexpr uint32_t kModalStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME;

// Takes the array by reference so that N is deduced from the table itself: the 8 rows of
// kDisplaySizeItems give 8, and adding a row updates its template's count. A plain pointer does
// not compile here, which rules out a wrong count.
template <std::size_t N>
constexpr int16_t CountOf(const DlgItemTemplate (&)[N]) {
  // The cast narrows from size_t, so a table must stay within 32767 rows.
  return static_cast<int16_t>(N);
}

// Labels end at x = 4 + 48 = 52 and figures begin at 54, with rows 10 units apart. The "0" and
// "96" are only what shows until the program sets the text by id.
const DlgItemTemplate kDisplaySizeItems[] = {
    {kNoId, "static", kRightLabel, "Width (pix): ", 4, 4, 48, 8},
    {IDC_DISPLAY_WIDTH, "static", kFigure, "0", 54, 4, 36, 8},
    {kNoId, "static", kRightLabel, "Height (pix): ", 4, 14, 48, 8},
    {IDC_DISPLAY_HEIGHT, "static", kFigure, "0", 54, 14, 36, 8},
    {kNoId, "static", kRightLabel, "dpi x, y: ", 4, 24, 48, 8},
    {IDC_DISPLAY_XDPI, "static", kFigure, "96", 54, 24, 16, 8},
    {kNoId, "static", kLabel, ",", 70, 24, 4, 8},
    {IDC_DISPLAY_YDPI, "static", kFigure, "96", 75, 24, 16, 8},
};

const DlgItemTemplate kSourceSizeItems[] = {
    {kNoId, "static", kRightLabel, "Cols:", 4, 4, 30, 8},
    {IDC_SOURCE_COLS, "static", kFigure, "0", 36, 4, 40, 8},
    {kNoId, "static", kRightLabel, "Rows:", 4, 14, 30, 8},
    {IDC_SOURCE_ROWS, "static", kFigure, "0", 36, 14, 40, 8},
    {kNoId, "static", kRightLabel, "Chars: ", 4, 24, 30, 8},
    {IDC_SOURCE_CHARS, "static", kFigure, "0", 36, 24, 40, 8},
};

// Each measure has two figures on its row: a plain number at 36 to 66 and inches at 68 to 116. The
// heading is 112 wide from x = 4, so it also ends at 116, inside the window's 120.
const DlgItemTemplate kLogicalSizeItems[] = {
    {kNoId, "static", kChild | SS_CENTER, "Selected Text (Unclipped)", 4, 3, 112, 8},
    {kNoId, "static", kRightLabel, "Width:", 4, 14, 30, 8},
    {IDC_LOGICAL_WIDTH, "static", kFigure, "0", 36, 14, 30, 8},
    {IDC_LOGICAL_XINCHES, "static", kFigure, "0.00\"", 68, 14, 48, 8},
    {kNoId, "static", kRightLabel, "Height:", 4, 24, 30, 8},
    {IDC_LOGICAL_HEIGHT, "static", kFigure, "0", 36, 24, 30, 8},
    {IDC_LOGICAL_YINCHES, "static", kFigure, "0.00\"", 68, 24, 48, 8},
    {kNoId, "static", kRightLabel, "Bytes: ", 4, 34, 30, 8},
    {IDC_LOGICAL_BYTES, "static", kFigure, "0", 36, 34, 60, 8},
    {kNoId, "static", kRightLabel, "dpi x, y: ", 4, 44, 30, 8},
    {IDC_LOGICAL_XDPI, "static", kFigure, "96", 36, 44, 16, 8},
    {kNoId, "static", kLabel, ",", 52, 44, 4, 8},
    {IDC_LOGICAL_YDPI, "static", kFigure, "96", 57, 44, 16, 8},
};

// The byte count gets 60 units where width and height get 40, leaving room for longer numbers.
const DlgItemTemplate kSavedSizeItems[] = {
    {kNoId, "static", kRightLabel, "Width:", 4, 4, 30, 8},
    {IDC_SAVED_WIDTH, "static", kFigure, "0", 36, 4, 40, 8},
    {kNoId, "static", kRightLabel, "Height:", 4, 14, 30, 8},
    {IDC_SAVED_HEIGHT, "static", kFigure, "0", 36, 14, 40, 8},
    {kNoId, "static", kRightLabel, "Bytes: ", 4, 24, 30, 8},
    {IDC_SAVED_BYTES, "static", kFigure, "0", 36, 24, 60, 8},
    {kNoId, "static", kRightLabel, "dpi x, y: ", 4, 34, 30, 8},
    {IDC_SAVED_XDPI, "static", kFigure, "300", 36, 34, 16, 8},
    {kNoId, "static", kLabel, ",", 52, 34, 4, 8},
    {IDC_SAVED_YDPI, "static", kFigure, "300", 57, 34, 16, 8},
};

const DlgItemTemplate kPrintedSizeItems[] = {
    {kNoId, "static", kRightLabel, "Width:", 4, 4, 30, 8},
    {IDC_PRINTED_WIDTH, "static", kFigure, "0.00\"", 36, 4, 48, 8},
    {kNoId, "static", kRightLabel, "Height:", 4, 14, 30, 8},
    {IDC_PRINTED_HEIGHT, "static", kFigure, "0.00\"", 36, 14, 48, 8},
    {kNoId, "static", kRightLabel, "dpi x, y: ", 4, 24, 30, 8},
    {IDC_PRINTED_XDPI, "static", kFigure, "300", 36, 24, 16, 8},
    {kNoId, "static", kLabel, ",", 52, 24, 4, 8},
    {IDC_PRINTED_YDPI, "static", kFigure, "300", 57, 24, 16, 8},
};

// "Text is" has no figure of its own: it introduces the two rows below it, and the step of 12
// instead of 10 sets that part off. The last row ends at 56 + 8 = 64, so the height of 66 leaves
// no room for another.
const DlgItemTemplate kPageSizeItems[] = {
    {kNoId, "static", kRightLabel, "Width: ", 4, 4, 30, 8},
    {IDC_PAGESIZE_WIDTH, "static", kFigure, "0.00\"", 36, 4, 48, 8},
    {kNoId, "static", kRightLabel, "Text: ", 4, 14, 30, 8},
    {IDC_PAGESIZE_TEXT, "static", kFigure, "0.00\"", 36, 14, 48, 8},
    {kNoId, "static", kRightLabel, "Height: ", 4, 24, 30, 8},
    {IDC_PAGESIZE_HEIGHT, "static", kFigure, "0.00\"", 36, 24, 48, 8},
    {kNoId, "static", kLabel, "Text is", 4, 36, 40, 8},
    {kNoId, "static", kRightLabel, "Scaled: ", 4, 46, 30, 8},
    {IDC_PAGESIZE_SCALED, "static", kFigure, "1.00x", 36, 46, 48, 8},
    {kNoId, "static", kRightLabel, "Clipped: ", 4, 56, 30, 8},
    {IDC_PAGESIZE_CLIPPED, "static", kFigure, "0.00\"", 36, 56, 48, 8},
};

// Row order matters: it is the tab order, and a radio group runs from one WS_GROUP row to the
// next, so a button moved across such a row joins another group. SIZE_IGNORE, ScaleUp, ScaleDown
// and WrapLines serve both as control ids here and as values of SizeIgnore, SizeEnlarge and
// SizeReduce in the settings table, so renumbering them affects both. The space between margins is
// a static text, which the user cannot edit.
const DlgItemTemplate kPageSetupItems[] = {
    {kNoId, "button", kGroupBox, "Source to Output Page Mapping", 4, 2, 212, 123},
    {SIZE_IGNORE, "button", kCheckBox, "No Page Sizing (Renders original source)", 10, 13, 200, 10},
    {kNoId, "static", kLabel, "Source width:", 10, 28, 48, 8},
    {IDC_SOURCEPIXELS, "edit", kRightEdit, "", 60, 26, 30, 12},
    {kNoId, "static", kLabel, "pix / ", 93, 28, 18, 8},
    {IDC_SOURCEINCHES, "edit", kRightEdit, "", 112, 26, 44, 12},
    {kNoId, "static", kLabel, "Total Page Width:", 10, 44, 64, 8},
    {IDC_PAGEWIDTH, "edit", kRightEdit, "", 76, 42, 36, 12},
    {kNoId, "static", kLabel, "Left Margin:", 10, 58, 64, 8},
    {IDC_LEFTMARGIN, "edit", kRightEdit, "", 76, 56, 36, 12},
    {kNoId, "static", kLabel, "Right Margin:", 10, 72, 64, 8},
    {IDC_RIGHTMARGIN, "edit", kRightEdit, "", 76, 70, 36, 12},
    {kNoId, "static", kLabel, "Between Margins:", 10, 88, 64, 8},
    {IDC_BETWEENMARGINS, "static", kRightLabel, "", 76, 88, 34, 8},
    {kNoId, "button", kGroupBox, " Enlarge to Margins ", 118, 40, 94, 34},
    {ScaleUp, "button", kRadio | WS_GROUP | WS_TABSTOP, "Scale up to Fit", 124, 50, 84, 10},
    {PadBlanks, "button", kRadio, "No (pad blanks)", 124, 61, 84, 10},
    {kNoId, "button", kGroupBox, " Reduce to Margins ", 118, 76, 94, 45},
    {ScaleDown, "button", kRadio | WS_GROUP | WS_TABSTOP, "Scale down to Fit", 124, 86, 84, 10},
    {Truncate, "button", kRadio, "No (truncate text)", 124, 97, 84, 10},
    {WrapLines, "button", kRadio, "Wrap lines", 124, 108, 84, 10},
    {kNoId, "button", kGroupBox, "Font Quality/Size Compromise", 4, 127, 212, 36},
    {IDC_COMPROMISE, "button", kCheckBox | WS_GROUP, " ", 10, 141, 10, 10},
    // The sentence in two lines, so that it reads whole whether or not
    // static texts wrap.
    {kNoId, "static", kLabel, "Stretch/Shrink text to exact size if the", 22, 136, 140, 8},
    {kNoId, "static", kLabel, "Font Scaling Error is more than:", 22, 146, 140, 8},
    {IDC_LIMITPERCENT, "edit", kRightEdit, "5", 164, 139, 30, 12},
    {kNoId, "static", kLabel, "%", 196, 141, 10, 8},
    {IDC_OK, "button", kDefaultButton | WS_GROUP, "Ok", 90, 168, 40, 14},
};

// Wide enough for the caption beside a window manager's buttons; the fields
// stand in the middle.
const DlgItemTemplate kCalibrationItems[] = {
    {kNoId, "static", kRightLabel, "Measured Width: ", 17, 8, 64, 8},
    {IDC_MEASUREDWIDTH, "edit", kRightEdit, "", 83, 6, 40, 12},
    {kNoId, "static", kLabel, "\"", 125, 8, 6, 8},
    {kNoId, "static", kRightLabel, "Measured Height: ", 17, 24, 64, 8},
    {IDC_MEASUREDHEIGHT, "edit", kRightEdit, "", 83, 22, 40, 12},
    {kNoId, "static", kLabel, "\"", 125, 24, 6, 8},
    {IDC_OK, "button", kDefaultButton, "Ok", 57, 42, 36, 14},
};

}  // namespace

// The modal dialogs are identified by number in the second field, with no name in the first; the
// size windows do the reverse and put 0 in the second.
const DlgTemplate kPageSetupDialog = {nullptr, DLG_PAGESETUP, kModalStyle, 20, 20, 220, 187,
                                      nullptr, nullptr, "Page Sizing Options", "System", 10,
                                      kPageSetupItems, CountOf(kPageSetupItems)};
// The button is centred: 57 units on its left, 36 wide, and 57 on its right make the width of 150.
const DlgTemplate kCalibrationDialog = {nullptr, DLG_CALIBRATE, kModalStyle, 40, 40, 150, 62,
                                        nullptr, nullptr, "Actual Screen Size (Inches)", "System",
                                        10, kCalibrationItems, CountOf(kCalibrationItems)};
// Top of the first column. Its height of 36 and the next window's y of 52 leave 16 units for a
// title bar, a gap repeated down both columns, so a taller window means moving those below it.
// "Display_Size" names a window class, which must be registered before the window is created.
const DlgTemplate kDisplaySizeDialog = {DLG_DISPLAYSIZE, 0, kSizeWindowStyle, 240, 0, 112, 36,
                                        nullptr, "Display_Size", "Display Size", "System", 10,
                                        kDisplaySizeItems, CountOf(kDisplaySizeItems)};
const DlgTemplate kSourceSizeDialog = {DLG_SOURCESIZE, 0, kSizeWindowStyle, 240, 52, 112, 36,
                                       nullptr, "Source_Size", "Source Text", "System", 10,
                                       kSourceSizeItems, CountOf(kSourceSizeItems)};
// The widest of the first column: 240 + 120 = 360, which leaves 6 units before the second column
// at 366. Widening it further means moving that column too.
const DlgTemplate kLogicalSizeDialog = {DLG_LOGICALSIZE, 0, kSizeWindowStyle, 240, 104, 120, 56,
                                        nullptr, "Logical_Size", "Logical Size", "System", 10,
                                        kLogicalSizeItems, CountOf(kLogicalSizeItems)};
const DlgTemplate kSavedSizeDialog = {DLG_SAVEDSIZE, 0, kSizeWindowStyle, 366, 0, 112, 46,
                                      nullptr, "Saved_Size", "Saved Size", "System", 10,
                                      kSavedSizeItems, CountOf(kSavedSizeItems)};
const DlgTemplate kPrintedSizeDialog = {DLG_PRINTEDSIZE, 0, kSizeWindowStyle, 366, 62, 112, 36,
                                        nullptr, "Printed_Size", "Printed Size", "System", 10,
                                        kPrintedSizeItems, CountOf(kPrintedSizeItems)};
// Last of the second column, ending at 114 + 66 = 180, so it can grow downwards without meeting
// another size window.
const DlgTemplate kPageSizeDialog = {DLG_PAGESIZE, 0, kSizeWindowStyle, 366, 114, 112, 66,
                                     nullptr, "Page_Size", "Page Size", "System", 10,
                                     kPageSizeItems, CountOf(kPageSizeItems)};
