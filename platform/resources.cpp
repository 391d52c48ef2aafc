// The program's resources as the platform finds them: templates by name or
// number, menus by number, the string table and the message catalogue.
//
// Supports: one installed ResourceSet (the program installs its own at
// start-up; tests may install theirs). Names compare without case, as
// resource names did. The instance handle is not looked at: the program has
// one module.
#include <cstring>
#include <strings.h>

#include "platform/platform.h"
#include "platform/resources_registry.h"

namespace platform {
namespace {
ResourceSet& Installed() {
  static ResourceSet set;
  return set;
}
}  // namespace

void InstallResources(const ResourceSet& resources) { Installed() = resources; }
const ResourceSet& InstalledResources() { return Installed(); }

const DlgTemplate* FindDialogTemplate(const char* name) {
  if (!name) return nullptr;
  const ResourceSet& r = Installed();
  for (int i = 0; i < r.dialogCount; ++i)
    if (r.dialogs[i] && r.dialogs[i]->name && ::strcasecmp(r.dialogs[i]->name, name) == 0)
      return r.dialogs[i];
  return nullptr;
}

const DlgTemplate* FindDialogTemplate(int16_t id) {
  if (id == 0) return nullptr;
  const ResourceSet& r = Installed();
  for (int i = 0; i < r.dialogCount; ++i)
    if (r.dialogs[i] && r.dialogs[i]->numericId == id) return r.dialogs[i];
  return nullptr;
}

const MenuTemplate* FindMenuTemplate(int16_t id) {
  const ResourceSet& r = Installed();
  for (int i = 0; i < r.menuCount; ++i)
    if (r.menus[i] && r.menus[i]->id == id) return r.menus[i];
  return nullptr;
}

}  // namespace platform

using namespace platform;

// Copies string `id` into the buffer, cut to bufferSize - 1 characters;
// returns the characters copied (0 and an empty buffer when there is none).
int16_t LoadString(HINSTANCE, UINT id, char* buffer, int16_t bufferSize) {
  if (!buffer || bufferSize <= 0) return 0;
  buffer[0] = 0;
  const ResourceSet& r = InstalledResources();
  for (int i = 0; i < r.stringCount; ++i) {
    if (r.strings[i].id != id || !r.strings[i].text) continue;
    size_t n = std::strlen(r.strings[i].text);
    if (n > static_cast<size_t>(bufferSize - 1)) n = static_cast<size_t>(bufferSize - 1);
    std::memcpy(buffer, r.strings[i].text, n);
    buffer[n] = 0;
    return static_cast<int16_t>(n);
  }
  return 0;
}

const char* LoadCatalogueText(HINSTANCE, UINT messageId) {
  const ResourceSet& r = InstalledResources();
  for (int i = 0; i < r.catalogueCount; ++i)
    if (r.catalogue[i].id == messageId) return r.catalogue[i].text;
  return nullptr;
}
