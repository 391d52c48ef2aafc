#include "resources/resources.h"
#include "state/ids.h"

// The save resolution dialog (3), the print resolution dialog (5) and the
// printer query (7). Positions and sizes are in dialog units.

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kDefaultButton = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;
// Dialog 7 needs this plain style because its default button is Cancel, and a dialog should have
// just one default.
constexpr uint32_t kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// Plain radio buttons: the dialog procedure checks them. The first of the
// five starts the group the arrow keys move in.
constexpr uint32_t kRadio = kChild | BS_RADIOBUTTON;
// Only the first button has the tab stop, so Tab reaches the set as one stop. WS_GROUP on the
// control after the last radio button, edit 1030, ends the group.
constexpr uint32_t kFirstRadio = kRadio | WS_GROUP | WS_TABSTOP;
// ES_AUTOHSCROLL lets a number run past the narrow box; without it typing stops when the box is
// full.
constexpr uint32_t kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
constexpr uint32_t kGroupBox = kChild | BS_GROUPBOX | WS_GROUP;
constexpr uint32_t kLabel = kChild | SS_LEFT;
constexpr uint32_t kRightLabel = kChild | SS_RIGHT;
// The height given to such a box includes its opened list: 1026 starts at 7 and is 64 high, so it
// reaches 71 although dialog 7 is only 45 high.
constexpr uint32_t kDropDownList = kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
// No system menu: Ok (and in dialog 7 Cancel) are the only ways out.
constexpr uint32_t kModalStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME;
// For controls that are never looked up by id. A text that has to change at run time needs an id
// of its own.
constexpr int16_t kNoId = -1;

// Takes the array by reference so that N is deduced; a pointer would not compile. Items added to a
// table are thus counted automatically.
template <std::size_t N>
constexpr int16_t CountOf(const DlgItemTemplate (&)[N]) {
  return static_cast<int16_t>(N);
}

const DlgItemTemplate kSaveResolutionItems[] = {
    {IDC_OK, "button", kDefaultButton | WS_GROUP, "Ok", 52, 116, 24, 14},
    {IDC_RES_LOGICAL, "button", kFirstRadio, "Same as Logical dpi", 18, 29, 88, 12},
    {IDC_SAVERES_DISPLAY, "button", kRadio, "Same as Display dpi", 18, 41, 88, 12},
    {IDC_SAVERES_PRINT, "button", kRadio, "Same as Print Resolution", 18, 53, 93, 12},
    {IDC_RES_300, "button", kRadio, "300 x 300  (Lazer Pr)", 18, 65, 88, 12},
    {IDC_RES_USER, "button", kRadio, "User defined:", 18, 77, 52, 12},
    {IDC_RES_X, "edit", kEdit | WS_GROUP, "", 84, 77, 22, 12},
    {IDC_RES_Y, "edit", kEdit, "", 84, 89, 22, 12},
    {kNoId, "button", kGroupBox, "Use Resolution (dpi)", 8, 11, 108, 100},
    {kNoId, "static", kRightLabel, "X -", 72, 79, 10, 12},
    {kNoId, "static", kRightLabel, "Y -", 72, 91, 10, 12},
};

const DlgItemTemplate kPrintResolutionItems[] = {
    {IDC_OK, "button", kDefaultButton | WS_GROUP, "Ok", 52, 116, 24, 14},
    {IDC_RES_LOGICAL, "button", kFirstRadio, "Same as Logical dpi", 18, 29, 88, 12},
    {IDC_PRINTRES_24PIN, "button", kRadio, "180 x 180 (24pin)", 18, 41, 88, 12},
    {IDC_PRINTRES_FAX, "button", kRadio, "204 x 196  (FAX)", 18, 53, 88, 12},
    {IDC_RES_300, "button", kRadio, "300 x 300  (Lazer Pr)", 18, 65, 88, 12},
    {IDC_RES_USER, "button", kRadio, "User defined:", 18, 77, 52, 12},
    {IDC_RES_X, "edit", kEdit | WS_GROUP, "", 84, 77, 22, 12},
    {IDC_RES_Y, "edit", kEdit, "", 84, 89, 22, 12},
    {kNoId, "button", kGroupBox, "Use Resolution (dpi)", 8, 11, 108, 100},
    {kNoId, "static", kRightLabel, "X -", 72, 79, 10, 12},
    {kNoId, "static", kRightLabel, "Y -", 72, 91, 10, 12},
};

// Cancel is the default button: Enter cancels.
const DlgItemTemplate kSelectPrinterItems[] = {
    {IDC_CANCEL, "button", kDefaultButton | WS_GROUP, "Cancel", 130, 6, 31, 14},
    {IDC_OK, "button", kButton, "Ok", 132, 24, 28, 14},
    {IDC_PRINTERLIST, "combobox", kDropDownList, "", 41, 7, 79, 64},
    {IDC_QUALITYLIST, "combobox", kDropDownList, "", 41, 25, 57, 45},
    {kNoId, "static", kLabel, "Printer: ", 11, 10, 28, 8},
    {kNoId, "static", kLabel, "Quality: ", 11, 28, 28, 8},
};

}  // namespace

const DlgTemplate kSaveResolutionDialog = {nullptr, DLG_SAVERES, kModalStyle, 52, 40, 124, 137,
                                           nullptr, nullptr, "SAVE RESOLUTION", "System", 10,
                                           kSaveResolutionItems, CountOf(kSaveResolutionItems)};
const DlgTemplate kPrintResolutionDialog = {nullptr, DLG_PRINTRES, kModalStyle, 121, 63, 124, 137,
                                            nullptr, nullptr, "ULTIMATE PRINT RESOLUTION", "System",
                                            10, kPrintResolutionItems,
                                            CountOf(kPrintResolutionItems)};
const DlgTemplate kSelectPrinterDialog = {nullptr, DLG_SELECTPRINTER, kModalStyle, 100, 90, 168, 45,
                                          nullptr, nullptr, "Select Printer  & Resolution",
                                          "System", 10, kSelectPrinterItems,
                                          CountOf(kSelectPrinterItems)};
