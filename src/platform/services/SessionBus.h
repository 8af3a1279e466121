#pragma once
// The desktop's session bus, which the notification and secret services sit
// on.
namespace platform {

// Whether a session bus is there to be reached. Without one the bus library
// would start a bus of its own for the X display, which would outlive us.
bool session_bus_known();

}  // namespace platform
