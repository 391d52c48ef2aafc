// The settings file and window placement.
#pragma once

#include <string>

#include "app/app_state.h"

enum class SettingKind { FlagTrueFalse, FlagYesNo, FlagOnOff, Integer, Real, Text };

struct SettingValue {
  int16_t flag = 0;
  int16_t integer = 0;
  float real = 0.0f;
  std::string text;  // at most 31 characters
};

SettingValue ReadSetting(const char* fileName, const char* section, WORD keyId, SettingKind kind);
void WriteSetting(const char* fileName, const char* section, WORD keyId, SettingKind kind,
                  const SettingValue& value);
void LoadSettings(const char* fileName);
void SaveSettings(const char* fileName);
void LoadWindowPlacement(const char* fileName, WORD sectionId, WORD keyId, RECT& rect);
void SaveWindowPlacement(const char* fileName, WORD sectionId, WORD keyId, const RECT& rect);
