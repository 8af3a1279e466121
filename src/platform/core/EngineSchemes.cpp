#include "platform/core/EngineSchemes.h"

#include <glib.h>

#include "platform/core/Text.h"

namespace platform {

std::string engine_scheme_of(std::string_view text) {
    // A scheme is a letter followed by letters, digits, "+", "-" or ".", then
    // ":".
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !g_ascii_isalpha(text[0])) {
        return {};
    }
    std::string scheme = ascii_lower(text.substr(0, colon));
    for (std::string_view kept : kEngineSchemes) {
        if (scheme == kept) {
            return scheme;
        }
    }
    return {};
}

}  // namespace platform
