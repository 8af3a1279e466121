/*
 * Looks through the class/drm entries of a sysfs tree for a render node bound to a driver that is
 * not on a short list of software ones, and stops at the first hit.
 */
#include "platform/core/RenderNodes.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {
namespace {

// Kernel drivers that offer a render node without a GPU behind it.
constexpr std::string_view kSoftwareDrivers[] = {"vgem", "vkms"};

bool is_software_driver(const std::string& name) {
    for (std::string_view software : kSoftwareDrivers) {
        if (name == software) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool has_hardware_render_node(const std::string& sys_root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(fs::path(sys_root) / "class" / "drm", ec);
    if (ec) {
        return false;
    }
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) != 0) {
            continue;
        }
        // The last part of the link's target is the driver's name: one ending in "drivers/vgem"
        // gives "vgem". An entry whose link cannot be read is passed over.
        const fs::path driver = fs::read_symlink(entry.path() / "device" / "driver", ec);
        if (!ec && !driver.filename().empty() && !is_software_driver(driver.filename().string())) {
            return true;
        }
    }
    return false;
}

}  // namespace platform
