// Whether the engine gets a GPU: decided from a sysfs fixture, so each
// kind of machine can be laid out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/RenderNodes.h"
#include "tests/support/core/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Each case builds a small sysfs tree in a fresh folder and checks whether
// has_hardware_render_node finds a GPU in it. A node becomes a folder under class/drm whose
// "device" link leads to devices, and from there a "driver" link leads to bus/drivers. The
// expected answer depends on both the node's name and the last part of the driver link.
struct Node {
    const char* name;    // under class/drm
    const char* driver;  // the driver link's target name; "" for none
};

struct Case {
    const char* what;
    std::vector<Node> nodes;
    bool hardware;
};

}  // namespace

TEST(RenderNodes, OnlyARenderNodeOfARealDriverCounts) {
    const Case cases[] = {
        {"no drm class at all", {}, false},
        {"a GPU's render node", {{"card0", "i915"}, {"renderD128", "i915"}}, true},
        {"only a display card, no render node", {{"card0", "simpledrm"}}, false},
        {"a software render node", {{"renderD128", "vgem"}}, false},
        {"a software node and a GPU's", {{"renderD128", "vkms"}, {"renderD129", "amdgpu"}}, true},
        {"a render node without a driver", {{"renderD128", ""}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TestFolder root("sysfs");
        ASSERT_FALSE(root.path().empty());
        const fs::path drm = fs::path(root.path()) / "class" / "drm";
        // Without nodes, class/drm is not created, so the first case tests a missing folder, not
        // an empty one.
        if (!c.nodes.empty()) {
            fs::create_directories(drm);
        }
        for (const Node& n : c.nodes) {
            const fs::path device = fs::path(root.path()) / "devices" / n.name;
            fs::create_directories(device);
            // An empty driver name leaves out the "driver" link altogether, so no dangling link is
            // made.
            if (*n.driver) {
                const fs::path driver = fs::path(root.path()) / "bus" / "drivers" / n.driver;
                fs::create_directories(driver);
                fs::create_directory_symlink(driver, device / "driver");
            }
            fs::create_directories(drm / n.name);
            fs::create_directory_symlink(device, drm / n.name / "device");
        }
        EXPECT_EQ(platform::has_hardware_render_node(root.path()), c.hardware);
    }
}
