#pragma once
// Whether a file was put where it is by the system's package manager: dpkg
// lists every file it installs in its database, one "<package>.list" a
// package.
#include <string>

namespace platform {

// True when a dpkg database lists `path`: the database of the nearest
// folder at or above the file that holds one ("var/lib/dpkg/info"), which
// for a program installed in the system is the system's own, and for one
// installed with `dpkg --root` is that root's, where the lists name the
// file relative to the root. Symbolic links in `path` are resolved first.
bool installed_by_dpkg(const std::string& path);

}  // namespace platform
