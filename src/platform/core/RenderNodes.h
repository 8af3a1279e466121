#pragma once
// Whether the machine has a graphics device the engine can draw with.
#include <string>

namespace platform {

// True when the kernel offers a render node whose driver drives real
// hardware. Without one, the engine's GL would run on the CPU, which costs
// every page process far more memory and time than drawing without it.
// `sys_root` is where sysfs is mounted (tests give a fixture).
bool has_hardware_render_node(const std::string& sys_root = "/sys");

}  // namespace platform
