#pragma once
// Whether a file was put where it is by the system's package manager, asked
// of dpkg itself (dpkg-query), whose database lists every file it installs.
#include <string>

namespace platform {

// True when a dpkg database lists `path`: the system's, or that of a root
// at or above the file that `dpkg --root` installed into, where the lists
// name the file relative to the root. Symbolic links in `path` are resolved
// first. False without dpkg, and for a path dpkg would read as a pattern.
bool installed_by_dpkg(const std::string& path);

}  // namespace platform
