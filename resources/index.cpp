/*
 * Gathers the program's dialogs, menu, strings, messages and help text into one set, filled on the
 * first call and handed out by reference afterwards.
 */
#include "resources/resources.h"

const platform::ResourceSet& ProgramResources() {
  // Static, because the set keeps this array's address after the call has returned.
  static const DlgTemplate* const dialogs[] = {
      &kMainDialog,        &kPageSetupDialog,   &kCalibrationDialog, &kColorDialog,
      &kFormatBarDialog,
      &kDisplaySizeDialog, &kSourceSizeDialog,  &kLogicalSizeDialog, &kSavedSizeDialog,
      &kPrintedSizeDialog, &kPageSizeDialog,    &kSaveResolutionDialog, &kPrintResolutionDialog,
      &kSelectPrinterDialog, &kCancelPrintDialog,
  };
  static const MenuTemplate* const menus[] = {&kMainMenu};
  static platform::ResourceSet set = [] {
    platform::ResourceSet s;
    s.dialogs = dialogs;
    s.dialogCount = static_cast<int>(sizeof dialogs / sizeof dialogs[0]);
    s.menus = menus;
    s.menuCount = 1;
    s.strings = kStringTable;
    s.stringCount = kStringTableCount;
    s.catalogue = kCatalogue;
    s.catalogueCount = kCatalogueCount;
    s.helpText = kHelpText;
    return s;
  }();
  return set;
}
