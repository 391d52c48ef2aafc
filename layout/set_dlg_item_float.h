// Writes a formatted 32-bit float into a control.
#pragma once

#include "platform/platform.h"

// Formats the value, widened to double, with a printf-style format; with no
// value the control's text becomes empty. The text holds at most 19
// characters: a finite figure whose text would be longer is shown in the
// shortest exponent form that reads back as the same float, within the
// format's own text ("1e+20\"  "), so the dialogs read it back unchanged; an
// infinite one shows "too large" (or "-too large"), and a value that is no
// number "not a number". Nothing is cut into a wrong number.
void SetDlgItemFloat(HWND window, int16_t id, const char* format, const float* value);
// The text SetDlgItemFloat would set.
void FormatDlgFloat(char (&buffer)[20], const char* format, const float* value);
