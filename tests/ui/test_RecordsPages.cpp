// The history page and the bookmark manager in the running frame, driven
// with real keys and clicks: visits listed newest first, the open page
// selected again rather than rebuilt, paging both ways, and a bookmark added
// through the dialog under a typed name that the next start still shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "common/CURLRecords.h"
#include "common/FrameCommands.h"
#include "platform/core/Files.h"
#include "platform/engine/WebBrowser.h"
#include "platform/services/UrlHistoryStore.h"
#include "platform/window/Ui.h"
#include "records/BookmarkPage.h"
#include "resources/Dialogs.h"
#include "system/DefaultBrowser.h"
#include "tests/support/BoxWatcher.h"
#include "tests/support/FrameTest.h"
#include "tests/support/Loop.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "tests/support/TestWindows.h"
#include "tests/support/XInput.h"
#include "tests/support/core/TestFiles.h"
#include "web/CCorvaneView.h"

using test_support::BoxWatcher;
using test_support::page;

namespace {

// What a new run starts with: every list empty, nothing loaded.
void forget_records() {
    auto lock = theRecords.Lock();
    theRecords.m_arrHistory.clear();
    theRecords.m_arrVisited.clear();
    theRecords.m_arrBookmarks.clear();
    theRecords.m_arrClosed.clear();
    theRecords.m_nHistoryPage = theRecords.m_nHistoryPages = 0;
    theRecords.m_nBookmarkPage = theRecords.m_nBookmarkPages = 0;
    theRecords.m_bBookmarkFileLoaded = false;
    theRecords.m_arrUnsavedBookmarks.clear();
    theRecords.m_nFavoriteBookmarks = 0;
}

class RecordsPagesTest : public test_support::FrameTest<> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        for (const char* name : {"a", "b", "c"}) {
            server_.set_html(std::string("/") + name, page(std::string("Page ") + name));
        }
        theApp.m_strStartURL = server_.url("/a");
        theApp.m_arrMoreURLs.clear();
        forget_records();
    }
    void TearDown() override { stop(); }

    void start() {
        ASSERT_NO_FATAL_FAILURE(open_frame("Page a"));
        ASSERT_TRUE(activate());
    }
    // The run ends: the frame goes and the lists with it.
    void stop() {
        close_frame();
        forget_records();
    }

    bool wait(const std::function<bool()>& done, int ms = test_support::kPageWait) {
        return platform::run_until(done, ms);
    }
    std::string url() { return view() ? view()->m_strPageURL : ""; }
    void go(const std::string& path) {
        view()->Browser()->navigate(server_.url(path));
        // Its own title: a page shows its file's name until its title comes.
        ASSERT_TRUE(wait(
            [&] { return url() == server_.url(path) && title() == "Page " + path.substr(1); }));
    }
    // Keys for the frame, which a page or dialog of the test may have taken
    // the keyboard from.
    void key(const std::string& keys) {
        ASSERT_TRUE(activate());
        ASSERT_TRUE(test_support::press(keys)) << keys;
    }
    // The links of the generated page shown, "address title" one a line.
    std::string links() {
        return script(
            "Array.from(document.querySelectorAll('.mylink a'))"
            ".map(a => a.getAttribute('href') + ' ' + a.textContent).join('\\n')");
    }
    bool shows(const std::string& file, const std::string& page_title) {
        return url().find(file) != std::string::npos && title() == page_title;
    }
    static platform::FileStamp stamp(const std::string& path) {
        platform::FileStamp s;
        platform::file_stamp(path, s);
        return s;
    }
    // Adds a bookmark of the selected page with the star, under `name`
    // typed into the dialog; true once the dialog was answered and the
    // list holds it.
    bool add_with_the_star(const std::string& name) {
        test_support::AnswerDialog type_name(
            [] { return test_support::showing_dialog(resources::IDD_ADD_BOOKMARK); },
            [](platform::Dialog&) { return true; },
            [&](platform::Dialog&) {
                return test_support::type_text(name) && test_support::press("Return");
            },
            [](platform::Dialog&) { return false; });
        test_support::ModalGuard guard;
        const std::string address = url();
        return click(frame_->m_wndNavRow.m_btnAddBookmark) && wait([&] {
                   auto lock = theRecords.Lock();
                   return !theRecords.m_arrBookmarks.empty() &&
                          theRecords.m_arrBookmarks.front() == CURLItem(name, address) &&
                          platform::Dialog::modal_dialogs().empty();
               }) &&
               type_name.done() && !guard.fired();
    }
};

TEST_F(RecordsPagesTest, CtrlHListsTheVisitsNewestFirstAndSelectsThePageWhenOpen) {
    // A page of an earlier run, known only to the store: a page built before
    // the load would leave it out.
    platform::UrlHistoryStore::user().record("http://earlier.test/", "Earlier", 1000);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(go("/b"));
    ASSERT_NO_FATAL_FAILURE(go("/c"));

    key("ctrl+h");
    ASSERT_TRUE(wait([&] { return shows("history.html", "历史记录"); }));
    EXPECT_EQ(links(), server_.url("/c") + " Page c\n" + server_.url("/b") + " Page b\n" +
                           server_.url("/a") + " Page a\nhttp://earlier.test/ Earlier");
    EXPECT_EQ(frame_->m_wndNavRow.m_editAddress.text(), "about:history");
    CCorvaneView* history = view();
    const std::string file = theApp.m_strDataFolder + "history.html";
    const platform::FileStamp built = stamp(file);

    // With the page open in a tab, Ctrl+H selects that tab and writes nothing.
    key("ctrl+n");
    ASSERT_TRUE(wait([&] { return view() != history; }));
    key("ctrl+h");
    ASSERT_TRUE(wait([&] { return view() == history; }))
        << "selected " << url() << " '" << title() << "'; history shows " << history->m_strPageURL
        << " '" << history->m_strPageTitle << "'; found "
        << (frame_->FindPage("history.html", "历史记录") == history);
    EXPECT_EQ(stamp(file), built);

    // Once it is closed, Ctrl+H builds the page again.
    key("ctrl+w");
    ASSERT_TRUE(wait([&] { return !frame_->IsOpenPage(history); }));
    key("ctrl+h");
    ASSERT_TRUE(wait([&] { return shows("history.html", "历史记录"); }));
    EXPECT_NE(stamp(file), built);
}

TEST_F(RecordsPagesTest, APageOfBookmarksAddedWithTheStarKeepsItsTypedNameAcrossARestart) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string typed = "My typed name";
    // The dialog runs its own loop: the name is typed from there, once.
    test_support::AnswerDialog type_name(
        [] { return test_support::showing_dialog(resources::IDD_ADD_BOOKMARK); },
        [](platform::Dialog&) { return true; },
        [&](platform::Dialog&) {
            return test_support::type_text(typed) && test_support::press("Return");
        },
        [](platform::Dialog&) { return false; });
    test_support::ModalGuard guard;
    ASSERT_TRUE(click(frame_->m_wndNavRow.m_btnAddBookmark));
    ASSERT_TRUE(wait([&] {
        auto lock = theRecords.Lock();
        return !theRecords.m_arrBookmarks.empty();
    }));
    EXPECT_TRUE(type_name.done());
    EXPECT_FALSE(guard.fired());
    {
        auto lock = theRecords.Lock();
        EXPECT_EQ(theRecords.m_arrBookmarks.front(), CURLItem(typed, server_.url("/a")));
    }

    stop();
    ASSERT_NO_FATAL_FAILURE(start());
    key("ctrl+i");
    ASSERT_TRUE(wait([&] { return shows("bookmark.html", "书签管理器"); }));
    EXPECT_EQ(links(), server_.url("/a") + " " + typed);
    EXPECT_EQ(frame_->m_wndNavRow.m_editAddress.text(), "about:bookmark");
}

// "bookmark.ini" made read-only: the bookmark shows for the run, the person
// is told that it could not be saved and why, and the next addition, once
// the file may be written, saves both.
TEST_F(RecordsPagesTest, ABookmarkThatCannotBeSavedIsToldAndSavedWithTheNext) {
    namespace fs = std::filesystem;
    const std::string ini = theApp.m_strBookmarkIni;
    ASSERT_TRUE(
        platform::write_file_atomic(ini, "[URLS]\nCOUNT=1\nNO0URL=http://old/\nNO0Title=Old\n"));
    fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_NO_FATAL_FAILURE(start());
    BoxWatcher watcher(*frame_, [] { return true; });
    ASSERT_TRUE(add_with_the_star("First"));
    ASSERT_TRUE(wait(
        [&] { return watcher.texts.size() == 1 && platform::message_boxes_showing().empty(); }));
    EXPECT_EQ(watcher.texts[0].rfind("无法保存书签：没有写入权限，或文件是只读的。\n" + ini, 0), 0u)
        << watcher.texts[0];

    fs::permissions(ini, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_NO_FATAL_FAILURE(go("/b"));
    ASSERT_TRUE(add_with_the_star("Second"));
    ASSERT_TRUE(test_support::flush_queue());
    EXPECT_EQ(watcher.texts.size(), 1u);

    stop();
    ASSERT_NO_FATAL_FAILURE(start());
    key("ctrl+i");
    ASSERT_TRUE(wait([&] { return shows("bookmark.html", "书签管理器"); }));
    ASSERT_TRUE(wait([&] { return !links().empty(); }));
    EXPECT_EQ(links(),
              server_.url("/b") + " Second\n" + server_.url("/a") + " First\nhttp://old/ Old");
}

// The data folder removed while the browser runs: Ctrl+H and Ctrl+I make it
// again and show their pages; where it cannot be made, they say why. Each
// page is left for another before the next key, so that the key builds its
// page again instead of selecting the one shown.
TEST_F(RecordsPagesTest, WithTheDataFolderGoneTheRecordsPagesMakeItAgainOrSayWhy) {
    namespace fs = std::filesystem;
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(go("/b"));
    AddBookmark("http://k.test/", "K");
    std::string folder = theApp.m_strDataFolder;
    folder.pop_back();
    // The setting that keeps the default-browser prompt away goes with the
    // folder; as the default browser already, the browser has nothing to ask.
    ASSERT_TRUE(SetAsDefaultBrowser());

    fs::remove_all(folder);
    key("ctrl+h");
    ASSERT_TRUE(wait([&] { return shows("history.html", "历史记录"); }));
    EXPECT_EQ(links().substr(0, links().find('\n')), server_.url("/b") + " Page b");
    EXPECT_TRUE(fs::is_directory(folder));
    ASSERT_NO_FATAL_FAILURE(go("/b"));
    fs::remove_all(folder);
    key("ctrl+i");
    ASSERT_TRUE(wait([&] { return shows("bookmark.html", "书签管理器"); }));
    EXPECT_EQ(links(), "http://k.test/ K");
    ASSERT_NO_FATAL_FAILURE(go("/b"));

    // A file where the folder was: nothing can be made there.
    fs::remove_all(folder);
    ASSERT_TRUE(test_support::write_bytes(folder, "not a folder"));
    BoxWatcher watcher(*frame_, [] { return true; });
    // While a box is up the frame takes no keys: each waits for the box
    // before it.
    for (const char* keys : {"ctrl+h", "ctrl+i"}) {
        const std::size_t before = watcher.texts.size();
        key(keys);
        ASSERT_TRUE(wait([&] {
            return watcher.texts.size() == before + 1 && platform::message_boxes_showing().empty();
        })) << keys;
        // The box is gone from the screen only once the loop has run on: until
        // then the window manager would hand the next key to it.
        ASSERT_TRUE(wait([&] {
            return test_support::find_windows(frame_->text(), ::getpid(), 100).size() == 1;
        })) << keys;
    }
    EXPECT_EQ(watcher.texts[0].rfind("无法显示历史记录：", 0), 0u) << watcher.texts[0];
    EXPECT_EQ(watcher.texts[1].rfind("无法显示书签管理器：", 0), 0u) << watcher.texts[1];
    EXPECT_EQ(url(), server_.url("/b"));
    fs::remove(folder);
}

TEST_F(RecordsPagesTest, BothPagesPageForwardAndBackThroughTheirLinks) {
    for (int i = 0; i < 130; ++i) {
        const std::string n = std::to_string(i);
        platform::UrlHistoryStore::user().record("http://h.test/" + n, "H" + n, 1000 + i);
    }
    ASSERT_NO_FATAL_FAILURE(start());
    for (int i = 0; i < 101; ++i) {
        const std::string n = std::to_string(i);
        AddBookmark("http://k.test/" + n, "K" + n);
    }
    struct Case {
        const char* keys;
        const char* file;
        const char* title;
        const char* next;
        const char* prev;
        // The first link of page 1 and of page 2, and how many page 2 lists.
        std::string first1;
        std::string first2;
        int items2;
    } cases[] = {
        // The visit of the start page is the newest record.
        {"ctrl+h", "history.html", "历史记录", "@gonext", "@golast", server_.url("/a"),
         "http://h.test/30", 31},
        {"ctrl+i", "bookmark.html", "书签管理器", "@gonextBK", "@golastBK", "http://k.test/100",
         "http://k.test/0", 1},
    };
    const std::string first_link =
        "(document.querySelector('.mylink a') || {getAttribute: () => ''}).getAttribute('href')";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        key(c.keys);
        ASSERT_TRUE(wait([&] { return shows(c.file, c.title); }));
        ASSERT_TRUE(wait([&] { return script(first_link) == c.first1; }));
        EXPECT_EQ(script("document.querySelectorAll('li.item').length"), "100");
        // The look written beside the page on a fresh profile: its picture
        // decoded and its style sheet applied.
        EXPECT_TRUE(wait(
            [&] { return script("document.querySelector('.logo img').naturalWidth") == "96"; }));
        EXPECT_EQ(script("getComputedStyle(document.querySelector('.setcenter')).maxWidth"),
                  "880px");

        script(std::string("document.querySelector('a[href=\"") + c.next + "\"]').click()");
        ASSERT_TRUE(wait([&] { return script(first_link) == c.first2; }));
        EXPECT_EQ(script("document.querySelectorAll('li.item').length"), std::to_string(c.items2));
        EXPECT_EQ(
            script(std::string("document.querySelectorAll('a[href=\"") + c.next + "\"]').length"),
            "0");

        script(std::string("document.querySelector('a[href=\"") + c.prev + "\"]').click()");
        ASSERT_TRUE(wait([&] { return script(first_link) == c.first1; }));
        EXPECT_TRUE(wait([&] { return shows(c.file, c.title); }));
        key("ctrl+n");
    }
    auto lock = theRecords.Lock();
    EXPECT_EQ(theRecords.m_nHistoryPage, 1);
    EXPECT_EQ(theRecords.m_nBookmarkPage, 1);
}

}  // namespace
