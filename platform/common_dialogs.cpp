// The common dialogs' calls: a test's hook answers first; otherwise the
// desktop back end shows the dialog. Without a desktop back end (or before
// it has made its application) every dialog answers FALSE, as a cancelled
// dialog does.
#include "platform/desktop_backend.h"
#include "platform/platform.h"
#include "platform/hook_points.h"
#include "platform/window_core.h"

namespace {

BOOL RunFileDialog(OPENFILENAME* record, bool save) {
  if (!record) return FALSE;
  platform::ModalCursorLift cursor;
  if (const platform::FileDialogHook& hook = platform::DialogHooks().file) return hook(*record, save);
  platform::DesktopBackend* desktop = platform::Desktop();
  return desktop ? desktop->FileDialog(*record, save) : FALSE;
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* record) { return RunFileDialog(record, false); }
BOOL GetSaveFileName(OPENFILENAME* record) { return RunFileDialog(record, true); }

BOOL ChooseFont(CHOOSEFONT* record) {
  if (!record || !record->lpLogFont) return FALSE;
  platform::ModalCursorLift cursor;
  if (const platform::FontDialogHook& hook = platform::DialogHooks().font) return hook(*record);
  platform::DesktopBackend* desktop = platform::Desktop();
  return desktop ? desktop->FontDialog(*record) : FALSE;
}

BOOL ChooseColor(CHOOSECOLOR* record) {
  if (!record) return FALSE;
  platform::ModalCursorLift cursor;
  if (const platform::ColorDialogHook& hook = platform::DialogHooks().color) return hook(*record);
  platform::DesktopBackend* desktop = platform::Desktop();
  return desktop ? desktop->ColorDialog(*record) : FALSE;
}
