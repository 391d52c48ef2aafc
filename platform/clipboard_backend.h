// Inside the platform layer: the clipboard's model and the back end that
// carries it to the system clipboard.
//
// The model (clipboard.cpp, no Qt) keeps the handles the program handed
// over, one per format, and applies a session's changes at CloseClipboard.
// A back end (qt_clipboard.cpp) is told of every committed change and
// offers the data to other programs; without one (headless) the clipboard
// is the model alone.
#pragma once

#include <vector>

#include "platform/win_types.h"

namespace platform {

struct ClipboardItem {
  UINT format = 0;    // CF_BITMAP, CF_DIB or CF_DSPBITMAP
  HANDLE handle = 0;  // a bitmap (CF_BITMAP) or a memory block
};

class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  // The clipboard's whole new contents (empty: the clipboard was emptied).
  // The handles stay the model's; the back end reads them during the call
  // and keeps its own copy of what it offers. False when it could not (no
  // memory for the copy): the system clipboard is then left as it was.
  virtual bool Publish(const std::vector<ClipboardItem>& items) = 0;
  // The handles are about to be freed without a new publication (platform
  // shutdown): from now on nothing may read them, and every request is
  // refused. The system clipboard is otherwise left as it is.
  virtual void Forget() {}
};
void SetClipboardBackend(ClipboardBackend* backend);

// The back end calls this when another program took the system clipboard:
// what the model held is released, as an emptying by that program would.
void ClipboardTakenByOthers();

// Releases what the clipboard holds and closes it (platform shutdown); the
// system clipboard is left as it is.
void ResetClipboard();

// A back end that carries the clipboard to the system (qt_clipboard.cpp)
// registers how it is made when the program chooses it (UseQtClipboard,
// backends.h); Start makes it in Desktop
// mode once the application exists. Returns true.
using ClipboardBackendMaker = ClipboardBackend* (*)();
bool RegisterClipboardBackend(ClipboardBackendMaker make);
// The registered maker, or nullptr when no back end is linked in.
ClipboardBackendMaker ClipboardMaker();

}  // namespace platform
