#include "resources/resources.h"
#include "state/ids.h"

// "Change Colors", template 6: the text and background colours, their
// swatches, and the colour depth of saved and copied images.

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr uint32_t kSwatch = kChild | BS_OWNERDRAW;
constexpr uint32_t kRadio = kChild | WS_TABSTOP | BS_RADIOBUTTON;

// Template order is the keyboard order. The group box comes after the four
// radio buttons and shares the id of the first.
const DlgItemTemplate kColorItems[] = {
    {IDC_OK, "button", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, "Ok", 65, 118, 24, 14},
    {IDC_TEXT, "button", kButton, "Text", 10, 6, 51, 14},
    {IDC_BACKGROUND, "button", kButton, "Background", 10, 24, 51, 14},
    {IDC_TEXTSWATCH, "button", kSwatch, "", 65, 6, 24, 14},
    {IDC_BACKGROUNDSWATCH, "button", kSwatch, "", 65, 24, 24, 14},
    {IDC_MONOCHROME, "button", kRadio | WS_GROUP, "Monochrome", 20, 61, 54, 12},
    {IDC_16COLOR, "button", kRadio, "16 Color", 20, 73, 49, 12},
    {IDC_256COLOR, "button", kRadio, "256 Color", 20, 85, 49, 12},
    {IDC_24BIT, "button", kRadio, "24-bit Color", 20, 97, 49, 12},
    {IDC_MONOCHROME, "button", kChild | BS_GROUPBOX, "Save Image", 11, 47, 75, 65},
};

}  // namespace

const DlgTemplate kColorDialog = {
    nullptr, DLG_COLORS,
    WS_POPUP | WS_CAPTION | DS_MODALFRAME,  // a caption and no system menu
    127, 44, 99, 137,
    nullptr, nullptr,
    "Change Colors", "System", 10,
    kColorItems, static_cast<int16_t>(sizeof kColorItems / sizeof kColorItems[0]),
};
