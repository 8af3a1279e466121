#pragma once
// Files compiled into the program beside its images: the style sheet and the
// pictures of the generated pages.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The bytes of the compiled-in file `name` ("pages/style.css"), or nothing
// when the program holds no such file.
std::optional<std::string> resource_file(std::string_view name);

}  // namespace platform
