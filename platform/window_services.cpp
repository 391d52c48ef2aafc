// The window system's small services: message boxes (the installed sink's,
// the back end's, or a line on stderr with no display), cursors and icons,
// system colours, dropped files (DragAcceptFiles, DragQueryFile,
// DragFinish) and the help window (WinHelp).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/file_handover.h"
#include "platform/platform.h"
#include "platform/resources_registry.h"
#include "platform/message_sink.h"
#include "platform/window_internal.h"

namespace platform {

// Answers the program's smaller requests from the shared State record, turning to the back end
// where one is set and to fixed answers where none is. A message box goes through MessageBox,
// which lifts the wait cursor and then asks the installed sink or else ShowMessageBox. Dropped
// paths stay in a table keyed by handle from NewDrop until DragFinish, and DragQueryFile reads
// them in between. The state keeps the program's cursor even while a modal call shows another,
// which is how the right one can return.
HDROP NewDrop(const std::vector<std::string>& paths) {
  State& s = S();
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    HDROP h = s.nextDrop;
    // Wraps from 0xFFFF to 1, because 0 is the answer when every handle is taken.
    s.nextDrop = static_cast<HDROP>(s.nextDrop == 0xFFFF ? 1 : s.nextDrop + 1);
    if (!s.drops.count(h)) {
      s.drops[h] = paths;
      return h;
    }
  }
  return 0;
}

}  // namespace platform

using namespace platform;

// ============================ message boxes ============================================================
namespace {
platform::MessageSink messageSink = nullptr;
int gModalDepth = 0;
}  // namespace

platform::ModalCursorLift::ModalCursorLift() {
  State& s = S();
  // The depth is raised in the first operand, since && may skip the others and the destructor
  // lowers it regardless. Only the outermost call lifts the cursor.
  lifted_ = gModalDepth++ == 0 && s.backend && s.cursor == IDC_WAIT;
  if (lifted_) s.backend->CursorChanged(IDC_ARROW);
}

platform::ModalCursorLift::~ModalCursorLift() {
  State& s = S();
  --gModalDepth;
  // s.cursor still holds IDC_WAIT unless SetCursor changed it during the call, so a newer cursor
  // is left alone.
  if (lifted_ && s.backend && s.cursor == IDC_WAIT) s.backend->CursorChanged(IDC_WAIT);
}

void platform::SetMessageSink(MessageSink sink) { messageSink = sink; }

// With no back end the answer is IDOK whatever buttons style asks for, and text must not be null;
// MessageBox replaces null before calling.
int16_t platform::ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  if (S().backend) return S().backend->ShowMessageBox(owner, text, caption, style);
  std::string shown = text;
  std::replace(shown.begin(), shown.end(), '\r', '\n');
  std::fprintf(stderr, "%s: %s\n", caption, shown.c_str());
  return IDOK;
}

int16_t MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  ModalCursorLift cursor;
  if (!text) text = "";
  if (!caption) caption = "";
  DropMessageBoxShown(caption, text);  // a box shown while a handed-over drop is handled is its refusal
  if (messageSink) return messageSink(owner, text, caption, style);
  return platform::ShowMessageBox(owner, text, caption, style);
}

// ============================ cursors, icons, colours ================================================
HCURSOR LoadCursor(HINSTANCE instance, uint16_t id) {
  if (instance != 0) return 0;  // the program has no cursors of its own
  return (id == IDC_ARROW || id == IDC_WAIT) ? id : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  State& s = S();
  HCURSOR previous = s.cursor;
  s.cursor = cursor;
  if (s.backend && previous != cursor) s.backend->CursorChanged(cursor);
  return previous;
}

// An id of 0 becomes 1, so the result is never 0.
HICON LoadIcon(HINSTANCE, uint16_t id) { return id ? id : 1; }

DWORD GetSysColor(int16_t index) {
  COLORREF c;
  if (Backend() && Backend()->SysColor(index, c)) return c;
  switch (index) {
    case COLOR_BTNFACE: return 0x00C0C0C0;
    case COLOR_WINDOW: return 0x00FFFFFF;
    case COLOR_WINDOWTEXT: return 0x00000000;
    case COLOR_BTNTEXT: return 0x00000000;
    default: return 0x00C0C0C0;
  }
}

// ============================ drag and drop, help ========================================================
void DragAcceptFiles(HWND window, BOOL accept) {
  Window* w = WindowOf(window);
  if (!w) return;
  w->acceptsDrops = accept != 0;
  if (S().backend) S().backend->StateChanged(*w);
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT bufferSize) {
  auto it = S().drops.find(drop);
  if (it == S().drops.end()) return 0;
  const auto& paths = it->second;
  if (index == 0xFFFF) return static_cast<UINT>(paths.size());
  if (index >= paths.size()) return 0;
  const std::string& p = paths[index];
  if (!buffer) return static_cast<UINT>(std::min<size_t>(p.size(), 0xFFFE));
  if (bufferSize == 0) return 0;
  // One byte is kept for the terminator: a 12-character path in a buffer of 8 gives 7 characters
  // and returns 7.
  size_t n = std::min<size_t>(p.size(), bufferSize - 1);
  std::memcpy(buffer, p.data(), n);
  buffer[n] = 0;
  return static_cast<UINT>(n);
}

void DragFinish(HDROP drop) {
  S().drops.erase(drop);
  DropFinished(drop);
}

BOOL WinHelp(HWND window, const char*, UINT command, DWORD) {
  State& s = S();
  if (command == HELP_QUIT) {
    if (s.helpOpen && s.backend) s.backend->CloseHelp();
    s.helpOpen = false;
    return TRUE;
  }
  // Every command but HELP_QUIT shows the same help text.
  const char* help = InstalledResources().helpText;
  if (!help || !*help) return FALSE;
  s.helpOpen = true;
  if (s.backend) s.backend->ShowHelp(window, help);
  return TRUE;
}
