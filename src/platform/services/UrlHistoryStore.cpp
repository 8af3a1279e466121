#include "platform/services/UrlHistoryStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/Holder.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/Process.h"

namespace platform {
namespace {

using Connection = Holder<sqlite3, sqlite3_close_v2>;
using Statement = Holder<sqlite3_stmt, sqlite3_finalize>;

// Leaves a prepared statement ready for its next use, whatever path the
// caller takes out.
class StatementUse {
  public:
    explicit StatementUse(sqlite3_stmt* s) : s_(s) {}
    ~StatementUse() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    sqlite3_stmt* get() const { return s_; }

  private:
    sqlite3_stmt* s_;
};

constexpr const char* kMemoryPath = ":memory:";

// WAL with synchronous=NORMAL keeps every committed visit across a process
// that ends at once (only a power cut can lose the last ones) and makes a
// commit cheap. secure_delete overwrites what clear() removes, since clearing
// the history is a privacy action.
constexpr const char* kSetup =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "PRAGMA secure_delete=ON;"
    "CREATE TABLE IF NOT EXISTS urls("
    " address TEXT PRIMARY KEY NOT NULL,"
    " title TEXT NOT NULL DEFAULT '',"
    " last_visit INTEGER NOT NULL,"
    " visit_count INTEGER NOT NULL DEFAULT 1);"
    "CREATE INDEX IF NOT EXISTS urls_by_visit ON urls(last_visit);";

// ?4 is the number of visits: 1 for a visit, more for visits that waited in
// the queue or rows taken over from a damaged file.
constexpr const char* kRecord =
    "INSERT INTO urls(address, title, last_visit, visit_count) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(address) DO UPDATE SET"
    " title = CASE WHEN excluded.title <> '' THEN excluded.title ELSE urls.title END,"
    " last_visit = MAX(urls.last_visit, excluded.last_visit),"
    " visit_count = urls.visit_count + excluded.visit_count";
constexpr const char* kUpdateTitle = "UPDATE urls SET title = ?2 WHERE address = ?1";
constexpr const char* kRemove = "DELETE FROM urls WHERE address = ?1";
// Ties within one second go to the address recorded last.
constexpr const char* kList =
    "SELECT address, title, last_visit, visit_count FROM urls "
    "ORDER BY last_visit DESC, rowid DESC LIMIT ?1";
// The same order a batch at a time: the rows after (?1, ?2) in it.
constexpr const char* kListAfter =
    "SELECT address, title, last_visit, visit_count, rowid FROM urls "
    "WHERE (last_visit, rowid) < (?1, ?2) "
    "ORDER BY last_visit DESC, rowid DESC LIMIT ?3";
// Addresses that begin with what was typed, with or without their scheme
// and "www.", most visited first.
constexpr const char* kSuggest =
    "SELECT address FROM urls WHERE address LIKE ?1 ESCAPE '\\'"
    " OR substr(address, instr(address, '://') + 3) LIKE ?1 ESCAPE '\\'"
    " OR substr(address, instr(address, '://') + 3) LIKE 'www.' || ?1 ESCAPE '\\'"
    " ORDER BY visit_count DESC, last_visit DESC LIMIT ?2";
constexpr const char* kClear = "DELETE FROM urls";
constexpr const char* kCount = "SELECT count(*) FROM urls";
// IMMEDIATE takes the write lock at once, so a busy database is known before
// anything is written.
constexpr const char* kBegin = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";
// Reads the table in its own order, without the indexes, which may be the
// damaged part.
constexpr const char* kSalvage = "SELECT address, title, last_visit, visit_count FROM urls";

// How long flush() and clear() rest between tries of a busy database.
constexpr std::chrono::milliseconds kRetryStep{10};

// Results that mean the file itself is unusable, as opposed to a busy,
// full or unwritable disk, which a later call may get past.
bool is_damage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Another connection, usually another process, holds the lock.
bool is_busy(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string column_text(sqlite3_stmt* s, int column) {
    const unsigned char* text = sqlite3_column_text(s, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
                : std::string();
}

int bind_text(sqlite3_stmt* s, int index, std::string_view text) {
    return sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
}

// Steps a statement that returns no rows and leaves it ready for reuse.
int run(sqlite3_stmt* s) {
    StatementUse use(s);
    return sqlite3_step(s);
}

// The rows a plain scan of a damaged database still returns, up to the first
// page it cannot read. The connection is its own and only reads; with
// writable_schema it gets past a schema that names pages a cut-off file no
// longer has.
std::vector<UrlHistoryEntry> salvage_rows(const std::string& path) {
    std::vector<UrlHistoryEntry> rows;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Connection conn(raw);
    if (rc != SQLITE_OK) {
        return rows;
    }
    sqlite3_exec(raw, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw, kSalvage, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return rows;
    }
    Statement scan(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        UrlHistoryEntry row{column_text(stmt, 0), column_text(stmt, 1),
                            sqlite3_column_int64(stmt, 2), sqlite3_column_int64(stmt, 3)};
        if (!row.url.empty()) {
            row.visit_count = std::max<std::int64_t>(row.visit_count, 1);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

}  // namespace

struct UrlHistoryStore::Db {
    // Declared first so the statements are finalized before it closes.
    Connection conn;
    Statement record;
    Statement update_title;
    Statement remove;
    Statement list;
    Statement list_after;
    Statement suggest;
    Statement clear;
    Statement count;
    Statement begin;
    Statement commit;
    Statement rollback;
};

namespace {

int step_change(sqlite3_stmt* record, sqlite3_stmt* update_title, std::string_view url,
                std::string_view title, std::int64_t last_visit, std::int64_t visits) {
    if (visits > 0) {
        StatementUse use(record);
        bind_text(record, 1, url);
        bind_text(record, 2, title);
        sqlite3_bind_int64(record, 3, last_visit);
        sqlite3_bind_int64(record, 4, visits);
        return sqlite3_step(record);
    }
    StatementUse use(update_title);
    bind_text(update_title, 1, url);
    bind_text(update_title, 2, title);
    return sqlite3_step(update_title);
}

}  // namespace

UrlHistoryStore::UrlHistoryStore(std::string path) : path_(std::move(path)) {
    {
        std::lock_guard lock(mutex_);
        open_or_replace_locked();
        if (reopen_) {
            wake_writer_locked();
        }
    }
    // Visits still waiting for a busy database get their moment when the
    // window closes, which ends the process at once.
    if (path_ != kMemoryPath) {
        terminate_hook_ = add_terminate_hook([this] { flush(kCloseGrace); });
    }
}

UrlHistoryStore::~UrlHistoryStore() {
    if (terminate_hook_) {
        remove_terminate_hook(terminate_hook_);
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) {
        writer_.join();
    }
    flush(kCloseGrace);
}

std::string UrlHistoryStore::user_path() {
    return program_data_folder() + "/urlhistory.sqlite";
}

UrlHistoryStore& UrlHistoryStore::user() {
    // A private window records its visits in memory only.
    static UrlHistoryStore store([]() -> std::string {
        if (private_browsing()) {
            return ":memory:";
        }
        create_folder_path(program_data_folder(), 0700);
        return user_path();
    }());
    return store;
}

bool UrlHistoryStore::is_open() const {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

// Opens the file and prepares every statement. Only a file that turned out
// to be damaged is worth setting aside; a folder that cannot be written
// leaves the store closed and the file alone.
UrlHistoryStore::OpenResult UrlHistoryStore::open_locked() {
    db_.reset();
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto db = std::make_unique<Db>();
    db->conn.reset(raw);
    if (rc != SQLITE_OK) {
        return is_damage(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(raw, 1);
    // No call waits for a lock another process holds: the UI thread records
    // and suggests, and a busy database is left to the writer thread.
    sqlite3_busy_timeout(raw, 0);
    rc = sqlite3_exec(raw, kSetup, nullptr, nullptr, nullptr);
    const std::pair<Statement*, const char*> statements[] = {
        {&db->record, kRecord},        {&db->update_title, kUpdateTitle},
        {&db->remove, kRemove},        {&db->list, kList},
        {&db->list_after, kListAfter}, {&db->suggest, kSuggest},
        {&db->clear, kClear},          {&db->count, kCount},
        {&db->begin, kBegin},          {&db->commit, kCommit},
        {&db->rollback, kRollback},
    };
    for (const auto& [holder, sql] : statements) {
        if (rc != SQLITE_OK) {
            break;
        }
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v3(raw, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        holder->reset(stmt);
    }
    if (rc != SQLITE_OK) {
        if (is_busy(rc)) {
            return OpenResult::Busy;
        }
        // A table of the same name with other columns is as useless as junk.
        return is_damage(rc) || (rc & 0xff) == SQLITE_ERROR ? OpenResult::Damaged
                                                            : OpenResult::Failed;
    }
    db_ = std::move(db);
    return OpenResult::Open;
}

void UrlHistoryStore::open_or_replace_locked() {
    OpenResult result = open_locked();
    if (result == OpenResult::Damaged) {
        result = path_ != kMemoryPath && replace_damaged_locked() ? OpenResult::Open
                                                                  : OpenResult::Failed;
    }
    reopen_ = result == OpenResult::Busy;
    if (result == OpenResult::Failed) {
        // Nothing can take them any more.
        queue_.clear();
        queued_at_.clear();
    }
}

bool UrlHistoryStore::replace_damaged_locked() {
    // Read before the file moves: its journal belongs to it.
    const std::vector<UrlHistoryEntry> rows = salvage_rows(path_);
    db_.reset();
    const std::string damaged = path_ + ".damaged";
    std::rename(path_.c_str(), damaged.c_str());
    // The journal files belong to the damaged file; a new database must not
    // pick them up.
    delete_file(path_ + "-wal");
    delete_file(path_ + "-shm");
    if (open_locked() != OpenResult::Open) {
        return false;
    }
    if (rows.empty() || run(db_->begin.get()) != SQLITE_DONE) {
        return true;
    }
    for (const UrlHistoryEntry& row : rows) {
        step_change(db_->record.get(), db_->update_title.get(), row.url, row.title, row.last_visit,
                    row.visit_count);
    }
    if (run(db_->commit.get()) != SQLITE_DONE) {
        run(db_->rollback.get());
    }
    return true;
}

template <typename Fn>
UrlHistoryStore::Outcome UrlHistoryStore::with_recovery_locked(Fn&& fn) {
    if (!db_) {
        return reopen_ ? Outcome::Busy : Outcome::Failed;
    }
    int rc = fn(*db_);
    if (is_damage(rc) && path_ != kMemoryPath) {
        if (!replace_damaged_locked()) {
            return Outcome::Failed;
        }
        rc = fn(*db_);
    }
    if (rc == SQLITE_DONE || rc == SQLITE_OK) {
        return Outcome::Done;
    }
    return is_busy(rc) ? Outcome::Busy : Outcome::Failed;
}

UrlHistoryStore::Outcome UrlHistoryStore::apply_locked(const Change& change) {
    return with_recovery_locked([&](Db& db) {
        return step_change(db.record.get(), db.update_title.get(), change.url, change.title,
                           change.last_visit, change.visits);
    });
}

void UrlHistoryStore::enqueue_locked(Change change) {
    auto found = queued_at_.find(change.url);
    if (found == queued_at_.end()) {
        queued_at_.emplace(change.url, queue_.size());
        queue_.push_back(std::move(change));
        return;
    }
    // The same result as committing the two one after the other.
    Change& queued = queue_[found->second];
    queued.visits += change.visits;
    queued.last_visit = std::max(queued.last_visit, change.last_visit);
    if (!change.title.empty()) {
        queued.title = std::move(change.title);
    }
}

UrlHistoryStore::Outcome UrlHistoryStore::drain_locked() {
    if (queue_.empty()) {
        return Outcome::Done;
    }
    const Outcome outcome = with_recovery_locked([&](Db& db) {
        int rc = run(db.begin.get());
        if (rc != SQLITE_DONE) {
            return rc;
        }
        for (const Change& change : queue_) {
            rc = step_change(db.record.get(), db.update_title.get(), change.url, change.title,
                             change.last_visit, change.visits);
            if (rc != SQLITE_DONE) {
                break;
            }
        }
        if (rc == SQLITE_DONE) {
            rc = run(db.commit.get());
        }
        if (rc != SQLITE_DONE) {
            run(db.rollback.get());
        }
        return rc;
    });
    if (outcome != Outcome::Busy) {
        queue_.clear();
        queued_at_.clear();
    }
    return outcome;
}

UrlHistoryStore::Outcome UrlHistoryStore::clear_locked() {
    const Outcome outcome = with_recovery_locked([](Db& db) { return run(db.clear.get()); });
    if (outcome == Outcome::Done) {
        // The removed rows must not linger in the write-ahead log either.
        sqlite3_wal_checkpoint_v2(db_->conn.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                  nullptr);
    }
    if (outcome != Outcome::Busy) {
        clear_pending_ = false;
    }
    return outcome;
}

bool UrlHistoryStore::catch_up_locked() {
    if (!db_ && reopen_) {
        open_or_replace_locked();
    }
    // Visits recorded after a clear must outlive it.
    if (clear_pending_ && clear_locked() == Outcome::Busy) {
        return false;
    }
    drain_locked();
    return queue_.empty();
}

bool UrlHistoryStore::has_work_locked() const {
    return (!db_ && reopen_) || !queue_.empty() || clear_pending_;
}

void UrlHistoryStore::wake_writer_locked() {
    if (!writer_.joinable()) {
        try {
            writer_ = std::thread(&UrlHistoryStore::writer_loop, this);
        } catch (const std::system_error&) {
            // The next write, or the flush at close, tries again.
            return;
        }
    }
    wake_.notify_one();
}

void UrlHistoryStore::writer_loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!has_work_locked()) {
            wake_.wait(lock, [this] { return stopping_ || has_work_locked(); });
            continue;
        }
        // Whoever queued the work has just tried; the lock is released only
        // for the wait, so a record() on the UI thread never waits for it.
        wake_.wait_for(lock, kRetryInterval, [this] { return stopping_; });
        if (!stopping_) {
            catch_up_locked();
        }
    }
}

bool UrlHistoryStore::record(std::string_view url, std::string_view title, std::int64_t time) {
    if (url.empty()) {
        return false;
    }
    return write(Change{std::string(url), std::string(title), time, 1});
}

bool UrlHistoryStore::record_many(const std::vector<UrlHistoryEntry>& visits) {
    std::lock_guard lock(mutex_);
    if (!db_ && !reopen_) {
        return false;
    }
    for (const UrlHistoryEntry& visit : visits) {
        if (!visit.url.empty()) {
            enqueue_locked(Change{visit.url, visit.title, visit.last_visit, 1});
        }
    }
    // A pending clear goes first, as it would before each visit.
    if (db_ && (!clear_pending_ || clear_locked() != Outcome::Busy)) {
        const Outcome outcome = drain_locked();
        if (outcome != Outcome::Busy) {
            return outcome == Outcome::Done;
        }
    }
    wake_writer_locked();
    return true;
}

bool UrlHistoryStore::update_title(std::string_view url, std::string_view title) {
    if (url.empty() || title.empty()) {
        return false;
    }
    return write(Change{std::string(url), std::string(title), 0, 0});
}

bool UrlHistoryStore::remove(std::string_view url) {
    if (url.empty()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    // The pending clear takes the row with it; without a database there is
    // no row to take.
    const bool removed =
        clear_pending_ || (!db_ && !reopen_) || with_recovery_locked([&](Db& db) {
                                                    StatementUse use(db.remove.get());
                                                    bind_text(use.get(), 1, url);
                                                    return sqlite3_step(use.get());
                                                }) == Outcome::Done;
    // A queued visit of the address would bring the row back; one that
    // stays because the row did is committed as it would have been.
    auto found = queued_at_.find(std::string(url));
    if (removed && found != queued_at_.end()) {
        queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(found->second));
        queued_at_.clear();
        for (std::size_t i = 0; i < queue_.size(); ++i) {
            queued_at_.emplace(queue_[i].url, i);
        }
    }
    return removed;
}

bool UrlHistoryStore::write(Change change) {
    std::lock_guard lock(mutex_);
    if (!db_ && !reopen_) {
        return false;
    }
    if (db_ && queue_.empty() && !clear_pending_) {
        const Outcome outcome = apply_locked(change);
        if (outcome != Outcome::Busy) {
            return outcome == Outcome::Done;
        }
        enqueue_locked(std::move(change));
    } else {
        // Queued changes go first, so that an older title never ends up
        // over a newer one, and a pending clear before them; the database
        // may well answer again by now.
        enqueue_locked(std::move(change));
        if (!clear_pending_ || clear_locked() != Outcome::Busy) {
            const Outcome outcome = drain_locked();
            if (outcome != Outcome::Busy) {
                return outcome == Outcome::Done;
            }
        }
    }
    wake_writer_locked();
    return true;
}

void UrlHistoryStore::for_each(const std::function<void(const UrlHistoryEntry&)>& callback,
                               std::size_t limit) const {
    std::vector<UrlHistoryEntry> rows;
    {
        std::lock_guard lock(mutex_);
        if (!db_) {
            return;
        }
        StatementUse use(db_->list.get());
        // A negative limit is SQLite's "no limit".
        sqlite3_bind_int64(use.get(), 1, limit ? static_cast<sqlite3_int64>(limit) : -1);
        while (sqlite3_step(use.get()) == SQLITE_ROW) {
            rows.push_back(UrlHistoryEntry{column_text(use.get(), 0), column_text(use.get(), 1),
                                           sqlite3_column_int64(use.get(), 2),
                                           sqlite3_column_int64(use.get(), 3)});
        }
    }
    for (const auto& row : rows) {
        callback(row);
    }
}

bool UrlHistoryStore::read_in_batches(
    std::size_t batch, const std::function<void(std::vector<UrlHistoryEntry>&)>& callback) const {
    batch = std::max<std::size_t>(batch, 1);
    // Past every row: the first batch starts at the newest.
    std::int64_t after_visit = std::numeric_limits<std::int64_t>::max();
    std::int64_t after_row = std::numeric_limits<std::int64_t>::max();
    for (;;) {
        std::vector<UrlHistoryEntry> rows;
        int rc = SQLITE_DONE;
        {
            std::lock_guard lock(mutex_);
            if (!db_) {
                return false;
            }
            StatementUse use(db_->list_after.get());
            sqlite3_bind_int64(use.get(), 1, after_visit);
            sqlite3_bind_int64(use.get(), 2, after_row);
            sqlite3_bind_int64(use.get(), 3, static_cast<sqlite3_int64>(batch));
            rows.reserve(batch);
            while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) {
                rows.push_back(UrlHistoryEntry{column_text(use.get(), 0), column_text(use.get(), 1),
                                               sqlite3_column_int64(use.get(), 2),
                                               sqlite3_column_int64(use.get(), 3)});
                after_visit = sqlite3_column_int64(use.get(), 2);
                after_row = sqlite3_column_int64(use.get(), 4);
            }
        }
        const bool last = rows.size() < batch;
        if (!rows.empty()) {
            callback(rows);
        }
        if (rc != SQLITE_DONE) {
            return false;
        }
        if (last) {
            return true;
        }
    }
}

std::vector<std::string> UrlHistoryStore::suggest(std::string_view typed, std::size_t limit) const {
    std::vector<std::string> found;
    if (typed.empty() || limit == 0) {
        return found;
    }
    // The typed text is matched literally: its own % and _ are escaped.
    std::string pattern;
    for (char c : typed) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    pattern += '%';
    std::lock_guard lock(mutex_);
    if (!db_) {
        return found;
    }
    StatementUse use(db_->suggest.get());
    bind_text(use.get(), 1, pattern);
    sqlite3_bind_int64(use.get(), 2, static_cast<sqlite3_int64>(limit));
    while (sqlite3_step(use.get()) == SQLITE_ROW) {
        found.push_back(column_text(use.get(), 0));
    }
    return found;
}

bool UrlHistoryStore::clear() {
    const auto deadline = std::chrono::steady_clock::now() + kClearPatience;
    std::unique_lock lock(mutex_);
    // Visits made before the clear go with it, also those still queued.
    queue_.clear();
    queued_at_.clear();
    clear_pending_ = true;
    for (;;) {
        if (!db_ && reopen_) {
            open_or_replace_locked();
        }
        const Outcome outcome = clear_locked();
        if (outcome != Outcome::Busy) {
            return outcome == Outcome::Done;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            wake_writer_locked();
            return false;
        }
        lock.unlock();
        std::this_thread::sleep_for(kRetryStep);
        lock.lock();
    }
}

bool UrlHistoryStore::clear_pending() const {
    std::lock_guard lock(mutex_);
    return clear_pending_;
}

std::int64_t UrlHistoryStore::count() const {
    std::lock_guard lock(mutex_);
    if (!db_) {
        return 0;
    }
    StatementUse use(db_->count.get());
    return sqlite3_step(use.get()) == SQLITE_ROW ? sqlite3_column_int64(use.get(), 0) : 0;
}

std::size_t UrlHistoryStore::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool UrlHistoryStore::flush(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (catch_up_locked()) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline || (!db_ && !reopen_)) {
            return false;
        }
        lock.unlock();
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kRetryStep, deadline - now));
        lock.lock();
    }
}

}  // namespace platform
