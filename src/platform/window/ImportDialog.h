#pragma once
// The question before moving in from other browsers: which of the profiles
// found to read, each a check box (all checked at first), and whether their
// history comes too (not at first: a person's visits are theirs to bring).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace platform {

struct ImportOption {
    std::string label;
    bool has_history = false;
};

struct ImportAnswer {
    std::vector<bool> chosen;  // one per option
    bool history = false;
};

// Asks modally over `owner`'s top level; nothing when the person cancelled.
std::optional<ImportAnswer> ask_import(Window* owner, const std::vector<ImportOption>& options);

// Tests answer in the dialog's place (an empty function brings it back).
using ImportResponder =
    std::function<std::optional<ImportAnswer>(const std::vector<ImportOption>&)>;
void set_import_responder(ImportResponder responder);

}  // namespace platform
