#include "platform/window/Bundle.h"

#include <gio/gio.h>

// Compiled in by glib-compile-resources. Asking the bundle directly (rather
// than the global registry) also makes the linker keep its object file, which
// nothing else refers to by name.
extern "C" GResource* tarnel_get_resource(void);

namespace platform {

namespace {
constexpr std::string_view kRoot = "/org/tarnel/";
}  // namespace

std::optional<std::string> bundled_file(std::string_view name) {
    const std::string path = std::string(kRoot) + std::string(name);
    GBytes* bytes = g_resource_lookup_data(tarnel_get_resource(), path.c_str(),
                                           G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) {
        return std::nullopt;
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string contents(data ? data : "", data ? size : 0);
    g_bytes_unref(bytes);
    return contents;
}

}  // namespace platform
