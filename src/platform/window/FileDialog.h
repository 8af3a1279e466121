#pragma once
// The toolkit's file choosers: one run modally to open a file, and the
// desktop's "save as" chooser, asked without blocking: it opens over a
// window, asks before it replaces a file, and reports the choice later.
// Tests answer the save chooser in its place through a responder.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Window;

// Asks for an existing local file; its absolute path, or nothing when the
// person cancelled. The chooser starts in the home folder.
std::optional<std::string> choose_file_to_open(Window* owner, const std::string& title);

// Tests answer the open chooser in its place (an empty function brings it
// back): the toolkit's chooser leaves its folder reads running at exit.
using OpenResponder = std::function<std::optional<std::string>(const std::string& title)>;
void set_open_responder(OpenResponder responder);

struct SaveFilter {
    std::string label;
    std::string pattern;  // "*.mhtml"
};

struct SaveRequest {
    std::string title;
    std::string folder;  // where it opens
    std::string name;    // the name it proposes
    // File types to choose from; the first is chosen at first.
    std::vector<SaveFilter> filters;
};

struct SaveChoice {
    std::string path;
    // The index of the file type chosen (0 without filters).
    std::size_t filter = 0;
};

// `done` runs later on the interface thread with the choice, or nothing
// when the person cancelled.
using SaveDone = std::function<void(std::optional<SaveChoice>)>;
void choose_save_path(Window* owner, const SaveRequest& request, SaveDone done);

// Tests answer in the save chooser's place (an empty function brings it back).
using SaveResponder = std::function<std::optional<SaveChoice>(const SaveRequest&)>;
void set_save_responder(SaveResponder responder);

// The desktop's download folder; the home folder when it has none.
std::string download_folder();

}  // namespace platform
