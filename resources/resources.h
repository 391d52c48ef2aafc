// The program's resources, as data.
#pragma once

#include "platform/resources_registry.h"

// Every template, menu, string and message of the program.
const platform::ResourceSet& ProgramResources();

// The templates, each defined in a file of its own.
extern const DlgTemplate kMainDialog;        // "Scribeplot"
extern const DlgTemplate kPageSetupDialog;   // 2
extern const DlgTemplate kSaveResolutionDialog;  // 3
extern const DlgTemplate kCalibrationDialog; // 4
extern const DlgTemplate kPrintResolutionDialog; // 5
extern const DlgTemplate kColorDialog;       // 6
extern const DlgTemplate kSelectPrinterDialog;   // 7
extern const DlgTemplate kFormatBarDialog;   // 8
extern const DlgTemplate kDisplaySizeDialog; // "DISPLAYSIZEDLG"
extern const DlgTemplate kSourceSizeDialog;  // "SOURCESIZEDLG"
extern const DlgTemplate kLogicalSizeDialog; // "LOGICALSIZEDLG"
extern const DlgTemplate kSavedSizeDialog;   // "SAVEDSIZEDLG"
extern const DlgTemplate kPrintedSizeDialog; // "PRINTEDSIZEDLG"
extern const DlgTemplate kPageSizeDialog;    // "PAGESIZEDLG"
extern const DlgTemplate kCancelPrintDialog; // "SP_CANCELPRINTDLG"
extern const MenuTemplate kMainMenu;         // 9

extern const platform::StringEntry kStringTable[];
extern const int kStringTableCount;
extern const platform::StringEntry kCatalogue[];
extern const int kCatalogueCount;
extern const char kHelpText[];
