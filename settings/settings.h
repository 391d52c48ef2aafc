// The settings file and window placement.
//
// Every user choice that outlives a run lives in the private profile file
// (scrplot.ini), read once when the main window is created (LoadSettings)
// and written once when it closes (SaveSettings). Section and key names are
// string-table texts, loaded by id.
#pragma once

#include <string>

#include "state/app_state.h"

enum class SettingKind { FlagTrueFalse, FlagYesNo, FlagOnOff, Integer, Real, Text };

struct SettingValue {
  int16_t flag = 0;
  int16_t integer = 0;
  float real = 0.0f;
  std::string text;  // at most 31 characters
};

// Reads one key of a section (the key named by its string-table id). A
// missing key reads as the kind's default text ("FALSE", "0", "0.0", empty).
// Only the member of the kind is meaningful; text always holds what was read.
SettingValue ReadSetting(const char* fileName, const char* section, WORD keyId, SettingKind kind);
// Writes one key in the text form of its kind. FALSE when the file could
// not be written (GetLastError tells why).
BOOL WriteSetting(const char* fileName, const char* section, WORD keyId, SettingKind kind,
                  const SettingValue& value);
// Every setting into AppState, with the defaults and rules on reading; last
// the main window's rectangle (the template's rectangle when none is stored).
void LoadSettings(const char* fileName);
// Every setting from AppState, in the same order; last the main window's
// rectangle (its normal rectangle when it is minimised). Returns 0 when
// every key was written, else the system error number of the first write
// that failed (the later ones are still tried).
DWORD SaveSettings(const char* fileName);
// Fields scanned from the stored "l, t, r, b" text replace the rectangle's
// fields in order; the others keep their values, so a missing key changes
// nothing. A result with no width or height, or wider or taller than twice
// the screen, is not used either: the rectangle keeps its values.
void LoadWindowPlacement(const char* fileName, WORD sectionId, WORD keyId, RECT& rect);
BOOL SaveWindowPlacement(const char* fileName, WORD sectionId, WORD keyId, const RECT& rect);

// ---- the text forms, for the layer and its tests ------------------------------------
// Decimal integer: leading blanks, optional sign, digits up to the first other
// character; none gives 0. The result is the number cut to 16 bits.
int16_t ParseSettingInteger(const char* text);
// A real by the usual text-to-number rules (leading blanks, sign, decimals,
// exponent, independent of the locale); anything unreadable, and any value a
// 32-bit float cannot hold (infinite, not a number), gives 0.0.
float ParseSettingReal(const char* text);
// "%.3f" (or as many decimals as asked) when that fits 31 characters; otherwise the shortest exponent form
// that reads back as the same float ("1e+28"). Never longer than 31.
void FormatSettingReal(float value, char (&text)[32], int decimals = 3);
// Scans up to maxCount numbers separated by a comma and any white space
// ("%d, %d, ..."), each cut to 16 bits; returns how many were scanned.
int ScanSettingNumbers(const char* text, int maxCount, uint16_t* numbers);
