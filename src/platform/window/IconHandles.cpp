#include "platform/window/IconHandles.h"

#include <deque>
#include <memory>
#include <mutex>

namespace platform {

namespace {

struct IconTable {
    // Serialises decoding. The image loaders set themselves up on first use
    // and allocate through GLib, whose locks are futexes that ThreadSanitizer
    // cannot see; one decode at a time keeps the thread tests meaningful, and
    // site icons are small enough that workers queueing here lose nothing.
    std::mutex decode_mutex;
    std::mutex mutex;
    // A deque keeps each entry in place as the table grows, so a pointer
    // handed to the drawing thread stays valid while workers append.
    std::deque<std::unique_ptr<Image>> icons;
};

// Never destroyed: download workers may still add icons while the process
// exits, and the table is reachable to the end.
IconTable& table() {
    static IconTable* t = new IconTable;
    return *t;
}

}  // namespace

std::uint32_t load_icon_handle(const std::string& path, int size) {
    IconTable& t = table();
    std::unique_ptr<Image> image;
    {
        // Decoding happens outside the table's lock so that a slow file never
        // holds up the drawing of icons already loaded.
        std::lock_guard<std::mutex> decoding(t.decode_mutex);
        image = Image::load_file(path, size);
    }
    if (!image) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.icons.size() >= UINT32_MAX) {
        return 0;
    }
    t.icons.push_back(std::move(image));
    return static_cast<std::uint32_t>(t.icons.size());
}

const Image* icon_from_handle(std::uint32_t handle) {
    IconTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (handle == 0 || handle > t.icons.size()) {
        return nullptr;
    }
    return t.icons[handle - 1].get();
}

}  // namespace platform
