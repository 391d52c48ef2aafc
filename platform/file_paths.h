// Path helpers shared by the file calls and the INI store.
#pragma once

#include <string>

namespace platform {

// The folder part of a path: "." for a bare name, "/" for a name at the root.
std::string FolderOf(const std::string& path);
// The file a path finally names, following symbolic links (at most 16 deep);
// the last link's target need not exist.
std::string FollowLinks(std::string path);

}  // namespace platform
