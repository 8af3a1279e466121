/*
 * Sends the barrier's reports through g_warning; a null `ex` means something other than a
 * std::exception was thrown.
 */
#include "platform/core/Barrier.h"

#include <glib.h>

namespace platform {

void report_escaped_exception(const char* where, const std::exception* ex) noexcept {
    if (ex) {
        g_warning("%s threw: %s", where, ex->what());
    } else {
        g_warning("%s threw", where);
    }
}

}  // namespace platform
