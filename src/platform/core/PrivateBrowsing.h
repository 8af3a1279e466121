#pragma once
// Whether this process is a private window: a browser that keeps nothing of
// its browsing (no history, typed addresses, site icons, downloads list,
// site exceptions, cookies or cache) and runs beside the normal browser of
// the same profile without handing it anything. Set once at start-up,
// before the engine or any store is made.
namespace platform {

void set_private_browsing(bool on);
bool private_browsing();

}  // namespace platform
