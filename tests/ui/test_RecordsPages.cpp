// The history page and the bookmark manager in the running frame, driven
// with real keys and clicks: visits listed newest first, the open page
// selected again rather than rebuilt, paging both ways, and a bookmark added
// through the dialog under a typed name that the next start still shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "common/CURLRecords.h"
#include "common/FrameCommands.h"
#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/engine/WebBrowser.h"
#include "platform/services/UrlHistoryStore.h"
#include "platform/window/FileDialog.h"
#include "platform/window/ImportDialog.h"
#include "platform/window/Menu.h"
#include "platform/window/Ui.h"
#include "records/BookmarkPage.h"
#include "resources/Dialogs.h"
#include "resources/Texts.h"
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
    // The screen point of the middle of an element of the page shown, once
    // the page has seen the pointer there.
    platform::Point point_at(const std::string& selector) {
        const std::string xy =
            script("(function(){var r=document.querySelector('" + selector +
                   "').getBoundingClientRect();return Math.round(r.left+r.width/2)+','+"
                   "Math.round(r.top+r.height/2);})()");
        platform::Point p{};
        std::sscanf(xy.c_str(), "%d,%d", &p.x, &p.y);
        p = view()->client_to_screen(p);
        EXPECT_TRUE(test_support::hover_until_seen(*browser(), p, [&](platform::Point at) {
            return pointer().move_to(at);
        })) << selector;
        return p;
    }
    // Right-clicks the entry of `href` on the records page shown and, from
    // inside the menu's loop, reads its items and chooses `command`. The
    // engine's own menu must not show meanwhile.
    std::vector<platform::ShownMenuItem> entry_menu(const std::string& href, int command) {
        std::vector<platform::ShownMenuItem> items;
        bool engine_menu = false;
        test_support::Every reader(50, [&] {
            items = platform::shown_menu_items();
            if (items.empty()) {
                return false;
            }
            engine_menu = !platform::shown_toolkit_menu_items().empty();
            platform::choose_shown_menu_item(command);
            return true;
        });
        test_support::Guard guard([] { platform::choose_shown_menu_item(0); }, 20000);
        const platform::Point p = point_at(".mylink a[href=\"" + href + "\"]");
        EXPECT_TRUE(pointer().move_to(p, "click 3"));
        EXPECT_TRUE(wait([&] { return reader.done(); })) << href;
        EXPECT_FALSE(engine_menu);
        EXPECT_FALSE(guard.fired());
        return items;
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

// What a menu shows: each item's text ("-" for a separator) and whether it
// can be chosen.
std::vector<std::pair<std::string, bool>> menu_texts(
    const std::vector<platform::ShownMenuItem>& items) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& item : items) {
        out.emplace_back(item.command ? item.text : "-", item.enabled);
    }
    return out;
}

// A favourite of the profile's favourites folder, there for one test.
class FavouriteFile {
  public:
    FavouriteFile(const std::string& name, const std::string& url)
        : folder_(platform::home_folder() + "/Favorites"), path_(folder_ + "/" + name + ".url") {
        EXPECT_TRUE(platform::create_folder_path(folder_, 0700));
        EXPECT_TRUE(
            platform::write_file_atomic(path_, "[InternetShortcut]\r\nURL=" + url + "\r\n"));
    }
    ~FavouriteFile() {
        platform::delete_file(path_);
        ::rmdir(folder_.c_str());
    }

  private:
    std::string folder_;
    std::string path_;
};

TEST_F(RecordsPagesTest, TheBookmarkManagersEntryMenuRenamesAndRemovesAndTheNextStartKeepsIt) {
    FavouriteFile favourite("Fav", "http://fav.test/");
    ASSERT_NO_FATAL_FAILURE(start());
    for (const char* n : {"0", "1", "2"}) {
        AddBookmark(std::string("http://k.test/") + n, std::string("K") + n);
    }
    key("ctrl+i");
    ASSERT_TRUE(wait([&] { return shows("bookmark.html", "书签管理器"); }));
    ASSERT_TRUE(wait([&] { return links().find("http://fav.test/") != std::string::npos; }));

    // The menu of a stored bookmark, and of a favourite, whose shortcut file
    // would bring it back at the next start.
    const std::vector<std::pair<std::string, bool>> stored = {
        {"打开", true}, {"在新标签页中打开", true}, {"-", true}, {"重命名", true}, {"删除", true}};
    EXPECT_EQ(menu_texts(entry_menu("http://k.test/1", ID_BOOKMARK_REMOVE)), stored);
    ASSERT_TRUE(wait([&] { return links().find("K1") == std::string::npos; })) << links();
    EXPECT_EQ(links(), "http://k.test/2 K2\nhttp://k.test/0 K0\nhttp://fav.test/ Fav");
    const std::vector<std::pair<std::string, bool>> favourite_items = {{"打开", true},
                                                                       {"在新标签页中打开", true},
                                                                       {"-", true},
                                                                       {"重命名", false},
                                                                       {"删除", false}};
    EXPECT_EQ(menu_texts(entry_menu("http://fav.test/", 0)), favourite_items);

    // 重命名 asks for the name in the add dialog, with its 删除 row; the
    // bookmark keeps its place.
    std::string shown_name;
    test_support::AnswerDialog rename(
        [] { return test_support::showing_dialog(resources::IDD_EDIT_BOOKMARK); },
        [&](platform::Dialog& d) {
            shown_name = static_cast<platform::Edit*>(d.item(resources::IDC_BOOKMARK_NAME))->text();
            return true;
        },
        [&](platform::Dialog&) {
            return test_support::type_text("Renamed") && test_support::press("Return");
        },
        [](platform::Dialog&) { return false; });
    test_support::ModalGuard guard;
    entry_menu("http://k.test/0", ID_BOOKMARK_RENAME);
    ASSERT_TRUE(wait([&] { return links().find("Renamed") != std::string::npos; })) << links();
    EXPECT_EQ(shown_name, "K0");
    EXPECT_EQ(links(), "http://k.test/2 K2\nhttp://k.test/0 Renamed\nhttp://fav.test/ Fav");
    EXPECT_FALSE(guard.fired());

    stop();
    ASSERT_NO_FATAL_FAILURE(start());
    key("ctrl+i");
    ASSERT_TRUE(wait([&] { return shows("bookmark.html", "书签管理器"); }));
    EXPECT_EQ(links(), "http://k.test/2 K2\nhttp://k.test/0 Renamed\nhttp://fav.test/ Fav");
}

TEST_F(RecordsPagesTest, TheStarShowsABookmarkedPageAndCtrlDOffersToRemoveIt) {
    ASSERT_NO_FATAL_FAILURE(start());
    CNavRow& nav = frame_->m_wndNavRow;
    EXPECT_FALSE(nav.ShowsBookmarked());
    EXPECT_EQ(nav.m_btnAddBookmark.NormalBitmap(), resources::IDB_ADD_BOOKMARK);

    // Ctrl+D on a page not bookmarked: the design's dialog, under the title.
    test_support::ModalGuard guard;
    {
        test_support::AnswerDialog add(
            [] { return test_support::showing_dialog(resources::IDD_ADD_BOOKMARK); },
            [](platform::Dialog& d) { return d.item(resources::IDC_BOOKMARK_DELETE) == nullptr; },
            [](platform::Dialog&) { return test_support::press("Return"); },
            [](platform::Dialog&) { return false; });
        key("ctrl+d");
        ASSERT_TRUE(wait([&] { return nav.ShowsBookmarked(); }));
        EXPECT_TRUE(add.done());
    }
    EXPECT_EQ(nav.m_btnAddBookmark.NormalBitmap(), resources::IDB_ADD_BOOKMARK_PRESSED);
    EXPECT_EQ(theRecords.FindBookmarkURL(server_.url("/a")), 0);

    // Another page is not bookmarked; back on the first, the star is filled.
    ASSERT_NO_FATAL_FAILURE(go("/b"));
    ASSERT_TRUE(wait([&] { return !nav.ShowsBookmarked(); }));
    view()->Browser()->go_back();
    ASSERT_TRUE(wait([&] { return url() == server_.url("/a") && nav.ShowsBookmarked(); }));

    // Ctrl+D on it again shows the stored name, and 删除 in its own row
    // removes the bookmark.
    std::string shown_name;
    {
        test_support::AnswerDialog remove(
            [] { return test_support::showing_dialog(resources::IDD_EDIT_BOOKMARK); },
            [&](platform::Dialog& d) {
                shown_name =
                    static_cast<platform::Edit*>(d.item(resources::IDC_BOOKMARK_NAME))->text();
                return d.item(resources::IDC_BOOKMARK_DELETE)->is_enabled();
            },
            [&](platform::Dialog& d) {
                return test_support::Pointer(d).click(*d.item(resources::IDC_BOOKMARK_DELETE));
            });
        key("ctrl+d");
        ASSERT_TRUE(wait([&] { return !nav.ShowsBookmarked(); }));
        EXPECT_TRUE(remove.done());
    }
    EXPECT_EQ(shown_name, "Page a");
    EXPECT_EQ(theRecords.FindBookmarkURL(server_.url("/a")), -1);
    EXPECT_FALSE(guard.fired());
    stop();
    ASSERT_NO_FATAL_FAILURE(start());
    LoadBookmarkFile(theRecords, theApp.m_strBookmarkIni);
    EXPECT_EQ(theRecords.FindBookmarkURL(server_.url("/a")), -1);
}

TEST_F(RecordsPagesTest, AHistoryEntrysMenuRemovesItFromThePageAndTheStore) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(go("/b"));
    ASSERT_NO_FATAL_FAILURE(go("/c"));
    key("ctrl+h");
    ASSERT_TRUE(wait([&] { return shows("history.html", "历史记录"); }));
    ASSERT_TRUE(wait([&] { return links().find("Page b") != std::string::npos; }));

    const std::vector<std::pair<std::string, bool>> expected = {
        {"打开", true}, {"在新标签页中打开", true}, {"-", true}, {"删除此记录", true}};
    EXPECT_EQ(menu_texts(entry_menu(server_.url("/b"), ID_HISTORY_REMOVE)), expected);
    ASSERT_TRUE(wait([&] { return links().find("Page b") == std::string::npos; })) << links();
    // Rebuilt as a build does, with the visits since (the history page's own
    // among them) on top.
    const std::string after = links();
    EXPECT_EQ(after.find(server_.url("/b")), std::string::npos) << after;
    EXPECT_NE(after.find(server_.url("/c") + " Page c\n" + server_.url("/a") + " Page a"),
              std::string::npos)
        << after;
    bool stored = false;
    platform::UrlHistoryStore::user().for_each(
        [&](const platform::UrlHistoryEntry& e) { stored = stored || e.url == server_.url("/b"); });
    EXPECT_FALSE(stored);

    // 在新标签页中打开 opens the entry behind the page, once the rebuilt page
    // is laid out where the pointer goes.
    ASSERT_TRUE(wait([&] { return script("document.readyState") == "complete"; }));
    entry_menu(server_.url("/c"), ID_RECORD_OPEN_IN_NEW_TAB);
    ASSERT_TRUE(wait_tab_title(1, "Page c"));
    EXPECT_TRUE(shows("history.html", "历史记录"));
}

TEST_F(RecordsPagesTest, TheHistorySearchFindsByTitleOrAddressAndRemovesWhatItFound) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(go("/b"));
    ASSERT_NO_FATAL_FAILURE(go("/c"));
    key("ctrl+shift+h");
    ASSERT_TRUE(wait([&] { return shows("historysearch.html", "搜索历史记录"); }));
    EXPECT_TRUE(
        wait([&] { return frame_->m_wndNavRow.m_editAddress.text() == "about:history-search"; }));
    ASSERT_TRUE(wait([&] { return links().find("Page a") != std::string::npos; })) << links();

    // Typed into the page's field, as a person searches.
    ASSERT_TRUE(wait([&] { return script("document.activeElement.name") == "q"; }));
    ASSERT_TRUE(test_support::type_text("PAGE B") && test_support::press("Return"));
    ASSERT_TRUE(wait([&] { return links() == server_.url("/b") + " Page b"; })) << links();
    EXPECT_EQ(script("document.querySelector('input[name=q]').value"), "PAGE B");

    // An address's part finds it too; a removal rebuilds this search.
    script(
        "document.querySelector('input[name=q]').value = '/c';"
        "document.querySelector('form').submit()");
    ASSERT_TRUE(wait([&] { return links() == server_.url("/c") + " Page c"; })) << links();
    entry_menu(server_.url("/c"), ID_HISTORY_REMOVE);
    ASSERT_TRUE(wait([&] { return script("document.querySelectorAll('li.item').length") == "0"; }));
    EXPECT_EQ(script("document.querySelector('input[name=q]').value"), "/c");
    EXPECT_EQ(theRecords.FindHistoryURL(server_.url("/c")), -1);
}

// Moving in: the bookmarks of a Chromium profile in the home folder come in
// from the menu's import, a script address among them left out, and the
// bookmark manager lists them across a restart; the answer says how many.
TEST_F(RecordsPagesTest, BookmarksImportedFromAChromiumProfileAreListedAndKept) {
    const std::string profile = platform::home_folder() + "/.config/chromium/Default";
    ASSERT_TRUE(platform::create_folder_path(profile, 0700));
    ASSERT_TRUE(
        platform::write_file_atomic(profile + "/Bookmarks",
                                    R"j({"roots": {"bookmark_bar": {"type": "folder", "children": [
            {"type": "url", "name": "Imported", "url": "http://imported.test/"},
            {"type": "url", "name": "Evil", "url": "javascript:alert(1)"},
            {"type": "folder", "name": "Sub", "children": [
                {"type": "url", "name": "Nested", "url": "http://nested.test/"}]}]}}})j"));
    std::vector<platform::ImportOption> offered;
    platform::set_import_responder([&](const std::vector<platform::ImportOption>& options) {
        offered = options;
        return std::optional<platform::ImportAnswer>(
            platform::ImportAnswer{std::vector<bool>(options.size(), true), false});
    });
    ASSERT_NO_FATAL_FAILURE(start());
    AddBookmark("http://mine.test/", "Mine");

    std::vector<std::string> told;
    test_support::Every answer(200, [&] {
        const auto boxes = platform::message_boxes_showing();
        if (boxes.empty()) {
            return false;
        }
        told.push_back(boxes.back().text);
        test_support::press("Return");
        return false;
    });
    test_support::ModalGuard guard;
    platform::send_message(frame_.get(), WM_COMMAND, ID_IMPORT_FROM_BROWSERS, 0);
    platform::set_import_responder({});
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].label, "Chromium（Default）");
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), "已导入书签 2 个、历史记录 0 条。");
    EXPECT_FALSE(guard.fired());

    stop();
    ASSERT_NO_FATAL_FAILURE(start());
    key("ctrl+i");
    ASSERT_TRUE(wait([&] { return shows("bookmark.html", "书签管理器"); }));
    EXPECT_EQ(links(),
              "http://mine.test/ Mine\nhttp://imported.test/ Imported\nhttp://nested.test/ Nested");
}

// The bookmarks exported from the menu into a bookmark file come back from
// it through the menu's import, once each, into a profile that lost them.
TEST_F(RecordsPagesTest, ExportedBookmarksComeBackThroughTheBookmarkFilesImport) {
    ASSERT_NO_FATAL_FAILURE(start());
    AddBookmark("http://one.test/", "One & <1>");
    AddBookmark("http://two.test/", "二");
    const std::string file = platform::home_folder() + "/exported.html";
    platform::set_save_responder([&](const platform::SaveRequest& r) {
        EXPECT_EQ(r.name, "bookmarks.html");
        return std::optional<platform::SaveChoice>(platform::SaveChoice{file, 0});
    });
    platform::send_message(frame_.get(), WM_COMMAND, ID_EXPORT_BOOKMARKS, 0);
    ASSERT_TRUE(wait([&] { return platform::file_exists(file); }));
    platform::set_save_responder({});

    ASSERT_TRUE(RemoveBookmark("http://one.test/"));
    std::vector<std::string> told;
    test_support::Every answer(200, [&] {
        const auto boxes = platform::message_boxes_showing();
        if (!boxes.empty()) {
            told.push_back(boxes.back().text);
            test_support::press("Return");
        }
        return false;
    });
    test_support::ModalGuard guard;
    platform::set_open_responder(
        [&](const std::string&) { return std::optional<std::string>(file); });
    platform::send_message(frame_.get(), WM_COMMAND, ID_IMPORT_BOOKMARK_FILE, 0);
    platform::set_open_responder({});
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), "已导入书签 1 个。");
    EXPECT_FALSE(guard.fired());
    stop();
    ASSERT_NO_FATAL_FAILURE(start());
    key("ctrl+i");
    ASSERT_TRUE(wait([&] { return shows("bookmark.html", "书签管理器"); }));
    EXPECT_EQ(links(), "http://two.test/ 二\nhttp://one.test/ One & <1>");
}

}  // namespace
