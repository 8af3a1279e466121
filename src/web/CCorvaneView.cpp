#include "web/CCorvaneView.h"

#include <ctime>
#include <iterator>
#include <optional>

#include "common/CAppShared.h"
#include "common/FrameCommands.h"
#include "common/FrameMessages.h"
#include "common/GeneralSettings.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/core/Text.h"
#include "platform/engine/EngineSettings.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/Menu.h"
#include "platform/window/QrCodeDialog.h"
#include "records/BookmarkPage.h"
#include "records/GeneratedPage.h"
#include "records/HistoryPage.h"
#include "records/HistorySearchPage.h"
#include "records/RecordsEntryMenu.h"
#include "resources/ImageTable.h"
#include "resources/Menus.h"

namespace {
// Deleting a view from inside its own destruction is unsafe, so the view
// posts itself this once its window is gone.
constexpr unsigned kDeleteSelf = WM_USER + 50;
}  // namespace

CCorvaneView::CCorvaneView() = default;

CCorvaneView::~CCorvaneView() = default;

bool CCorvaneView::Create(platform::Window* frame, int id, CCorvaneView* opener) {
    m_pOpener = opener;
    return create_child(frame, platform::Rect{}, id, true);
}

void CCorvaneView::OnInitialUpdate(CCorvaneView* processPeer) {
    platform::WebBrowser* related =
        m_pOpener && m_pOpener->m_browser ? m_pOpener->m_browser.get() : nullptr;
    const platform::WebBrowser* peer =
        processPeer && processPeer->m_browser ? processPeer->m_browser.get() : nullptr;
    platform::WebBrowser::set_context_menus(&resources::kPageMenu, &resources::kImageMenu);
    m_browser = platform::WebBrowser::create(*this, *this, related, peer);
    m_pOpener = nullptr;
    // The page's own windows cover the view, so a leave is the pointer
    // leaving the page for the chrome.
    track_mouse_leave();
    m_bTrackingLeave = true;
}

std::string CCorvaneView::ProcessOrigin() const {
    return m_browser ? m_browser->process_origin() : std::string();
}

std::string CCorvaneView::SessionState() const {
    if (m_bForgetHistory) {
        return {};
    }
    if (m_bRestorePending) {
        return m_strRestoreState;
    }
    return m_browser ? m_browser->session_state() : std::string();
}

void CCorvaneView::RestoreState(const std::string& state) {
    m_bRestorePending = false;
    m_strRestoreState.clear();
    if (!m_browser) {
        return;
    }
    if (!m_browser->restore_session_state(state) && !m_strPageURL.empty()) {
        m_browser->navigate(m_strPageURL);
    }
}

void CCorvaneView::Sleep() {
    if (!m_browser) {
        return;
    }
    if (!m_bRestorePending) {
        m_strRestoreState = m_browser->session_state();
        m_bRestorePending = true;
    }
    m_fSleepZoom = m_browser->zoom();
    m_browser.reset();
    m_bLoading = false;
}

void CCorvaneView::LoadIfPending() {
    if (m_bRestorePending && !m_browser) {
        m_browser = platform::WebBrowser::create(*this, *this);
        if (m_browser && m_fSleepZoom != 1.0) {
            m_browser->set_zoom(m_fSleepZoom);
        }
    }
    if (m_bRestorePending) {
        const std::string state = std::move(m_strRestoreState);
        RestoreState(state);
    }
}

platform::BrowserControl* CCorvaneView::Browser() const {
    return m_browser.get();
}

void CCorvaneView::FocusPage() {
    if (m_browser) {
        m_browser->focus();
    }
}

void CCorvaneView::ShowInternetOptions() {
    ShowSettingsDialog(App().m_pMainWnd);
}

double CCorvaneView::NextZoom(double current, int direction) {
    // Levels are compared with a margin: the engine may hand back a level
    // a hair off the one it was given.
    constexpr double kSame = 0.001;
    if (direction == 0) {
        return 1.0;
    }
    if (direction > 0) {
        for (double level : kZoomLevels) {
            if (level > current + kSame) {
                return level;
            }
        }
        return std::end(kZoomLevels)[-1];
    }
    for (auto it = std::rbegin(kZoomLevels); it != std::rend(kZoomLevels); ++it) {
        if (*it < current - kSame) {
            return *it;
        }
    }
    return kZoomLevels[0];
}

void CCorvaneView::Zoom(int direction) {
    if (m_browser) {
        // Back means back to the zoom the settings give every page.
        m_browser->set_zoom(direction == 0 ? platform::WebBrowser::default_zoom()
                                           : NextZoom(m_browser->zoom(), direction));
    }
}

CCorvaneView::PagingToken CCorvaneView::FindPagingToken(const std::string& url,
                                                        const std::string& dataFolder) {
    // The data folder's path is compared decoded: a desktop in Chinese keeps
    // its documents in "~/文档", which an address carries escaped.
    const std::optional<std::string> path = platform::path_of_file_uri(url);
    if (!path || dataFolder.empty() || platform::folder_of(*path) != dataFolder) {
        return PagingToken::None;
    }
    const std::string name = path->substr(dataFolder.size());
    if (name.find("@gonextBK") != std::string::npos) {
        return PagingToken::NextBookmark;
    }
    if (name.find("@golastBK") != std::string::npos) {
        return PagingToken::PrevBookmark;
    }
    // A history token counts only where it is not the start of a bookmark one.
    auto history_token = [&](const std::string& token) {
        for (auto pos = name.find(token); pos != std::string::npos;
             pos = name.find(token, pos + 1)) {
            if (name.compare(pos + token.size(), 2, "BK") != 0) {
                return true;
            }
        }
        return false;
    };
    if (history_token("@gonext")) {
        return PagingToken::NextHistory;
    }
    if (history_token("@golast")) {
        return PagingToken::PrevHistory;
    }
    return PagingToken::None;
}

void CCorvaneView::PostChanged(int flags) {
    platform::post_message(App().m_pMainWnd, WM_PAGE_CHANGED,
                           reinterpret_cast<platform::WParam>(this), flags);
}

void CCorvaneView::on_before_navigate(const std::string& url, bool& cancel) {
    // The history search's form and paging links write its page anew.
    if (const std::optional<HistorySearch> search = FindHistorySearch(url, RecordsPagesFolder())) {
        ShowHistorySearch(*search);
        cancel = true;
        return;
    }
    switch (FindPagingToken(url, RecordsPagesFolder())) {
        case PagingToken::NextBookmark:
            ShowNextBookmarkPage();
            break;
        case PagingToken::PrevBookmark:
            ShowPrevBookmarkPage();
            break;
        case PagingToken::NextHistory:
            ShowNextHistoryPage();
            break;
        case PagingToken::PrevHistory:
            ShowPrevHistoryPage();
            break;
        case PagingToken::None:
            return;
    }
    cancel = true;
}

void CCorvaneView::on_status_text_change(const std::string& text) {
    m_strStatusText = text;
    PostChanged(kFlagsOnStatus);
}

void CCorvaneView::on_progress_change(long, long) {
    PostChanged(kFlagsOnProgress);
}

void CCorvaneView::on_command_state_change(platform::BrowserCommand command, bool enabled) {
    if (command == platform::BrowserCommand::Back) {
        m_bCanGoBack = enabled;
    } else if (command == platform::BrowserCommand::Forward) {
        m_bCanGoForward = enabled;
    } else {
        return;
    }
    PostChanged(kFlagsOnCommandState);
}

void CCorvaneView::on_title_change(const std::string& title) {
    const std::string url = m_browser ? m_browser->location_url() : std::string();
    // The engine clears a page's title as the next page starts to load, still
    // under the old address: that is no visit, and queued it would list the
    // page as untitled.
    const bool cleared = title.empty() && !m_strPageTitle.empty() && url == m_strPageURL;
    m_strPageURL = url;
    m_strPageTitle = title;
    if (!cleared) {
        AddVisitedPage(
            CURLItem(m_strPageTitle, m_strPageURL, static_cast<std::int64_t>(std::time(nullptr))));
    }
    PostChanged(kFlagsOnTitle);
}

void CCorvaneView::on_new_window(platform::BrowserControl&, platform::BrowserControl*& new_control,
                                 bool& cancel) {
    auto* view = reinterpret_cast<CCorvaneView*>(platform::send_message(
        App().m_pMainWnd, WM_OPEN_NEW_WINDOW, reinterpret_cast<platform::WParam>(this), 0));
    if (view && view->has_window() && view->m_browser) {
        new_control = view->m_browser.get();
        cancel = false;
    } else {
        cancel = true;
    }
}

void CCorvaneView::on_window_closed() {
    platform::post_message(App().m_pMainWnd, WM_PAGE_CLOSED,
                           reinterpret_cast<platform::WParam>(this), 0);
}

void CCorvaneView::on_external_call(const std::string& name) {
    const unsigned long gestures = m_browser ? m_browser->user_gestures() : 0;
    if (m_external.Invoke(CExternalImp::GetIDOfName(name), gestures)) {
        platform::post_message(App().m_pMainWnd, WM_EXTERNAL_CALL,
                               reinterpret_cast<platform::WParam>(this), 0);
    }
}

// The items are the frame's commands on the selected page, which the page
// under the menu is: the frame gives them their states as for its own menu.
void CCorvaneView::on_context_menu(platform::MenuState& state) {
    platform::send_message(App().m_pMainWnd, WM_INITMENUPOPUP,
                           reinterpret_cast<platform::WParam>(&state), 0);
}

void CCorvaneView::on_context_command(int command, platform::Point at, bool) {
    m_ptContextMenu = at;
    platform::post_message(App().m_pMainWnd, WM_COMMAND, static_cast<platform::WParam>(command), 0);
}

void CCorvaneView::ReadQrCode() {
    if (!m_browser) {
        return;
    }
    const platform::WindowId self = window_id();
    m_browser->read_qr_code_at(m_ptContextMenu, [self](std::optional<std::string> text) {
        // The page may have closed while its picture was read.
        auto* view = static_cast<CCorvaneView*>(platform::find_target(self));
        if (!view) {
            return;
        }
        if (!text) {
            platform::tell_no_qr_code(App().m_pMainWnd);
            return;
        }
        const std::string scheme = platform::WebBrowser::engine_scheme_of(*text);
        const bool address = scheme == "http" || scheme == "https";
        switch (platform::ask_about_qr_text(App().m_pMainWnd, *text, address)) {
            case platform::QrAnswer::Open:
                platform::send_message(App().m_pMainWnd, WM_OPEN_ADDRESS,
                                       reinterpret_cast<platform::WParam>(&*text), kOpenNewPage);
                break;
            case platform::QrAnswer::Copy:
                platform::copy_text_to_clipboard(*text);
                break;
            case platform::QrAnswer::Cancel:
                break;
        }
    });
}

void CCorvaneView::on_find_result(unsigned matches) {
    m_nFindMatches = matches;
    PostChanged(kPageFind);
}

void CCorvaneView::on_open_in_new_tab(const std::string& url, bool foreground) {
    const LinkInNewTab request{url, foreground};
    platform::send_message(App().m_pMainWnd, WM_OPEN_LINK_IN_TAB,
                           reinterpret_cast<platform::WParam>(this),
                           reinterpret_cast<platform::LParam>(&request));
}

void CCorvaneView::on_loading_change(bool loading) {
    m_bLoading = loading;
    int flags = loading ? kFlagsOnLoadStart : kFlagsOnLoadEnd;
    if (loading) {
        // A new load: what the last one refused is no longer offered.
        if (!m_arrBlockedPopups.empty()) {
            m_arrBlockedPopups.clear();
            flags |= kPagePopups;
        }
    } else if (m_browser) {
        // Loading ended, also when it was stopped before the new page came:
        // the address box shows the page that is shown.
        m_strPageURL = m_browser->location_url();
    }
    PostChanged(flags);
}

void CCorvaneView::on_security_change(platform::PageSecurity security) {
    m_nSecurity = security;
    PostChanged(kPageAddress);
}

void CCorvaneView::on_enter_full_screen() {
    platform::send_message(App().m_pMainWnd, WM_PAGE_FULL_SCREEN,
                           reinterpret_cast<platform::WParam>(this), 1);
}

void CCorvaneView::on_leave_full_screen() {
    platform::send_message(App().m_pMainWnd, WM_PAGE_FULL_SCREEN,
                           reinterpret_cast<platform::WParam>(this), 0);
}

void CCorvaneView::on_resubmit_form() {
    // Asked from the frame's own loop, not from inside the engine's call.
    platform::post_message(App().m_pMainWnd, WM_RESUBMIT_FORM,
                           reinterpret_cast<platform::WParam>(this), 0);
}

void CCorvaneView::on_popup_blocked(const std::string& url) {
    // A page that opens windows in a loop gets one bar, with a bounded list.
    if (m_arrBlockedPopups.size() < kMaxBlockedPopups) {
        m_arrBlockedPopups.push_back(url);
    }
    PostChanged(kPagePopups);
}

void CCorvaneView::on_permission_prompt_change() {
    PostChanged(kPagePermission);
}

void CCorvaneView::on_login_offer_change() {
    PostChanged(kPageLogin);
}

void CCorvaneView::on_notification_clicked() {
    platform::post_message(App().m_pMainWnd, WM_SHOW_PAGE, reinterpret_cast<platform::WParam>(this),
                           0);
}

void CCorvaneView::OnPlacePage(platform::WindowId backgroundId, bool whole) {
    // The message names the background window by id: one closed since it was
    // posted is no longer found.
    auto* background = dynamic_cast<platform::Window*>(platform::find_target(backgroundId));
    if (!background || !background->has_window() || !parent()) {
        return;
    }
    // Inside the window's border, which the background window paints; in
    // full screen over all of it.
    platform::Rect r = background->client_rect();
    if (!whole) {
        r.left += resources::kWindowBorder;
        r.right -= resources::kWindowBorder;
        r.bottom -= resources::kWindowBorder;
    }
    platform::Point tl = parent()->screen_to_client(background->client_to_screen({r.left, r.top}));
    move_window(tl.x, tl.y, r.width(), r.height(), true);
}

void CCorvaneView::OnClose() {
    // The control goes first, while its widget still stands.
    m_browser.reset();
    destroy_window();
}

void CCorvaneView::on_link_menu(const std::string& url, bool& ours) {
    const RecordsPageKind kind = RecordsPageOf(m_strPageURL, RecordsPagesFolder());
    if (kind == RecordsPageKind::None || !IsRecordsEntryLink(url, RecordsPagesFolder())) {
        return;
    }
    ours = true;
    m_strMenuLink = url;
    m_nMenuPage = static_cast<int>(kind);
    // The menu runs a loop of its own: not inside the engine's event.
    platform::post_message(this, WM_COMMAND, ID_RECORD_MENU, 0);
}

void CCorvaneView::OnRecordsMenu() {
    const platform::MenuTemplate* menu =
        RecordsEntryMenu(static_cast<RecordsPageKind>(m_nMenuPage));
    if (!menu) {
        return;
    }
    platform::track_popup_menu(*menu, cursor_pos(), this);
}

bool CCorvaneView::OnRecordsCommand(int command) {
    const std::string link = m_strMenuLink;
    switch (command) {
        case ID_RECORD_OPEN:
            if (m_browser) {
                m_browser->navigate(link);
            }
            return true;
        case ID_RECORD_OPEN_IN_NEW_TAB:
            on_open_in_new_tab(link, false);
            return true;
        default:
            return RunRecordsEntryCommand(static_cast<RecordsPageKind>(m_nMenuPage), command, link,
                                          App().m_pMainWnd);
    }
}

platform::LResult CCorvaneView::window_proc(unsigned msg, platform::WParam wp,
                                            platform::LParam lp) {
    switch (msg) {
        case WM_PLACE_PAGE:
            OnPlacePage(static_cast<platform::WindowId>(wp), lp == kPlaceWhole);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSELEAVE:
            platform::send_message(App().m_pMainWnd, WM_HIDE_STATUS_TIP, 0, 0);
            track_mouse_leave();
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_COMMAND:
            if (static_cast<int>(LOWORD(wp)) == ID_RECORD_MENU) {
                OnRecordsMenu();
                return 0;
            }
            if (OnRecordsCommand(static_cast<int>(LOWORD(wp)))) {
                return 0;
            }
            return default_proc(msg, wp, lp);
        case WM_INITMENUPOPUP:
            if (auto* state = reinterpret_cast<platform::MenuState*>(wp)) {
                EnableRecordsEntryItems(static_cast<RecordsPageKind>(m_nMenuPage), m_strMenuLink,
                                        *state);
            }
            return 0;
        case WM_DESTROY:
            platform::post_message(this, kDeleteSelf, 0, 0);
            return 0;
        case kDeleteSelf:
            delete this;
            platform::trim_working_set();
            return 0;
        default:
            return default_proc(msg, wp, lp);
    }
}
