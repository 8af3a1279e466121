// The frame's message protocol: what CMainFrame does when one of its rows, a
// page view or a worker thread sends it one of the frame's messages (their
// numbers are in common/FrameMessages.h), or the tab strip a notice.
#include "app/CMainFrame.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>

#include "app/CCorvaneApp.h"
#include "common/FrameMessages.h"
#include "common/ProfileKeys.h"
#include "common/SearchEngines.h"
#include "platform/core/Profile.h"
#include "platform/core/Text.h"
#include "platform/services/Http.h"
#include "resources/Dialogs.h"
#include "system/CUpdateDialog.h"
#include "system/CUpdateTipDlg.h"
#include "system/UpdateCheck.h"
#include "web/CCorvaneView.h"
#include "web/CResubmitDlg.h"

namespace {

// A search waits for this pause in the typing: each search runs over the
// whole page, and a long text typed or pasted on a large page would
// otherwise queue one search per character.
constexpr unsigned kFindTypingPauseMs = 150;

}  // namespace

void CMainFrame::OnOpenAddress(const std::string* text, int code) {
    std::string address = text ? *text : std::string("about:blank");
    switch (code) {
        case kOpenAddressBox: {
            // The edit ends here: the address the page lands on shows next.
            m_wndNavRow.EndAddressEdit();
            std::string typed = m_wndNavRow.AddressText();
            if (std::optional<std::string> address = TypedAddress(typed)) {
                m_wndNavRow.StoreTypedUrl(*address);
                NavigateSelected(*address);
            } else {
                NavigateSelected(BuildSearchUrl(typed));
            }
            break;
        }
        case kOpenSearchBox:
            NavigateSelected(BuildSearchUrl(m_wndNavRow.SearchText()));
            break;
        case kOpenReuseTab:
            OpenPage(address, true);
            break;
        case kOpenStartPage:
            OpenStartPages();
            break;
        case kOpenNextStartPage:
            if (!theApp.m_arrMoreURLs.empty()) {
                const std::string next = theApp.m_arrMoreURLs.front();
                theApp.m_arrMoreURLs.erase(theApp.m_arrMoreURLs.begin());
                OpenTogether(next, false);
            }
            if (!theApp.m_arrMoreURLs.empty()) {
                platform::post_message(this, WM_OPEN_ADDRESS, 0, kOpenNextStartPage);
            }
            break;
        case kOpenNavigate:
            if (text && !text->empty()) {
                NavigateSelected(*text);
            }
            break;
        default:
            OpenPage(address, false);
            break;
    }
}

void CMainFrame::OnPopupChosen(CPopWnd* pop, int index) {
    if (!pop || index < 0 || index >= static_cast<int>(pop->m_arrItems.size())) {
        return;
    }
    if (m_wndNavRow.IsAddressList(pop)) {
        m_wndNavRow.SetAddressText(pop->m_arrItems[static_cast<std::size_t>(index)]);
        platform::post_message(this, WM_OPEN_ADDRESS, 0, kOpenAddressBox);
    } else if (m_wndTabRow.IsClosedList(pop)) {
        // The choice names the address the list showed: pages closed (or the
        // bin cleared) since then must not shift it onto another entry.
        std::size_t row = static_cast<std::size_t>(index);
        ReopenClosedPage(row < pop->m_arrAddresses.size() ? pop->m_arrAddresses[row] : "");
    }
}

void CMainFrame::OnPageCommand(int code) {
    CCorvaneView* view = GetSelectedView();
    platform::BrowserControl* browser = view ? view->Browser() : nullptr;
    if (!browser) {
        return;
    }
    switch (code) {
        case kPageBack:
            browser->go_back();
            break;
        case kPageForward:
            browser->go_forward();
            break;
        case kPageStop:
            browser->stop();
            break;
        case kPageReload:
            browser->reload();
            break;
        default:
            break;
    }
}

void CMainFrame::OnNotify(const NMTABEX* rec) {
    if (!rec || rec->hdr.id_from != resources::IDC_TAB_STRIP) {
        return;
    }
    auto* view = reinterpret_cast<CCorvaneView*>(rec->dwData);
    switch (rec->hdr.code) {
        case kTabSelected:
            ActivatePage(view);
            break;
        case kTabCloseClicked:
            if (view) {
                RequestClosePage(view);
            }
            break;
        case kTabNewClicked:
            OpenNewTab();
            break;
        case kTabMoved:
            NoteSessionChange();
            break;
        default:
            break;
    }
}

void CMainFrame::OnPageFullScreen(CCorvaneView* view, bool enter) {
    if (!IsOpenPage(view)) {
        return;
    }
    if (enter) {
        // The page that has the screen is the one shown. Only a click or a
        // key on a page asks, so it is the selected page already.
        if (view != GetSelectedView()) {
            m_wndTabRow.SelectPage(view);
        }
        m_pFullScreenPage = view;
        ApplyFullScreen();
        set_full_screen(true);
        return;
    }
    if (view == m_pFullScreenPage) {
        m_pFullScreenPage = nullptr;
        ApplyFullScreen();
        if (!m_bUserFullScreen) {
            set_full_screen(false);
        }
    }
}

void CMainFrame::OnResubmitForm(CCorvaneView* view) {
    if (!IsOpenPage(view) || !view->Browser()) {
        return;
    }
    CResubmitDlg dlg;
    const bool send = dlg.do_modal(this) == IDOK;
    // The page may have closed while the question was open; its control
    // dropped what it held then.
    if (IsOpenPage(view) && view->Browser()) {
        view->Browser()->answer_resubmit(send);
    }
}

void CMainFrame::OnEngineChosen(int index) {
    platform::profile_write_string(profile::kSearchSection, profile::kEngineKey,
                                   platform::format_int(index), theApp.m_strConfigIni);
    invalidate(true);
    m_wndNavRow.ShowChosenEngine();
}

void CMainFrame::OnFindCommand(int code) {
    CCorvaneView* view = m_pFindView;
    if (!IsOpenPage(view) || !view->Browser()) {
        CloseFind();
        return;
    }
    CFindRow& row = m_wndFindRow;
    switch (code) {
        case kFindTyped:
            row.NewSearch();
            platform::set_timer(this, kFindTimer, kFindTypingPauseMs);
            break;
        case kFindText:
            platform::kill_timer(this, kFindTimer);
            row.NewSearch();
            view->Browser()->find(row.Text(), CFindPosition::kMaxCount);
            break;
        case kFindNext:
        case kFindPrevious:
            // Enter before the pause: the search for what was typed selects
            // its first match.
            if (platform::kill_timer(this, kFindTimer)) {
                OnFindCommand(kFindText);
                break;
            }
            row.StepMatch(code == kFindNext);
            view->Browser()->find_next(code == kFindNext);
            break;
        case kFindClose:
            CloseFind();
            view->FocusPage();
            break;
        default:
            break;
    }
}

void CMainFrame::CloseFind() {
    CCorvaneView* view = m_pFindView;
    if (!view) {
        return;
    }
    m_pFindView = nullptr;
    platform::kill_timer(this, kFindTimer);
    if (IsOpenPage(view) && view->Browser()) {
        view->Browser()->find_finish();
    }
    m_wndReBar.show_band(kFindBand, false);
    OnSize();
}

void CMainFrame::ShowExternalBoxes() {
    // A box is showing already: the loop below takes the others when it
    // closes, so boxes never lie inside one another.
    if (m_bExternalBoxShowing) {
        return;
    }
    m_bExternalBoxShowing = true;
    for (;;) {
        auto next = std::find_if(m_arrViews.begin(), m_arrViews.end(), [](CCorvaneView* v) {
            return v->m_external.m_nPending != CExternalImp::DISPID_UNKNOWN &&
                   !v->m_external.m_bShowing;
        });
        if (next == m_arrViews.end()) {
            break;
        }
        CExternalImp& external = (*next)->m_external;
        external.m_bShowing = true;
        CExternalImp::ShowMessage(external.m_nPending);
        // The page may have closed while its box showed: only a page still
        // open is told, and a closed one took what it had pending along.
        for (CCorvaneView* view : m_arrViews) {
            if (view->m_external.m_bShowing) {
                view->m_external.Done(view->Browser() ? view->Browser()->user_gestures() : 0);
            }
        }
    }
    m_bExternalBoxShowing = false;
}

void CMainFrame::OnRecordsLoaded() {
    std::vector<int> pending;
    pending.swap(m_arrPendingPages);
    for (int command : pending) {
        OnShowRecordsPage(command);
    }
    // The selected page may be among the bookmarks just read.
    ShowBookmarkStar();
}

void CMainFrame::StartUpdateCheck() {
    // The frame never waits for the check; a frame gone by its end drops
    // the message. Without a thread the check is skipped for this run.
    const platform::WindowId frame = window_id();
    platform::prepare_http();
    try {
        std::thread([frame] {
            if (CheckForUpdate()) {
                platform::post_message(frame, WM_RUN_UPDATE, kUpdateFoundInBackground, 0);
            }
        }).detach();
    } catch (const std::system_error&) {
    }
}

platform::LResult CMainFrame::OnRunUpdate(int request) {
    // At most one update dialog: a request while one is open is dropped.
    if (m_bUpdateBusy) {
        return 1;
    }
    m_bUpdateBusy = true;
    if (request == kUpdateFoundInBackground) {
        CUpdateTipDlg tip;
        if (tip.do_modal(this) != IDOK) {
            m_bUpdateBusy = false;
            return 0;
        }
    }
    CUpdateDialog dlg;
    dlg.do_modal(this);
    m_bUpdateBusy = false;
    return 0;
}
