#include "app/CMainFrame.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>

#include "app/CAboutDlg.h"
#include "app/CCorvaneApp.h"
#include "common/FrameCommands.h"
#include "common/FrameMessages.h"
#include "common/ProfileKeys.h"
#include "navbar/SearchEngines.h"
#include "platform/Downloads.h"
#include "platform/FileDialog.h"
#include "platform/Http.h"
#include "platform/Menu.h"
#include "platform/WebBrowser.h"
#include "platform/core/Process.h"
#include "platform/core/Profile.h"
#include "platform/core/Settings.h"
#include "platform/core/Text.h"
#include "records/BookmarkPage.h"
#include "records/CAddBookmark.h"
#include "records/CCleanRcd.h"
#include "records/CURLRecords.h"
#include "records/GeneratedPage.h"
#include "records/HistoryPage.h"
#include "resources/Accelerators.h"
#include "resources/Dialogs.h"
#include "resources/ImageTable.h"
#include "system/CSetDefaultDlg.h"
#include "system/CUpdateDialog.h"
#include "system/CUpdateTipDlg.h"
#include "system/DefaultBrowser.h"
#include "system/UpdateCheck.h"
#include "web/CCorvaneView.h"

namespace {

constexpr int kRebarId = 0xE804;
// The find row's band, below the three rows.
constexpr int kFindBand = 3;
// A search waits for this pause in the typing: each search runs over the
// whole page, and a long text typed or pasted on a large page would
// otherwise queue one search per character.
constexpr unsigned kFindTypingPauseMs = 150;

enum FrameTimer : unsigned {
    kTrimTimer = 1,
    kLoaderTimer = 2,
    kDefaultBrowserTimer = 3,
    kUpdateCheckTimer = 4,
    kFindTimer = 5,
};

// Started with the frame: the working-set trim every minute; the bookmark and
// history loader and the default-browser check after 5 s and the update
// check after 1 s, each once.
struct TimerStart {
    FrameTimer id;
    unsigned ms;
};
constexpr TimerStart kFrameTimers[] = {
    {kTrimTimer, 60'000},
    {kLoaderTimer, 5'000},
    {kDefaultBrowserTimer, 5'000},
    {kUpdateCheckTimer, 1'000},
};

struct BandSize {
    int min_width;
    int min_height;
};
// Bands in rebar order: caption row, tab row, navigation row.
constexpr BandSize kBandSizes[] = {{200, 28}, {100, 28}, {470, 35}};

}  // namespace

CMainFrame::CMainFrame() {
    m_wndReBar.m_nBackStyle = 1;
}

CMainFrame::~CMainFrame() {
    // The pages are the frame's children; they go before the frame does.
    std::vector<CCorvaneView*> views;
    views.swap(m_arrViews);
    for (CCorvaneView* view : views) {
        delete view;
    }
}

bool CMainFrame::LoadFrame() {
    // The first place: centred in the work area, as large as fits up to 1100 x 760.
    platform::Rect work = platform::Window::work_area();
    if (work.empty()) {
        work = platform::Rect{0, 0, 1024, 768};
    }
    int w = std::min(1100, work.width());
    int h = std::min(760, work.height());
    int x = work.left + (work.width() - w) / 2;
    int y = work.top + (work.height() - h) / 2;
    return create_frame("Tarnel浏览器", platform::Rect{x, y, x + w, y + h});
}

int CMainFrame::OnCreate() {
    DisableScriptDebugger();
    set_text("Tarnel浏览器");

    m_wndReBar.m_nBackStyle = 1;
    if (!m_wndReBar.create(this, kRebarId)) {
        return -1;
    }
    m_wndTitleRow.create(&m_wndReBar);
    m_wndNavRow.create(&m_wndReBar);
    m_wndTabRow.create(&m_wndReBar);

    m_bandMargins = m_wndReBar.band_margins();
    theApp.m_nBandLeftMargin = m_bandMargins.left;

    m_wndReBar.add_band(&m_wndTitleRow);
    m_wndReBar.add_band(&m_wndTabRow);
    m_wndReBar.add_band(&m_wndNavRow);
    for (int i = 0; i < 3; ++i) {
        m_wndReBar.set_band_min_size(i, kBandSizes[i].min_width, kBandSizes[i].min_height);
    }
    m_wndFindRow.create(&m_wndReBar);
    m_wndReBar.add_band(&m_wndFindRow);
    m_wndReBar.set_band_min_size(kFindBand, 200, 30);
    m_wndReBar.show_band(kFindBand, false);

    m_wndStatusTip.m_nStyle = CPopWnd::kTipStyle;
    m_wndStatusTip.CreatePopup();

    if (m_wndBKView.Create(this, kFirstPaneId)) {
        platform::post_message(this, WM_OPEN_ADDRESS, 0, kOpenStartPage);
    }
    set_layout(&m_wndReBar, &m_wndBKView);

    for (const TimerStart& timer : kFrameTimers) {
        platform::set_timer(this, timer.id, timer.ms);
    }
    return 0;
}

void CMainFrame::OnTimer(unsigned id) {
    switch (id) {
        case kTrimTimer:
            platform::trim_working_set();
            break;
        case kDefaultBrowserTimer:
            // Killed first: the prompt is shown once per run at most.
            platform::kill_timer(this, id);
            CSetDefaultDlg::Prompt(this, theApp.m_strConfigIni, theApp.m_strProgramName);
            break;
        case kLoaderTimer:
            platform::kill_timer(this, id);
            m_loader.Start(this, WM_RECORDS_LOADED);
            break;
        case kUpdateCheckTimer:
            platform::kill_timer(this, id);
            StartUpdateCheck();
            break;
        case kFindTimer:
            platform::kill_timer(this, id);
            OnFindCommand(kFindText);
            break;
        default:
            break;
    }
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

platform::Rect CMainFrame::StatusTipRect(const platform::Rect& f) {
    // Over the lower left corner of the page area, inside the window's border.
    int x = f.left + resources::kWindowBorder;
    int y = f.bottom - 28;
    return platform::Rect{x, y, x + f.width() / 3, y + 20};
}

void CMainFrame::PlaceStatusTip() {
    if (m_wndStatusTip.has_window()) {
        m_wndStatusTip.move_window(StatusTipRect(window_rect()), true);
    }
}

void CMainFrame::OnSize() {
    recalc_layout();
    for (CCorvaneView* view : m_arrViews) {
        platform::post_message(view, WM_PLACE_PAGE, m_wndBKView.window_id(), 0);
    }
    PlaceStatusTip();
}

// ---------------------------------------------------------------------------
// The page set.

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

bool CMainFrame::IsOpenPage(const CCorvaneView* view) const {
    return view && std::find(m_arrViews.begin(), m_arrViews.end(), view) != m_arrViews.end();
}

void CMainFrame::ClosePage(CCorvaneView* view) {
    auto it = std::find(m_arrViews.begin(), m_arrViews.end(), view);
    if (it == m_arrViews.end()) {
        return;
    }
    if (view == m_pFindView) {
        CloseFind();
    }
    CURLItem record(view->m_strPageTitle, view->m_strPageURL, 0);
    m_arrViews.erase(it);
    std::erase_if(m_arrTogether, [&](const TogetherPage& page) { return page.view == view; });
    if (view->has_window()) {
        platform::post_message(view, WM_CLOSE, 0, 0);
    }
    m_wndTabRow.RemoveTab(view);
    theRecords.AddClosedPage(record);
}

void CMainFrame::ActivatePage(CCorvaneView* view) {
    if (!view) {
        return;
    }
    if (m_pFindView && m_pFindView != view) {
        CloseFind();
    }
    // Hidden pages keep loading but cost no painting.
    for (CCorvaneView* other : m_arrViews) {
        if (other != view) {
            other->show_window(false);
        }
    }
    view->show_window(true);
    view->bring_to_top();
    view->FocusPage();
    platform::post_message(view, WM_PLACE_PAGE, m_wndBKView.window_id(), 0);
    if (!view->has_window()) {
        return;
    }
    bool selected = view == GetSelectedView();
    if (selected) {
        ShowAddress(view);
    }
    ShowTabTitle(view, selected);
    if (selected) {
        ShowNavButtons(view);
        ShowStatusText(view);
    }
}

CCorvaneView* CMainFrame::GetSelectedView() const {
    const CTabEx& tab = m_wndTabRow.m_tab;
    const CTabExItem* item = tab.GetItem(tab.m_nCurSel);
    return item ? reinterpret_cast<CCorvaneView*>(item->m_dwData) : nullptr;
}

void CMainFrame::RefreshPageUI(CCorvaneView* view, int flags) {
    if (!IsOpenPage(view) || !view->has_window()) {
        return;
    }
    bool selected = view == GetSelectedView();
    // A page's own change never overwrites what the person is typing, also
    // while they are briefly in another program.
    const platform::Edit& box = m_wndNavRow.m_editAddress;
    bool editing = box.is_focus_of_top_level() && box.get_modify();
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
    if (view == m_pFindView) {
        if ((flags & kPageAddress) && view->m_strPageURL != m_strFindURL) {
            CloseFind();
        } else if (flags & kPageFind) {
            m_wndFindRow.m_pos.Counted(view->m_nFindMatches);
            m_wndFindRow.ShowCount();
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
    return url;
}

void CMainFrame::ShowAddress(CCorvaneView* view) {
    platform::Edit& box = m_wndNavRow.m_editAddress;
    // A box selected whole is about to be typed over (Ctrl+L, a click), and
    // so is an empty one (a new tab): the new address is selected, so the
    // first key replaces it rather than going in front of it.
    const bool selected =
        box.has_focus() && (box.whole_text_selected() || (box.text().empty() && !box.get_modify()));
    box.set_text(AddressForBox(view->m_strPageURL));
    if (selected) {
        box.set_sel(0, -1);
    }
}

void CMainFrame::ShowTabTitle(CCorvaneView* view, bool) {
    CTabEx& tab = m_wndTabRow.m_tab;
    int index = tab.FindItemByData(reinterpret_cast<std::uintptr_t>(view));
    if (index < 0) {
        return;
    }
    std::string title = view->m_strPageTitle == "about:blank" ? "空白页" : view->m_strPageTitle;
    if (!title.empty()) {
        tab.SetItemText(index, title);
        tab.RefreshItem(index, title);
    }
    UpdateTabIcon(view);
}

void CMainFrame::UpdateTabIcon(CCorvaneView* view) {
    // Neither call throws: the icon table and the tab strip each catch what
    // their platform calls may throw, and show the default icon instead.
    CTabEx& tab = m_wndTabRow.m_tab;
    int index = tab.FindItemByData(reinterpret_cast<std::uintptr_t>(view));
    int icon = theApp.m_logoList.GetIconIndex(view->m_strPageURL);
    tab.SetItemIcon(index, icon);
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

// ---------------------------------------------------------------------------
// The frame protocol.

void CMainFrame::NavigateSelected(const std::string& address) {
    CCorvaneView* view = GetSelectedView();
    if (view && view->Browser() && !address.empty()) {
        view->Browser()->navigate(address);
    }
}

void CMainFrame::OnOpenAddress(const std::string* text, int code) {
    std::string address = text ? *text : std::string("about:blank");
    switch (code) {
        case kOpenAddressBox: {
            // The edit ends here: the address the page lands on shows next.
            m_wndNavRow.m_editAddress.set_modify(false);
            std::string typed = m_wndNavRow.m_editAddress.text();
            if (IsAddressText(typed)) {
                m_wndNavRow.StoreTypedUrl(typed);
                NavigateSelected(typed);
            } else {
                NavigateSelected(BuildSearchUrl(typed));
            }
            break;
        }
        case kOpenSearchBox:
            NavigateSelected(BuildSearchUrl(m_wndNavRow.m_editSearch.text()));
            break;
        case kOpenReuseTab:
            OpenPage(address, true);
            break;
        case kOpenStartPage: {
            OpenTogether(theApp.StartAddress(), true);
            // Further addresses on the command line open as further pages,
            // one per turn of the main loop: each costs the engine a new
            // view and the start of its load, and the window keeps painting
            // in between.
            if (!theApp.m_arrMoreURLs.empty()) {
                platform::post_message(this, WM_OPEN_ADDRESS, 0, kOpenNextStartPage);
            }
            break;
        }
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
    if (pop == &m_wndNavRow.m_wndAddressPop) {
        m_wndNavRow.m_editAddress.set_text(pop->m_arrItems[static_cast<std::size_t>(index)]);
        platform::post_message(this, WM_OPEN_ADDRESS, 0, kOpenAddressBox);
    } else if (pop == &m_wndTabRow.m_popClosed) {
        // The choice names the address the list showed: pages closed (or the
        // bin cleared) since then must not shift it onto another entry.
        std::size_t row = static_cast<std::size_t>(index);
        ReopenClosedPage(row < pop->m_arrAddresses.size() ? pop->m_arrAddresses[row] : "");
    }
}

void CMainFrame::ReopenClosedPage(const std::string& url) {
    if (url.empty() || theRecords.FindClosedPage(url) < 0) {
        return;
    }
    std::string address = url;
    platform::send_message(this, WM_OPEN_ADDRESS, reinterpret_cast<platform::WParam>(&address),
                           kOpenNewPage);
    theRecords.RemoveClosedPageURL(url);
}

void CMainFrame::OnSwitchTab(int step) {
    CTabEx& tab = m_wndTabRow.m_tab;
    const int count = tab.GetItemCount();
    if (count < 2) {
        return;
    }
    const int from = tab.m_nCurSel < 0 ? 0 : tab.m_nCurSel;
    tab.SelectItem(((from + step) % count + count) % count, "yes", true);
}

void CMainFrame::OnFind() {
    CCorvaneView* view = GetSelectedView();
    if (!view || !m_wndFindRow.has_window()) {
        return;
    }
    if (m_pFindView != view) {
        CloseFind();
        m_pFindView = view;
        m_strFindURL = view->m_strPageURL;
        m_wndReBar.show_band(kFindBand, true);
        OnSize();
        // The text of the last search is searched again in this page.
        if (!m_wndFindRow.m_editText.text().empty()) {
            OnFindCommand(kFindText);
        }
    }
    m_wndFindRow.m_editText.set_focus();
    m_wndFindRow.m_editText.set_sel(0, -1);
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
            row.m_pos.NewSearch();
            row.ShowCount();
            platform::set_timer(this, kFindTimer, kFindTypingPauseMs);
            break;
        case kFindText:
            platform::kill_timer(this, kFindTimer);
            row.m_pos.NewSearch();
            row.ShowCount();
            view->Browser()->find(row.m_editText.text(), CFindPosition::kMaxCount);
            break;
        case kFindNext:
        case kFindPrevious:
            // Enter before the pause: the search for what was typed selects
            // its first match.
            if (platform::kill_timer(this, kFindTimer)) {
                OnFindCommand(kFindText);
                break;
            }
            row.m_pos.Step(code == kFindNext);
            row.ShowCount();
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

bool CMainFrame::OnZoomWheel(int delta) {
    CCorvaneView* view = GetSelectedView();
    if (!view) {
        return false;
    }
    m_nZoomWheel += delta;
    while (m_nZoomWheel >= WHEEL_DELTA || m_nZoomWheel <= -WHEEL_DELTA) {
        const int direction = m_nZoomWheel > 0 ? 1 : -1;
        m_nZoomWheel -= direction * WHEEL_DELTA;
        view->Zoom(direction);
    }
    return true;
}

void CMainFrame::OnEngineChosen(int index) {
    platform::profile_write_string(profile::kSearchSection, profile::kEngineKey,
                                   platform::format_int(index), theApp.m_strConfigIni);
    invalidate(true);
    m_wndNavRow.m_btnEngine.invalidate(true);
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
                ClosePage(view);
            }
            break;
        case kTabNewClicked:
            OpenPage("about:blank", false);
            break;
        default:
            break;
    }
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

void CMainFrame::OpenHandedOver(const std::vector<std::string>& addresses) {
    if (addresses.empty()) {
        OpenPage(platform::read_setting(platform::Setting::HomePage), false);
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

void CMainFrame::OnShowRecordsPage(int command) {
    // A page built before the stored records are in would hide them: the
    // loader is started at once instead, and the page shown when it is done.
    if (!m_loader.Finished()) {
        platform::kill_timer(this, kLoaderTimer);
        m_loader.Start(this, WM_RECORDS_LOADED);
        if (std::find(m_arrPendingPages.begin(), m_arrPendingPages.end(), command) ==
            m_arrPendingPages.end()) {
            m_arrPendingPages.push_back(command);
        }
        return;
    }
    const bool history = command == ID_SHOW_HISTORY;
    const GeneratedPage& kind = history ? kHistoryPage : kBookmarkPage;
    CCorvaneView* view = FindPage(kind.file, kind.title);
    if (!view) {
        if (history) {
            BuildHistoryPages();
        } else {
            BuildBookmarkPages();
        }
        return;
    }
    CTabEx& tab = m_wndTabRow.m_tab;
    int index = tab.FindItemByData(reinterpret_cast<std::uintptr_t>(view));
    if (index >= 0) {
        tab.SelectItem(index, "yes", true);
    }
}

void CMainFrame::OnAddBookmark() {
    CCorvaneView* view = GetSelectedView();
    if (!view) {
        return;
    }
    CAddBookmark dlg;
    dlg.m_strName = view->m_strPageTitle;
    dlg.m_strURL = view->m_strPageURL;
    dlg.do_modal(this);
}

void CMainFrame::OnRecordsLoaded() {
    std::vector<int> pending;
    pending.swap(m_arrPendingPages);
    for (int command : pending) {
        OnShowRecordsPage(command);
    }
}

void CMainFrame::OnCopyPaste(bool copy) {
    platform::Window* focus = platform::Window::focus_window();
    for (platform::Edit* box : {&m_wndNavRow.m_editAddress, &m_wndNavRow.m_editSearch}) {
        if (focus == box) {
            platform::send_message(box, copy ? WM_COPY : WM_PASTE, 0, 0);
            return;
        }
    }
    CCorvaneView* view = GetSelectedView();
    if (view && view->Browser()) {
        if (copy) {
            view->Browser()->copy();
        } else {
            view->Browser()->paste();
        }
    }
}

void CMainFrame::OnOpenFile() {
    if (!GetSelectedView()) {
        return;
    }
    // The page may close while the chooser runs; the file goes to the page
    // selected when it is chosen.
    if (std::optional<std::string> path = platform::choose_file_to_open(this, "打开")) {
        NavigateSelected(*path);
    }
}

void CMainFrame::OnNextPane(bool forward) {
    platform::Edit& address = m_wndNavRow.m_editAddress;
    platform::Edit& search = m_wndNavRow.m_editSearch;
    // The cycle is address box, search box, page; from anywhere else (the
    // page included) the next stop is the address box.
    enum Stop { kAddress, kSearch, kPage };
    platform::Window* focus = platform::Window::focus_window();
    const int at = focus == &address ? kAddress : focus == &search ? kSearch : kPage;
    const int next = (at + (forward ? 1 : 2)) % 3;
    if (next == kPage) {
        if (CCorvaneView* view = GetSelectedView()) {
            view->FocusPage();
        }
        return;
    }
    platform::Edit& box = next == kAddress ? address : search;
    box.set_focus();
    box.set_sel(0, -1);
}

bool CMainFrame::OnEscape() {
    platform::Edit& box = m_wndNavRow.m_editAddress;
    if (platform::Window::focus_window() != &box) {
        // The key goes on as well, so a page still sees its own Esc.
        OnPageCommand(kPageStop);
        return false;
    }
    if (box.completion_shown()) {
        // The box closes its completion list itself.
        return false;
    }
    if (CCorvaneView* view = GetSelectedView()) {
        ShowAddress(view);
        box.set_sel(0, -1);
    }
    return true;
}

void CMainFrame::OnActivateApp(bool active) {
    // Each list is hidden on its own: one that was never created has nothing
    // to hide, and must not keep the others open.
    if (active) {
        return;
    }
    m_wndNavRow.m_wndEnginePop.show_window(false);
    m_wndNavRow.m_wndAddressPop.show_window(false);
    m_wndTabRow.m_popClosed.show_window(false);
}

void CMainFrame::OnInfoBar() {
    theApp.m_bInfoBar = theApp.m_bInfoBar ? 0 : 1;
    theApp.SaveInfoBar();
}

void CMainFrame::OnInitMenuPopup(platform::MenuState* state) {
    if (!state) {
        return;
    }
    // Read anew every time: the file may have been edited by hand.
    theApp.LoadInfoBar();
    state->set_check(ID_INFO_BAR, theApp.m_bInfoBar != 0);
}

void CMainFrame::OnCommand(int id) {
    switch (id) {
        case ID_INFO_BAR:
            OnInfoBar();
            break;
        case ID_SET_DEFAULT_BROWSER:
            SetAsDefaultBrowser();
            // Asked for by name: the prompt may come back if another browser
            // takes over later.
            platform::profile_write_string(profile::kToolsSection, profile::kSetDefaultKey, "0",
                                           theApp.m_strConfigIni);
            break;
        case ID_ABOUT: {
            CAboutDlg dlg;
            dlg.do_modal(this);
            break;
        }
        case ID_NEW_TAB:
            OpenPage("about:blank", false);
            break;
        case ID_CLOSE_TAB:
            if (CCorvaneView* view = GetSelectedView()) {
                ClosePage(view);
            }
            break;
        case ID_COPY:
            OnCopyPaste(true);
            break;
        case ID_PASTE:
            OnCopyPaste(false);
            break;
        case ID_INTERNET_OPTIONS:
            if (CCorvaneView* view = GetSelectedView()) {
                view->ShowInternetOptions();
            }
            break;
        case ID_CHECK_UPDATE:
            platform::post_message(this, WM_RUN_UPDATE, kUpdateAskedByUser, 0);
            break;
        case ID_PAGE_RELOAD:
            CNavRow::OnRefresh();
            break;
        case ID_PAGE_BACK:
            CNavRow::OnBack();
            break;
        case ID_PAGE_FORWARD:
            CNavRow::OnForward();
            break;
        case ID_PAGE_STOP:
            CNavRow::OnStop();
            break;
        case ID_PAGE_HOME:
            CNavRow::OnHome();
            break;
        case ID_SHOW_HISTORY:
        case ID_SHOW_BOOKMARKS:
            OnShowRecordsPage(id);
            break;
        case ID_ADD_BOOKMARK:
            OnAddBookmark();
            break;
        case ID_FILE_PRINT:
        case ID_FILE_SAVE:
            if (CCorvaneView* view = GetSelectedView(); view && view->Browser()) {
                if (id == ID_FILE_PRINT) {
                    view->Browser()->print();
                } else {
                    view->Browser()->save_page();
                }
            }
            break;
        case ID_CLEAR_RECORDS: {
            CCleanRcd dlg(theApp.m_logoList, &m_wndNavRow);
            dlg.do_modal(this);
            break;
        }
        case ID_FILE_OPEN:
            OnOpenFile();
            break;
        case ID_FIND:
            OnFind();
            break;
        case ID_ZOOM_IN:
        case ID_ZOOM_OUT:
        case ID_ZOOM_RESET:
            if (CCorvaneView* view = GetSelectedView()) {
                view->Zoom(id == ID_ZOOM_IN ? 1 : id == ID_ZOOM_OUT ? -1 : 0);
            }
            break;
        case ID_FULL_SCREEN:
            set_full_screen(!is_full_screen());
            break;
        case ID_FOCUS_ADDRESS:
            m_wndNavRow.m_editAddress.set_focus();
            m_wndNavRow.m_editAddress.set_sel(0, -1);
            break;
        case ID_NEXT_TAB:
        case ID_PREV_TAB:
            OnSwitchTab(id == ID_NEXT_TAB ? 1 : -1);
            break;
        case ID_REOPEN_CLOSED:
            ReopenClosedPage(theRecords.GetClosedPageURL(0));
            break;
        case ID_NEXT_PANE:
        case ID_PREV_PANE:
            OnNextPane(id == ID_NEXT_PANE);
            break;
        default:
            // The standard copy and paste ids are never reached.
            break;
    }
}

bool CMainFrame::pre_translate_message(unsigned msg, platform::WParam wp, platform::LParam lp) {
    if (msg == WM_MOUSEWHEEL) {
        // The wheel scrolls the page under the pointer even while a box has
        // the focus; the message itself goes on. With Ctrl it zooms.
        CCorvaneView* view = GetSelectedView();
        platform::Point p{GET_X_LPARAM(lp) & 0xFFFF, GET_Y_LPARAM(lp) & 0xFFFF};
        if (!view || !m_wndBKView.window_rect().contains(p)) {
            return false;
        }
        if (wp & MK_CONTROL) {
            return OnZoomWheel(GET_Y_LPARAM(static_cast<platform::LParam>(wp)));
        }
        view->FocusPage();
        return false;
    }
    if (msg == WM_XBUTTONDOWN) {
        // The mouse's back and forward buttons act as the row's buttons do.
        const unsigned which =
            static_cast<unsigned>(GET_Y_LPARAM(static_cast<platform::LParam>(wp)));
        platform::send_message(this, WM_COMMAND, which == XBUTTON1 ? ID_PAGE_BACK : ID_PAGE_FORWARD,
                               0);
        return true;
    }
    if (msg == WM_KEYDOWN && wp == VK_ESCAPE && lp == 0) {
        return OnEscape();
    }
    if (msg == WM_KEYDOWN) {
        const platform::AcceleratorTable* table = resources::accelerators(resources::IDR_MAINFRAME);
        const int command = table ? platform::find_accelerator(*table, wp, lp) : 0;
        // Cut and undo are the focused box's or page's own: their keys go on
        // to it, so they work in every edit box and in web forms.
        if (command == 0 || command == ID_EDIT_CUT || command == ID_EDIT_UNDO) {
            return false;
        }
        platform::send_message(this, WM_COMMAND, static_cast<platform::WParam>(command), 0);
        return true;
    }
    return false;
}

platform::LResult CMainFrame::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_CREATE:
            return OnCreate();
        case WM_ERASEBKGND:
            return 1;
        case WM_TIMER:
            OnTimer(static_cast<unsigned>(wp));
            return default_proc(msg, wp, lp);
        case WM_SIZE:
            OnSize();
            return 0;
        case WM_MOVE:
            default_proc(msg, wp, lp);
            PlaceStatusTip();
            return 0;
        case WM_GETMINMAXINFO: {
            auto* mmi = reinterpret_cast<platform::MinMaxInfo*>(lp);
            mmi->min_track_size = {kMinTrackWidth, kMinTrackHeight};
            return default_proc(msg, wp, lp);
        }
        case WM_ACTIVATEAPP:
            default_proc(msg, wp, lp);
            OnActivateApp(wp != 0);
            return 0;
        case WM_THEMECHANGED:
            m_bandMargins = m_wndReBar.band_margins();
            theApp.m_nBandLeftMargin = m_bandMargins.left;
            return 1;
        case WM_CLOSE:
            // Every setting is written when it changes, so there is nothing to
            // save: the process ends at once, whatever is loading or open.
            // Only an unfinished download's part is removed first, so no file
            // is left that looks whole.
            platform::abandon_downloads();
            platform::terminate_process(0);
        case WM_COMMAND:
            OnCommand(static_cast<int>(wp & 0xFFFF));
            return 0;
        case WM_INITMENUPOPUP:
            OnInitMenuPopup(reinterpret_cast<platform::MenuState*>(wp));
            return 0;
        case WM_NOTIFY:
            OnNotify(reinterpret_cast<const NMTABEX*>(lp));
            return 0;
        case WM_PAGE_CLOSED: {
            auto* view = reinterpret_cast<CCorvaneView*>(wp);
            if (IsOpenPage(view)) {
                ClosePage(view);
            }
            return 0;
        }
        case WM_OPEN_ADDRESS:
            OnOpenAddress(reinterpret_cast<const std::string*>(wp), static_cast<int>(lp));
            return 0;
        case WM_POPUP_CHOSEN:
            OnPopupChosen(reinterpret_cast<CPopWnd*>(wp), static_cast<int>(lp));
            return 0;
        case WM_ENGINE_CHOSEN:
            OnEngineChosen(static_cast<int>(lp));
            return 0;
        case WM_PAGE_COMMAND:
            OnPageCommand(static_cast<int>(wp));
            return 0;
        case WM_PAGE_CHANGED:
            RefreshPageUI(reinterpret_cast<CCorvaneView*>(wp), static_cast<int>(lp));
            return 0;
        case WM_EXTERNAL_CALL:
            ShowExternalBoxes();
            return 0;
        case WM_RUN_UPDATE:
            return OnRunUpdate(static_cast<int>(wp));
        case WM_RECORDS_LOADED:
            OnRecordsLoaded();
            return 0;
        case WM_HIDE_STATUS_TIP:
            if (m_wndStatusTip.is_visible()) {
                m_wndStatusTip.show_window(false);
            }
            return 0;
        case WM_FIND_COMMAND:
            OnFindCommand(static_cast<int>(wp));
            return 0;
        case WM_OPEN_NEW_WINDOW:
            // Sent by the opener itself from its engine's callback, so the
            // pointer is the live view.
            return reinterpret_cast<platform::LResult>(
                OpenPage("", false, reinterpret_cast<CCorvaneView*>(wp)));
        default:
            return default_proc(msg, wp, lp);
    }
}
