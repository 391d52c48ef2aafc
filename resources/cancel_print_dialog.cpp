#include "resources/resources.h"
#include "state/ids.h"

// "SP_CANCELPRINTDLG": the small modeless dialog that lets the user cancel a
// print job while it runs. Its caption is set when it opens.

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

const DlgItemTemplate kCancelPrintItems[] = {
    {IDC_CANCELPRINT, "button", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, "&Cancel ", 37, 26, 57, 16},
    {IDC_CANCELTEXT, "static", kChild | SS_CENTER, "Press to cancel", 9, 6, 112, 17},
};

}  // namespace

const DlgTemplate kCancelPrintDialog = {
    DLG_CANCELPRINT, 0,
    WS_POPUP | WS_VISIBLE | WS_CAPTION,  // a caption and no system menu
    124, 72, 131, 47,
    nullptr, nullptr,
    "", "System", 10,
    kCancelPrintItems,
    static_cast<int16_t>(sizeof kCancelPrintItems / sizeof kCancelPrintItems[0]),
};
