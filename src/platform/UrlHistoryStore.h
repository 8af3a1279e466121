#pragma once
// The engine's URL history: every committed top-level navigation (address,
// title, last visit) in an SQLite database of our own. It feeds the address
// box's completion and is cleared with the browsing records. One object owns
// the connection; it may be read from a worker thread while the UI thread
// records, and every visit is committed when it is recorded, so a process
// that ends at once loses none.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct UrlHistoryEntry {
    std::string url;
    std::string title;
    std::int64_t last_visit = 0;  // seconds since 1970 UTC
    std::int64_t visit_count = 0;
};

class UrlHistoryStore {
  public:
    // Opens (or creates) the database at `path`; ":memory:" keeps it in
    // memory. A file that is not a usable database is renamed aside to
    // `path` + ".damaged" and a new one is started.
    explicit UrlHistoryStore(std::string path);
    ~UrlHistoryStore();
    UrlHistoryStore(const UrlHistoryStore&) = delete;
    UrlHistoryStore& operator=(const UrlHistoryStore&) = delete;

    // The store of this user: $XDG_DATA_HOME/tarnel/urlhistory.sqlite, its
    // folder created (mode 0700) when missing.
    static UrlHistoryStore& user();
    static std::string user_path();

    const std::string& path() const { return path_; }
    // False when not even a new database could be opened; every call then
    // does nothing.
    bool is_open() const;

    // Records a visit: a new address gets a row, a known one its visit
    // counted, the newer of the two times, and the title unless `title` is
    // empty. Empty addresses are refused.
    bool record(std::string_view url, std::string_view title, std::int64_t time);
    // Sets the title of a known address; an empty title changes nothing.
    bool update_title(std::string_view url, std::string_view title);
    // Calls `callback` for each entry, newest visit first, at most `limit`
    // entries (0: all). The rows are read first and the callback runs with no
    // lock held, so it may call back into the store.
    void for_each(const std::function<void(const UrlHistoryEntry&)>& callback,
                  std::size_t limit = 0) const;
    // Known addresses that begin with `typed`, also after their scheme and
    // after "www." (ignoring ASCII case), most visited first: what the
    // address box offers while the user types.
    std::vector<std::string> suggest(std::string_view typed, std::size_t limit) const;
    bool clear();
    std::int64_t count() const;

  private:
    struct Db;
    enum class OpenResult { Open, Damaged, Failed };
    OpenResult open_locked();
    void set_aside_locked();
    // Runs a failed call again once after a damaged file has been replaced.
    template <typename Fn>
    bool with_retry_locked(Fn&& fn);

    std::string path_;
    mutable std::mutex mutex_;
    std::unique_ptr<Db> db_;
};

}  // namespace platform
