// The Qt back end of the window system (Desktop mode).
#include "platform/gdi_internal.h"
#include "platform/window_core.h"

namespace platform {
WindowBackend* MakeQtBackend() { return nullptr; }
void UpdateScreenFromQt() {}
}  // namespace platform
