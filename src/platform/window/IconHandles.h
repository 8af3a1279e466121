#pragma once
// Site icons loaded for the whole run, named by small numbers so that the
// icon handle array can keep them as 32-bit values. A worker thread loads an
// icon and the user-interface thread draws it; nothing is freed before exit,
// so a handle once given out stays valid.
#include <cstdint>
#include <string>

#include "platform/window/Dc.h"

namespace platform {

// Loads the image file at `path` as a size x size icon and returns its handle,
// never 0; 0 when the file does not load as an image.
std::uint32_t load_icon_handle(const std::string& path, int size);

// The icon of a handle, or nullptr for 0 and for numbers never handed out.
const Image* icon_from_handle(std::uint32_t handle);

}  // namespace platform
