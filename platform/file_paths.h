// Path helpers and the safe replacement of a file, shared by the file calls
// and the INI store.
#pragma once

#include <functional>
#include <string>

#include "platform/win_types.h"

namespace platform {

// The folder part of a path: "." for a bare name, "/" for a name at the root.
std::string FolderOf(const std::string& path);

// The kernel's rule for a symbolic link, a FIFO or a device in a folder
// others share (fs.protected_symlinks, protected_fifos): in a sticky folder
// that every user may write, only one that is ours (us: our effective user)
// or the folder owner's is followed or opened. True when it may be.
bool StickyFolderAllows(unsigned owner, unsigned folderMode, unsigned folderOwner, unsigned us);

// How a replacement is made. CreateReplacement takes the defaults.
struct ReplacementRules {
  // A file made new gets this mode exactly; -1: 0666 less the umask.
  int newFileMode = -1;
  // A name that holds no regular file (a FIFO, a device) is refused
  // (EINVAL; a folder EISDIR) instead of being written directly.
  bool regularFileOnly = false;
  // A temporary file of ours left beside the file by a writer that died goes
  // once it is untouched this long.
  long leftoverSeconds = 3600;
};

// CreateReplacement by these rules (links judged, the folder held as a
// handle, the temporary file beside the target), without its fault switch.
HFILE OpenReplacement(const char* path, const ReplacementRules& rules);
// CommitReplacement without its fault switch: beforeRename, when given, is
// called with the temporary file's path once it is complete, flushed and
// named, just before the rename (the tests' moment to stop a writer there).
bool FinishReplacement(HFILE file, const std::function<void(const std::string&)>& beforeRename);

}  // namespace platform
