// The keys in the running frame, pressed for real: editing keys reach the
// focused box or web form instead of the frame's table, the focus cycles
// with F6, and the browser's own keys act through the frame's actions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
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
#include "platform/window/Dialog.h"
#include "platform/window/FileDialog.h"
#include "platform/window/Menu.h"
#include "platform/window/Ui.h"
#include "resources/Dialogs.h"
#include "tests/support/FrameTest.h"
#include "tests/support/Loop.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "web/CCorvaneView.h"

namespace {

using test_support::page;

// Drives the running frame with real X key presses and mouse clicks, then checks what its boxes,
// tabs and loaded page hold. A test calls start() first, which opens the frame on /a, and may then
// use go() to bring the selected view to another page. Input goes in through key(), type() and
// click_page(), and its effect shows up later, so results are polled with wait(). The frame, the
// loopback server and theApp's start addresses are the shared state, and server pages have to be
// registered before they are navigated to.
class KeysTest : public test_support::FrameTest<> {
  protected:
    // The pages and start address are set here but the frame is opened later by start(), so a test
    // can still prepare something in between, such as a file on disk. Clearing the further
    // addresses matters to the tests that count tabs from one.
    void SetUp() override {
        FrameTest::SetUp();
        server_.set_html("/a", page("A"));
        server_.set_html("/b", page("B"));
        server_.set_html("/c", page("C"));
        // The find tests depend on this text: "apple" occurs four times in three letter cases and
        // "banana" once, which gives the counts 1/4 and 1/1.
        server_.set_html("/find", page("Find", "<p>Apple apple APPLE banana</p><p>apple</p>"));
        server_.set_html("/form", page("Form",
                                       "<input id='i' value='hello world'>"
                                       "<textarea id='t'>two\nlines</textarea>"));
        theApp.m_strStartURL = server_.url("/a");
        theApp.m_arrMoreURLs.clear();
    }

    // A fatal assertion leaves just the function it stands in, so callers wrap this and go() in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void start() {
        ASSERT_NO_FATAL_FAILURE(open_frame("A"));
        ASSERT_TRUE(activate());
    }
    // Runs the loop until the condition holds or the time is up. The result has to be checked: a
    // false return is the sole sign that the awaited state was not reached.
    bool wait(const std::function<bool()>& done, int ms = 15000) {
        return platform::run_until(done, ms);
    }
    // Real presses through XTest, to the window with the keyboard focus.
    void key(const std::string& keys) {
        // XTest sends keys to whichever window has the focus, so the frame is activated before
        // every press. One string may hold several presses, as "End x" does.
        ASSERT_TRUE(activate());
        ASSERT_TRUE(test_support::press(keys)) << keys;
    }
    // Unlike key(), this does not activate the window first: the text goes wherever the focus is,
    // so tests wait for the intended box to be focused before typing.
    void type(const std::string& text) { ASSERT_TRUE(test_support::type_text(text)) << text; }
    // Empty while there is no selected view, so it can be polled as tabs close and open.
    std::string url() { return view() ? view()->m_strPageURL : ""; }
    // Needs an open view. The address is compared whole, so a page that rewrites its own address
    // cannot be loaded through here.
    void go(const std::string& path) {
        view()->Browser()->navigate(server_.url(path));
        ASSERT_TRUE(wait([&] { return url() == server_.url(path) && !title().empty(); }));
    }
    platform::Edit& address() { return frame_->m_wndNavRow.m_editAddress; }
    platform::Edit& search() { return frame_->m_wndNavRow.m_editSearch; }
    bool focused(const platform::Window& w) { return platform::Window::focus_window() == &w; }
    // The page holds the keyboard: its document has the focus.
    bool page_focused() { return script("document.hasFocus() ? 'yes' : 'no'") == "yes"; }

    // Counts exact targets, query included: "/c?x" would not count as "/c".
    std::size_t requests_for(const std::string& path) {
        std::size_t n = 0;
        for (const auto& r : server_.requests()) {
            n += r.target == path ? 1 : 0;
        }
        return n;
    }
    // Gives 0.0 when there is no view or its browser is of another type. That matches none of the
    // factors the tests expect, so a missing browser cannot pass for an unzoomed page at 1.0.
    double zoom(CCorvaneView* v) {
        auto* browser = v ? dynamic_cast<platform::WebBrowser*>(v->Browser()) : nullptr;
        return browser ? browser->zoom() : 0.0;
    }
    // A real click of a mouse button over the middle of the page.
    void click_page(int button, const std::string& held = "") {
        ASSERT_TRUE(activate());
        // xdotool takes screen coordinates, and --sync holds the click back until the pointer has
        // moved. A pane from 100 to 900 across is clicked at x = 500.
        const platform::Rect r = frame_->m_wndBKView.window_rect();
        std::string cmd = "xdotool mousemove --sync " + std::to_string((r.left + r.right) / 2) +
                          " " + std::to_string((r.top + r.bottom) / 2);
        // The modifier goes down and up within the same command as the click, so it is not left
        // held for later presses. A button of 4 with "ctrl" ends the command in "keydown ctrl
        // click 4 keyup ctrl".
        if (!held.empty()) {
            cmd += " keydown " + held;
        }
        cmd += " click " + std::to_string(button);
        if (!held.empty()) {
            cmd += " keyup " + held;
        }
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    // The find row is looked up by its position among the bands: a band inserted before it would
    // shift this index.
    bool find_shown() { return frame_->m_wndReBar.is_band_visible(3); }
    // The count once the page has answered what was asked before: a reply
    // of the page process that came later would change it.
    std::string find_count() {
        // The scripts' results are dropped; it is the two round trips to the page that matter.
        script("0");
        script("0");
        return frame_->m_wndFindRow.m_stcCount.label();
    }
};

// A cut key with the undo key of the same family. The loops over these pairs expect undo to
// restore the text, since the second pair starts from what the first left behind.
struct EditKeys {
    const char* cut;
    const char* undo;
};
constexpr EditKeys kEditKeys[] = {{"ctrl+x", "ctrl+z"}, {"shift+Delete", "alt+BackSpace"}};

TEST_F(KeysTest, CutPasteAndUndoWorkInTheAddressBox) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string shown = server_.url("/a");
    // The box must show the page's address before the first cut, because the later steps compare
    // with it.
    ASSERT_TRUE(wait([&] { return address().text() == shown; })) << address().text();
    for (const EditKeys& k : kEditKeys) {
        SCOPED_TRACE(k.cut);
        // Entering the box from the page with F6 selects the whole address, which is why a single
        // cut empties it.
        view()->FocusPage();
        key("F6");
        ASSERT_TRUE(wait([&] { return focused(address()); }));
        key(k.cut);
        ASSERT_TRUE(wait([&] { return address().text().empty(); })) << address().text();
        // The cut text is on the clipboard: pasting brings it back.
        key("ctrl+v");
        ASSERT_TRUE(wait([&] { return address().text() == shown; })) << address().text();
        // The box went from the address to empty by the cut, and back to the address by the paste.
        // The first undo takes back the paste, leaving it empty; the second takes back the cut.
        key(k.undo);
        ASSERT_TRUE(wait([&] { return address().text().empty(); })) << address().text();
        key(k.undo);
        ASSERT_TRUE(wait([&] { return address().text() == shown; })) << address().text();
        EXPECT_EQ(url(), server_.url("/a"));
    }
}

TEST_F(KeysTest, UndoTakesBackARunOfTypingOrDeletingAsOneStep) {
    ASSERT_NO_FATAL_FAILURE(start());
    search().set_focus();
    ASSERT_TRUE(wait([&] { return focused(search()); }));
    type("abc def");
    ASSERT_TRUE(wait([&] { return search().text() == "abc def"; }));
    // Three deletions turn "abc def" into "abc ". One undo must bring back all three letters, and
    // the next must remove the seven typed characters together.
    key("BackSpace BackSpace BackSpace");
    ASSERT_TRUE(wait([&] { return search().text() == "abc "; }));
    key("ctrl+z");
    ASSERT_TRUE(wait([&] { return search().text() == "abc def"; })) << search().text();
    key("ctrl+z");
    ASSERT_TRUE(wait([&] { return search().text().empty(); })) << search().text();

    // Text the program sets is not the person's change: nothing to undo.
    search().set_text("set by the program");
    // An undo that does nothing leaves nothing to wait for, so a letter is typed after it. Had the
    // undo changed the text, the result would not be the program's text followed by x.
    key("ctrl+z");
    key("End x");
    ASSERT_TRUE(wait([&] { return search().text() == "set by the programx"; })) << search().text();
}

TEST_F(KeysTest, CutAndUndoWorkInAWebInputAndTextarea) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(go("/form"));
    struct Field {
        const char* id;
        const char* value;
    };
    for (const Field& f : {Field{"i", "hello world"}, Field{"t", "two\\nlines"}}) {
        for (const EditKeys& k : kEditKeys) {
            SCOPED_TRACE(std::string(f.id) + " " + k.cut);
            const std::string el = std::string("document.getElementById('") + f.id + "')";
            const std::string value = el + ".value";
            // JSON keeps the textarea's line break visible as an escape, so the comparison covers
            // it. An empty value would read as two quotes here, so emptiness is tested on the raw
            // value instead.
            const std::string original = script("JSON.stringify(" + value + ")");
            view()->FocusPage();
            // Focusing an element by script does not bring the keyboard to the page, so the
            // document must have the focus first.
            ASSERT_TRUE(wait([&] { return page_focused(); }));
            script(el + ".focus(); " + el + ".select(); 0");
            key(k.cut);
            ASSERT_TRUE(wait([&] { return script(value).empty(); })) << script(value);
            key(k.undo);
            ASSERT_TRUE(wait([&] { return script("JSON.stringify(" + value + ")") == original; }))
                << script(value);
        }
    }
    // The keys stayed in the page: the frame did nothing with them.
    EXPECT_EQ(url(), server_.url("/form"));
    EXPECT_EQ(frame_->m_wndTabRow.m_tab.GetItemCount(), 1);
}

TEST_F(KeysTest, CutAndUndoWorkInADialogsEditBox) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::string cut_seen, undone;
    // The dialog runs its own loop: the keys are pressed from there.
    test_support::Every drive(100, [&] {
        // Returning false makes the timer try again: the first ticks may come before the dialog is
        // up.
        auto dialogs = platform::Dialog::modal_dialogs();
        if (dialogs.empty()) {
            return false;
        }
        platform::Window* name = dialogs.back()->item(resources::IDC_BOOKMARK_NAME);
        // The dialog is found by its exact caption, so this pattern has to change with the
        // caption.
        std::system("xdotool search --name '^添加到书签管理器$' windowactivate --sync %1");
        name->set_focus();
        std::system("xdotool key --clearmodifiers ctrl+a ctrl+x");
        platform::run_until([&] { return name->text().empty(); }, 5000);
        // The text is recorded rather than asserted here. If the wait ran out, the leftover text
        // fails the comparison after the dialog has closed, and end_dialog is still reached.
        cut_seen = name->text();
        std::system("xdotool key --clearmodifiers ctrl+z");
        platform::run_until([&] { return !name->text().empty(); }, 5000);
        undone = name->text();
        dialogs.back()->end_dialog(IDCANCEL);
        return true;
    });
    // This call returns once the dialog has ended, so the timer that drives the dialog has to be
    // set up before it.
    platform::send_message(frame_.get(), WM_COMMAND, ID_ADD_BOOKMARK, 0);
    ASSERT_TRUE(drive.done());
    // An empty string is also what the variable starts with. It is drive.done() and the restored
    // name "A", the page's title, that show the keys were really pressed.
    EXPECT_EQ(cut_seen, "");
    EXPECT_EQ(undone, "A");
}

TEST_F(KeysTest, F6AndShiftF6MoveTheFocusBetweenTheBoxesAndThePage) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The cycle runs page, address box, search box and back to the page. Three presses go once
    // round, then two with Shift go back through the search box to the address box.
    view()->FocusPage();
    ASSERT_TRUE(wait([&] { return page_focused(); }));
    key("F6");
    ASSERT_TRUE(wait([&] { return focused(address()); }));
    key("F6");
    ASSERT_TRUE(wait([&] { return focused(search()); }));
    key("F6");
    ASSERT_TRUE(wait([&] { return page_focused(); }));
    key("shift+F6");
    ASSERT_TRUE(wait([&] { return focused(search()); }));
    key("shift+F6");
    ASSERT_TRUE(wait([&] { return focused(address()); }));
    // The whole address is selected, so typing replaces it.
    type("typed");
    ASSERT_TRUE(wait([&] { return address().text() == "typed"; })) << address().text();
}

TEST_F(KeysTest, CtrlOOpensALocalFileChosenInTheFileChooser) {
    // The space in the name is deliberate: the address must come out with %20 in its place.
    const std::string file = std::string(std::getenv("HOME")) + "/local page.html";
    ASSERT_TRUE(platform::write_file_atomic(file, page("Local file")));
    ASSERT_NO_FATAL_FAILURE(start());
    // The chooser is answered in its place, as the person would answer it.
    std::vector<std::string> asked;
    platform::set_open_responder([&](const std::string& title) {
        asked.push_back(title);
        return std::optional<std::string>(file);
    });
    key("ctrl+o");
    // The result is kept and asserted after the responder is removed. The responder refers to
    // local variables, so a failed assertion that returned earlier would leave it installed with
    // dangling references.
    const bool opened = wait([&] { return title() == "Local file"; });
    platform::set_open_responder(nullptr);
    ASSERT_TRUE(opened) << title();
    EXPECT_EQ(asked, std::vector<std::string>{"打开"});
    EXPECT_EQ(url(), "file://" + std::string(std::getenv("HOME")) + "/local%20page.html");
    EXPECT_EQ(frame_->m_wndTabRow.m_tab.GetItemCount(), 1);
}

TEST_F(KeysTest, BackForwardAndReloadGoThroughTheFramesActions) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(go("/b"));
    ASSERT_NO_FATAL_FAILURE(go("/c"));
    view()->FocusPage();
    struct Step {
        const char* what;
        std::function<void()> press;
        const char* lands_on;
    };
    // The history is /a, /b, /c with /c shown. The steps go back to /b and /a, then forward to /b
    // and /c, so their order matters and the reloads below start on /c.
    const Step steps[] = {
        {"Alt+Left", [&] { key("alt+Left"); }, "/b"},
        {"the mouse's back button", [&] { click_page(8); }, "/a"},
        {"Alt+Right", [&] { key("alt+Right"); }, "/b"},
        {"the mouse's forward button", [&] { click_page(9); }, "/c"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.press();
        ASSERT_TRUE(wait([&] { return url() == server_.url(s.lands_on) && title() != ""; }))
            << url();
    }
    for (const char* reload : {"F5", "ctrl+r"}) {
        SCOPED_TRACE(reload);
        // The count is taken afresh for each key, so each one must cause a request of its own:
        // from 2 the wait is for 3.
        const std::size_t before = requests_for("/c");
        key(reload);
        ASSERT_TRUE(wait([&] { return requests_for("/c") == before + 1; }));
    }
}

TEST_F(KeysTest, TabKeysOpenSwitchAndReopenTabs) {
    ASSERT_NO_FATAL_FAILURE(start());
    CTabEx& tab = frame_->m_wndTabRow.m_tab;
    CCorvaneView* first = view();
    key("ctrl+t");
    ASSERT_TRUE(wait([&] { return tab.GetItemCount() == 2 && view() != first; }));
    CCorvaneView* second = view();
    EXPECT_EQ(tab.m_nCurSel, 1);
    // The second tab, index 1, is the last, so this step already wraps round to index 0.
    key("ctrl+Tab");
    ASSERT_TRUE(wait([&] { return view() == first; }));
    // Round the ends both ways.
    key("ctrl+Tab");
    ASSERT_TRUE(wait([&] { return view() == second; }));
    key("ctrl+shift+Tab");
    ASSERT_TRUE(wait([&] { return view() == first; }));
    key("ctrl+shift+Tab");
    ASSERT_TRUE(wait([&] { return view() == second; }));

    // The newest closed page comes back, and leaves the recycle bin.
    ASSERT_NO_FATAL_FAILURE(go("/b"));
    // The closed page is /b, not the start page, so its record can be told from the first tab's
    // address.
    key("ctrl+w");
    ASSERT_TRUE(wait([&] { return tab.GetItemCount() == 1; }));
    ASSERT_EQ(theRecords.GetClosedPageURL(0), server_.url("/b"));
    key("ctrl+shift+t");
    ASSERT_TRUE(wait([&] { return tab.GetItemCount() == 2 && url() == server_.url("/b"); }));
    // A negative index means the address is no longer among the closed pages.
    EXPECT_LT(theRecords.FindClosedPage(server_.url("/b")), 0);
}

// F10 and Alt+F open the main menu with its first item selected: the
// arrows walk it, Enter chooses and Esc closes it, all by keyboard.
TEST_F(KeysTest, F10AndAltFOpenTheMainMenuForTheArrowsEnterAndEsc) {
    ASSERT_NO_FATAL_FAILURE(start());
    CTabEx& tab = frame_->m_wndTabRow.m_tab;
    struct Case {
        const char* opens;
        const char* then;  // once the menu shows
        int tabs;          // how many tabs there are after
    } cases[] = {
        // The first item, 新建标签, is chosen with Enter alone.
        {"F10", "Return", 2},
        // Esc closes the menu and does nothing.
        {"alt+f", "Escape", 2},
        // Down and Up come back to the first item.
        {"alt+f", "Down Up Return", 3},
    };
    // The tab counts carry over from case to case: one tab at the start, two after Enter, still
    // two after Esc, three after the last Enter.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opens) + " " + c.then);
        bool shown = false;
        test_support::Every answer(100, [&] {
            if (platform::shown_menu_items().empty()) {
                return false;
            }
            shown = true;
            // The delay spaces out the keys so the menu can follow them one by one.
            return test_support::press(std::string("--delay 100 ") + c.then);
        });
        // If the keys do not close the menu, this closes it without a choice, so its loop cannot
        // hold the test up; the check on fired() below then reports it.
        test_support::Guard guard([] { platform::choose_shown_menu_item(0); });
        key(c.opens);
        ASSERT_TRUE(wait([&] { return answer.done() && platform::shown_menu_items().empty(); }));
        EXPECT_TRUE(shown);
        EXPECT_TRUE(wait([&] { return tab.GetItemCount() == c.tabs; })) << tab.GetItemCount();
        EXPECT_FALSE(guard.fired());
    }
}

TEST_F(KeysTest, CtrlLAndAltDSelectTheWholeAddress) {
    ASSERT_NO_FATAL_FAILURE(start());
    for (const char* keys : {"ctrl+l", "alt+d"}) {
        SCOPED_TRACE(keys);
        view()->FocusPage();
        ASSERT_TRUE(wait([&] { return page_focused(); }));
        // The previous round left "x" in the box, so the address is put back. With a one-letter
        // text, a selection of the whole would prove little.
        address().set_text(server_.url("/a"));
        key(keys);
        ASSERT_TRUE(wait([&] { return focused(address()); }));
        type("x");
        ASSERT_TRUE(wait([&] { return address().text() == "x"; })) << address().text();
    }

    // A page that keeps changing its address: the box, selected whole to be
    // typed over, stays selected as the address in it changes.
    server_.set_html("/moving", test_support::page("Moving",
                                                   "<script>var n = 0; setInterval(function () {"
                                                   " history.replaceState(null, '', '?' + n++);"
                                                   " }, 7);</script>"));
    // go() would not do here: it waits for the exact address, and the page replaces its own every
    // 7 ms. The title stays the same, so that is awaited.
    view()->Browser()->navigate(server_.url("/moving"));
    ASSERT_TRUE(wait([&] { return title() == "Moving"; }));
    view()->FocusPage();
    ASSERT_TRUE(wait([&] { return page_focused(); }));
    key("ctrl+l");
    ASSERT_TRUE(wait([&] { return focused(address()); }));
    // Waiting for the text to differ from this copy makes sure the address changed while the box
    // was selected.
    const std::string shown = address().text();
    ASSERT_TRUE(wait([&] { return address().text() != shown; }));
    EXPECT_TRUE(address().whole_text_selected());
    type("typed");
    ASSERT_TRUE(wait([&] { return address().text() == "typed"; })) << address().text();

    // So does an empty box, as a new tab's is until its page's address comes.
    address().set_text("");
    ASSERT_TRUE(wait([&] { return !address().text().empty(); }));
    EXPECT_TRUE(address().whole_text_selected());
    type("typed");
    ASSERT_TRUE(wait([&] { return address().text() == "typed"; })) << address().text();
}

TEST_F(KeysTest, ZoomKeysAndCtrlWheelZoomOnlyTheSelectedPage) {
    ASSERT_NO_FATAL_FAILURE(start());
    CCorvaneView* first = view();
    struct Press {
        std::function<void()> press;
        double zoom;
    };
    // Each factor follows from the one before: 1.0 up to 1.1 and 1.25, down to 1.1, reset to 1.0,
    // down to 0.9, then by wheel up to 1.0 and 1.1 and down to 1.0. Buttons 4 and 5 are the
    // wheel's up and down in X.
    const Press presses[] = {
        {[&] { key("ctrl+plus"); }, 1.1},      {[&] { key("ctrl+equal"); }, 1.25},
        {[&] { key("ctrl+minus"); }, 1.1},     {[&] { key("ctrl+0"); }, 1.0},
        {[&] { key("ctrl+minus"); }, 0.9},     {[&] { click_page(4, "ctrl"); }, 1.0},
        {[&] { click_page(4, "ctrl"); }, 1.1}, {[&] { click_page(5, "ctrl"); }, 1.0},
    };
    for (std::size_t i = 0; i < std::size(presses); ++i) {
        SCOPED_TRACE(i);
        presses[i].press();
        ASSERT_TRUE(wait([&] { return std::abs(zoom(first) - presses[i].zoom) < 0.001; }))
            << zoom(first);
    }
    // The first page is left at 1.1, so that a new tab sharing its zoom would show up as something
    // other than 1.0.
    key("ctrl+plus");
    ASSERT_TRUE(wait([&] { return zoom(first) > 1.05; }));
    // Another page keeps its own size, and the first keeps its zoom.
    key("ctrl+t");
    ASSERT_TRUE(wait([&] { return view() != first; }));
    EXPECT_DOUBLE_EQ(zoom(view()), 1.0);
    EXPECT_NEAR(zoom(first), 1.1, 0.001);
}

TEST_F(KeysTest, F11TogglesFullScreenAndCtrlASelectsThePage) {
    ASSERT_NO_FATAL_FAILURE(start());
    key("F11");
    ASSERT_TRUE(wait([&] { return frame_->is_full_screen(); }));
    key("F11");
    ASSERT_TRUE(wait([&] { return !frame_->is_full_screen(); }));

    ASSERT_NO_FATAL_FAILURE(go("/find"));
    view()->FocusPage();
    // With the focus in a box, Ctrl+A would select the box's text instead of the page's.
    ASSERT_TRUE(wait([&] { return page_focused(); }));
    key("ctrl+a");
    ASSERT_TRUE(wait([&] {
        return script("window.getSelection().toString().includes('banana') ? 'yes' : 'no'") ==
               "yes";
    }));
}

TEST_F(KeysTest, FindCountsMatchesStepsRoundAndCloses) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(go("/find"));
    EXPECT_FALSE(find_shown());
    key("ctrl+f");
    ASSERT_TRUE(wait([&] { return find_shown() && focused(frame_->m_wndFindRow.m_editText); }));
    type("apple");
    // Case is ignored: four matches, the first one selected.
    ASSERT_TRUE(wait([&] { return find_count() == "1/4"; })) << find_count();
    struct Step {
        const char* keys;
        const char* count;
    };
    // From 1/4 the steps go to 2 and back to 1, then backwards past the first match to 4, and
    // forwards past the last to 1.
    for (const Step& s : {Step{"Return", "2/4"}, Step{"shift+Return", "1/4"},
                          Step{"shift+Return", "4/4"}, Step{"Return", "1/4"}}) {
        SCOPED_TRACE(s.keys);
        key(s.keys);
        ASSERT_TRUE(wait([&] { return find_count() == s.count; })) << find_count();
    }
    EXPECT_EQ(script("window.getSelection().toString().toLowerCase()"), "apple");

    // A new text counts from the start; one not on the page finds none.
    key("ctrl+a");
    // The selected "apple" is replaced. The "zzz" typed next is added to it, so the text looked
    // for is then "bananazzz".
    type("banana");
    ASSERT_TRUE(wait([&] { return find_count() == "1/1"; })) << find_count();
    type("zzz");
    ASSERT_TRUE(wait([&] { return find_count() == "0/0"; })) << find_count();
    EXPECT_EQ(url(), server_.url("/find"));

    key("Escape");
    ASSERT_TRUE(wait([&] { return !find_shown() && page_focused(); }));
}

// The find box takes the clipboard's keys as the other boxes do, while the
// page holds a selection of its own that the keys must leave alone.
TEST_F(KeysTest, ClipboardKeysActOnTheFindBox) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(go("/find"));
    // With the whole page selected, a copy wrongly taken from the page would paste its text into
    // the box and fail the comparison.
    script("getSelection().selectAllChildren(document.body)");
    platform::Edit& box = frame_->m_wndFindRow.m_editText;
    key("ctrl+f");
    ASSERT_TRUE(wait([&] { return find_shown() && focused(box); }));
    type("banana");
    ASSERT_TRUE(wait([&] { return box.text() == "banana"; })) << box.text();
    struct Step {
        const char* keys;
        const char* box;  // what the box then holds
    };
    // Both the box and the clipboard carry over between steps. "banana" is doubled, cut, pasted
    // back, then doubled again to four. End drops the selection before a paste; without it the
    // paste would replace the text with itself.
    const Step steps[] = {
        // Copied from the box, not from the page, and pasted into the box.
        {"ctrl+a ctrl+c End ctrl+v", "bananabanana"},
        {"ctrl+a ctrl+x", ""},
        {"ctrl+v", "bananabanana"},
        {"ctrl+a ctrl+Insert End shift+Insert", "bananabananabananabanana"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.keys);
        key(s.keys);
        ASSERT_TRUE(wait([&] { return box.text() == s.box; })) << box.text();
    }
    EXPECT_TRUE(focused(box));
    EXPECT_EQ(url(), server_.url("/find"));
}

TEST_F(KeysTest, TheFindRowGoesWhenAnotherPageIsShown) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(go("/find"));
    struct Change {
        const char* what;
        std::function<void()> change;
    };
    // The order matters: the new tab gives Ctrl+Tab somewhere to go, and leaves a tab behind when
    // the last step closes the selected one. The query makes the third address differ from /find,
    // so go() really waits for a navigation.
    const Change changes[] = {
        {"a new tab", [&] { key("ctrl+t"); }},
        {"another tab", [&] { key("ctrl+Tab"); }},
        {"the page navigates", [&] { go("/find?again"); }},
        {"the page closes", [&] { key("ctrl+w"); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // The row went away with the previous change, so it is opened again on the page now shown.
        key("ctrl+f");
        ASSERT_TRUE(wait([&] { return find_shown(); }));
        c.change();
        ASSERT_TRUE(wait([&] { return !find_shown(); }));
    }
}

}  // namespace
