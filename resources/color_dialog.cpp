#include "resources/resources.h"

// "Change Colors", template 6.
const DlgTemplate kColorDialog = {nullptr, 6, 0, 127, 44, 99, 137, nullptr, nullptr,
                                  "Change Colors", "System", 10, nullptr, 0};
