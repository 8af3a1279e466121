#include "platform/UrlHistoryStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"

namespace platform {
namespace {

struct CloseConnection {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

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

constexpr const char* kRecord =
    "INSERT INTO urls(address, title, last_visit, visit_count) VALUES(?1, ?2, ?3, 1) "
    "ON CONFLICT(address) DO UPDATE SET"
    " title = CASE WHEN excluded.title <> '' THEN excluded.title ELSE urls.title END,"
    " last_visit = MAX(urls.last_visit, excluded.last_visit),"
    " visit_count = urls.visit_count + 1";
constexpr const char* kUpdateTitle = "UPDATE urls SET title = ?2 WHERE address = ?1";
// Ties within one second go to the address recorded last.
constexpr const char* kList =
    "SELECT address, title, last_visit, visit_count FROM urls "
    "ORDER BY last_visit DESC, rowid DESC LIMIT ?1";
// Addresses that begin with what was typed, with or without their scheme
// and "www.", most visited first.
constexpr const char* kSuggest =
    "SELECT address FROM urls WHERE address LIKE ?1 ESCAPE '\\'"
    " OR substr(address, instr(address, '://') + 3) LIKE ?1 ESCAPE '\\'"
    " OR substr(address, instr(address, '://') + 3) LIKE 'www.' || ?1 ESCAPE '\\'"
    " ORDER BY visit_count DESC, last_visit DESC LIMIT ?2";
constexpr const char* kClear = "DELETE FROM urls";
constexpr const char* kCount = "SELECT count(*) FROM urls";

// Results that mean the file itself is unusable, as opposed to a busy,
// full or unwritable disk, which a later call may get past.
bool is_damage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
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

}  // namespace

struct UrlHistoryStore::Db {
    // Declared first so the statements are finalized before it closes.
    Connection conn;
    Statement record;
    Statement update_title;
    Statement list;
    Statement suggest;
    Statement clear;
    Statement count;
};

UrlHistoryStore::UrlHistoryStore(std::string path) : path_(std::move(path)) {
    std::lock_guard lock(mutex_);
    if (open_locked() == OpenResult::Damaged && path_ != kMemoryPath) {
        set_aside_locked();
        open_locked();
    }
}

UrlHistoryStore::~UrlHistoryStore() = default;

std::string UrlHistoryStore::user_path() {
    return data_home() + "/tarnel/urlhistory.sqlite";
}

UrlHistoryStore& UrlHistoryStore::user() {
    static UrlHistoryStore store([] {
        create_folder_path(data_home() + "/tarnel", 0700);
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
    // A second instance of the browser may hold the write lock for a moment.
    sqlite3_busy_timeout(raw, 2000);
    rc = sqlite3_exec(raw, kSetup, nullptr, nullptr, nullptr);
    const std::pair<Statement*, const char*> statements[] = {
        {&db->record, kRecord}, {&db->update_title, kUpdateTitle},
        {&db->list, kList},     {&db->suggest, kSuggest},
        {&db->clear, kClear},   {&db->count, kCount},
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
        // A table of the same name with other columns is as useless as junk.
        return is_damage(rc) || (rc & 0xff) == SQLITE_ERROR ? OpenResult::Damaged
                                                            : OpenResult::Failed;
    }
    db_ = std::move(db);
    return OpenResult::Open;
}

void UrlHistoryStore::set_aside_locked() {
    db_.reset();
    const std::string damaged = path_ + ".damaged";
    std::rename(path_.c_str(), damaged.c_str());
    // The journal files belong to the damaged file; a new database must not
    // pick them up.
    delete_file(path_ + "-wal");
    delete_file(path_ + "-shm");
}

template <typename Fn>
bool UrlHistoryStore::with_retry_locked(Fn&& fn) {
    if (!db_) {
        return false;
    }
    int rc = fn(*db_);
    if (is_damage(rc) && path_ != kMemoryPath) {
        set_aside_locked();
        if (open_locked() == OpenResult::Open) {
            rc = fn(*db_);
        }
    }
    return rc == SQLITE_DONE || rc == SQLITE_OK;
}

bool UrlHistoryStore::record(std::string_view url, std::string_view title, std::int64_t time) {
    if (url.empty()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    return with_retry_locked([&](Db& db) {
        StatementUse use(db.record.get());
        bind_text(use.get(), 1, url);
        bind_text(use.get(), 2, title);
        sqlite3_bind_int64(use.get(), 3, time);
        return sqlite3_step(use.get());
    });
}

bool UrlHistoryStore::update_title(std::string_view url, std::string_view title) {
    if (url.empty() || title.empty()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    return with_retry_locked([&](Db& db) {
        StatementUse use(db.update_title.get());
        bind_text(use.get(), 1, url);
        bind_text(use.get(), 2, title);
        return sqlite3_step(use.get());
    });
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
    std::lock_guard lock(mutex_);
    bool ok = with_retry_locked([](Db& db) {
        StatementUse use(db.clear.get());
        return sqlite3_step(use.get());
    });
    if (ok && db_) {
        // The removed rows must not linger in the write-ahead log either.
        sqlite3_wal_checkpoint_v2(db_->conn.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                  nullptr);
    }
    return ok;
}

std::int64_t UrlHistoryStore::count() const {
    std::lock_guard lock(mutex_);
    if (!db_) {
        return 0;
    }
    StatementUse use(db_->count.get());
    return sqlite3_step(use.get()) == SQLITE_ROW ? sqlite3_column_int64(use.get(), 0) : 0;
}

}  // namespace platform
