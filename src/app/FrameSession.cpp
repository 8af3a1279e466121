// CMainFrame's session: the open pages kept in the session file as they
// change, brought back at the next start, and the back and forward lists of
// the pages in the recycle bin.
#include <algorithm>
#include <optional>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "app/SessionKeeper.h"
#include "common/CURLRecords.h"
#include "common/FrameMessages.h"
#include "platform/core/Process.h"
#include "platform/core/SessionSettings.h"
#include "platform/engine/WebBrowser.h"
#include "web/CCorvaneView.h"

namespace {

// The keeper is handed the pages at most this often.
constexpr unsigned kSessionDelayMs = 1000;

}  // namespace

void CMainFrame::NoteSessionChange() {
    if (!m_bSessionReady || m_bSessionTimer || !m_pSession) {
        return;
    }
    m_bSessionTimer = true;
    platform::set_timer(this, kSessionTimer, kSessionDelayMs);
}

void CMainFrame::OnSessionTimer() {
    platform::kill_timer(this, kSessionTimer);
    m_bSessionTimer = false;
    if (m_pSession) {
        m_pSession->Keep(CurrentSession(false));
    }
}

platform::Session CMainFrame::CurrentSession(bool closedByPerson) const {
    platform::Session session;
    session.closed_by_person = closedByPerson;
    const CCorvaneView* selected = GetSelectedView();
    for (int i = 0; i < m_wndTabRow.TabCount(); ++i) {
        const CCorvaneView* view = m_wndTabRow.PageAt(i);
        if (!view || !IsOpenPage(view)) {
            continue;
        }
        if (view == selected) {
            session.selected = session.pages.size();
        }
        session.pages.push_back({view->m_strPageURL, view->m_strPageTitle, view->SessionState()});
    }
    return session;
}

void CMainFrame::WriteLastSession() {
    if (m_pSession && m_bSessionReady) {
        m_pSession->WriteLast(CurrentSession(true));
    }
}

CCorvaneView* CMainFrame::OpenRestoredPage(const platform::SessionPage& page, int index) {
    auto* view = new CCorvaneView;
    if (!view->Create(this, kFirstPaneId + static_cast<int>(m_arrViews.size()))) {
        delete view;
        return nullptr;
    }
    view->OnInitialUpdate();
    view->m_strPageURL = page.address;
    view->m_strPageTitle = page.title;
    view->m_strRestoreState = page.state;
    view->m_bRestorePending = true;
    view->show_window(false);
    platform::post_message(view, WM_PLACE_PAGE, m_wndBKView.window_id(), PlaceMode());
    m_wndTabRow.AddTabAt(view, page.title.empty() ? page.address : page.title, index, false);
    m_arrViews.push_back(view);
    UpdateTabIcon(view);
    return view;
}

void CMainFrame::OpenStartPages() {
    std::optional<platform::Session> restore = std::move(theApp.m_restore);
    theApp.m_restore.reset();
    CCorvaneView* selected = nullptr;
    if (restore && !restore->pages.empty()) {
        // The page shown is made first and starts loading before the others
        // are made, so that thirty pages brought back cost its load little.
        const std::size_t shown = restore->selected;
        selected = OpenRestoredPage(restore->pages[shown], 0);
        if (selected) {
            m_arrRestored.push_back(selected);
            if (theApp.m_strStartURL.empty()) {
                m_wndTabRow.SelectPage(selected);
            }
        }
        int before = 0;
        for (std::size_t i = 0; i < restore->pages.size(); ++i) {
            if (i == shown) {
                continue;
            }
            const int at = i < shown ? before++ : m_wndTabRow.TabCount();
            if (CCorvaneView* view = OpenRestoredPage(restore->pages[i], at)) {
                m_arrRestored.push_back(view);
            }
        }
    }
    if (!m_arrRestored.empty() && !theApp.m_strStartURL.empty()) {
        // The command line's pages go after the last page brought back,
        // which becomes current without being shown or loaded.
        m_wndTabRow.m_tab.SelectItem(m_wndTabRow.TabCount() - 1, "", false);
    }
    if (m_arrRestored.empty() || !theApp.m_strStartURL.empty()) {
        // The addresses of the command line open beside the pages brought
        // back, and the first of them is the one shown.
        OpenTogether(m_arrRestored.empty() ? theApp.StartAddress() : theApp.m_strStartURL, true);
        // Further addresses on the command line open as further pages,
        // one per turn of the main loop: each costs the engine a new
        // view and the start of its load, and the window keeps painting
        // in between.
        if (!theApp.m_arrMoreURLs.empty()) {
            platform::post_message(this, WM_OPEN_ADDRESS, 0, kOpenNextStartPage);
        }
    }
    if (!m_arrRestored.empty() && theApp.m_bRestoreUnclean) {
        ShowRestoreBar(true);
    }
    m_bSessionReady = true;
    NoteSessionChange();
}

void CMainFrame::ShowRestoreBar(bool show) {
    if (show != m_wndReBar.is_band_visible(kRestoreBand)) {
        m_wndReBar.show_band(kRestoreBand, show && !IsChromeHidden());
        OnSize();
    }
}

void CMainFrame::OnKeepRestored() {
    m_arrRestored.clear();
    ShowRestoreBar(false);
}

void CMainFrame::OnDiscardRestored() {
    std::vector<CCorvaneView*> restored;
    restored.swap(m_arrRestored);
    ShowRestoreBar(false);
    m_bDiscardingRestored = true;
    for (CCorvaneView* view : restored) {
        // The last tab is taken over by a blank page, as for any close.
        if (IsOpenPage(view)) {
            ClosePage(view);
        }
    }
    m_bDiscardingRestored = false;
    // The page shown after the closes may be one of the command line's.
    if (CCorvaneView* shown = GetSelectedView()) {
        shown->LoadIfPending();
    }
}

void CMainFrame::PruneClosedStates() {
    auto lock = theRecords.Lock();
    std::erase_if(m_mapClosedStates,
                  [](const auto& entry) { return theRecords.FindClosedPage(entry.first) < 0; });
}

void CMainFrame::StartSleepTimer() {
    m_nSleepSeconds = platform::SessionSettings::load().sleep_seconds();
    platform::kill_timer(this, kSleepTimer);
    if (m_nSleepSeconds > 0) {
        // Looked at twice within the idle time, at most every half minute.
        const int every = std::clamp(m_nSleepSeconds / 2, 1, 30);
        platform::set_timer(this, kSleepTimer, static_cast<unsigned>(every) * 1000);
    }
}

bool CMainFrame::MaySleep(const CCorvaneView* view) const {
    auto* web = dynamic_cast<const platform::WebBrowser*>(view->Browser());
    if (!web || view == GetSelectedView() || view == m_pFullScreenPage || view == m_pFindView) {
        return false;
    }
    if (view->m_external.m_nPending != CExternalImp::DISPID_UNKNOWN ||
        view->m_external.m_bShowing) {
        return false;
    }
    // A page still loading is let finish: its load is what the person opened.
    return !web->loading() && !web->playing_audio() && !web->has_pending_question() &&
           !web->asks_before_close() && !web->has_form_input() && RunningDownloads() == 0;
}

void CMainFrame::OnSleepTimer() {
    if (m_nSleepSeconds <= 0) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const auto idle = std::chrono::seconds(m_nSleepSeconds);
    bool slept = false;
    for (CCorvaneView* view : m_arrViews) {
        if (now - view->m_tHiddenSince >= idle && MaySleep(view)) {
            view->Sleep();
            slept = true;
        }
    }
    // FIXME: no budget of the page processes' memory puts the least recently
    // shown pages to sleep earlier.
    if (slept) {
        platform::trim_working_set();
    }
}
