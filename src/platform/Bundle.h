#pragma once
// The files compiled into the program from resources/ (the numbered images,
// the generated pages' assets, the web views' scripts and notices), so the
// program needs no files beside it.
#include <string>
#include <string_view>

namespace platform {

// The file at `path` ("/org/tarnel/images/…", "/org/tarnel/web/…"), or ""
// when the bundle has no such file.
std::string bundled_file(std::string_view path);

}  // namespace platform
