#include "resources/resources.h"

// The main window's template and menu 9, the string table, the catalogue and
// the help text.
const DlgTemplate kMainDialog = {"Scribeplot", 0, 0, 11, 30, 224, 173, nullptr, "Scribeplot",
                                 "Scribeplot", "System", 10, nullptr, 0};
const MenuTemplate kMainMenu = {9, nullptr, 0};
const platform::StringEntry kStringTable[] = {{1, "Scribeplot"}};
const int kStringTableCount = 1;
const platform::StringEntry kCatalogue[] = {{5, "To EXIT, first CLEAR the file from Scribeplot."}};
const int kCatalogueCount = 1;
const char kHelpText[] = "";
