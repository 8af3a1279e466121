#pragma once
// One open page: a window holding the web browser control. It keeps the few
// facts the chrome shows (address, title, status text, back and forward) and
// reports every change to the frame with WM_PAGE_CHANGED; it catches the
// generated pages' paging links, opens new windows as new tabs and hands a
// script's window.close to the frame.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/BrowserControl.h"
#include "platform/window/Window.h"
#include "web/CExternalImp.h"

namespace platform {
class WebBrowser;
}

class CCorvaneView : public platform::Window, public platform::BrowserEvents {
  public:
    CCorvaneView();
    ~CCorvaneView() override;

    // Creates the page window in the frame and its browser control, related
    // to `opener`'s control when the page answers a request for a new window.
    bool Create(platform::Window* frame, int id, CCorvaneView* opener = nullptr);
    // Without an opener, the control starts in `processPeer`'s page process
    // when one is given.
    void OnInitialUpdate(CCorvaneView* processPeer = nullptr);
    // The origin whose page this view's page process holds ("" for none).
    std::string ProcessOrigin() const;

    void FocusPage();
    void ShowInternetOptions();
    // One step larger (direction 1) or smaller (-1) on the zoom scale, or
    // back to the zoom the settings give every page (0). The zoom is this
    // page's alone.
    void Zoom(int direction);
    // The level after `current` one step in `direction`; at either end of
    // the scale the end itself.
    static double NextZoom(double current, int direction);
    static constexpr double kZoomLevels[] = {0.3,  0.5, 0.67, 0.8, 0.9, 1.0, 1.1,
                                             1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
    platform::BrowserControl* Browser() const;
    // Reads the QR code in the page's picture where the context menu was
    // last asked for, and offers to open it (an address, in a new page) or
    // to copy its text; says so when there is none.
    void ReadQrCode();

    // Which paging link an address carries. Only the generated pages page,
    // and their relative links resolve into the data folder (`dataFolder`,
    // ending in "/"): a token counts in the name of a file: address there
    // and nowhere else, so every other address loads.
    enum class PagingToken { None, NextBookmark, PrevBookmark, NextHistory, PrevHistory };
    static PagingToken FindPagingToken(const std::string& url, const std::string& dataFolder);

    std::string m_strPageURL;
    std::string m_strPageTitle;
    std::string m_strStatusText;
    CExternalImp m_external;
    bool m_bCanGoBack = false;
    bool m_bCanGoForward = false;
    bool m_bTrackingLeave = false;
    // The number of matches the page's last search reported.
    unsigned m_nFindMatches = 0;
    bool m_bLoading = false;
    platform::PageSecurity m_nSecurity = platform::PageSecurity::None;
    // The addresses of the windows the page opened that were refused since
    // its load began, oldest first: the pop-up bar offers to allow them.
    std::vector<std::string> m_arrBlockedPopups;
    static constexpr std::size_t kMaxBlockedPopups = 10;
    // A page brought back from a session or the recycle bin loads only when
    // it is first shown: until then it holds its back and forward list as
    // the engine serialized it, and its address and title for the tab.
    bool m_bRestorePending = false;
    std::string m_strRestoreState;
    // After the history was cleared, the page's back and forward list is
    // kept out of the session file for the rest of its life.
    bool m_bForgetHistory = false;
    // What the session file keeps of the page: its back and forward list as
    // the engine serializes it ("" for none, or when it must be forgotten).
    std::string SessionState() const;
    // Loads the page at the place of `state` in its back and forward list;
    // a state the engine refuses loads m_strPageURL afresh.
    void RestoreState(const std::string& state);
    // The first showing of a pending page loads it; a sleeping page gets a
    // control again first.
    void LoadIfPending();
    // Puts the page to sleep: its back and forward list, zoom, address and
    // title are kept, its control goes (and with it the page process, when
    // no other page uses it). The next showing wakes it at its place.
    void Sleep();
    bool IsAsleep() const { return !m_browser && m_bRestorePending; }
    // Since when the page is hidden (its opening, for a page opened behind).
    std::chrono::steady_clock::time_point m_tHiddenSince = std::chrono::steady_clock::now();

    // The page was asked whether it may close (its beforeunload handler).
    bool m_bCloseAsked = false;

    // The page whose link this page was opened from in a tab of its own,
    // while that page is open: the next such tab goes after this one.
    CCorvaneView* m_pOpenedFrom = nullptr;

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

    // Browser events.
    void on_before_navigate(const std::string& url, bool& cancel) override;
    void on_status_text_change(const std::string& text) override;
    void on_progress_change(long progress, long progress_max) override;
    void on_command_state_change(platform::BrowserCommand command, bool enabled) override;
    void on_title_change(const std::string& title) override;
    void on_new_window(platform::BrowserControl& opener, platform::BrowserControl*& new_control,
                       bool& cancel) override;
    void on_window_closed() override;
    void on_external_call(const std::string& name) override;
    void on_find_result(unsigned matches) override;
    void on_context_menu(platform::MenuState& state) override;
    void on_context_command(int command, platform::Point at, bool over_image) override;
    void on_open_in_new_tab(const std::string& url, bool foreground) override;
    void on_loading_change(bool loading) override;
    void on_security_change(platform::PageSecurity security) override;
    void on_enter_full_screen() override;
    void on_leave_full_screen() override;
    void on_resubmit_form() override;
    void on_popup_blocked(const std::string& url) override;
    // On the bookmark manager and the history page, an entry's menu is the
    // browser's own.
    void on_link_menu(const std::string& url, bool& ours) override;
    void on_permission_prompt_change() override;
    void on_notification_clicked() override;
    void on_login_offer_change() override;

  private:
    void OnRecordsMenu();
    // True when `command` was one of the entry menu's.
    bool OnRecordsCommand(int command);

    void PostChanged(int flags);
    void OnPlacePage(platform::WindowId backgroundId, bool whole);
    void OnClose();

    std::unique_ptr<platform::WebBrowser> m_browser;
    // The zoom a sleeping page wakes with.
    double m_fSleepZoom = 1.0;
    CCorvaneView* m_pOpener = nullptr;
    // The entry whose menu is asked for or open, and its page's kind.
    std::string m_strMenuLink;
    int m_nMenuPage = 0;
    // Where the page's context menu was last asked for, in page pixels.
    platform::Point m_ptContextMenu{};
};
