// Inside the platform layer: reading a dialog item's text as a number, as a
// pure function for tests.
#pragma once

#include "platform/win_types.h"

namespace platform {

// GetDlgItemInt's reading: blanks, an optional minus sign when signed,
// decimal digits, blanks, nothing else; the number within -32768..32767
// (signed) or 0..65535. The value is the number's 16 bits.
bool ParseDialogInt(const char* text, bool isSigned, UINT* value);

}  // namespace platform
