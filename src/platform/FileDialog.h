#pragma once
// The toolkit's file chooser, run modally over a window of ours.
#include <optional>
#include <string>

namespace platform {

class Window;

// Asks for an existing local file; its absolute path, or nothing when the
// person cancelled. The chooser starts in the home folder.
std::optional<std::string> choose_file_to_open(Window* owner, const std::string& title);

}  // namespace platform
