#include "platform/core/PackageOwner.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string_view>

#include "platform/core/Files.h"

namespace platform {
namespace {

constexpr std::string_view kDpkgInfo = "/var/lib/dpkg/info";
constexpr std::string_view kListSuffix = ".list";

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether one of the database's lists holds `file` as a whole line.
bool listed_in(const std::string& info, const std::string& file) {
    DIR* dir = ::opendir(info.c_str());
    if (!dir) {
        return false;
    }
    const std::string line = "\n" + file + "\n";
    bool found = false;
    while (!found) {
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            break;
        }
        std::string_view name(entry->d_name);
        if (name.size() <= kListSuffix.size() ||
            name.substr(name.size() - kListSuffix.size()) != kListSuffix) {
            continue;
        }
        std::string text;
        if (read_file(info + "/" + std::string(name), text)) {
            // Every line, the first and the last too, is framed by line ends.
            found = ("\n" + text + "\n").find(line) != std::string::npos;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

bool installed_by_dpkg(const std::string& path) {
    char resolved[PATH_MAX];
    if (path.empty() || !::realpath(path.c_str(), resolved)) {
        return false;
    }
    const std::string file(resolved);
    // From the file's folder up to "/": the nearest database decides.
    for (std::size_t slash = file.rfind('/'); slash != std::string::npos;
         slash = slash == 0 ? std::string::npos : file.rfind('/', slash - 1)) {
        const std::string root = file.substr(0, slash);
        const std::string info = root + std::string(kDpkgInfo);
        if (is_folder(info)) {
            return listed_in(info, file.substr(slash));
        }
    }
    return false;
}

}  // namespace platform
