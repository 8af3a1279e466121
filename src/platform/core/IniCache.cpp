#include "platform/core/IniCache.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/core/Files.h"

namespace platform::ini {

namespace {

// The profile files, the registry store and the odd shortcut file: a few
// documents cover the files read over and over.
constexpr std::size_t kKept = 8;

struct Kept {
    FileStamp stamp;
    std::shared_ptr<const Document> doc;
    std::uint64_t last_use = 0;
};

struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, Kept> files;
    std::uint64_t uses = 0;
};

// Never destroyed: a worker thread may still read a setting while the
// process ends.
Cache& cache() {
    static Cache* instance = new Cache;
    return *instance;
}

void keep(Cache& c, const std::string& path, const FileStamp& stamp,
          std::shared_ptr<const Document> doc) {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!doc) {
        c.files.erase(path);
        return;
    }
    if (c.files.size() >= kKept && c.files.find(path) == c.files.end()) {
        auto oldest = c.files.begin();
        for (auto it = c.files.begin(); it != c.files.end(); ++it) {
            if (it->second.last_use < oldest->second.last_use) {
                oldest = it;
            }
        }
        c.files.erase(oldest);
    }
    c.files[path] = Kept{stamp, std::move(doc), ++c.uses};
}

}  // namespace

std::shared_ptr<const Document> read_document(const std::string& path, std::size_t max_bytes) {
    Cache& c = cache();
    // The clock is read before the stamp, so that a change made after the
    // stamp was taken always gets a later time (see stamp_settled).
    const std::int64_t now = file_clock_now();
    FileStamp before;
    if (path.empty()) {
        return nullptr;
    }
    if (!file_stamp(path, before) || static_cast<std::uint64_t>(before.size) > max_bytes) {
        // A deleted file's document is not kept for nothing, and a file over
        // the limit is not even read.
        keep(c, path, before, nullptr);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        auto it = c.files.find(path);
        if (it != c.files.end() && it->second.stamp == before) {
            it->second.last_use = ++c.uses;
            return it->second.doc;
        }
    }
    // Parsing a large file takes a while; other threads go on reading
    // meanwhile, and two that both missed each parse once.
    std::string raw;
    if (!read_file(path, raw, max_bytes)) {
        keep(c, path, before, nullptr);
        return nullptr;
    }
    auto doc = std::make_shared<const Document>(Document::parse(raw));
    FileStamp after;
    // What was read is kept only when the stamp cannot hide a change: the
    // file stayed the same while it was read, and its times lie before the
    // current tick of the file clock.
    const bool settled = file_stamp(path, after) && after == before && stamp_settled(before, now);
    keep(c, path, before, settled ? doc : nullptr);
    return doc;
}

}  // namespace platform::ini
