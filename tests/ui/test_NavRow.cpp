// The navigation row in the running frame: typed addresses kept across
// restarts, the two drop-downs, completion, the boxes' first click, and the
// keys and buttons reaching the selected page.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "common/CURLRecords.h"
#include "common/FrameMessages.h"
#include "common/Settings.h"
#include "platform/core/Files.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryStore.h"
#include "platform/services/UrlHistoryStore.h"
#include "platform/window/Ui.h"
#include "resources/Dialogs.h"
#include "tests/support/FrameTest.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "tests/support/XInput.h"
#include "web/CCorvaneView.h"

using platform::Point;
using platform::Rect;
using test_support::page;
using test_support::press;
using test_support::type_text;
using test_support::xdotool;

namespace {

constexpr const char* kFrameTitle = "Tarnel浏览器";

// The frame, remembering whether it was last told the application is active.
struct Frame : CMainFrame {
    bool app_active = false;
    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override {
        if (msg == WM_ACTIVATEAPP) {
            app_active = wp != 0;
        }
        return CMainFrame::window_proc(msg, wp, lp);
    }
};

class NavRowTest : public test_support::FrameTest<Frame> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        platform::delete_file(theApp.m_strInputIni);
        server_.set_html("/a", page("A"));
        server_.set_html("/b", page("B"));
        theApp.m_strStartURL = server_.url("/a");
    }
    void start() { ASSERT_NO_FATAL_FAILURE(open_frame("A")); }
    CNavRow& row() { return frame_->m_wndNavRow; }
    void write_typed(int count, int keys) {
        std::vector<std::pair<std::string, std::string>> values{{"COUNT", std::to_string(count)}};
        for (int i = 0; i < keys; ++i) {
            values.emplace_back("NO" + std::to_string(i), "site" + std::to_string(i) + ".test");
        }
        ASSERT_TRUE(platform::profile_write_keys("URLS", values, {}, theApp.m_strInputIni));
    }
    void use_loopback_search() {
        platform::RegistryStore::user().set_value(settings::kSettingsKey, "GoogleHost",
                                                  server_.host());
        platform::profile_write_string("SERACH", "ENGINE", "0", theApp.m_strConfigIni);
        server_.set_html("/search", page("Found"));
    }
    std::size_t searches_for(const std::string& encoded_term) {
        std::size_t n = 0;
        for (const auto& r : server_.requests()) {
            n += r.target == "/search?ie=gb2312&q=" + encoded_term ? 1 : 0;
        }
        return n;
    }
};

// Where a control of the row lies, in the row's client coordinates.
Rect in_row(CNavRow& row, const platform::Window& w) {
    return row.screen_to_client(w.window_rect());
}

// A wide row keeps the template's layout, where only the address box grows;
// a narrow one takes width from the search box for the address box, down to
// the search box's least width, and keeps every control in its order.
TEST_F(NavRowTest, NarrowRowKeepsTheAddressBoxUsable) {
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case {
        int cx;
        int address, search;  // their widths
    } cases[] = {
        {1092, 538, 180}, {734, 180, 180}, {700, 180, 146},
        {634, 180, 80},   {600, 146, 80},  {516, 62, 80},
    };
    const int cy = row().client_rect().height();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cx);
        row().window_proc(WM_SIZE, 0, MAKELPARAM(c.cx, cy));
        const Rect address = in_row(row(), row().m_editAddress);
        const Rect list = in_row(row(), row().m_btnAddressList);
        const Rect engine = in_row(row(), row().m_btnEngine);
        const Rect search = in_row(row(), row().m_editSearch);
        const Rect button = in_row(row(), row().m_btnSearch);
        EXPECT_EQ(address.left, 220);
        EXPECT_EQ(address.width(), c.address);
        EXPECT_EQ(search.width(), c.search);
        EXPECT_LE(address.right, list.left);
        EXPECT_LE(list.right, engine.left);
        EXPECT_LE(engine.right, search.left);
        EXPECT_LE(search.right, button.left);
        EXPECT_EQ(button.right, c.cx - 16);
    }
}

// The window at its narrowest useful width, 640 pixels (a 1280-pixel screen
// at twice the density), keeps an address box as wide as the search box.
TEST_F(NavRowTest, NarrowRowAtTheWidthOfASmallScreen) {
    ASSERT_NO_FATAL_FAILURE(start());
    const Rect work = platform::Window::work_area();
    frame_->move_window(Rect{work.left, work.top, work.left + 640, work.top + 380});
    // Laid out for the new width: the search button at the row's right end.
    ASSERT_TRUE(platform::run_until(
        [&] {
            return frame_->window_rect().width() == 640 &&
                   in_row(row(), row().m_btnSearch).right == row().client_rect().width() - 16;
        },
        5000));
    EXPECT_LE(row().client_rect().width(), 640);
    EXPECT_GE(row().m_editAddress.window_rect().width(), CNavRow::kMinAddressWidth);
    EXPECT_GE(row().m_editSearch.window_rect().width(), CNavRow::kMinSearchWidth);
    EXPECT_LE(row().m_editSearch.window_rect().right, row().m_btnSearch.window_rect().left);
}

TEST_F(NavRowTest, StoringBeforeTheListWasLoadedKeepsWhatTheFileHeld) {
    write_typed(3, 3);
    start();
    row().StoreTypedUrl("new.test");
    row().StoreTypedUrl("site1.test");
    // A restart reads the file back: most recent first, no duplicates.
    close_frame();
    start();
    row().LoadTypedUrls();
    EXPECT_EQ(row().m_arrTypedUrls,
              (std::vector<std::string>{"site1.test", "new.test", "site0.test", "site2.test"}));
}

TEST_F(NavRowTest, DamagedCountsGiveDefinedLists) {
    // More entries claimed than stored: the list holds the stored ones.
    write_typed(4, 2);
    start();
    row().LoadTypedUrls();
    EXPECT_EQ(row().m_arrTypedUrls, (std::vector<std::string>{"site0.test", "site1.test"}));
    // A store writes a consistent list; stale keys beyond it go.
    row().StoreTypedUrl("x.test");
    EXPECT_EQ(platform::profile_get_int("URLS", "COUNT", 0, theApp.m_strInputIni), 3);
    EXPECT_EQ(platform::profile_get_string("URLS", "NO0", "", 2047, theApp.m_strInputIni),
              "x.test");
    // A negative count is an empty list.
    write_typed(-5, 2);
    row().LoadTypedUrls();
    EXPECT_TRUE(row().m_arrTypedUrls.empty());

    // A count far above the keys costs no more than the keys present, both
    // to read and to write back.
    write_typed(2000000000, 3);
    row().LoadTypedUrls();
    EXPECT_EQ(row().m_arrTypedUrls,
              (std::vector<std::string>{"site0.test", "site1.test", "site2.test"}));
    row().StoreTypedUrl("site1.test");
    EXPECT_EQ(platform::profile_get_int("URLS", "COUNT", 0, theApp.m_strInputIni), 3);
    row().LoadTypedUrls();
    EXPECT_EQ(row().m_arrTypedUrls,
              (std::vector<std::string>{"site1.test", "site0.test", "site2.test"}));
}

// A person who made "Input.ini" read-only keeps the file as it was; the
// address still reaches this run's list.
TEST_F(NavRowTest, AReadOnlyTypedListKeepsTheAddressInMemoryOnly) {
    write_typed(1, 1);
    ASSERT_EQ(::chmod(theApp.m_strInputIni.c_str(), 0444), 0);
    start();
    row().StoreTypedUrl("new.test");
    EXPECT_EQ(row().m_arrTypedUrls, (std::vector<std::string>{"new.test", "site0.test"}));
    EXPECT_EQ(row().m_wndAddressPop.m_arrItems.front(), "new.test");
    EXPECT_EQ(platform::profile_get_int("URLS", "COUNT", 0, theApp.m_strInputIni), 1);
    EXPECT_EQ(platform::profile_get_string("URLS", "NO0", "", 2047, theApp.m_strInputIni),
              "site0.test");
    ::chmod(theApp.m_strInputIni.c_str(), 0644);
}

TEST_F(NavRowTest, DropDownShowsThirtyOfFortyFiveEntries) {
    write_typed(45, 45);
    start();
    row().window_proc(WM_COMMAND, resources::IDC_NAV_ADDRESS_LIST, 0);
    CPopWnd& pop = row().m_wndAddressPop;
    ASSERT_TRUE(pop.is_visible());
    EXPECT_EQ(pop.m_list.count(), 30);
    EXPECT_EQ(pop.window_rect().height(), 610);
    EXPECT_EQ(pop.m_arrItems.front(), "site0.test");
    EXPECT_EQ(pop.m_arrItems.back(), "site29.test");
    Rect box = row().m_editAddress.window_rect();
    EXPECT_EQ(pop.window_rect().left, box.left - 33);
    EXPECT_EQ(pop.window_rect().top, box.bottom + 4);
    // The list leaves the grey border free left, right and below.
    Rect list = pop.m_list.window_rect();
    EXPECT_EQ(list.left, pop.window_rect().left + 1);
    EXPECT_EQ(list.right, pop.window_rect().right - 1);
    EXPECT_EQ(list.bottom, pop.window_rect().bottom - 1);
    // Choosing an entry puts it into the box and opens it.
    server_.set_html("/pick", page("Picked"));
    pop.m_arrItems[2] = server_.url("/pick");
    pop.window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(50, 5 + 45));
    pop.window_proc(WM_LBUTTONUP, 0, MAKELPARAM(50, 5 + 45));
    EXPECT_FALSE(pop.is_visible());
    // The title is set at once; the box follows through the posted page event.
    EXPECT_TRUE(platform::run_until(
        [&] { return title() == "Picked" && row().m_editAddress.text() == server_.url("/pick"); },
        10000));
    EXPECT_EQ(row().m_editAddress.text(), server_.url("/pick"));
}

// The same two lists through the X server: the pop-ups take the pointer
// while open, and a click on an entry is a press and a release on it.
TEST_F(NavRowTest, DropDownsAnswerRealClicks) {
    ASSERT_TRUE(platform::profile_write_keys(
        "URLS", {{"COUNT", "2"}, {"NO0", server_.url("/a")}, {"NO1", server_.url("/b")}}, {},
        theApp.m_strInputIni));
    start();
    ASSERT_TRUE(activate());
    auto entry = [&](CPopWnd& pop, int index) {
        Rect r = pop.window_rect();
        return Point{r.left + 60, r.top + 5 + 20 * index + 10};
    };

    CPopWnd& typed = row().m_wndAddressPop;
    ASSERT_TRUE(click(row().m_btnAddressList));
    ASSERT_TRUE(platform::run_until([&] { return typed.is_visible(); }, 3000));
    EXPECT_EQ(typed.m_list.count(), 2);
    ASSERT_TRUE(click(entry(typed, 1)));
    EXPECT_TRUE(platform::run_until([&] { return title() == "B"; }, 10000));
    EXPECT_FALSE(typed.is_visible());

    CPopWnd& engines = row().m_wndEnginePop;
    ASSERT_TRUE(click(row().m_btnEngine));
    ASSERT_TRUE(platform::run_until([&] { return engines.is_visible(); }, 3000));
    ASSERT_TRUE(click(entry(engines, 2)));
    EXPECT_TRUE(platform::run_until(
        [&] {
            return platform::profile_get_int("SERACH", "ENGINE", 0, theApp.m_strConfigIni) == 2;
        },
        3000));
    EXPECT_TRUE(platform::run_until([&] { return !engines.is_visible(); }, 3000));
}

TEST_F(NavRowTest, EngineChooserStoresTheChoice) {
    start();
    row().window_proc(WM_COMMAND, resources::IDC_NAV_ENGINE, 0);
    CPopWnd& pop = row().m_wndEnginePop;
    ASSERT_TRUE(pop.is_visible());
    EXPECT_EQ(pop.m_arrItems, (std::vector<std::string>{"Google", "百度", "淘宝"}));
    EXPECT_EQ(pop.window_rect().height(), 70);
    pop.window_proc(WM_LBUTTONDOWN, 0, MAKELPARAM(50, 5 + 50));
    pop.window_proc(WM_LBUTTONUP, 0, MAKELPARAM(50, 5 + 50));
    EXPECT_TRUE(platform::run_until(
        [&] {
            return platform::profile_get_int("SERACH", "ENGINE", 0, theApp.m_strConfigIni) == 2;
        },
        2000));
    // A second press while the list is open closes it.
    row().window_proc(WM_COMMAND, resources::IDC_NAV_ENGINE, 0);
    ASSERT_TRUE(pop.is_visible());
    row().window_proc(WM_COMMAND, resources::IDC_NAV_ENGINE, 0);
    EXPECT_FALSE(pop.is_visible());
}

TEST_F(NavRowTest, CompletionOffersTypedAddressesThenVisitedPages) {
    start();
    row().StoreTypedUrl("example.test/typed");
    platform::UrlHistoryStore::user().record("http://example.test/visited", "V", 100);
    platform::UrlHistoryStore::user().record("http://other.test/", "O", 100);
    EXPECT_EQ(row().m_editAddress.completions_for("exa"),
              (std::vector<std::string>{"example.test/typed", "http://example.test/visited"}));
    EXPECT_TRUE(row().m_editAddress.completions_for("nothing").empty());
}

// "bd" finds 百度 by its title's initials, after what matches the address;
// the titles of earlier runs are found from the start.
TEST_F(NavRowTest, CompletionFindsVisitedAndBookmarkedTitlesByTheirPinyin) {
    platform::UrlHistoryStore::user().record("http://www.baidu.test/", "\u767e\u5ea6\u4e00\u4e0b",
                                             100);
    {
        auto lock = theRecords.Lock();
        theRecords.m_arrBookmarks.push_back(CURLItem("\u65b0\u6d6a\u7f51", "http://sina.test/", 0));
    }
    start();
    row().StoreTypedUrl("bd.example.test");
    platform::Edit& box = row().m_editAddress;
    EXPECT_TRUE(platform::run_until(
        [&] {
            return box.completions_for("bd") ==
                   std::vector<std::string>{"bd.example.test", "http://www.baidu.test/"};
        },
        10000))
        << box.completions_for("bd").size();
    EXPECT_EQ(box.completions_for("BaiDu"), std::vector<std::string>{"http://www.baidu.test/"});
    EXPECT_EQ(box.completions_for("xl"), std::vector<std::string>{"http://sina.test/"});
    EXPECT_TRUE(box.completions_for("bx").empty());
}

TEST_F(NavRowTest, TypingAnAddressAndEnterOpensItInTheSelectedTab) {
    start();
    // The first click selects the whole address, so typing replaces it.
    ASSERT_TRUE(activate());
    ASSERT_TRUE(click(row().m_editAddress));
    EXPECT_TRUE(platform::run_until([&] { return row().m_editAddress.has_focus(); }, 3000));
    std::string target = server_.url("/b");
    ASSERT_TRUE(type_text(target));
    ASSERT_TRUE(press("Return"));
    EXPECT_TRUE(platform::run_until([&] { return title() == "B"; }, 10000));
    EXPECT_EQ(frame_->m_wndTabRow.m_tab.GetItemCount(), 1);
    EXPECT_EQ(platform::profile_get_string("URLS", "NO0", "", 2047, theApp.m_strInputIni), target);
}

// Enter in the address box through the frame: what opens, and what the
// typed list keeps. The server's port makes "localhost:PORT" a real page.
TEST_F(NavRowTest, TheTypedListKeepsOneEntryAnAddressAndNoSearch) {
    use_loopback_search();
    start();
    const std::string port = server_.host().substr(server_.host().rfind(':') + 1);
    auto enter = [&](const std::string& text) {
        row().SetAddressText(text);
        platform::send_message(frame_.get(), WM_OPEN_ADDRESS, 0, kOpenAddressBox);
    };
    // Without the mend the first was searched for and the search stored,
    // and the full-width one was searched for as well.
    enter("localhost:" + port + "/b");
    EXPECT_TRUE(platform::run_until([&] { return title() == "B"; }, 10000));
    enter("localhost\uFF1A" + port + "\uFF0Fa");
    EXPECT_TRUE(platform::run_until([&] { return title() == "A"; }, 10000));
    enter("http://localhost:" + port + "/b");
    EXPECT_TRUE(platform::run_until([&] { return title() == "B"; }, 10000));
    enter("what is node.js");
    EXPECT_TRUE(
        platform::run_until([&] { return searches_for("what%20is%20node.js") == 1; }, 10000));
    // One too long to be read back from "Input.ini" is not kept.
    enter("http://" + std::string(3000, 'x') + ".test/");
    row().LoadTypedUrls();
    EXPECT_EQ(row().m_arrTypedUrls, (std::vector<std::string>{"http://localhost:" + port + "/b",
                                                              "localhost:" + port + "/a"}));
}

TEST_F(NavRowTest, PageButtonsReachTheSelectedPage) {
    start();
    frame_->GetSelectedView()->Browser()->navigate(server_.url("/b"));
    ASSERT_TRUE(platform::run_until([&] { return title() == "B"; }, 10000));
    ASSERT_TRUE(platform::run_until([&] { return row().m_btnBack.is_enabled(); }, 3000));
    ASSERT_TRUE(activate());
    ASSERT_TRUE(click(row().m_btnBack));
    EXPECT_TRUE(platform::run_until([&] { return title() == "A"; }, 10000));
    ASSERT_TRUE(platform::run_until([&] { return row().m_btnForward.is_enabled(); }, 3000));
    ASSERT_TRUE(click(row().m_btnForward, 3));
    EXPECT_TRUE(platform::run_until([&] { return title() == "B"; }, 10000));
}

// While a drop-down is open it has the pointer, but the keyboard stays with
// the box that opened it: typing, editing keys and Enter reach the box, and
// Esc closes the list.
TEST_F(NavRowTest, TheBoxKeepsTheKeyboardWhileItsListIsOpen) {
    write_typed(2, 2);
    use_loopback_search();
    start();
    ASSERT_TRUE(activate());
    struct Case {
        const char* name;
        platform::Window& button;
        platform::Edit& box;
        CPopWnd& list;
    } cases[] = {
        {"typed addresses", row().m_btnAddressList, row().m_editAddress, row().m_wndAddressPop},
        {"engines", row().m_btnEngine, row().m_editSearch, row().m_wndEnginePop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t before = searches_for("aXb");
        ASSERT_TRUE(click(c.button));
        ASSERT_TRUE(
            platform::run_until([&] { return c.list.is_visible() && c.box.has_focus(); }, 3000));
        // Opening the list selected the box's text, so typing replaces it.
        ASSERT_TRUE(type_text("abc"));
        ASSERT_TRUE(press("BackSpace Left"));
        ASSERT_TRUE(type_text("X"));
        EXPECT_TRUE(platform::run_until([&] { return c.box.text() == "aXb"; }, 3000))
            << c.box.text();
        ASSERT_TRUE(press("Return"));
        EXPECT_TRUE(platform::run_until([&] { return searches_for("aXb") == before + 1; }, 10000));
        EXPECT_TRUE(c.list.is_visible());
        ASSERT_TRUE(press("Escape"));
        EXPECT_TRUE(platform::run_until([&] { return !c.list.is_visible(); }, 3000));
        EXPECT_EQ(platform::Window::capture(), nullptr);
    }
}

// Another client can end an open list's pointer grab (here it unmaps the
// list's window). The list then lets go of the input entirely: what the
// person types and clicks reaches the frame again.
TEST_F(NavRowTest, AListWhoseGrabIsBrokenLetsGoOfTheInput) {
    write_typed(2, 2);
    start();
    ASSERT_TRUE(activate());
    CPopWnd& list = row().m_wndAddressPop;
    ASSERT_TRUE(click(row().m_btnAddressList));
    ASSERT_TRUE(platform::run_until(
        [&] { return list.is_visible() && platform::Window::capture() == &list; }, 3000));
    // The list is this process's one visible window at its place and size.
    // The walk over the windows is tried again should one vanish under it.
    Rect r = list.window_rect();
    std::string unmap = "for w in $(xdotool search --onlyvisible --pid " +
                        std::to_string(::getpid()) +
                        " --name ''); do "
                        "eval $(xdotool getwindowgeometry --shell $w); "
                        "[ $X = " +
                        std::to_string(r.left) + " ] && [ $Y = " + std::to_string(r.top) +
                        " ] && [ $WIDTH = " + std::to_string(r.width()) +
                        " ] && xdotool windowunmap $w; done; true";
    for (int attempt = 0; attempt < 5 && platform::Window::capture() != nullptr; ++attempt) {
        ASSERT_EQ(std::system(unmap.c_str()), 0);
        platform::run_until([&] { return platform::Window::capture() == nullptr; }, 1000);
    }
    ASSERT_EQ(platform::Window::capture(), nullptr);

    ASSERT_TRUE(type_text("zz"));
    EXPECT_TRUE(platform::run_until([&] { return row().m_editAddress.text() == "zz"; }, 3000))
        << row().m_editAddress.text();
    ASSERT_TRUE(click(row().m_btnEngine));
    EXPECT_TRUE(platform::run_until([&] { return row().m_wndEnginePop.is_visible(); }, 3000));
}

// Switching to another application closes whichever list is open, also in a
// run in which the engine list was never opened.
TEST_F(NavRowTest, SwitchingToAnotherApplicationClosesAnOpenList) {
    write_typed(2, 2);
    {
        auto lock = theRecords.Lock();
        theRecords.m_arrClosed.clear();
    }
    theRecords.AddClosedPage(CURLItem("Closed", server_.url("/b"), 0));
    start();
    struct Case {
        const char* name;
        platform::Window& button;
        CPopWnd& list;
    } cases[] = {
        {"typed addresses", row().m_btnAddressList, row().m_wndAddressPop},
        {"recycle bin", frame_->m_wndTabRow.m_btnRecycle, frame_->m_wndTabRow.m_popClosed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(activate());
        ASSERT_TRUE(platform::run_until([&] { return frame_->app_active; }, 3000));
        ASSERT_TRUE(click(c.button));
        ASSERT_TRUE(platform::run_until([&] { return c.list.is_visible(); }, 3000));
        // Another desktop takes the focus away, as another program would.
        ASSERT_TRUE(xdotool("set_desktop 1"));
        ASSERT_TRUE(platform::run_until([&] { return !frame_->app_active; }, 3000));
        EXPECT_FALSE(c.list.is_visible());
        EXPECT_EQ(platform::Window::capture(), nullptr);
        ASSERT_TRUE(xdotool("set_desktop 0"));
    }
    EXPECT_FALSE(row().m_wndEnginePop.has_window());
}

// Enter is never dropped while the completion list shows: it opens the
// highlighted completion when there is one, else the text as typed.
TEST_F(NavRowTest, EnterWhileTheCompletionListShowsIsNeverLost) {
    server_.set_html("/completed", page("Completed"));
    server_.set_html("/comp", page("Comp"));
    start();
    platform::UrlHistoryStore::user().record(server_.url("/completed"), "Completed", 100);
    ASSERT_TRUE(activate());
    struct Case {
        const char* name;
        const char* before_enter;
        const char* title;
    } cases[] = {
        {"a highlighted completion", "Down", "Completed"},
        {"no highlight", "", "Comp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(click(row().m_editAddress));
        ASSERT_TRUE(press("ctrl+a"));
        ASSERT_TRUE(type_text(server_.host() + "/comp"));
        ASSERT_TRUE(
            platform::run_until([&] { return row().m_editAddress.completion_shown(); }, 5000));
        if (*c.before_enter) {
            ASSERT_TRUE(press(c.before_enter));
        }
        ASSERT_TRUE(press("Return"));
        EXPECT_TRUE(platform::run_until([&] { return title() == c.title; }, 10000)) << title();
    }
}

// The controls a person uses all day, each driven by a real click (or key)
// and followed to its effect.
TEST_F(NavRowTest, EverydayControlsWorkWithRealClicks) {
    use_loopback_search();
    server_.set_html("/", page("Home"));
    test_support::HttpReply never;
    never.never = true;
    server_.set("/never", never);
    // The image never arrives, so the page stays loading until stopped; a
    // stopped image counts as complete (broken).
    server_.set_html("/stall", page("Stall", "<img src='/never'>"));
    server_.set_html("/stall-too", page("Stall too", "<img src='/never'>"));
    server_.set_html("/link", page("Link",
                                   "<a id='l' href='/b' style='display:block;"
                                   "position:fixed;left:0;top:0;width:100%;"
                                   "height:100%'>b</a>"));
    start();
    CCorvaneView* view = frame_->GetSelectedView();
    auto open = [&](const std::string& path, const std::string& page_title) {
        view->Browser()->navigate(server_.url(path));
        ASSERT_TRUE(platform::run_until([&] { return title() == page_title; }, 10000));
    };
    auto set_home = [&](const std::string& home) {
        platform::RegistryStore::user().set_value(settings::kSettingsKey, "HomePage", home);
    };
    auto frame_shown = [] { return test_support::window_shown(kFrameTitle); };
    // The close button ends the process at once, so it is tried on a second
    // browser started for it.
    pid_t other = -1;
    int other_status = -1;
    auto start_other = [&] {
        std::string bin = std::string(TARNEL_BINARY_DIR) + "/tarnel";
        char* argv[] = {bin.data(), const_cast<char*>("about:blank"), nullptr};
        ASSERT_EQ(posix_spawn(&other, bin.c_str(), nullptr, nullptr, argv, environ), 0);
    };
    auto click_close_of_other = [&] {
        const std::string id = test_support::find_window(kFrameTitle, other, 60000);
        ASSERT_FALSE(id.empty()) << "the second browser showed no frame";
        const auto shown = test_support::server_geometry(id);
        ASSERT_TRUE(shown);
        // The close button sits 28 pixels left of the window's right edge.
        ASSERT_TRUE(test_support::xdotool("windowactivate --sync " + id + " mousemove --window " +
                                          id + " " + std::to_string(shown->width() - 28) +
                                          " 18 click 1"));
    };
    auto other_ended = [&] {
        if (other > 0 && waitpid(other, &other_status, WNOHANG) == other) {
            other = -1;
        }
        return other < 0;
    };

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> act;
        std::function<bool()> done;
    } cases[] = {
        {"Enter in the search box", [] {},
         [&] {
             ASSERT_TRUE(click(row().m_editSearch));
             ASSERT_TRUE(type_text("first"));
             ASSERT_TRUE(press("Return"));
         },
         [&] { return searches_for("first") == 1 && title() == "Found"; }},
        {"search button", [&] { row().m_editSearch.set_text("second"); },
         [&] { ASSERT_TRUE(click(row().m_btnSearch)); },
         [&] { return searches_for("second") == 1; }},
        {"home", [&] { set_home(server_.url("/start/page")); },
         [&] { ASSERT_TRUE(click(row().m_btnHome)); }, [&] { return title() == "Home"; }},
        // Home without a home page does nothing; the reload after it shows
        // that both clicks arrived, in order.
        {"home without a home page, then reload",
         [&] {
             open("/a", "A");
             set_home("");
         },
         [&] {
             ASSERT_TRUE(click(row().m_btnHome));
             ASSERT_TRUE(click(row().m_btnRefresh));
         },
         [&] { return server_.count("/a") == 3 && view->m_strPageURL == server_.url("/a"); }},
        {"stop", [&] { open("/stall", "Stall"); },
         [&] {
             ASSERT_EQ(script("document.images[0].complete"), "false");
             ASSERT_TRUE(click(row().m_btnStop));
         },
         [&] { return script("document.images[0].complete") == "true"; }},
        {"Esc in the page", [&] { open("/stall-too", "Stall too"); },
         [&] {
             ASSERT_EQ(script("document.images[0].complete"), "false");
             ASSERT_TRUE(click(frame_->m_wndBKView));
             ASSERT_TRUE(press("Escape"));
         },
         [&] { return script("document.images[0].complete") == "true"; }},
        {"status text",
         [&] {
             theApp.m_bInfoBar = 1;
             open("/link", "Link");
         },
         [&] {
             Rect pane = frame_->m_wndBKView.window_rect();
             ASSERT_TRUE(pointer().move_to({pane.left + 100, pane.top + 100}));
         },
         [&] {
             return frame_->m_wndStatusTip.is_visible() &&
                    frame_->m_wndStatusTip.m_strText == server_.url("/b");
         }},
        {"minimise", [] {}, [&] { ASSERT_TRUE(click(frame_->m_wndTitleRow.m_btnMin)); },
         [&] { return !frame_shown(); }},
        {"close", start_other, click_close_of_other,
         [&] {
             return other_ended() && WIFEXITED(other_status) && WEXITSTATUS(other_status) == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        if (frame_shown()) {
            ASSERT_TRUE(activate());
        }
        c.act();
        EXPECT_TRUE(platform::run_until(c.done, 30000));
    }
    if (other > 0) {
        kill(other, SIGKILL);
        waitpid(other, nullptr, 0);
    }
}

// What the person types into the address box stays while the page reports
// changes of its own; choosing a tab shows that tab's address; Esc closes the
// box's list first and then brings the page's address back; Enter ends the
// edit, so the address the page lands on shows.
TEST_F(NavRowTest, AnEditInTheAddressBoxIsNeverOverwrittenByThePage) {
    write_typed(2, 2);
    server_.set("/r", test_support::HttpReply::redirect("/b"));
    start();
    platform::Edit& box = row().m_editAddress;
    ASSERT_TRUE(activate());
    ASSERT_TRUE(click(box));
    ASSERT_TRUE(platform::run_until([&] { return box.has_focus(); }, 3000));
    ASSERT_TRUE(type_text("typed.test/x"));
    ASSERT_TRUE(platform::run_until([&] { return box.text() == "typed.test/x"; }, 3000));
    frame_->GetSelectedView()->Browser()->navigate(server_.url("/b"));
    ASSERT_TRUE(platform::run_until([&] { return tab_title(0) == "B"; }, 10000));
    EXPECT_EQ(box.text(), "typed.test/x");
    // Nor while the person is in another program for a moment.
    ASSERT_TRUE(platform::run_until([&] { return frame_->app_active; }, 3000));
    ASSERT_TRUE(xdotool("set_desktop 1"));
    ASSERT_TRUE(platform::run_until([&] { return !frame_->app_active; }, 3000));
    script("document.title = 'B2'");
    ASSERT_TRUE(platform::run_until([&] { return tab_title(0) == "B2"; }, 10000));
    ASSERT_TRUE(xdotool("set_desktop 0"));
    EXPECT_EQ(box.text(), "typed.test/x");
    ASSERT_TRUE(platform::run_until([&] { return frame_->app_active && box.has_focus(); }, 3000));

    // Another tab shows its own address; coming back shows this page's.
    std::string a = server_.url("/a");
    open_page(a);
    ASSERT_TRUE(platform::run_until([&] { return tab_title(1) == "A"; }, 10000));
    EXPECT_EQ(box.text(), a);
    frame_->m_wndTabRow.m_tab.SelectItem(0, "", true);
    EXPECT_EQ(box.text(), server_.url("/b"));

    ASSERT_TRUE(click(row().m_btnAddressList));
    ASSERT_TRUE(platform::run_until([&] { return row().m_wndAddressPop.is_visible(); }, 3000));
    ASSERT_TRUE(type_text("yyy"));
    ASSERT_TRUE(platform::run_until([&] { return box.text() == "yyy"; }, 3000));
    ASSERT_TRUE(press("Escape"));
    EXPECT_TRUE(platform::run_until([&] { return !row().m_wndAddressPop.is_visible(); }, 3000));
    EXPECT_EQ(box.text(), "yyy");
    ASSERT_TRUE(press("Escape"));
    EXPECT_TRUE(platform::run_until([&] { return box.text() == server_.url("/b"); }, 3000));

    ASSERT_TRUE(press("ctrl+a"));
    ASSERT_TRUE(type_text(server_.host() + "/r"));
    ASSERT_TRUE(press("Return"));
    EXPECT_TRUE(platform::run_until([&] { return tab_title(0) == "B" && server_.count("/r") == 1; },
                                    10000));
    EXPECT_TRUE(platform::run_until([&] { return box.text() == server_.url("/b"); }, 3000))
        << box.text();
    EXPECT_TRUE(box.has_focus());
}

}  // namespace
