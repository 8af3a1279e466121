#pragma once
// Another program's hold on an SQLite file, as a second browser or a database
// tool keeps it: a write transaction left open, which stops writers while
// readers of a WAL database go on, or an exclusive lock, which stops readers
// as well but can only be taken while no other connection has the file open.
// Only the test programs that include this link SQLite.
#include <sqlite3.h>

#include <string>

namespace test_support {

class HeldDatabase {
  public:
    enum class Hold { Write, Exclusive };

    HeldDatabase(const std::string& path, Hold hold) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            release();
            return;
        }
        // In exclusive mode a WAL database keeps the lock of the first
        // transaction until the connection closes.
        const char* sql = hold == Hold::Write
                              ? "BEGIN IMMEDIATE"
                              : "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT";
        held_ = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!held_) {
            release();
        }
    }
    ~HeldDatabase() { release(); }
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;

    bool held() const { return held_; }

    void release() {
        if (db_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
        held_ = false;
    }

  private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

}  // namespace test_support
