#pragma once
// The engine's URL history: every committed top-level navigation (address,
// title, last visit) in an SQLite database of our own. It feeds the address
// box's completion and is cleared with the browsing records. One object owns
// the connection; it may be read from a worker thread while the UI thread
// records.
//
// No call made on the UI thread waits for the database. A visit is committed
// when it is recorded whenever the database answers, so a process that ends
// at once loses none. While another process holds the database, visits wait
// in a queue that the store's writer thread commits as soon as the database
// answers again; the queue is given up to kCloseGrace when the store is
// destroyed or the process is ended with terminate_process().
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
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
    static constexpr std::chrono::milliseconds kCloseGrace{200};
    // How often the writer tries a database that another process holds.
    static constexpr std::chrono::milliseconds kRetryInterval{100};
    // How long clear() keeps trying a database that another process holds.
    static constexpr std::chrono::milliseconds kClearPatience{2000};

    // Opens (or creates) the database at `path`; ":memory:" keeps it in
    // memory. A file that is not a usable database is renamed aside to
    // `path` + ".damaged" and a new one is started with every row that can
    // still be read from it. A file another process holds is opened by the
    // writer thread as soon as it is free.
    explicit UrlHistoryStore(std::string path);
    ~UrlHistoryStore();
    UrlHistoryStore(const UrlHistoryStore&) = delete;
    UrlHistoryStore& operator=(const UrlHistoryStore&) = delete;

    // The store of this user: $XDG_DATA_HOME/tarnel/urlhistory.sqlite, its
    // folder created (mode 0700) when missing.
    static UrlHistoryStore& user();
    static std::string user_path();

    const std::string& path() const { return path_; }
    // False while no database is open: not yet, when another process held
    // the file at start, or never, when not even a new one could be made
    // (every call then does nothing).
    bool is_open() const;

    // Records a visit: a new address gets a row, a known one its visit
    // counted, the newer of the two times, and the title unless `title` is
    // empty. True when the visit was committed or queued for a busy
    // database; empty addresses are refused.
    bool record(std::string_view url, std::string_view title, std::int64_t time);
    // Records many visits in one transaction, as record() records each
    // (empty addresses left out): what another browser's history brings.
    // True when they were committed or queued for a busy database.
    bool record_many(const std::vector<UrlHistoryEntry>& visits);
    // Sets the title of a known address; an empty title changes nothing.
    // Queued like a visit while the database is busy.
    bool update_title(std::string_view url, std::string_view title);
    // Removes the address's row and any change of it still queued. False when
    // the row may still be there: a database another process holds, or one
    // that refused the change (the person is told, rather than shown a
    // removal that comes back at the next start).
    bool remove(std::string_view url);
    // Calls `callback` for each entry, newest visit first, at most `limit`
    // entries (0: all). The rows are read first and the callback runs with no
    // lock held, so it may call back into the store. Nothing while another
    // process keeps the database from being read.
    void for_each(const std::function<void(const UrlHistoryEntry&)>& callback,
                  std::size_t limit = 0) const;
    // Known addresses that begin with `typed`, also after their scheme and
    // after "www." (ignoring ASCII case), most visited first: what the
    // address box offers while the user types. Nothing, at once, while the
    // database cannot be read.
    std::vector<std::string> suggest(std::string_view typed, std::size_t limit) const;
    // Reads every entry, newest visit first, `batch` at a time: the store is
    // held for one batch only, so visits recorded meanwhile never wait for
    // the whole read, and `callback` runs with no lock held. An address
    // visited again during the read is newer than where the read has got to
    // and is not read again. False when the read was cut short (no database,
    // another process keeping it from being read, a damaged file); the
    // batches already handed over stand.
    bool read_in_batches(std::size_t batch,
                         const std::function<void(std::vector<UrlHistoryEntry>&)>& callback) const;
    // Empties the store, queued visits included. Waits up to kClearPatience
    // for a database another process holds, so it is called off the UI
    // thread. False when it is not emptied yet: a clear refused by a busy
    // database stays with the writer thread, which carries it out as soon as
    // the database answers, before any visit recorded after this call; one
    // that failed otherwise is given up.
    bool clear();
    // True while a clear waits for a busy database.
    bool clear_pending() const;
    std::int64_t count() const;

    // Visits and title changes waiting for a busy database.
    std::size_t queued() const;
    // Commits what is queued, trying a busy database for up to `patience`.
    // True when nothing is left queued.
    bool flush(std::chrono::milliseconds patience);

  private:
    struct Db;
    // What a visit (visits > 0) or a title change (visits == 0) asks of the
    // database; queued changes of one address are merged into one.
    struct Change {
        std::string url;
        std::string title;
        std::int64_t last_visit = 0;
        std::int64_t visits = 0;
    };
    enum class OpenResult { Open, Damaged, Busy, Failed };
    enum class Outcome { Done, Busy, Failed };

    OpenResult open_locked();
    // Opens the file, replacing it when it is damaged; records whether a
    // later attempt is worth making.
    void open_or_replace_locked();
    // Sets the damaged file aside and starts a new one holding the rows a
    // plain scan of the old one still returns. True when the new one is open.
    bool replace_damaged_locked();
    // Runs `fn` and, after a damaged file has been replaced, once more.
    template <typename Fn>
    Outcome with_recovery_locked(Fn&& fn);
    bool write(Change change);
    Outcome apply_locked(const Change& change);
    void enqueue_locked(Change change);
    // Commits the queue in one transaction without waiting. The queue is
    // kept only while the database is busy; one that refuses the writes for
    // another reason loses them, as a direct write would.
    Outcome drain_locked();
    // Empties the table and its write-ahead log without waiting; ends a
    // pending clear unless the database was busy.
    Outcome clear_locked();
    // One step of the writer: reopens a database that was busy at start,
    // carries out a pending clear and commits the queue. True when nothing is left queued.
    bool catch_up_locked();
    bool has_work_locked() const;
    void wake_writer_locked();
    void writer_loop();

    std::string path_;
    mutable std::mutex mutex_;
    std::unique_ptr<Db> db_;
    // Set while the database could not be opened because another process
    // held it.
    bool reopen_ = false;
    // A clear the database was too busy to take; it goes before the queue.
    bool clear_pending_ = false;
    // Oldest first, one entry per address.
    std::vector<Change> queue_;
    std::unordered_map<std::string, std::size_t> queued_at_;
    bool stopping_ = false;
    std::condition_variable wake_;
    std::thread writer_;
    int terminate_hook_ = 0;
};

}  // namespace platform
