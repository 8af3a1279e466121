// CMainFrame's page set: a page is one view with one tab. The frame opens,
// selects and closes pages, and shows the selected page's address, title,
// icon, buttons and status in its rows.
#include "app/CMainFrame.h"

#include <algorithm>
#include <chrono>

#include "app/CCorvaneApp.h"
#include "common/CURLRecords.h"
#include "common/FrameMessages.h"
#include "common/Settings.h"
#include "platform/engine/WebBrowser.h"
#include "records/HistorySearchPage.h"
#include "resources/Texts.h"
#include "web/CCorvaneView.h"

CCorvaneView* CMainFrame::OpenPage(const std::string& address, bool reuseFirstTab,
                                   CCorvaneView* opener, CCorvaneView* processPeer) {
    auto* view = new CCorvaneView;
    int id = kFirstPaneId + static_cast<int>(m_arrViews.size());
    if (!view->Create(this, id, opener)) {
        delete view;
        return nullptr;
    }
    view->OnInitialUpdate(IsOpenPage(processPeer) ? processPeer : nullptr);
    m_wndTabRow.AddTab(view, address, reuseFirstTab);
    m_arrViews.push_back(view);
    if (!address.empty() && view->Browser()) {
        view->Browser()->navigate(address);
    }
    NoteSessionChange();
    return view;
}

CCorvaneView* CMainFrame::OpenLinkInTab(CCorvaneView* from, const std::string& url,
                                        bool foreground) {
    const int at = m_wndTabRow.IndexOf(from);
    if (!IsOpenPage(from) || at < 0 || url.empty()) {
        return nullptr;
    }
    auto* view = new CCorvaneView;
    if (!view->Create(this, kFirstPaneId + static_cast<int>(m_arrViews.size()))) {
        delete view;
        return nullptr;
    }
    view->OnInitialUpdate();
    view->m_pOpenedFrom = from;
    // Links opened one after another from a page line up behind it in the
    // order they were opened.
    int index = at + 1;
    while (index < m_wndTabRow.TabCount() && m_wndTabRow.PageAt(index) &&
           m_wndTabRow.PageAt(index)->m_pOpenedFrom == from) {
        ++index;
    }
    if (!foreground) {
        // Behind the selected page, which stays the one shown; placed now,
        // so it loads at the size it will be seen at.
        view->show_window(false);
        platform::post_message(view, WM_PLACE_PAGE, m_wndBKView.window_id(), PlaceMode());
    }
    m_wndTabRow.AddTabAt(view, url, index, foreground);
    m_arrViews.push_back(view);
    if (view->Browser()) {
        view->Browser()->navigate(url);
    }
    NoteSessionChange();
    return view;
}

void CMainFrame::OpenTogether(const std::string& address, bool first) {
    if (first) {
        m_arrTogether.clear();
    }
    // Each page process costs tens of megabytes and a start of its own,
    // and pages of one origin may reach each other anyway. Only pages opened
    // together share, all of them fresh: a page opened by itself (a new tab,
    // a link) never lands beside one that may already be busy.
    const std::string origin =
        platform::WebBrowser::origin_of(platform::WebBrowser::complete_address(address));
    CCorvaneView* peer = nullptr;
    int group = 0;
    if (!origin.empty()) {
        for (const TogetherPage& page : m_arrTogether) {
            const auto members =
                std::count_if(m_arrTogether.begin(), m_arrTogether.end(),
                              [&](const TogetherPage& other) { return other.group == page.group; });
            if (members < kPagesPerProcess && page.view->ProcessOrigin() == origin) {
                peer = page.view;
                group = page.group;
                break;
            }
        }
    }
    if (CCorvaneView* view = OpenPage(address, false, nullptr, peer)) {
        m_arrTogether.push_back({view, peer ? group : ++m_nLastGroup});
    }
}

void CMainFrame::OpenHandedOver(const std::vector<std::string>& addresses) {
    if (addresses.empty()) {
        OpenPage(settings::read_setting(settings::Setting::HomePage), false);
    } else {
        // The others open one per turn of the main loop, as further
        // addresses of the command line do, after any of those still waiting.
        std::vector<std::string>& waiting = theApp.m_arrMoreURLs;
        const bool chained = !waiting.empty();
        OpenTogether(addresses.front(), !chained);
        waiting.insert(waiting.end(), addresses.begin() + 1, addresses.end());
        if (!chained && !waiting.empty()) {
            platform::post_message(this, WM_OPEN_ADDRESS, 0, kOpenNextStartPage);
        }
    }
    set_foreground_window();
}

bool CMainFrame::IsOpenPage(const CCorvaneView* view) const {
    return view && std::find(m_arrViews.begin(), m_arrViews.end(), view) != m_arrViews.end();
}

void CMainFrame::RequestClosePage(CCorvaneView* view) {
    if (!IsOpenPage(view)) {
        return;
    }
    // A page that stayed when the window was closed is no longer asked for
    // the window: its next agreement is to this close.
    m_arrLeaveQueue.clear();
    auto* web = dynamic_cast<platform::WebBrowser*>(view->Browser());
    // A page asked before that neither agreed nor showed its question (its
    // process hangs) closes at once when asked again.
    const bool silent = view->m_bCloseAsked && web && !web->close_question_shown();
    if (web && !silent && web->try_close()) {
        view->m_bCloseAsked = true;
        return;
    }
    ClosePage(view);
}

void CMainFrame::ClosePage(CCorvaneView* view) {
    auto it = std::find(m_arrViews.begin(), m_arrViews.end(), view);
    if (it == m_arrViews.end()) {
        return;
    }
    if (view == m_pFindView) {
        CloseFind();
    }
    if (view == m_pFullScreenPage) {
        m_pFullScreenPage = nullptr;
        ApplyFullScreen();
        if (!m_bUserFullScreen) {
            set_full_screen(false);
        }
    }
    CURLItem record(view->m_strPageTitle, view->m_strPageURL, 0);
    // Taken while the view still has its page: the bin reopens the page with
    // its back and forward list.
    const std::string state = view->SessionState();
    m_arrViews.erase(it);
    std::erase(m_arrRestored, view);
    for (CCorvaneView* other : m_arrViews) {
        if (other->m_pOpenedFrom == view) {
            other->m_pOpenedFrom = nullptr;
        }
    }
    std::erase_if(m_arrTogether, [&](const TogetherPage& page) { return page.view == view; });
    if (view->has_window()) {
        platform::post_message(view, WM_CLOSE, 0, 0);
    }
    m_wndTabRow.RemoveTab(view);
    if (theRecords.AddClosedPage(record) == 0) {
        m_mapClosedStates[record.m_strURL] = state;
    }
    NoteSessionChange();
}

void CMainFrame::ActivatePage(CCorvaneView* view) {
    if (!view) {
        return;
    }
    if (m_pFindView && m_pFindView != view) {
        CloseFind();
    }
    // Another page shown: the window's close, if a page stayed, is over.
    if (!m_arrLeaveQueue.empty() && m_arrLeaveQueue.front() != view) {
        m_arrLeaveQueue.clear();
    }
    // Another page shown takes the screen from the page that had it.
    if (m_pFullScreenPage && m_pFullScreenPage != view) {
        LeaveFullScreen();
    }
    // Hidden pages keep loading but cost no painting; from now on the page
    // shown until now may fall asleep.
    const auto now = std::chrono::steady_clock::now();
    for (CCorvaneView* other : m_arrViews) {
        if (other != view) {
            if (other->is_visible()) {
                other->m_tHiddenSince = now;
            }
            other->show_window(false);
        }
    }
    view->show_window(true);
    view->bring_to_top();
    // A page brought back loads when it is first shown; pages the restore
    // bar is closing never load.
    if (!m_bDiscardingRestored) {
        view->LoadIfPending();
    }
    view->FocusPage();
    NoteSessionChange();
    platform::post_message(view, WM_PLACE_PAGE, m_wndBKView.window_id(), PlaceMode());
    if (!view->has_window()) {
        return;
    }
    bool selected = view == GetSelectedView();
    if (selected) {
        ShowAddress(view);
    }
    ShowTabTitle(view, selected);
    ShowLoading(view, selected);
    if (selected) {
        ShowNavButtons(view);
        ShowStatusText(view);
        ShowPopupBar(view);
        ShowPermissionBar(view);
        ShowLoginBar(view);
    }
}

CCorvaneView* CMainFrame::GetSelectedView() const {
    return m_wndTabRow.SelectedPage();
}

void CMainFrame::NavigateSelected(const std::string& address) {
    CCorvaneView* view = GetSelectedView();
    if (view && view->Browser() && !address.empty()) {
        view->Browser()->navigate(address);
    }
}

void CMainFrame::RefreshPageUI(CCorvaneView* view, int flags) {
    if (!IsOpenPage(view) || !view->has_window()) {
        return;
    }
    bool selected = view == GetSelectedView();
    // A page's own change never overwrites what the person is typing, also
    // while they are briefly in another program.
    bool editing = m_wndNavRow.AddressBeingEdited();
    if ((flags & kPageAddress) && selected && !editing) {
        ShowAddress(view);
    }
    if (flags & kPageTab) {
        ShowTabTitle(view, selected);
    }
    if ((flags & kPageNavState) && selected) {
        ShowNavButtons(view);
    }
    if ((flags & kPageStatus) && selected) {
        ShowStatusText(view);
    }
    if (flags & kPageLoad) {
        ShowLoading(view, selected);
    }
    if ((flags & kPagePopups) && selected) {
        ShowPopupBar(view);
    }
    if ((flags & kPagePermission) && selected) {
        ShowPermissionBar(view);
    }
    if ((flags & kPageLogin) && selected) {
        ShowLoginBar(view);
    }
    if (flags & (kPageAddress | kPageTab | kPageNavState)) {
        NoteSessionChange();
    }
    if (view == m_pFindView) {
        if ((flags & kPageAddress) && view->m_strPageURL != m_strFindURL) {
            CloseFind();
        } else if (flags & kPageFind) {
            m_wndFindRow.ShowCounted(view->m_nFindMatches);
        }
    }
}

std::string CMainFrame::AddressForBox(const std::string& url) {
    if (url.find("history.html") != std::string::npos) {
        return "about:history";
    }
    if (url.find("bookmark.html") != std::string::npos) {
        return "about:bookmark";
    }
    if (url.find(kHistorySearchFile) != std::string::npos) {
        return "about:history-search";
    }
    return url;
}

void CMainFrame::ShowAddress(CCorvaneView* view) {
    m_wndNavRow.ShowAddress(AddressForBox(view->m_strPageURL));
    m_wndNavRow.ShowSecurity(view->m_nSecurity);
    ShowBookmarkStar();
}

void CMainFrame::ShowLoading(CCorvaneView* view, bool selected) {
    m_wndTabRow.ShowLoading(view, view->m_bLoading);
    if (selected) {
        m_wndNavRow.ShowLoading(view->m_bLoading);
    }
}

void CMainFrame::ShowPopupBar(CCorvaneView* view) {
    const bool show = !view->m_arrBlockedPopups.empty() && !IsChromeHidden();
    if (show != m_wndReBar.is_band_visible(kPopupBand)) {
        m_wndReBar.show_band(kPopupBand, show);
        OnSize();
    }
}

void CMainFrame::ShowPermissionBar(CCorvaneView* view) {
    const platform::PermissionPrompt prompt =
        view->Browser() ? view->Browser()->permission_prompt() : platform::PermissionPrompt{};
    const bool show = prompt.kinds != 0 && !IsChromeHidden();
    if (show) {
        m_wndPermissionRow.ShowPrompt(prompt.origin, prompt.kinds);
    }
    if (show != m_wndReBar.is_band_visible(kPermissionBand)) {
        m_wndReBar.show_band(kPermissionBand, show);
        OnSize();
    }
}

void CMainFrame::ShowLoginBar(CCorvaneView* view) {
    const bool show =
        view->Browser() && !view->Browser()->login_offer().origin.empty() && !IsChromeHidden();
    if (show != m_wndReBar.is_band_visible(kLoginBand)) {
        m_wndReBar.show_band(kLoginBand, show);
        OnSize();
    }
}

void CMainFrame::ShowTabTitle(CCorvaneView* view, bool) {
    std::string title =
        view->m_strPageTitle == "about:blank" ? resources::text::kBlankPage : view->m_strPageTitle;
    if (m_wndTabRow.ShowTitle(view, title)) {
        UpdateTabIcon(view);
    }
}

void CMainFrame::UpdateTabIcon(CCorvaneView* view) {
    // Neither call throws: the icon table and the tab strip each catch what
    // their platform calls may throw, and show the default icon instead.
    m_wndTabRow.ShowIcon(view, theApp.m_logoList.GetIconIndex(view->m_strPageURL));
}

void CMainFrame::ShowNavButtons(CCorvaneView* view) {
    m_wndNavRow.ShowBackForward(view->m_bCanGoBack, view->m_bCanGoForward);
}

void CMainFrame::ShowStatusText(CCorvaneView* view) {
    m_wndStatusTip.m_strText = view->m_strStatusText;
    if (m_wndStatusTip.has_window()) {
        if (!view->m_strStatusText.empty() && theApp.m_bInfoBar) {
            m_wndStatusTip.show_window(true);
        }
        m_wndStatusTip.invalidate(false);
    }
}

CCorvaneView* CMainFrame::FindPage(const std::string& addressPart,
                                   const std::string& titlePart) const {
    for (CCorvaneView* view : m_arrViews) {
        if (view->m_strPageURL.find(addressPart) != std::string::npos &&
            view->m_strPageTitle.find(titlePart) != std::string::npos) {
            return view;
        }
    }
    return nullptr;
}
