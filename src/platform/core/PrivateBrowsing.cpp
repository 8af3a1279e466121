#include "platform/core/PrivateBrowsing.h"

#include <atomic>

namespace platform {
namespace {

// Read by workers too (the history store's writer, the icon downloads).
std::atomic<bool> g_private{false};

}  // namespace

void set_private_browsing(bool on) {
    g_private.store(on);
}

bool private_browsing() {
    return g_private.load();
}

}  // namespace platform
