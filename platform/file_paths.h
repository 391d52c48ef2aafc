// Path helpers shared by the file calls and the INI store.
#pragma once

#include <string>

namespace platform {

// The folder part of a path: "." for a bare name, "/" for a name at the root.
std::string FolderOf(const std::string& path);
// The file a path finally names, following symbolic links (at most 16 deep);
// the last link's target need not exist.
std::string FollowLinks(std::string path);

// The kernel's rule for a symbolic link, a FIFO or a device in a folder
// others share (fs.protected_symlinks, protected_fifos): in a sticky folder
// that every user may write, only one that is ours (us: our effective user)
// or the folder owner's is followed or opened. True when it may be.
bool StickyFolderAllows(unsigned owner, unsigned folderMode, unsigned folderOwner, unsigned us);

}  // namespace platform
