#pragma once
// The files compiled into the program from resources/ (the numbered images,
// the generated pages' style sheet and pictures, the web views' scripts and
// notices), so the program needs no files beside it.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The bytes of the compiled-in file `name` ("images/bmp135.png",
// "pages/style.css", "web/copy.js"), or nothing when the program holds no
// such file.
std::optional<std::string> bundled_file(std::string_view name);

}  // namespace platform
