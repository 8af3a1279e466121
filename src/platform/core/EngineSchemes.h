#pragma once
// The address schemes the web engine loads itself, which an address typed
// or handed over keeps as it is; any other "name:" (a host and its port,
// "localhost:8000") is no scheme to it. Display-free, so that the address
// rule and its fuzz target need no engine.
#include <string>
#include <string_view>

namespace platform {

// The scheme of the engine's source view.
inline constexpr std::string_view kEngineSourceScheme = "view-source";

inline constexpr std::string_view kEngineSchemes[] = {
    "http", "https", "file", "about", "data", "blob", "javascript", kEngineSourceScheme};

// The scheme of `text` in lower case when it is one of kEngineSchemes,
// else "".
std::string engine_scheme_of(std::string_view text);

}  // namespace platform
