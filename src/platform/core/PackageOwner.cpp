#include "platform/core/PackageOwner.h"

#include <limits.h>
#include <stdlib.h>

#include "platform/core/Process.h"

namespace platform {

bool installed_by_dpkg(const std::string& path) {
    char resolved[PATH_MAX];
    if (path.empty() || !::realpath(path.c_str(), resolved)) {
        return false;
    }
    const std::string file(resolved);
    // dpkg-query reads these as a pattern's wildcards and escapes.
    if (file.find_first_of("*?[]\\") != std::string::npos) {
        return false;
    }
    // Each folder from the file's own up to "/" may be a root dpkg installed
    // into; a folder that holds no database lists nothing.
    for (std::size_t slash = file.rfind('/'); slash != std::string::npos;
         slash = slash == 0 ? std::string::npos : file.rfind('/', slash - 1)) {
        const std::string root = slash == 0 ? std::string("/") : file.substr(0, slash);
        if (run_program({"dpkg-query", "--root=" + root, "--search", file.substr(slash)}) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace platform
