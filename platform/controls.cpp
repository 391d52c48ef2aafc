// The built-in control classes other than the list box (list_box.cpp):
// "button" (push, default push, check box, radio button, group box,
// owner-drawn), "static", "edit" and "combobox" (combo_box.cpp; a
// drop-down list, or an edit field for the other kinds), and the
// notifications controls send.
#include "platform/platform.h"
#include "platform/window_internal.h"

namespace platform {
namespace windowing {

// Adds the built-in classes to the shared class list once; builtInsReady makes later calls return
// at once, so no class is listed twice.
void EnsureBuiltIns() {
  State& s = S();
  if (s.builtInsReady) return;
  s.builtInsReady = true;
  struct { const char* name; WNDPROC proc; } builtIns[] = {
      {"button", ButtonProc}, {"static", StaticProc}, {"edit", EditProc},
      {"listbox", ListBoxProc}, {"combobox", ComboBoxProc}};
  for (auto& b : builtIns) {
    auto c = std::make_unique<WindowClass>();
    c->name = b.name;
    c->proc = b.proc;
    // This mark lets KindOf give a control its kind, and makes MakeDialog refuse the class as a
    // dialog's own.
    c->builtIn = true;
    s.classes.push_back(std::move(c));
  }
}

// Only "button" looks at the style. A class that is null or not built in gives None, which the
// dialog keyboard code never gives the focus.
ControlKind KindOf(const WindowClass* c, DWORD style) {
  if (!c || !c->builtIn) return ControlKind::None;
  if (c->name == "button") {
    switch (style & BS_TYPEMASK) {
      case BS_DEFPUSHBUTTON: return ControlKind::DefPushButton;
      case BS_CHECKBOX: case BS_AUTOCHECKBOX: return ControlKind::CheckBox;
      case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return ControlKind::RadioButton;
      case BS_GROUPBOX: return ControlKind::GroupBox;
      case BS_OWNERDRAW: return ControlKind::OwnerDraw;
      default: return ControlKind::PushButton;
    }
  }
  if (c->name == "static") return ControlKind::Static;
  if (c->name == "edit") return ControlKind::Edit;
  if (c->name == "listbox") return ControlKind::ListBox;
  // Reached for any built-in name not tested above, so a class added to EnsureBuiltIns needs its
  // own test here.
  return ControlKind::ComboBox;
}

// Sent, not posted: the parent's handler has run by the time this returns, and may have destroyed
// the control.
void Notify(Window& w, WORD code) {
  if (!w.parent) return;
  SendMessage(w.parent, WM_COMMAND, static_cast<WPARAM>(w.id), MAKELPARAM(w.hwnd, code));
}

LRESULT ButtonProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowOf(h);
  if (!w) return 0;
  switch (message) {
    case BM_SETCHECK:
      // Only a real change reaches the back end, so CheckRadioButton can set a whole range
      // cheaply. No WM_COMMAND goes to the parent.
      if (w->check != wParam) {
        w->check = wParam;
        if (S().backend) S().backend->StateChanged(*w);
      }
      return 0;
    case BM_GETCHECK:
      return w->check;
    default:
      return DefWindowProc(h, message, wParam, lParam);
  }
}

LRESULT StaticProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(h, message, wParam, lParam);
}

LRESULT EditProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = WindowOf(h);
  if (!w) return 0;
  if (message == EM_LIMITTEXT) {
    // Capped before narrowing: 40000 is stored as 32767, where a bare cast would give -25536.
    w->textLimit = static_cast<int16_t>(wParam > 32767 ? 32767 : wParam);
    if (S().backend) S().backend->StateChanged(*w);
    return 0;
  }
  return DefWindowProc(h, message, wParam, lParam);
}

}  // namespace windowing
}  // namespace platform
