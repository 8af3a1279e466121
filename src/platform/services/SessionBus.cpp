/*
 * Judges by the environment and the runtime folder alone, without connecting, so a true answer
 * does not promise that a bus will respond.
 */
#include "platform/services/SessionBus.h"

#include <glib.h>

namespace platform {

bool session_bus_known() {
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime) {
        return false;
    }
    gchar* socket = g_build_filename(runtime, "bus", nullptr);
    const bool there = g_file_test(socket, G_FILE_TEST_EXISTS);
    g_free(socket);
    return there;
}

}  // namespace platform
