#include "resources/resources.h"

// The six size windows, the page setup dialog (2) and the calibration dialog (4).
const DlgTemplate kPageSetupDialog = {nullptr, 2, 0, 0, 0, 200, 200, nullptr, nullptr,
                                      "Page Sizing Options", "System", 10, nullptr, 0};
const DlgTemplate kCalibrationDialog = {nullptr, 4, 0, 0, 0, 120, 60, nullptr, nullptr,
                                        "Actual Screen Size (Inches)", "System", 10, nullptr, 0};
const DlgTemplate kDisplaySizeDialog = {"DISPLAYSIZEDLG", 0, 0, 0, 0, 80, 50, nullptr, "Display_Size", "Display Size", "System", 10, nullptr, 0};
const DlgTemplate kSourceSizeDialog = {"SOURCESIZEDLG", 0, 0, 0, 0, 80, 50, nullptr, "Source_Size", "Source Text", "System", 10, nullptr, 0};
const DlgTemplate kLogicalSizeDialog = {"LOGICALSIZEDLG", 0, 0, 0, 0, 80, 50, nullptr, "Logical_Size", "Logical Size", "System", 10, nullptr, 0};
const DlgTemplate kSavedSizeDialog = {"SAVEDSIZEDLG", 0, 0, 0, 0, 80, 50, nullptr, "Saved_Size", "Saved Size", "System", 10, nullptr, 0};
const DlgTemplate kPrintedSizeDialog = {"PRINTEDSIZEDLG", 0, 0, 0, 0, 80, 50, nullptr, "Printed_Size", "Printed Size", "System", 10, nullptr, 0};
const DlgTemplate kPageSizeDialog = {"PAGESIZEDLG", 0, 0, 0, 0, 80, 50, nullptr, "Page_Size", "Page Size", "System", 10, nullptr, 0};
