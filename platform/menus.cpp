// Menus: loaded from the installed menu templates into a model of items
// with ids and check/grey state; CheckMenuItem and GetMenuState by command
// id (menus by position are not supported). The back end mirrors a window's
// menu as its menu bar.
#include <cstdlib>

#include "platform/platform.h"
#include "platform/resources_registry.h"
#include "platform/window_internal.h"

namespace platform {

namespace {

HMENU LoadMenuTemplate(const MenuTemplate* t) {
  if (!t) return 0;
  auto convert = [](auto& self, const MenuItemTemplate* items, int count) -> std::vector<MenuItem> {
    std::vector<MenuItem> out;
    for (int i = 0; i < count; ++i) {
      MenuItem m;
      m.separator = items[i].text == nullptr;
      m.text = items[i].text ? items[i].text : "";
      m.id = items[i].id;
      if (items[i].children) m.children = self(self, items[i].children, items[i].childCount);
      out.push_back(std::move(m));
    }
    return out;
  };
  State& s = S();
  auto menu = std::make_unique<Menu>();
  menu->items = convert(convert, t->items, t->itemCount);
  if (s.menus.size() >= 0xFFFF) return 0;
  s.menus.push_back(std::move(menu));
  return static_cast<HMENU>(s.menus.size() - 1);
}

MenuItem* FindMenuItem(std::vector<MenuItem>& items, UINT id) {
  for (MenuItem& m : items) {
    if (!m.separator && m.children.empty() && m.id == id) return &m;
    if (MenuItem* found = FindMenuItem(m.children, id)) return found;
  }
  return nullptr;
}

}  // namespace

namespace windowing {

// A menu name: "9" or "#9" name menu 9.
HMENU LoadMenuByName(const char* name) {
  if (!name || !*name) return 0;
  if (*name == '#') ++name;
  char* end = nullptr;
  long id = std::strtol(name, &end, 10);
  if (!end || *end) return 0;
  return LoadMenuTemplate(FindMenuTemplate(static_cast<int16_t>(id)));
}

}  // namespace windowing

Menu* MenuOf(HMENU menu) {
  State& s = S();
  if (menu == 0 || menu >= s.menus.size()) return nullptr;
  return s.menus[menu].get();
}

}  // namespace platform

using namespace platform;

// ============================ menus ===================================================================
HMENU GetMenu(HWND window) {
  Window* w = WindowOf(window);
  return w && !w->child ? w->menu : 0;
}

UINT CheckMenuItem(HMENU menu, UINT id, UINT flags) {
  Menu* m = MenuOf(menu);
  if (!m) return 0xFFFF;
  MenuItem* item = FindMenuItem(m->items, id);
  if (!item) return 0xFFFF;
  UINT previous = item->state & MF_CHECKED;
  item->state = (item->state & ~MF_CHECKED) | (flags & MF_CHECKED);
  if (S().backend) S().backend->MenuChanged(*m, id);
  return previous;
}

UINT GetMenuState(HMENU menu, UINT id, UINT) {
  Menu* m = MenuOf(menu);
  if (!m) return 0xFFFF;
  MenuItem* item = FindMenuItem(m->items, id);
  return item ? item->state : 0xFFFF;
}
