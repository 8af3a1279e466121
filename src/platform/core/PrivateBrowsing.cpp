#include "platform/core/PrivateBrowsing.h"

#include <glib.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/Process.h"

namespace platform {
namespace {

// Read by workers too (the history store's writer, the icon downloads).
std::atomic<bool> g_private{false};

std::string& scratch() {
    static std::string folder;
    return folder;
}

}  // namespace

void set_private_browsing(bool on) {
    g_private.store(on);
}

bool private_browsing() {
    return g_private.load();
}

std::string private_scratch_folder() {
    if (scratch().empty()) {
        std::string pattern = std::string(g_get_user_runtime_dir()) + "/tarnel-private-XXXXXX";
        if (char* made = g_mkdtemp_full(pattern.data(), 0700)) {
            scratch() = made;
            // The window ends its process at once when it is closed.
            add_terminate_hook(remove_private_scratch_folder);
        }
    }
    return scratch();
}

std::string record_file(const std::string& name) {
    if (private_browsing()) {
        const std::string own = private_scratch_folder();
        return own.empty() ? std::string() : own + "/" + name;
    }
    return program_data_folder() + "/" + name;
}

void remove_private_scratch_folder() {
    if (scratch().empty()) {
        return;
    }
    // It holds only the flat files written into it.
    std::vector<FolderEntry> entries;
    if (list_folder(scratch(), entries)) {
        for (const FolderEntry& e : entries) {
            delete_file(scratch() + "/" + e.name);
        }
    }
    ::rmdir(scratch().c_str());
    scratch().clear();
}

}  // namespace platform
