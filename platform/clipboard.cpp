// The clipboard: OpenClipboard, EmptyClipboard, SetClipboardData,
// GetClipboardData, CloseClipboard.
//
// Supports: one open session at a time (a second OpenClipboard fails until
// CloseClipboard); the formats CF_BITMAP (a bitmap handle) and CF_DIB and
// CF_DSPBITMAP (memory blocks); handing a handle over (the clipboard frees
// it when it is replaced or emptied); changes staged while open and applied
// together at CloseClipboard, so the system clipboard is never left empty
// half way. A session in which SetClipboardData failed is dropped whole at
// CloseClipboard: the clipboard keeps what it held, and the handles set in
// that session are freed (they had been handed over). When the system
// clipboard does not take a session's data (the back end ran out of memory
// for its copy), CloseClipboard fails: nothing changed, and the handles set
// in the session are the caller's again.
// Fault switches: OpenClipboard (as if another program held it open),
// SetClipboardData.
// Does not support: other formats, delayed rendering (a null handle),
// reading what other programs put on the system clipboard (GetClipboardData
// answers from what this program set).
#include <algorithm>
#include <vector>

#include "platform/clipboard_backend.h"
#include "platform/gdi_internal.h"
#include "platform/platform.h"
#include "platform/hook_points.h"

namespace platform {
namespace {

struct Clipboard {
  std::vector<ClipboardItem> held;     // what the clipboard holds
  bool open = false;
  HWND owner = 0;
  bool emptied = false;                // EmptyClipboard in this session
  bool failed = false;                 // a set of this session was refused
  std::vector<ClipboardItem> staged;   // sets of this session
  bool takenByOthers = false;          // another program took it while open
  ClipboardBackend* backend = nullptr;
};

Clipboard& C() {
  static Clipboard clipboard;
  return clipboard;
}

bool IsBlockFormat(UINT format) { return format == CF_DIB || format == CF_DSPBITMAP; }

bool Accepts(UINT format, HANDLE data) {
  if (format == CF_BITMAP) return BitmapOf(data) != nullptr;
  if (IsBlockFormat(format)) {
    if (!GlobalLock(data)) return false;
    GlobalUnlock(data);
    return true;
  }
  return false;
}

void Release(const ClipboardItem& item) {
  if (item.format == CF_BITMAP)
    DeleteObject(item.handle);
  else
    GlobalFree(item.handle);
}

bool Contains(const std::vector<ClipboardItem>& items, const ClipboardItem& item) {
  return std::any_of(items.begin(), items.end(), [&](const ClipboardItem& i) {
    return i.format == item.format && i.handle == item.handle;
  });
}

ClipboardItem* Find(std::vector<ClipboardItem>& items, UINT format) {
  for (ClipboardItem& i : items)
    if (i.format == format) return &i;
  return nullptr;
}

void ReleaseHeld() {
  Clipboard& c = C();
  for (const ClipboardItem& i : c.held) Release(i);
  c.held.clear();
}

void EndSession() {
  Clipboard& c = C();
  // What another program replaced while the clipboard was open goes now.
  if (c.takenByOthers) ReleaseHeld();
  c.takenByOthers = false;
  c.open = false;
  c.owner = 0;
  c.emptied = false;
  c.failed = false;
  c.staged.clear();
}

}  // namespace

void SetClipboardBackend(ClipboardBackend* backend) { C().backend = backend; }

namespace {
ClipboardBackendMaker& Maker() {
  static ClipboardBackendMaker maker = nullptr;
  return maker;
}
}  // namespace

bool RegisterClipboardBackend(ClipboardBackendMaker make) {
  Maker() = make;
  return true;
}
ClipboardBackendMaker ClipboardMaker() { return Maker(); }

void ClipboardTakenByOthers() {
  Clipboard& c = C();
  // A handle GetClipboardData gave out stays valid until the close.
  if (c.open)
    c.takenByOthers = true;
  else
    ReleaseHeld();
}

void ResetClipboard() {
  Clipboard& c = C();
  if (c.backend) c.backend->Forget();
  for (const ClipboardItem& i : c.staged)
    if (!Contains(c.held, i)) Release(i);
  for (const ClipboardItem& i : c.held) Release(i);
  c.held.clear();
  EndSession();
}

}  // namespace platform

using platform::C;
using platform::ClipboardItem;

BOOL OpenClipboard(HWND owner) {
  if (platform::FaultHit(platform::Fault::OpenClipboard)) return FALSE;
  platform::Clipboard& c = C();
  if (c.open) return FALSE;
  c.open = true;
  c.owner = owner;
  c.emptied = false;
  c.failed = false;
  c.staged.clear();
  return TRUE;
}

BOOL EmptyClipboard() {
  platform::Clipboard& c = C();
  if (!c.open) return FALSE;
  // Sets made earlier in this session go with the emptying.
  for (const ClipboardItem& i : c.staged)
    if (!platform::Contains(c.held, i)) platform::Release(i);
  c.staged.clear();
  c.emptied = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  platform::Clipboard& c = C();
  if (!c.open) return 0;
  if (platform::FaultHit(platform::Fault::SetClipboardData) || !platform::Accepts(format, data)) {
    c.failed = true;
    return 0;
  }
  if (ClipboardItem* same = platform::Find(c.staged, format)) {
    if (same->handle != data && !platform::Contains(c.held, *same)) platform::Release(*same);
    same->handle = data;
  } else {
    c.staged.push_back({format, data});
  }
  return data;
}

HANDLE GetClipboardData(UINT format) {
  platform::Clipboard& c = C();
  if (!c.open) return 0;
  if (ClipboardItem* s = platform::Find(c.staged, format)) return s->handle;
  if (c.emptied) return 0;
  ClipboardItem* h = platform::Find(c.held, format);
  return h ? h->handle : 0;
}

BOOL CloseClipboard() {
  platform::Clipboard& c = C();
  if (!c.open) return FALSE;
  if (c.failed) {
    // Nothing of this session reaches the clipboard; what was handed over
    // in it is freed.
    for (const ClipboardItem& i : c.staged)
      if (!platform::Contains(c.held, i)) platform::Release(i);
    platform::EndSession();
    return TRUE;
  }
  if (!c.emptied && c.staged.empty()) {
    platform::EndSession();
    return TRUE;
  }
  std::vector<ClipboardItem> next;
  if (!c.emptied) next = c.held;
  for (const ClipboardItem& s : c.staged) {
    if (ClipboardItem* n = platform::Find(next, s.format))
      n->handle = s.handle;
    else
      next.push_back(s);
  }
  // The new contents go out before the old handles are freed.
  if (c.backend && !c.backend->Publish(next)) {
    // The system clipboard did not take them: nothing changed, and what
    // was set in this session is the caller's again.
    platform::EndSession();
    return FALSE;
  }
  std::vector<ClipboardItem> old = std::move(c.held);
  c.held = next;
  for (const ClipboardItem& i : old)
    if (!platform::Contains(c.held, i)) platform::Release(i);
  c.takenByOthers = false;  // the clipboard is ours again, with the new data
  platform::EndSession();
  return TRUE;
}
