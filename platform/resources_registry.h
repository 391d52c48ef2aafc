// The program's resources as the platform layer finds them: dialog
// templates, menus, the string table, the message catalogue and the help
// text. The data lives in resources/; the program installs it at start-up.
#pragma once

#include "platform/win_types.h"

namespace platform {

struct StringEntry {
  UINT id;
  const char* text;
};

struct ResourceSet {
  const DlgTemplate* const* dialogs = nullptr;
  int dialogCount = 0;
  const MenuTemplate* const* menus = nullptr;
  int menuCount = 0;
  const StringEntry* strings = nullptr;
  int stringCount = 0;
  const StringEntry* catalogue = nullptr;  // message texts, lines split by CR
  int catalogueCount = 0;
  const char* helpText = nullptr;  // the help window's text (HTML)
};

void InstallResources(const ResourceSet& resources);
const ResourceSet& InstalledResources();
// nullptr when there is no such template or menu.
const DlgTemplate* FindDialogTemplate(const char* name);
const DlgTemplate* FindDialogTemplate(int16_t id);
const MenuTemplate* FindMenuTemplate(int16_t id);

}  // namespace platform
