// "SAVE RESOLUTION" (template 3) and "ULTIMATE PRINT RESOLUTION" (template
// 5): five rows of choices, the fifth "User defined:" with an X and a Y
// field, on one dialog procedure.
#pragma once

#include "state/app_state.h"

// The creation parameter of CHOOSERESDLGPROC, made by the launcher for each
// opening.
struct ResDialogParams {
  uint16_t Choice = IDC_RES_USER;  // in: the row checked at the start; out: at Ok
  // The rows, then X and Y.
  uint16_t ButtonIds[7] = {IDC_RES_LOGICAL, IDC_RES_ROW2, IDC_RES_ROW3, IDC_RES_300,
                           IDC_RES_USER,    IDC_RES_X,    IDC_RES_Y};
  uint16_t* XValues = nullptr;  // the table's five x values (the fifth: the result slot)
  uint16_t* YValues = nullptr;
  uint16_t QueryPrinter = 0;    // 1: "User defined:" asks the printer query
  BOOL (*PrinterQuery)(HWND owner, uint16_t* x, uint16_t* y) = nullptr;
};

// Runs the save resolution dialog over the owner and stores its result into
// xSaveRes, ySaveRes and SaveResChoice. The caller recomputes the layout.
void ShowSaveResDialog(HWND owner);
// Runs the print resolution dialog and stores its result into xPrintRes,
// yPrintRes and PrintResChoice. The caller applies the follow rule.
void ShowPrintResDialog(HWND owner);

BOOL CHOOSERESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
