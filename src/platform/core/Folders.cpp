#include "platform/core/Folders.h"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/core/Files.h"

namespace platform {
namespace {

std::string env_or(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v == '/') ? std::string(v) : fallback;
}

}  // namespace

std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) {
        return home;
    }
    const char* glib_home = g_get_home_dir();
    return glib_home ? glib_home : "";
}

std::string documents_folder() {
    // GLib caches the user-dirs file; reload so a changed HOME or XDG folder is seen.
    g_reload_user_special_dirs_cache();
    if (const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) {
        std::string d = docs;
        // GLib answers $HOME itself when no documents folder is configured;
        // the browser's data must not land loose in the home folder.
        if (!d.empty() && d != home_folder()) {
            return d;
        }
    }
    std::string home = home_folder();
    return home.empty() ? std::string() : home + "/Documents";
}

std::string config_home() {
    return env_or("XDG_CONFIG_HOME", home_folder() + "/.config");
}
std::string data_home() {
    return env_or("XDG_DATA_HOME", home_folder() + "/.local/share");
}
std::string cache_home() {
    return env_or("XDG_CACHE_HOME", home_folder() + "/.cache");
}
std::string program_config_folder() {
    return config_home() + "/" + kProgramFolderName;
}
std::string program_data_folder() {
    return data_home() + "/" + kProgramFolderName;
}
std::string program_cache_folder() {
    return cache_home() + "/" + kProgramFolderName;
}

std::string temp_folder() {
    std::string base = program_cache_folder();
    std::string tmp = base + "/tmp";
    create_folder_path(base, 0700);
    create_folder(tmp, 0700);
    return tmp;
}

std::string executable_path() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        return {};
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace platform
