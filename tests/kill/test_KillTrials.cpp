// The stores the browser writes, driven through their real write paths in a
// child process that is killed at a random moment, a full disk, and a data
// folder the browser may not write. After every kill each file must parse
// and hold every entry the writer had reported done, and no temporary file
// may pile up; a refused write leaves the old files whole, says so, and the
// process goes on.
//
// Every run prints its seed and the times it measured; the kill points are
// drawn from the seed as fractions of those times, and TARNEL_KILL_SEED
// repeats them. TARNEL_KILL_TRIALS sets the trials per store for the long
// run by hand (scripts/kill-trials.sh).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <glib.h>
#include <grp.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/CURLRecords.h"
#include "common/ProfileKeys.h"
#include "common/Settings.h"
#include "platform/core/Files.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryStore.h"
#include "platform/services/MimeApps.h"
#include "platform/services/UrlHistoryStore.h"
#include "records/BookmarkPage.h"

#include "tests/support/core/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// What a store holds, one line per entry, as the browser reads it back.
using State = std::vector<std::string>;

// One store the browser writes. The child side (open, step) runs in the
// process that is killed; the parent side (seed, read, apply) knows what
// the files must hold.
class Writer {
  public:
    // The store's one file is `file_name` in the folder; `seed_text` is what
    // an earlier run or another program left in it.
    Writer(const char* name, const char* file_name, std::string seed_text = {})
        : name_(name), file_name_(file_name), seed_text_(std::move(seed_text)) {}
    virtual ~Writer() = default;
    const char* name() const { return name_; }
    std::string file(const std::string& folder) const { return folder + "/" + file_name_; }
    // Puts the store's first contents into `folder`.
    virtual void seed(const std::string& folder) {
        test_support::write_bytes(file(folder), seed_text_);
    }
    // What the browser does before its first write: load the list, open the
    // store.
    virtual void open(const std::string& folder) { file_ = file(folder); }
    // Step `i` of trial `trial`; true once the writer said it succeeded.
    virtual bool step(int trial, int i) = 0;
    // What the files hold, read as the browser reads them; false when a
    // file does not parse.
    virtual bool read(const std::string& folder, State& state) = 0;
    // `state` as step `i` of trial `trial` leaves it.
    virtual void apply(State& state, int trial, int i) = 0;
    // False for a writer that has no way to say it failed.
    virtual bool reports_failure() const { return true; }

    // Added to every value written, so that a write can be made larger
    // than what the disk still takes.
    std::string padding;

  protected:
    // The file, in the child.
    std::string file_;

  private:
    const char* name_;
    const char* file_name_;
    std::string seed_text_;
};

std::string step_text(int trial, int i) {
    return std::to_string(trial) + "-" + std::to_string(i);
}

// The typed addresses, newest first, as the address box writes them.
class TypedAddresses : public Writer {
  public:
    TypedAddresses()
        : Writer("typed addresses", "Input.ini",
                 "; kept\r\n[URLS]\r\nCOUNT=1\r\nNO0=http://seed.test/\r\n") {}
    void open(const std::string& folder) override {
        Writer::open(folder);
        for (auto& entry :
             platform::profile_read_list(profile::kTypedUrls, profile::kValueChars, file_)) {
            urls_.push_back(entry.values.front());
        }
    }
    bool step(int trial, int i) override {
        urls_.insert(urls_.begin(), address(trial, i) + padding);
        std::vector<std::vector<std::string>> rows;
        for (const std::string& url : urls_) {
            rows.push_back({url});
        }
        return platform::profile_write_list(profile::kTypedUrls, rows, file_);
    }
    bool read(const std::string& folder, State& state) override {
        state.clear();
        std::string raw;
        if (!platform::read_file(file(folder), raw)) {
            return false;
        }
        for (auto& entry :
             platform::profile_read_list(profile::kTypedUrls, profile::kValueChars, file(folder))) {
            state.push_back(entry.values.front());
        }
        state.push_back(raw.starts_with("; kept\r\n") ? "comment kept" : "comment lost");
        return true;
    }
    void apply(State& state, int trial, int i) override {
        state.insert(state.begin(), address(trial, i));
    }

  private:
    static std::string address(int trial, int i) {
        return "http://t" + step_text(trial, i) + ".test/";
    }
    std::vector<std::string> urls_;
};

// The bookmarks, added as the add-bookmark dialog adds them.
class Bookmarks : public Writer {
  public:
    Bookmarks()
        : Writer("bookmarks", "bookmark.ini",
                 "[URLS]\nCOUNT=1\nNO0URL=http://seed.test/\nNO0Title=种子\n") {}
    void open(const std::string& folder) override {
        Writer::open(folder);
        LoadBookmarkFile(records_, file_);
    }
    bool step(int trial, int i) override {
        // A new address was not in the list before; there is no other
        // answer to have.
        int error = 0;
        return AddBookmark(address(trial, i), title(trial, i) + padding, records_, file_, &error) ==
                   -1 &&
               error == 0;
    }
    bool read(const std::string& folder, State& state) override {
        state.clear();
        if (!platform::file_exists(file(folder))) {
            return false;
        }
        CURLRecords records;
        LoadBookmarkFile(records, file(folder));
        for (const CURLItem& item : records.m_arrBookmarks) {
            state.push_back(item.m_strURL + "\t" + item.m_strTitle);
        }
        return true;
    }
    void apply(State& state, int trial, int i) override {
        state.insert(state.begin(), address(trial, i) + "\t" + title(trial, i));
    }

  private:
    static std::string address(int trial, int i) {
        return "http://b" + step_text(trial, i) + ".test/?a=1&b=2";
    }
    // Blanks and quotes at the ends, which the reader would take off unless
    // the writer quotes them.
    static std::string title(int trial, int i) { return " \"书签 " + step_text(trial, i) + "\" "; }
    CURLRecords records_;
};

// The settings of config.ini, each written when it changes.
class ConfigSettings : public Writer {
  public:
    ConfigSettings()
        : Writer("settings", "config.ini",
                 "[TOOLS]\nINFORBAR=1\nSETDEFWND=1\n[OTHER]\nkept=yes\n") {}
    bool step(int trial, int i) override {
        const Key& key = kKeys[i % kKeys.size()];
        return platform::profile_write_string(key.section, key.name, step_text(trial, i) + padding,
                                              file_);
    }
    bool read(const std::string& folder, State& state) override {
        state.clear();
        if (!platform::file_exists(file(folder))) {
            return false;
        }
        for (const Key& key : kKeys) {
            state.push_back(platform::profile_get_string(key.section, key.name, "<none>",
                                                         profile::kValueChars, file(folder)));
        }
        state.push_back(platform::profile_get_string("OTHER", "kept", "<none>", 100, file(folder)));
        return true;
    }
    void apply(State& state, int trial, int i) override {
        state[i % kKeys.size()] = step_text(trial, i);
    }

  private:
    struct Key {
        std::string_view section;
        std::string_view name;
    };
    static constexpr std::array<Key, 3> kKeys{{{profile::kToolsSection, profile::kInfoBarKey},
                                               {profile::kToolsSection, profile::kSetDefaultKey},
                                               {profile::kSearchSection, profile::kEngineKey}}};
};

// Values of the registry store, with the characters it escapes.
class RegistryValues : public Writer {
  public:
    RegistryValues()
        : Writer("registry values", "registry.ini",
                 "[" + std::string(settings::kSettingsKey) + "]\nHomePage=http://127.0.0.1:9/\n") {}
    void open(const std::string& folder) override {
        store_ = std::make_unique<platform::RegistryStore>(file(folder));
    }
    bool step(int trial, int i) override {
        return store_->set_value(settings::kSettingsKey, value_name(i), value(trial, i) + padding);
    }
    bool read(const std::string& folder, State& state) override {
        state.clear();
        if (!platform::file_exists(file(folder))) {
            return false;
        }
        platform::RegistryStore store(file(folder));
        for (int i = 0; i < kNames; ++i) {
            state.push_back(store.get_value(settings::kSettingsKey, value_name(i)).value_or("-"));
        }
        state.push_back(store.get_value(settings::kSettingsKey, "HomePage").value_or("-"));
        return true;
    }
    void apply(State& state, int trial, int i) override { state[i % kNames] = value(trial, i); }

  private:
    static constexpr int kNames = 4;
    static std::string value_name(int i) { return "Value" + std::to_string(i % kNames); }
    static std::string value(int trial, int i) {
        return "a\\b\nc\r" + step_text(trial, i) + std::string(1, '\0') + "end";
    }
    std::unique_ptr<platform::RegistryStore> store_;
};

// Visits recorded in the history store; every third one revisits an
// address, which counts the visit and keeps its title.
class HistoryVisits : public Writer {
  public:
    HistoryVisits() : Writer("history store", "urlhistory.sqlite") {}
    void seed(const std::string& folder) override {
        // The file is a database only the store itself can make; an earlier
        // run ends at once, as the browser does.
        const pid_t child = ::fork();
        if (child == 0) {
            auto* store = new platform::UrlHistoryStore(file(folder));
            _exit(store->record(kAgain, "再来", 1) ? 0 : 3);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    void open(const std::string& folder) override {
        // Never closed: the process is killed.
        store_ = new platform::UrlHistoryStore(file(folder));
    }
    bool step(int trial, int i) override {
        const Visit v = visit(trial, i);
        return store_->record(v.url, v.title + padding, v.time) && store_->queued() == 0;
    }
    bool read(const std::string& folder, State& state) override {
        state.clear();
        if (!integrity_ok(file(folder))) {
            return false;
        }
        platform::UrlHistoryStore store(file(folder));
        if (!store.is_open() || platform::file_exists(file(folder) + ".damaged")) {
            return false;
        }
        store.for_each([&](const platform::UrlHistoryEntry& e) {
            state.push_back(e.url + "|" + e.title + "|" + std::to_string(e.last_visit) + "|" +
                            std::to_string(e.visit_count));
        });
        std::sort(state.begin(), state.end());
        return true;
    }
    void apply(State& state, int trial, int i) override {
        const Visit v = visit(trial, i);
        for (std::string& row : state) {
            if (row.starts_with(v.url + "|")) {
                const auto fields = split(row);
                row = v.url + "|" + (v.title.empty() ? fields[1] : v.title) + "|" +
                      std::to_string(std::max<std::int64_t>(std::stoll(fields[2]), v.time)) + "|" +
                      std::to_string(std::stoll(fields[3]) + 1);
                std::sort(state.begin(), state.end());
                return;
            }
        }
        state.push_back(v.url + "|" + v.title + "|" + std::to_string(v.time) + "|1");
        std::sort(state.begin(), state.end());
    }

  private:
    static constexpr const char* kAgain = "http://again.test/";
    struct Visit {
        std::string url;
        std::string title;
        std::int64_t time;
    };
    static Visit visit(int trial, int i) {
        const std::int64_t time = 1000000 + std::int64_t{trial} * 100000 + i;
        if (i % 3 == 2) {
            return {kAgain, "", time};
        }
        return {"http://h" + step_text(trial, i) + ".test/", "访问 " + step_text(trial, i), time};
    }
    static std::vector<std::string> split(const std::string& row) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t bar = row.find('|'); bar != std::string::npos;
             start = bar + 1, bar = row.find('|', start)) {
            fields.push_back(row.substr(start, bar - start));
        }
        fields.push_back(row.substr(start));
        return fields;
    }
    static bool integrity_ok(const std::string& path) {
        sqlite3* db = nullptr;
        bool ok = false;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            ok = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
                 sqlite3_step(s) == SQLITE_ROW &&
                 std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "ok";
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return ok;
    }
    platform::UrlHistoryStore* store_ = nullptr;
};

// The default-application registration in the user's mimeapps.list.
class MimeAppsRegistration : public Writer {
  public:
    MimeAppsRegistration()
        : Writer("mimeapps.list", "mimeapps.list",
                 "# the desktop's\n[Default Applications]\ntext/html=other.desktop;\n\n"
                 "[Added Associations]\ntext/html=other.desktop;\n") {}
    bool step(int trial, int i) override {
        std::string text;
        if (platform::file_exists(file_) && !platform::read_file(file_, text)) {
            return false;
        }
        return platform::write_file_through_links(file_, edited(text, trial, i) + padding);
    }
    bool read(const std::string& folder, State& state) override {
        state.clear();
        std::string text;
        if (!platform::read_file(file(folder), text)) {
            return false;
        }
        GKeyFile* parsed = g_key_file_new();
        const bool ok = g_key_file_load_from_data(parsed, text.data(), text.size(),
                                                  G_KEY_FILE_KEEP_COMMENTS, nullptr);
        g_key_file_free(parsed);
        state.push_back(text);
        return ok;
    }
    void apply(State& state, int trial, int i) override { state[0] = edited(state[0], trial, i); }

  private:
    static std::string edited(const std::string& text, int trial, int i) {
        static const char* const kTypes[] = {"text/html", "x-scheme-handler/http",
                                             "x-scheme-handler/https", "application/xhtml+xml"};
        const std::string id = (trial + i) % 2 == 0 ? "tarnel.desktop" : "other.desktop";
        return platform::edit_mimeapps(text, {kTypes[i % 4]}, id);
    }
};

struct WriterKind {
    const char* test_name;
    std::function<std::unique_ptr<Writer>()> make;
};

const std::vector<WriterKind>& writers() {
    static const std::vector<WriterKind> all = {
        {"TypedAddresses", [] { return std::make_unique<TypedAddresses>(); }},
        {"Bookmarks", [] { return std::make_unique<Bookmarks>(); }},
        {"Settings", [] { return std::make_unique<ConfigSettings>(); }},
        {"RegistryValues", [] { return std::make_unique<RegistryValues>(); }},
        {"History", [] { return std::make_unique<HistoryVisits>(); }},
        {"MimeApps", [] { return std::make_unique<MimeAppsRegistration>(); }},
    };
    return all;
}

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && text[0] != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

std::uint64_t run_seed() {
    static const std::uint64_t seed = env_number("TARNEL_KILL_SEED", std::random_device{}());
    return seed;
}

// A state carried through a pipe: one entry a line, with its breaks and
// backslashes escaped.
std::string encode(const State& state) {
    std::string out;
    for (const std::string& entry : state) {
        for (char c : entry) {
            if (c == '\\' || c == '\n') {
                out += '\\';
                out += c == '\n' ? 'n' : '\\';
            } else {
                out += c;
            }
        }
        out += '\n';
    }
    return out;
}

State decode(const std::string& text) {
    State state;
    std::string entry;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            state.push_back(std::move(entry));
            entry.clear();
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            entry += text[++i] == 'n' ? '\n' : '\\';
        } else {
            entry += text[i];
        }
    }
    return state;
}

std::string read_all(int fd) {
    std::string data;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return data;
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
}

// Reads the store in a child that ends at once, as a browser would, so that
// this process never holds a database connection when it forks and a
// database is left to the next trial as a run leaves it.
bool read_in_child(Writer& writer, const std::string& folder, State& state) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        State read;
        const bool ok = writer.read(folder, read);
        platform::write_all(fds[1], ok ? "1" + encode(read) : "0");
        _exit(0);
    }
    ::close(fds[1]);
    const std::string got = read_all(fds[0]);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got.empty() || got[0] != '1') {
        return false;
    }
    state = decode(got.substr(1));
    return true;
}

std::vector<std::string> temporaries(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : test_support::folder_entries(folder)) {
        if (name.find(".tmp.") != std::string::npos) {
            found.push_back(name);
        }
    }
    return found;
}

std::string describe(const State& state) {
    std::string out;
    for (const std::string& entry : state) {
        out += "  [" + encode({entry});
        out.back() = ']';
        out += '\n';
    }
    return out;
}

struct Outcome {
    bool opened = false;  // the child reported its store open
    int reported = 0;     // steps the writer reported done
    int status = 0;       // the child's wait status
    bool in_order = true;
};

// When a child is killed: `delay` after the fork, or after it reported its
// store open; or, when `after_steps` is not 0, once it reported that many
// steps.
struct KillPoint {
    bool from_open = true;
    std::chrono::microseconds delay{0};
    int after_steps = 0;
};

// What a calibration trial measured: from the fork to the store's opening,
// and from there to the last of its steps.
struct Timing {
    std::chrono::microseconds open{0};
    std::chrono::microseconds steps{0};
};

constexpr std::int32_t kOpened = -1;

// The next record from the pipe, or false at its end.
bool next_record(int fd, std::int32_t& record) {
    char buf[4];
    std::size_t got = 0;
    while (got < sizeof buf) {
        const ssize_t n = ::read(fd, buf + got, sizeof buf - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    std::memcpy(&record, buf, sizeof record);
    return true;
}

// Forks a child that opens the store and commits step after step, reporting
// the opening and then each step through a pipe once the writer returned,
// and kills it at `point`.
Outcome run_child(Writer& writer, const std::string& folder, int trial, const KillPoint& point,
                  Timing* timing = nullptr) {
    Outcome outcome;
    int fds[2];
    if (::pipe(fds) != 0) {
        outcome.in_order = false;
        return outcome;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        writer.open(folder);
        auto send = [&](std::int32_t n) {
            if (!platform::write_all(fds[1], std::string_view(reinterpret_cast<char*>(&n), 4))) {
                _exit(4);
            }
        };
        send(kOpened);
        for (std::int32_t i = 0;; ++i) {
            if (!writer.step(trial, i)) {
                _exit(3);
            }
            send(i);
        }
    }
    ::close(fds[1]);
    std::vector<std::int32_t> records;
    std::int32_t record = 0;
    if (point.after_steps > 0) {
        auto opened = start;
        while (records.size() < static_cast<std::size_t>(point.after_steps) + 1 &&
               next_record(fds[0], record)) {
            records.push_back(record);
            if (records.size() == 1) {
                opened = Clock::now();
            }
        }
        if (timing != nullptr) {
            using std::chrono::duration_cast;
            timing->open = duration_cast<std::chrono::microseconds>(opened - start);
            timing->steps = duration_cast<std::chrono::microseconds>(Clock::now() - opened);
        }
    } else if (point.from_open) {
        // The kill point itself is what varies; nothing else is awaited.
        if (next_record(fds[0], record)) {
            records.push_back(record);
            std::this_thread::sleep_for(point.delay);
        }
    } else {
        std::this_thread::sleep_until(start + point.delay);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &outcome.status, 0);
    while (next_record(fds[0], record)) {
        records.push_back(record);
    }
    ::close(fds[0]);
    outcome.opened = !records.empty() && records.front() == kOpened;
    outcome.in_order = records.empty() || outcome.opened;
    for (std::size_t i = 1; i < records.size(); ++i) {
        outcome.in_order = outcome.in_order && records[i] == static_cast<std::int32_t>(i - 1);
    }
    outcome.reported = records.empty() ? 0 : static_cast<int>(records.size()) - 1;
    return outcome;
}

// The files after a child of trial `trial` was killed: they parse and hold
// `base` with every step reported, and perhaps the one under way; at most
// the write the kill cut short left its temporary. `base` becomes what the
// files hold.
void expect_steps_kept(Writer& writer, const std::string& folder, int trial, const Outcome& outcome,
                       State& base) {
    State now;
    ASSERT_TRUE(read_in_child(writer, folder, now)) << "a file does not parse";
    State reported = base;
    for (int i = 0; i < outcome.reported; ++i) {
        writer.apply(reported, trial, i);
    }
    State with_next = reported;
    writer.apply(with_next, trial, outcome.reported);
    ASSERT_TRUE(now == reported || now == with_next) << "holds:\n"
                                                     << describe(now) << "expected:\n"
                                                     << describe(reported) << "or:\n"
                                                     << describe(with_next);
    EXPECT_LE(temporaries(folder).size(), 1u) << testing::PrintToString(temporaries(folder));
    base = now;
}

// Trials of one store; files start afresh every kEpoch trials, so that a
// long run does not grow them without end.
constexpr int kEpoch = 40;
// The calibration trial runs this many steps: the kill points spread over
// the time they took, start-up included.
constexpr int kCalibrationSteps = 12;

class KillTrials : public testing::TestWithParam<std::size_t> {};

TEST_P(KillTrials, EveryReportedEntrySurvivesAKillAtAnyMoment) {
    std::unique_ptr<Writer> writer = writers()[GetParam()].make();
    test_support::TestFolder folder("kill");
    ASSERT_FALSE(folder.path().empty());
    // A run by hand sets its number of trials; otherwise they are bounded
    // in number and in time, whatever the machine's disk costs.
    const bool by_hand = std::getenv("TARNEL_KILL_TRIALS") != nullptr;
    const int trials = static_cast<int>(env_number("TARNEL_KILL_TRIALS", 30));
    const auto budget = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    std::mt19937_64 random(run_seed() + GetParam());
    Timing timing;
    std::uniform_real_distribution<double> fraction(0.0, 1.0);

    State base;
    int kills_opening = 0;
    int kills_mid_run = 0;
    int trial = 0;
    for (; trial < trials && (by_hand || std::chrono::steady_clock::now() < budget); ++trial) {
        if (trial % kEpoch == 0) {
            for (const std::string& name : test_support::folder_entries(folder.path())) {
                fs::remove_all(folder.path() + "/" + name);
            }
            writer->seed(folder.path());
            ASSERT_TRUE(read_in_child(*writer, folder.path(), base)) << "the seed does not parse";
        }
        KillPoint point;
        if (trial == 0) {
            point.after_steps = kCalibrationSteps;
        } else {
            // One kill in four lands while the store opens (a database
            // replays the log a killed run left), the others among the
            // writes.
            point.from_open = fraction(random) >= 0.25;
            const auto window = point.from_open ? timing.steps : timing.open * 3 / 2;
            point.delay = std::chrono::microseconds(
                static_cast<std::int64_t>(fraction(random) * static_cast<double>(window.count())));
        }
        const Outcome outcome = run_child(*writer, folder.path(), trial, point, &timing);
        if (trial == 0) {
            std::cout << "kill trials of the " << writer->name() << ": seed " << run_seed()
                      << ", opening " << timing.open.count() << " us, " << kCalibrationSteps
                      << " steps " << timing.steps.count() << " us" << std::endl;
        }
        SCOPED_TRACE("seed " + std::to_string(run_seed()) + ", trial " + std::to_string(trial) +
                     ", kill " + std::to_string(point.delay.count()) + " us after the " +
                     (point.from_open ? "opening, " : "fork, ") + std::to_string(outcome.reported) +
                     " steps reported");
        ASSERT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGKILL)
            << "the writer ended on its own (a failed write or a crash), status " << outcome.status;
        ASSERT_TRUE(outcome.in_order);
        kills_opening += outcome.opened ? 0 : 1;
        kills_mid_run += outcome.reported > 0 ? 1 : 0;

        expect_steps_kept(*writer, folder.path(), trial, outcome, base);
        if (HasFatalFailure()) {
            return;
        }
    }
    std::cout << trial << " trials: " << kills_opening << " kills while the store opened, "
              << kills_mid_run << " after a reported write" << std::endl;
    // The kill points reached into the writes, not only into the start.
    EXPECT_GT(kills_mid_run, 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, KillTrials, testing::Range<std::size_t>(0, writers().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(writers()[info.param].test_name);
                         });

// What keeps a write from landing.
enum class Refusal {
    // The disk takes no more than the files hold now: a write that makes
    // anything larger fails part way.
    FullDisk,
    // The data folder and its files may be read but not written, for a user
    // who is not the superuser, whom permissions do not stop.
    ReadOnlyFolder,
};

struct RefusalCase {
    std::size_t writer;
    Refusal refusal;
};

class RefusedWrites : public testing::TestWithParam<RefusalCase> {};

// The largest file in the folder, in bytes.
rlim_t largest_file(const std::string& folder) {
    rlim_t largest = 0;
    for (const std::string& name : test_support::folder_entries(folder)) {
        struct stat st {};
        if (::stat((folder + "/" + name).c_str(), &st) == 0) {
            largest = std::max<rlim_t>(largest, static_cast<rlim_t>(st.st_size));
        }
    }
    return largest;
}

// Lets the unprivileged user reach the folders above `folder` (the test's
// private root is its owner's only); false when it cannot.
bool let_others_through(const std::string& folder) {
    for (fs::path p = fs::path(folder).parent_path(); p != p.root_path(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0) {
            return false;
        }
        if ((st.st_mode & S_IXOTH) == 0 && ::chmod(p.c_str(), (st.st_mode & 07777) | 0711) != 0) {
            return false;
        }
    }
    return true;
}

// Turns this process into the unprivileged user "nobody" when it is the
// superuser; false when that fails.
bool drop_privileges() {
    if (::geteuid() != 0) {
        return true;
    }
    constexpr gid_t kNobodyGroup = 65534;
    constexpr uid_t kNobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobodyGroup) == 0 && ::setuid(kNobody) == 0 &&
           ::geteuid() == kNobody;
}

TEST_P(RefusedWrites, OldFilesStayWholeTheFailureIsToldAndTheProcessGoesOn) {
    const RefusalCase c = GetParam();
    std::unique_ptr<Writer> writer = writers()[c.writer].make();
    test_support::TestFolder folder("refused");
    ASSERT_FALSE(folder.path().empty());
    writer->seed(folder.path());
    State before;
    ASSERT_TRUE(read_in_child(*writer, folder.path(), before));
    const std::vector<std::string> names = test_support::folder_entries(folder.path());

    std::vector<std::pair<std::string, fs::perms>> modes;
    if (c.refusal == Refusal::ReadOnlyFolder) {
        ASSERT_TRUE(let_others_through(folder.path()));
        for (const std::string& name : names) {
            const std::string path = folder.path() + "/" + name;
            modes.emplace_back(path, fs::status(path).permissions());
            fs::permissions(path,
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        modes.emplace_back(folder.path(), fs::status(folder.path()).permissions());
        fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    }
    const rlim_t limit = largest_file(folder.path());

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ::close(fds[0]);
        if (c.refusal == Refusal::ReadOnlyFolder) {
            if (!drop_privileges()) {
                _exit(5);
            }
            writer->open(folder.path());
        } else {
            // The disk fills while the browser runs. A full disk fails a
            // write without a signal; the limit raises SIGXFSZ first.
            writer->open(folder.path());
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{limit, limit};
            writer->padding = std::string(70000, 'x');
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
                _exit(6);
            }
        }
        // The browser goes on after a refused write and may well try again.
        for (int i = 0; i < 2; ++i) {
            platform::write_all(fds[1], writer->step(0, i) ? "1" : "0");
        }
        _exit(0);
    }
    ::close(fds[1]);
    const std::string told = read_all(fds[0]);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (const auto& [path, mode] : modes) {
        fs::permissions(path, mode);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the writer died, status " << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(told.size(), 2u);
    if (writer->reports_failure()) {
        EXPECT_EQ(told, "00") << "a refused write was told as done";
    }

    State now;
    ASSERT_TRUE(read_in_child(*writer, folder.path(), now));
    EXPECT_EQ(now, before) << describe(now);
    EXPECT_EQ(test_support::folder_entries(folder.path()), names);

    // Nothing else was in the way: once the files may grow again, the same
    // step lands.
    const Outcome outcome = run_child(*writer, folder.path(), 0, KillPoint{true, {}, 1});
    ASSERT_TRUE(WIFSIGNALED(outcome.status)) << "status " << outcome.status;
    ASSERT_GE(outcome.reported, 1);
    expect_steps_kept(*writer, folder.path(), 0, outcome, before);
}

std::vector<RefusalCase> refusal_cases() {
    std::vector<RefusalCase> cases;
    for (std::size_t w = 0; w < writers().size(); ++w) {
        cases.push_back({w, Refusal::FullDisk});
        cases.push_back({w, Refusal::ReadOnlyFolder});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Stores, RefusedWrites, testing::ValuesIn(refusal_cases()),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(writers()[info.param.writer].test_name) +
                                    (info.param.refusal == Refusal::FullDisk ? "_FullDisk"
                                                                             : "_ReadOnlyFolder");
                         });

}  // namespace
