// "Select Printer  & Resolution" (dialog 7): the printers of the system and
// the resolutions the chosen printer's driver reports.
#pragma once

#include "state/app_state.h"

// Runs dialog 7 modally over the owner with app.PrinterInfo. Ok: stores the
// chosen resolution (app.PrinterInfo.xRes, yRes) into *x and *y and returns
// TRUE. Cancel, or a dialog that cannot be made: returns FALSE and leaves
// *x and *y alone. No driver stays loaded afterwards.
BOOL SelectPrinterResolution(HWND owner, uint16_t* x, uint16_t* y);

BOOL SELECTPRINTERDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Releases the driver `loaded` (when above 32), fills the record's names for
// the printer `name` from the system profile's [devices] and loads its
// driver. Returns the new driver, 32 or less (after the "Can't Load" box)
// when it cannot be loaded, 0 for an empty name.
HINSTANCE LoadPrinterDriver(HINSTANCE loaded, const char* name, PrinterInfoRecord& record);

// Asks the loaded driver for the printer's resolutions (DeviceCapabilities,
// else ExtDeviceMode's default, else a printer device context's resolution;
// at most 20 pairs) and fills the combo box `listId` of the dialog with them,
// the last one selected.
void QueryPrinterResolutions(HINSTANCE driver, HWND dialog, int16_t listId,
                             const PrinterInfoRecord& record);
