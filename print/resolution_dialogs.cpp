// The save and print resolution dialogs (templates 3 and 5) and their one
// procedure, CHOOSERESDLGPROC. Neither has a Cancel: each ends only through
// Ok, which always leaves a result in the table's fifth pair.
#include "print/resolution_dialogs.h"

#include "print/printer_query.h"

namespace {

constexpr int kRows = 5;
constexpr int kUserRow = 4;  // "User defined:", whose pair is the result slot
constexpr int kXField = 5;   // index in ButtonIds
constexpr int kYField = 6;

// The parameter block of the dialog that is open (the two are modal and
// never open at once).
ResDialogParams* gParams = nullptr;

// The row (0 to 4) of a radio button's id, or -1.
int RowOf(const ResDialogParams& p, WPARAM id) {
  for (int row = 0; row < kRows; ++row) {
    if (p.ButtonIds[row] == id) return row;
  }
  return -1;
}

void CheckRow(HWND dialog, const ResDialogParams& p, int row) {
  CheckRadioButton(dialog, static_cast<int16_t>(p.ButtonIds[0]),
                   static_cast<int16_t>(p.ButtonIds[kRows - 1]),
                   static_cast<int16_t>(p.ButtonIds[row]));
}

// A "User defined:" field at Ok: a positive number that fits 16 bits signed
// is taken as it stands; anything else (empty, not a number, out of range,
// 0, or negative, which as a resolution would wrap to some 65000 dpi) gives
// the logical resolution of row 1.
uint16_t FieldValue(HWND dialog, uint16_t field, uint16_t logical) {
  BOOL translated = FALSE;
  auto value = static_cast<int16_t>(GetDlgItemInt(dialog, static_cast<int16_t>(field),
                                                  &translated, TRUE));
  if (!translated || value <= 0) return logical;
  return static_cast<uint16_t>(value);
}

BOOL OnInitDialog(HWND dialog, LPARAM lParam) {
  gParams = reinterpret_cast<ResDialogParams*>(lParam);
  ResDialogParams& p = *gParams;
  int row = RowOf(p, p.Choice);
  if (row >= 0) CheckRow(dialog, p, row);
  SetDlgItemInt(dialog, static_cast<int16_t>(p.ButtonIds[kXField]), p.XValues[kUserRow], FALSE);
  SetDlgItemInt(dialog, static_cast<int16_t>(p.ButtonIds[kYField]), p.YValues[kUserRow], FALSE);
  return TRUE;
}

void OnRow(HWND dialog, int row) {
  ResDialogParams& p = *gParams;
  p.Choice = p.ButtonIds[row];
  CheckRow(dialog, p, row);
  if (row != kUserRow || p.QueryPrinter != 1 || !p.PrinterQuery) return;
  // The printer query writes straight into the result slot, and only when
  // it ends with Ok.
  if (!p.PrinterQuery(dialog, &p.XValues[kUserRow], &p.YValues[kUserRow])) return;
  if (p.XValues[kUserRow] == 0) p.XValues[kUserRow] = p.XValues[0];
  if (p.YValues[kUserRow] == 0) p.YValues[kUserRow] = p.YValues[0];
  SetDlgItemInt(dialog, static_cast<int16_t>(p.ButtonIds[kXField]), p.XValues[kUserRow], TRUE);
  SetDlgItemInt(dialog, static_cast<int16_t>(p.ButtonIds[kYField]), p.YValues[kUserRow], TRUE);
}

void OnOk(HWND dialog) {
  ResDialogParams& p = *gParams;
  int row = RowOf(p, p.Choice);
  if (row == kUserRow) {
    p.XValues[kUserRow] = FieldValue(dialog, p.ButtonIds[kXField], p.XValues[0]);
    p.YValues[kUserRow] = FieldValue(dialog, p.ButtonIds[kYField], p.YValues[0]);
  } else if (row >= 0) {
    p.XValues[kUserRow] = p.XValues[row];
    p.YValues[kUserRow] = p.YValues[row];
  }
  EndDialog(dialog, IDOK);
}

BOOL OnCommand(HWND dialog, WPARAM id) {
  if (!gParams) return TRUE;
  int row = RowOf(*gParams, id);
  if (row >= 0) {
    OnRow(dialog, row);
  } else if (id == IDC_OK) {
    OnOk(dialog);
  }
  return TRUE;  // every other command, Escape's included, does nothing
}

// Row 1 and the result slot are taken once a run, at the first opening.
void FillOnce(ResolutionTable& table, uint16_t slotX, uint16_t slotY) {
  if (!table.xFilled) {
    table.x[0] = app.xLogicalRes;
    table.x[kUserRow] = slotX;
    table.xFilled = true;
  }
  if (!table.yFilled) {
    table.y[0] = app.yLogicalRes;
    table.y[kUserRow] = slotY;
    table.yFilled = true;
  }
}

// Runs the template over the owner; true when it ended through Ok. A dialog
// that cannot be made leaves every member as it was.
bool RunDialog(HWND owner, int16_t templateId, ResDialogParams& params) {
  int16_t result = DialogBoxParam(app.instance, templateId, owner, CHOOSERESDLGPROC,
                                  reinterpret_cast<LPARAM>(&params));
  gParams = nullptr;  // the block lives no longer than this opening
  return result == IDOK;
}

}  // namespace

BOOL CHOOSERESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog, lParam);
    case WM_COMMAND: return OnCommand(dialog, wParam);
    default: return FALSE;
  }
}

void ShowSaveResDialog(HWND owner) {
  ResolutionTable& table = app.saveResTable;
  FillOnce(table, app.xSaveRes, app.ySaveRes);
  // Rows 2 and 3 follow the display and print resolutions as they are now.
  table.x[1] = app.xDisplayRes;
  table.y[1] = app.yDisplayRes;
  table.x[2] = app.xPrintRes;
  table.y[2] = app.yPrintRes;
  ResDialogParams params;
  params.Choice = app.SaveResChoice;
  params.XValues = table.x;
  params.YValues = table.y;
  params.QueryPrinter = 0;
  if (!RunDialog(owner, DLG_SAVERES, params)) return;
  app.xSaveRes = table.x[kUserRow];
  app.ySaveRes = table.y[kUserRow];
  app.SaveResChoice = params.Choice;
}

void ShowPrintResDialog(HWND owner) {
  ResolutionTable& table = app.printResTable;
  FillOnce(table, app.xPrintRes, app.yPrintRes);
  ResDialogParams params;
  params.Choice = app.PrintResChoice;
  params.XValues = table.x;
  params.YValues = table.y;
  params.QueryPrinter = 1;
  params.PrinterQuery = SelectPrinterResolution;
  if (!RunDialog(owner, DLG_PRINTRES, params)) return;
  app.xPrintRes = table.x[kUserRow];
  app.yPrintRes = table.y[kUserRow];
  app.PrintResChoice = params.Choice;
}
