#include "settings/settings.h"

SettingValue ReadSetting(const char*, const char*, WORD, SettingKind) { return {}; }
void WriteSetting(const char*, const char*, WORD, SettingKind, const SettingValue&) {}
void LoadSettings(const char*) {}
void SaveSettings(const char*) {}
void LoadWindowPlacement(const char*, WORD, WORD, RECT&) {}
void SaveWindowPlacement(const char*, WORD, WORD, const RECT&) {}
