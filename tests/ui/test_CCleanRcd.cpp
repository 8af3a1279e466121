// The clear-records dialog under a real X server: the worker's steps in
// their fixed order with the bar counting each (a failing one too), the
// dialog closing by itself, a close during a step that lets the step end
// whole and skips the rest, and the real steps erasing the program's own
// lists and stores while leaving what they must keep.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/CCorvaneApp.h"
#include "common/CURLRecords.h"
#include "common/Settings.h"
#include "platform/core/Files.h"
#include "platform/core/PopupSites.h"
#include "platform/core/Process.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/SiteChoices.h"
#include "platform/core/SitePermissions.h"
#include "platform/services/UrlHistoryStore.h"
#include "platform/window/Ui.h"
#include "records/CCleanRcd.h"
#include "resources/Dialogs.h"
#include "tests/support/Loop.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "tests/support/XInput.h"
#include "tests/support/core/Wait.h"

extern char** environ;

using namespace platform;
using test_support::Later;
using test_support::press;
using test_support::type_text;

namespace {

// The boxes in the order their steps run.
constexpr int kBoxesInOrder[CCleanRcd::kStepCount] = {
    resources::IDC_CLEAN_HISTORY,   resources::IDC_CLEAN_TEMP_FILES, resources::IDC_CLEAN_COOKIES,
    resources::IDC_CLEAN_TYPED,     resources::IDC_CLEAN_RECYCLE,    resources::IDC_CLEAN_PASSWORDS,
    resources::IDC_CLEAN_FORM_DATA,
};

// What a dialog's run answers when the test's guard had to end it.
constexpr int kGaveUp = -2;

// Ends a modal run that nothing else ended, so a failure shows as a wrong
// result instead of a hung test.
class Guard : public test_support::Guard {
  public:
    explicit Guard(Dialog& dlg) : test_support::Guard([&dlg] { dlg.end_dialog(kGaveUp); }, 20000) {}
};

// What one run of the dialog showed: the steps in the order they ran, the
// bar's position as each began, and the bar at the end.
struct Run {
    std::vector<int> steps;
    std::vector<int> bar_at_start;
    int lower = -1;
    int upper = -1;
    int final_pos = -1;
    bool shown = false;
    int result = 0;
};

// A dialog whose steps record themselves; `fails` makes a step fail, one
// way or the other.
struct RecordingDialog {
    Run run;
    std::vector<int> fails;
    std::function<void(int)> inside;  // runs on the worker within step i
    CCleanRcd dlg{make_actions()};

    CCleanRcd::Actions make_actions() {
        CCleanRcd::Actions actions;
        for (int i = 0; i < CCleanRcd::kStepCount; ++i) {
            actions[static_cast<std::size_t>(i)] = [this, i]() -> bool {
                // The bar is the interface thread's: read it there.
                dlg.RunOnInterfaceThread([&] {
                    run.steps.push_back(i);
                    run.bar_at_start.push_back(dlg.m_progress.pos());
                });
                if (inside) {
                    inside(i);
                }
                for (int f : fails) {
                    if (f == i) {
                        if (i % 2) {
                            throw std::runtime_error("step failed");
                        }
                        return false;
                    }
                }
                return true;
            };
        }
        return actions;
    }

    // Checks `boxes`, presses 确定 the way the button does, and runs the
    // dialog until it ends.
    void start(Window* owner, const std::vector<int>& boxes,
               std::function<void()> after_click = {}) {
        Later act([&] {
            for (int box : boxes) {
                dlg.check_dlg_button(box, true);
            }
            Window* ok = dlg.item(resources::IDC_CLEAN_START);
            ASSERT_NE(ok, nullptr);
            ok->window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
            ok->window_proc(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
            run.shown = dlg.m_progress.is_visible();
            run.lower = dlg.m_progress.lower();
            run.upper = dlg.m_progress.upper();
            if (after_click) {
                after_click();
            }
        });
        Guard guard(dlg);
        run.result = dlg.do_modal(owner);
        run.final_pos = dlg.m_progress.pos();
    }
};

class CleanRcdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ui_init());
        ASSERT_TRUE(owner_.create_frame("tarnel-clean-test-owner", Rect{100, 100, 740, 580}));
        owner_.show_window(true);
    }
    class Owner : public Window {
      public:
        LResult window_proc(unsigned msg, WParam wp, LParam lp) override {
            return default_proc(msg, wp, lp);
        }
    } owner_;
};

}  // namespace

TEST_F(CleanRcdTest, OpensWithEveryBoxUncheckedAndTheBarHidden) {
    RecordingDialog r;
    bool looked = false;
    Later look([&] {
        looked = true;
        EXPECT_EQ(r.dlg.text(), "清除历史记录");
        for (int box : kBoxesInOrder) {
            EXPECT_FALSE(r.dlg.is_dlg_button_checked(box)) << box;
        }
        EXPECT_TRUE(r.dlg.m_progress.has_window());
        EXPECT_FALSE(r.dlg.m_progress.is_visible());
        r.dlg.end_dialog(IDOK);
    });
    EXPECT_EQ(r.dlg.do_modal(&owner_), IDOK);
    EXPECT_TRUE(looked);
    EXPECT_TRUE(r.run.steps.empty());
}

// The steps run in the fixed order whatever order the boxes sit in, each
// only when checked, and the bar moves one unit per step done, failed or
// not; the dialog then closes by itself.
TEST_F(CleanRcdTest, StepsRunInTheirOrderAndTheBarCountsEachOne) {
    struct Case {
        const char* name;
        std::vector<int> boxes;
        std::vector<int> fails;
        std::vector<int> expected_steps;
    };
    const Case cases[] = {
        {"all seven",
         {resources::IDC_CLEAN_FORM_DATA, resources::IDC_CLEAN_RECYCLE,
          resources::IDC_CLEAN_COOKIES, resources::IDC_CLEAN_HISTORY,
          resources::IDC_CLEAN_PASSWORDS, resources::IDC_CLEAN_TYPED,
          resources::IDC_CLEAN_TEMP_FILES},
         {},
         {0, 1, 2, 3, 4, 5, 6}},
        {"only cookies", {resources::IDC_CLEAN_COOKIES}, {}, {2}},
        {"nothing checked", {}, {}, {}},
        {"failing steps still count",
         {resources::IDC_CLEAN_HISTORY, resources::IDC_CLEAN_TEMP_FILES,
          resources::IDC_CLEAN_PASSWORDS},
         {0, 1},
         {0, 1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDialog r;
        r.fails = c.fails;
        r.start(&owner_, c.boxes);
        const int n = static_cast<int>(c.expected_steps.size());
        EXPECT_EQ(r.run.result, IDCANCEL);
        EXPECT_TRUE(r.run.shown);
        EXPECT_EQ(r.run.lower, 0);
        EXPECT_EQ(r.run.upper, n);
        EXPECT_EQ(r.run.steps, c.expected_steps);
        std::vector<int> counted;
        for (int k = 0; k < n; ++k) {
            counted.push_back(k);
        }
        EXPECT_EQ(r.run.bar_at_start, counted);
        EXPECT_EQ(r.run.final_pos, n);
        EXPECT_FALSE(r.dlg.has_window());
    }
}

// Closing the dialog while a step runs (the close box or Esc) lets that step
// finish and skips the ones after it; the dialog goes only once the worker
// has ended. A second press of 确定 during the run starts nothing more.
TEST_F(CleanRcdTest, ClosingDuringAStepEndsItWholeAndSkipsTheRest) {
    struct Case {
        const char* name;
        std::function<void(CCleanRcd&)> close;
    };
    const Case cases[] = {
        {"close box", [](CCleanRcd& d) { d.window_proc(WM_CLOSE, 0, 0); }},
        {"Esc", [](CCleanRcd& d) { d.pre_translate_message(WM_KEYDOWN, VK_ESCAPE, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDialog r;
        std::atomic<bool> in_cookies{false};
        std::atomic<bool> release{false};
        std::atomic<bool> cookies_ended{false};
        r.inside = [&](int i) {
            if (i == 2) {
                in_cookies = true;
                while (!release.load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                cookies_ended = true;
            }
        };
        bool open_after_close = false;
        bool open_after_second_press = false;
        r.start(&owner_, std::vector<int>(std::begin(kBoxesInOrder), std::end(kBoxesInOrder)), [&] {
            ASSERT_TRUE(run_until([&] { return in_cookies.load(); }, 10000));
            c.close(r.dlg);
            // Ticks of the poll timer pass; the dialog stays.
            run_for(200);
            open_after_close = r.dlg.is_modal() && r.dlg.has_window();
            r.dlg.window_proc(WM_COMMAND, resources::IDC_CLEAN_START, 0);
            open_after_second_press = r.dlg.is_modal();
            release = true;
        });
        EXPECT_TRUE(open_after_close);
        EXPECT_TRUE(open_after_second_press);
        EXPECT_TRUE(cookies_ended.load());
        EXPECT_EQ(r.run.steps, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(r.run.final_pos, 3);
        EXPECT_EQ(r.run.result, IDCANCEL);
    }
}

// Without a click the dialog closes at once, and nothing runs.
TEST_F(CleanRcdTest, ClosingBeforeStartingRunsNothing) {
    RecordingDialog r;
    Later act([&] {
        r.dlg.check_dlg_button(resources::IDC_CLEAN_COOKIES, true);
        r.dlg.window_proc(WM_CLOSE, 0, 0);
    });
    Guard guard(r.dlg);
    EXPECT_EQ(r.dlg.do_modal(&owner_), IDCANCEL);
    EXPECT_TRUE(r.run.steps.empty());
}

// The real steps on this user's files: every record named goes, and what
// the steps must keep stays.
TEST_F(CleanRcdTest, RealStepsEraseTheRecordsAndKeepTheRest) {
    theApp.PrepareProfiles();
    ASSERT_TRUE(create_folder_path(theApp.m_strIconFolder));
    const std::string icon = theApp.m_strIconFolder + "WWW.EXAMPLE.TEST.ico";
    const std::string history_page = theApp.m_strDataFolder + "history.html";
    const std::string search_page = theApp.m_strDataFolder + "historysearch.html";
    ASSERT_TRUE(write_file_atomic(icon, "icon"));
    ASSERT_TRUE(write_file_atomic(history_page, "page"));
    ASSERT_TRUE(write_file_atomic(search_page, "page"));
    ASSERT_TRUE(profile_write_list({"URLS", "COUNT", "NO", {""}}, {{"typed.example.test"}},
                                   theApp.m_strInputIni));
    {
        auto lock = theRecords.Lock();
        theRecords.m_arrHistory = {CURLItem("H", "http://history.test/", 10)};
        theRecords.m_arrVisited = {CURLItem("V", "http://visited.test/", 20)};
        theRecords.m_arrClosed = {CURLItem("C", "http://closed.test/", 0)};
        theRecords.m_nHistoryPage = 2;
        theRecords.m_nHistoryPages = 3;
    }
    UrlHistoryStore& store = UrlHistoryStore::user();
    ASSERT_TRUE(store.record("http://history.test/", "H", 10));
    ASSERT_TRUE(platform::SiteChoices::user().set_charset("history.test", "Big5"));

    RegistryStore& reg = RegistryStore::user();
    const std::string intelli =
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\IntelliForms";
    const std::string user_ps =
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Protected Storage "
        "System Provider\\" +
        user_sid_text() + "\\Data";
    const std::string machine_ps =
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Protected Storage "
        "System Provider\\" +
        user_name() + "\\Data";
    const std::string form = "\\e161255a-37c3-11d2-bcaa-00c04fd929db";
    ASSERT_FALSE(user_name().empty());
    ASSERT_TRUE(reg.set_value(intelli + "\\Storage2", "entry", "secret"));
    ASSERT_TRUE(reg.set_value(user_ps + form + "\\sub", "entry", "form"));
    ASSERT_TRUE(reg.set_value(user_ps + "\\other", "entry", "kept"));
    ASSERT_TRUE(reg.set_value(machine_ps + form, "entry", "form"));
    const auto home = reg.get_value(settings::kSettingsKey, "HomePage");
    // A site allowed pop-ups is the site's data too.
    ASSERT_TRUE(platform::PopupSites::user().allow("http://popups.test:80"));
    // So are the answers the person gave to what sites asked for.
    ASSERT_TRUE(platform::SitePermissions::user().set(
        "http://asks.test:80", platform::PermissionCamera, platform::PermissionAnswer::Allow));

    CCleanRcd dlg(theApp.m_logoList, nullptr);
    Later act([&] {
        for (int box : kBoxesInOrder) {
            dlg.check_dlg_button(box, true);
        }
        dlg.window_proc(WM_COMMAND, resources::IDC_CLEAN_START, 0);
    });
    Guard guard(dlg);
    ASSERT_EQ(dlg.do_modal(&owner_), IDCANCEL);
    EXPECT_EQ(dlg.m_progress.pos(), CCleanRcd::kStepCount);

    {
        auto lock = theRecords.Lock();
        EXPECT_TRUE(theRecords.m_arrHistory.empty());
        EXPECT_TRUE(theRecords.m_arrClosed.empty());
        // The visits of this run wait for the next history page, and the
        // page counters stay.
        EXPECT_EQ(theRecords.m_arrVisited.size(), 1u);
        EXPECT_EQ(theRecords.m_nHistoryPage, 2);
        EXPECT_EQ(theRecords.m_nHistoryPages, 3);
    }
    EXPECT_EQ(store.count(), 0);
    EXPECT_FALSE(file_exists(icon));
    EXPECT_TRUE(folder_exists(theApp.m_strIconFolder));
    EXPECT_FALSE(file_exists(history_page));
    EXPECT_FALSE(file_exists(search_page));
    EXPECT_FALSE(file_exists(platform::SiteChoices::user().file()));
    EXPECT_FALSE(file_exists(theApp.m_strInputIni));
    EXPECT_FALSE(reg.key_exists(intelli));
    EXPECT_FALSE(reg.key_exists(user_ps + form));
    EXPECT_FALSE(reg.key_exists(machine_ps + form));
    EXPECT_EQ(reg.get_value(user_ps + "\\other", "entry"), std::optional<std::string>("kept"));
    EXPECT_EQ(reg.get_value(settings::kSettingsKey, "HomePage"), home);
    EXPECT_FALSE(platform::PopupSites::user().allowed("http://popups.test:80"));
    EXPECT_FALSE(file_exists(platform::PopupSites::user().file()));
    EXPECT_EQ(
        platform::SitePermissions::user().answer("http://asks.test:80", platform::PermissionCamera),
        platform::PermissionAnswer::Ask);
    EXPECT_FALSE(file_exists(platform::SitePermissions::user().file()));
}

// ---------------------------------------------------------------------------
// The whole program: a cookie, a stored value, visited pages and typed
// addresses survive a restart; after everything is cleared through the real
// dialog (opened from the main menu, boxes clicked), none of them is there at
// the next start.

namespace {

class Browser {
  public:
    explicit Browser(const std::string& address) {
        std::string bin = std::string(TARNEL_BINARY_DIR) + "/tarnel";
        char* argv[] = {bin.data(), const_cast<char*>(address.c_str()), nullptr};
        started_ = posix_spawn(&pid_, bin.c_str(), nullptr, nullptr, argv, environ) == 0;
    }
    ~Browser() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return started_; }
    // Runs xdotool on this browser's frame ("%1" is the frame).
    bool xdo(const std::string& args) const {
        return run("xdotool search --sync --onlyvisible --pid " + std::to_string(pid_) +
                   " --name '^Tarnel浏览器$' " + args);
    }
    // Closes the frame through the window manager, as its close box would;
    // success when the process ended with exit code 0.
    ::testing::AssertionResult close() {
        const std::string close_frame =
            "id=$(xdotool search --sync --onlyvisible --pid " + std::to_string(pid_) +
            " --name '^Tarnel浏览器$' | head -n 1) && wmctrl -i -c \"$(printf '0x%08x' \"$id\")\"";
        if (!run("bash -c " + test_support::shell_quoted(close_frame))) {
            return ::testing::AssertionFailure() << "no frame to close";
        }
        int status = 0;
        if (!test_support::wait_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; },
                                      std::chrono::seconds(30))) {
            return ::testing::AssertionFailure() << "still running";
        }
        pid_ = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "ended with status " << status;
    }
    // Every command is bounded: xdotool's --sync waits for ever for a window
    // that never comes.
    static bool run(const std::string& cmd) {
        return std::system(("timeout 20 " + cmd + " >/dev/null 2>&1").c_str()) == 0;
    }

  private:
    pid_t pid_ = -1;
    bool started_ = false;
};

// Waits for another process, in seconds.
template <typename Pred>
bool poll(Pred done, int seconds = 30) {
    return test_support::wait_until(done, std::chrono::seconds(seconds));
}

// A page whose body runs `script`.
std::string html_page(const std::string& title, const std::string& script = "") {
    return test_support::page(title, title + "<script>" + script + "</script>");
}

// The reports of the stored value, in order.
std::vector<test_support::HttpRequest> of_path(const test_support::LoopbackServer& server,
                                               const std::string& path) {
    std::vector<test_support::HttpRequest> found;
    for (const auto& r : server.requests()) {
        if (r.path == path) {
            found.push_back(r);
        }
    }
    return found;
}

std::vector<std::string> stored_history() {
    std::vector<std::string> urls;
    UrlHistoryStore store(UrlHistoryStore::user_path());
    store.for_each([&](const UrlHistoryEntry& e) { urls.push_back(e.url); });
    return urls;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

TEST(CleanRecordsProgram, NothingClearedComesBackAtTheNextStart) {
    test_support::LoopbackServer server;
    ASSERT_GT(server.port(), 0);
    test_support::HttpReply set = test_support::HttpReply::html(
        html_page("Set",
                  "localStorage.setItem('kept', 'yes');"
                  "new Image().src = '/stored?v=' + localStorage.getItem('kept');"));
    set.headers.push_back({"Set-Cookie", "visit=1; Max-Age=86400; Path=/"});
    server.set("/set", set);
    // Each page reports when it has loaded, so the next address is typed
    // only once the box shows this one's.
    for (const char* name : {"a", "b"}) {
        server.set_html(std::string("/") + name,
                        html_page(name, std::string("onload = function () { new Image().src = "
                                                    "'/loaded-") +
                                            name + "'; };"));
    }
    server.set_html("/read", html_page("Read",
                                       "new Image().src = '/report?ls=' + "
                                       "(localStorage.getItem('kept') || 'none');"));
    theApp.PrepareProfiles();
    const std::string input_ini = theApp.m_strInputIni;

    // The first run sets the cookie and the value, and the person types two
    // addresses into the address box.
    {
        Browser b(server.url("/set"));
        ASSERT_TRUE(b.started());
        ASSERT_TRUE(poll([&] { return server.count("/stored") == 1; }));
        for (const char* path : {"/a", "/b"}) {
            // The address box lies in the navigation row, the third row. Its
            // first click selects the whole text, so the page takes the focus
            // before it.
            ASSERT_TRUE(
                b.xdo("windowactivate --sync %1 mousemove --window %1 600 400 click 1 "
                      "mousemove --window %1 300 75 click 1"));
            ASSERT_TRUE(type_text(server.url(path)));
            ASSERT_TRUE(press("Return"));
            ASSERT_TRUE(poll([&] {
                return server.count(std::string("/loaded-") + (path + 1)) == 1;
            })) << path;
        }
        ASSERT_TRUE(b.close());
    }
    // Everything is there at the next start.
    std::string typed;
    ASSERT_TRUE(read_file(input_ini, typed));
    EXPECT_NE(typed.find(server.url("/b")), std::string::npos);
    EXPECT_TRUE(contains(stored_history(), server.url("/a")));
    {
        Browser b(server.url("/read"));
        ASSERT_TRUE(b.started());
        ASSERT_TRUE(poll([&] { return server.count("/report") == 1; }));
        EXPECT_EQ(of_path(server, "/report")[0].target, "/report?ls=yes");
        EXPECT_NE(of_path(server, "/read")[0].header("Cookie").find("visit=1"), std::string::npos);

        // Ctrl+Shift+Delete, every box clicked, then 确定. The keys go
        // through XTest to the focused window: posted to the frame's window
        // instead, they would be dropped by the toolkit.
        const std::string dialog = "xdotool search --sync --onlyvisible --name '^清除历史记录$' ";
        ASSERT_TRUE(b.xdo("windowactivate --sync %1"));
        ASSERT_TRUE(press("ctrl+shift+Delete"));
        ASSERT_TRUE(poll(
            [] { return Browser::run("xdotool search --onlyvisible --name '^清除历史记录$'"); }));
        // Box centres in pixels: x 15 dialog units in, rows 15 … 97 units down.
        for (int y : {15, 28, 42, 56, 70, 84, 97}) {
            ASSERT_TRUE(Browser::run(dialog + "mousemove --window %1 30 " +
                                     std::to_string((y + 5) * 13 / 8) + " click 1"));
        }
        ASSERT_TRUE(Browser::run(dialog + "mousemove --window %1 345 212 click 1"));
        // The dialog closes by itself once the worker is done.
        ASSERT_TRUE(poll(
            [] { return !Browser::run("xdotool search --onlyvisible --name '^清除历史记录$'"); }));
        ASSERT_TRUE(b.close());
    }
    EXPECT_FALSE(file_exists(input_ini));
    {
        Browser b(server.url("/read"));
        ASSERT_TRUE(b.started());
        ASSERT_TRUE(poll([&] { return server.count("/report") == 2; }));
        EXPECT_EQ(of_path(server, "/report")[1].target, "/report?ls=none");
        EXPECT_EQ(of_path(server, "/read")[1].header("Cookie").find("visit="), std::string::npos);
        ASSERT_TRUE(b.close());
    }
    // Only the page of the last run is in the history; nothing was typed.
    const std::vector<std::string> history = stored_history();
    EXPECT_EQ(history, std::vector<std::string>{server.url("/read")});
    EXPECT_FALSE(file_exists(input_ini));
}
