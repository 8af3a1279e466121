// CMainFrame's commands: the items of the main menu and the keys of the
// accelerator table (the ids are in common/FrameCommands.h), and what they do.
#include "app/CMainFrame.h"

#include <algorithm>
#include <optional>

#include "app/CAboutDlg.h"
#include "app/CCorvaneApp.h"
#include "common/CURLRecords.h"
#include "common/FrameCommands.h"
#include "common/FrameMessages.h"
#include "common/ProfileKeys.h"
#include "platform/core/Folders.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/Process.h"
#include "platform/core/Profile.h"
#include "platform/core/QrCodes.h"
#include "platform/engine/ContentBlocking.h"
#include "platform/engine/Downloads.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/FileDialog.h"
#include "platform/window/Menu.h"
#include "platform/window/QrCodeDialog.h"
#include "platform/window/Ui.h"
#include "records/BookmarkPage.h"
#include "records/BrowserImporter.h"
#include "records/CAddBookmark.h"
#include "records/CCleanRcd.h"
#include "records/GeneratedPage.h"
#include "records/HistoryPage.h"
#include "records/HistorySearchPage.h"
#include "resources/Texts.h"
#include "system/DefaultBrowser.h"
#include "web/CCorvaneView.h"
#include "web/CSitePanel.h"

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
            OpenNewTab();
            break;
        case ID_CLOSE_TAB:
            if (CCorvaneView* view = GetSelectedView()) {
                RequestClosePage(view);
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
                // The idle time of hidden pages may have changed.
                StartSleepTimer();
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
        case ID_SEARCH_HISTORY:
            OnShowRecordsPage(id);
            break;
        case ID_ADD_BOOKMARK:
            OnAddBookmark();
            break;
        case ID_SHOW_DOWNLOADS:
            platform::show_downloads_window(this);
            break;
        case ID_MAIN_MENU:
            m_wndTitleRow.ShowMainMenuByKey();
            break;
        case ID_EXPORT_BOOKMARKS:
            RunBookmarkExport(this);
            break;
        case ID_IMPORT_FROM_BROWSERS:
        case ID_IMPORT_BOOKMARK_FILE:
            if (platform::private_browsing()) {
                break;
            }
            if (id == ID_IMPORT_FROM_BROWSERS) {
                RunBrowserImport(this);
            } else {
                RunBookmarkFileImport(this);
            }
            // A bookmark manager shown shows what came in.
            if (CCorvaneView* view = GetSelectedView();
                view && view == FindPage(kBookmarkPage.file, kBookmarkPage.title)) {
                RebuildBookmarkPage();
            }
            ShowBookmarkStar();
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
            // The back and forward lists the session file and the recycle
            // bin keep are history too: the file was erased with it, and is
            // written again with the open pages' addresses only.
            if (dlg.m_bHistory) {
                for (CCorvaneView* view : m_arrViews) {
                    view->m_bForgetHistory = true;
                }
                m_mapClosedStates.clear();
                NoteSessionChange();
            }
            PruneClosedStates();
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
        case ID_CHINESE_CONVERT:
            if (CCorvaneView* view = GetSelectedView(); view && view->Browser()) {
                view->Browser()->toggle_chinese();
            }
            break;
        case ID_PAGE_QR_CODE:
            OnPageQrCode();
            break;
        case ID_READ_QR_CODE:
            if (CCorvaneView* view = GetSelectedView()) {
                view->ReadQrCode();
            }
            break;
        case ID_CHARSET_AUTO:
            OnChooseCharset("");
            break;
        case ID_FULL_SCREEN:
            OnFullScreenKey();
            break;
        case ID_FOCUS_ADDRESS:
            m_wndNavRow.FocusAddress();
            break;
        case ID_DEV_TOOLS:
            if (CCorvaneView* view = GetSelectedView(); view && view->Browser()) {
                view->Browser()->show_inspector();
            }
            break;
        case ID_VIEW_SOURCE:
            OnViewSource();
            break;
        case ID_NEXT_TAB:
        case ID_PREV_TAB:
            OnSwitchTab(id == ID_NEXT_TAB ? 1 : -1);
            break;
        case ID_REOPEN_CLOSED:
            ReopenClosedPage(theRecords.GetClosedPageURL(0));
            break;
        case ID_SELECT_LAST_TAB:
            m_wndTabRow.SelectTabAt(m_wndTabRow.TabCount() - 1);
            break;
        case ID_ALLOW_POPUPS:
            OnAllowPopups();
            break;
        case ID_CLOSE_POPUP_BAR:
            OnClosePopupBar();
            break;
        case ID_PERMISSION_ALLOW:
        case ID_PERMISSION_DENY:
        case ID_PERMISSION_DISMISS:
            OnPermissionAnswer(id);
            break;
        case ID_SITE_PANEL:
            OnSitePanel();
            break;
        case ID_LOGIN_SAVE:
        case ID_LOGIN_NEVER:
        case ID_LOGIN_LATER:
            OnLoginAnswer(id);
            break;
        case ID_NEW_PRIVATE_WINDOW:
            OnNewPrivateWindow();
            break;
        case ID_BLOCK_ON_SITE:
            OnBlockOnSite();
            break;
        case ID_KEEP_RESTORED:
            OnKeepRestored();
            break;
        case ID_DISCARD_RESTORED:
            OnDiscardRestored();
            break;
        case ID_NEXT_PANE:
        case ID_PREV_PANE:
            OnNextPane(id == ID_NEXT_PANE);
            break;
        default:
            if (id >= ID_CHARSET_FIRST && id < ID_CHARSET_FIRST + kCharsetCount) {
                OnChooseCharset(platform::WebBrowser::kCharsets[id - ID_CHARSET_FIRST]);
            } else if (id >= ID_SELECT_TAB_1 && id <= ID_SELECT_TAB_8) {
                m_wndTabRow.SelectTabAt(id - ID_SELECT_TAB_1);
            }
            // The standard copy and paste ids are never reached.
            break;
    }
}

void CMainFrame::OpenNewTab() {
    if (OpenPage("about:blank", false)) {
        m_wndNavRow.FocusAddress();
    }
}

void CMainFrame::OnFullScreenKey() {
    if (IsChromeHidden()) {
        LeaveFullScreen();
        return;
    }
    m_bUserFullScreen = true;
    ApplyFullScreen();
    set_full_screen(true);
}

void CMainFrame::LeaveFullScreen() {
    CCorvaneView* page = m_pFullScreenPage;
    m_pFullScreenPage = nullptr;
    m_bUserFullScreen = false;
    if (IsOpenPage(page) && page->Browser()) {
        page->Browser()->leave_full_screen();
    }
    ApplyFullScreen();
    set_full_screen(false);
}

void CMainFrame::ApplyFullScreen() {
    const bool hidden = IsChromeHidden();
    if (hidden == !bar_shown()) {
        return;
    }
    if (hidden) {
        // The lists would float over a page that fills the screen.
        m_wndNavRow.HideLists();
        m_wndTabRow.HideClosedList();
    }
    show_bar(!hidden);
    OnSize();
    if (!hidden) {
        if (CCorvaneView* view = GetSelectedView()) {
            ShowPopupBar(view);
            ShowPermissionBar(view);
            ShowLoginBar(view);
        }
    }
}

void CMainFrame::on_full_screen_changed(bool full) {
    // The window came out of full screen by other means than ours (the
    // window manager, the engine after the page's own exit): the rows come
    // back. Into it by other means: as with F11.
    if (!full && IsChromeHidden()) {
        LeaveFullScreen();
    } else if (full && !IsChromeHidden()) {
        m_bUserFullScreen = true;
        ApplyFullScreen();
    }
}

void CMainFrame::OnAllowPopups() {
    CCorvaneView* view = GetSelectedView();
    if (!view || !view->Browser()) {
        return;
    }
    view->Browser()->allow_popups();
    std::vector<std::string> blocked;
    blocked.swap(view->m_arrBlockedPopups);
    ShowPopupBar(view);
    // The windows refused open now, each as a tab of its own behind the
    // first; an empty one had nothing to show.
    bool first = true;
    for (const std::string& url : blocked) {
        if (url.empty() || url == "about:blank") {
            continue;
        }
        OpenLinkInTab(view, url, first);
        first = false;
    }
}

void CMainFrame::OnClosePopupBar() {
    if (CCorvaneView* view = GetSelectedView()) {
        view->m_arrBlockedPopups.clear();
        ShowPopupBar(view);
    }
}

void CMainFrame::OnPermissionAnswer(int command) {
    CCorvaneView* view = GetSelectedView();
    if (!view || !view->Browser()) {
        return;
    }
    const platform::PermissionChoice choice =
        command == ID_PERMISSION_ALLOW  ? platform::PermissionChoice::Allow
        : command == ID_PERMISSION_DENY ? platform::PermissionChoice::Deny
                                        : platform::PermissionChoice::Dismiss;
    view->Browser()->answer_permission(choice);
    // The next request waiting, if any, takes the bar.
    ShowPermissionBar(view);
}

void CMainFrame::OnLoginAnswer(int command) {
    CCorvaneView* view = GetSelectedView();
    if (!view || !view->Browser()) {
        return;
    }
    view->Browser()->answer_login_offer(command == ID_LOGIN_SAVE    ? platform::LoginChoice::Save
                                        : command == ID_LOGIN_NEVER ? platform::LoginChoice::Never
                                                                    : platform::LoginChoice::Later);
    ShowLoginBar(view);
}

void CMainFrame::OnSitePanel() {
    CCorvaneView* view = GetSelectedView();
    if (!view || !view->Browser()) {
        return;
    }
    // The page may close while the panel is up: it is reloaded only if it is
    // still open.
    CSitePanel panel(view->Browser()->location_url(), view->Browser()->site_security(),
                     [this, view] {
                         if (IsOpenPage(view) && view->Browser()) {
                             view->Browser()->reload();
                         }
                     });
    panel.do_modal(this);
}

void CMainFrame::OnShowPage(CCorvaneView* view) {
    if (!IsOpenPage(view)) {
        return;
    }
    if (view != GetSelectedView()) {
        m_wndTabRow.SelectPage(view);
    }
    set_foreground_window();
}

void CMainFrame::OnInitMenuPopup(platform::MenuState* state) {
    if (!state) {
        return;
    }
    // Read anew every time: the file may have been edited by hand.
    theApp.LoadInfoBar();
    state->set_check(ID_INFO_BAR, theApp.m_bInfoBar != 0);
    // The selected page's encoding carries the mark; without a page there
    // is none to choose.
    CCorvaneView* view = GetSelectedView();
    platform::BrowserControl* browser = view ? view->Browser() : nullptr;
    const std::string charset = browser ? browser->charset() : std::string();
    for (int i = 0; i <= kCharsetCount; ++i) {
        const int command = i == 0 ? ID_CHARSET_AUTO : ID_CHARSET_FIRST + i - 1;
        const char* name = i == 0 ? "" : platform::WebBrowser::kCharsets[i - 1];
        state->set_check(command, browser && charset == name);
        state->set_enabled(command, browser != nullptr);
    }
    const bool convertible = browser && browser->can_convert_chinese();
    state->set_check(ID_CHINESE_CONVERT, convertible && browser->chinese_converted());
    state->set_enabled(ID_CHINESE_CONVERT, convertible);
    if (browser && !convertible) {
        state->set_text(ID_CHINESE_CONVERT, resources::text::kChineseConvertMissing);
    }
    state->set_enabled(ID_PAGE_QR_CODE, browser != nullptr);
    const std::string host = SelectedSiteHost();
    const bool can_block = platform::ContentBlocking::enabled() && !host.empty();
    state->set_enabled(ID_BLOCK_ON_SITE, can_block);
    state->set_check(ID_BLOCK_ON_SITE, can_block && !platform::ContentBlocking::excepted(host));
    // A private window brings nothing into the profile.
    state->set_enabled(ID_IMPORT_FROM_BROWSERS, !platform::private_browsing());
    state->set_enabled(ID_IMPORT_BOOKMARK_FILE, !platform::private_browsing());
}

std::string CMainFrame::SelectedSiteHost() {
    CCorvaneView* view = GetSelectedView();
    return view ? platform::ContentBlocking::host_of(view->m_strPageURL) : std::string();
}

void CMainFrame::OnNewPrivateWindow() {
    // A process of its own: it shares nothing with this one but the
    // profile's files, which it only reads.
    const std::string program = platform::executable_path();
    if (program.empty() || !platform::spawn_program(program, {program, "--private"})) {
        platform::message_box(resources::text::kCannotOpenPrivateWindow,
                              resources::text::kProductName);
    }
}

void CMainFrame::OnBlockOnSite() {
    const std::string host = SelectedSiteHost();
    CCorvaneView* view = GetSelectedView();
    if (host.empty() || !view) {
        return;
    }
    platform::ContentBlocking::set_exception(host, !platform::ContentBlocking::excepted(host));
    // The page shows the change at once.
    if (view->Browser()) {
        view->Browser()->reload();
    }
}

void CMainFrame::OnPageQrCode() {
    CCorvaneView* view = GetSelectedView();
    platform::BrowserControl* browser = view ? view->Browser() : nullptr;
    const std::string address = browser ? browser->location_url() : std::string();
    if (address.empty()) {
        return;
    }
    if (std::optional<platform::QrCode> code = platform::encode_qr(address)) {
        platform::show_qr_code(this, resources::text::kPageQrCode,
                               std::string(resources::text::kPageQrCodeHint) + "\n" + address,
                               *code);
    } else {
        platform::message_box(resources::text::kPageQrCodeTooLong, resources::text::kProductName);
    }
}

void CMainFrame::OnChooseCharset(const std::string& charset) {
    CCorvaneView* view = GetSelectedView();
    if (view && view->Browser()) {
        view->Browser()->choose_charset(charset);
    }
}

void CMainFrame::OnInfoBar() {
    theApp.m_bInfoBar = theApp.m_bInfoBar ? 0 : 1;
    theApp.SaveInfoBar();
}

void CMainFrame::OnCopyPaste(bool copy) {
    // The find box is a box like the two of the navigation row.
    if (m_wndNavRow.CopyOrPasteInBox(copy) || m_wndFindRow.CopyOrPasteInBox(copy)) {
        return;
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

void CMainFrame::OnViewSource() {
    CCorvaneView* view = GetSelectedView();
    if (!view || !view->Browser()) {
        return;
    }
    // The source comes from the page's process a moment later, only while
    // the page is still there; the frame outlives every page.
    view->Browser()->keep_source([this](const std::string& address) { OpenPage(address, false); });
}

void CMainFrame::OnOpenFile() {
    if (!GetSelectedView()) {
        return;
    }
    // The page may close while the chooser runs; the file goes to the page
    // selected when it is chosen.
    if (std::optional<std::string> path =
            platform::choose_file_to_open(this, resources::text::kOpenFileTitle)) {
        NavigateSelected(*path);
    }
}

void CMainFrame::OnNextPane(bool forward) {
    // The cycle is address box, search box, page; from anywhere else (the
    // page included) the next stop is the address box.
    enum Stop { kAddress, kSearch, kPage };
    const int at = m_wndNavRow.AddressHasFocus()  ? kAddress
                   : m_wndNavRow.SearchHasFocus() ? kSearch
                                                  : kPage;
    const int next = (at + (forward ? 1 : 2)) % 3;
    if (next == kPage) {
        if (CCorvaneView* view = GetSelectedView()) {
            view->FocusPage();
        }
        return;
    }
    if (next == kAddress) {
        m_wndNavRow.FocusAddress();
    } else {
        m_wndNavRow.FocusSearch();
    }
}

void CMainFrame::OnSwitchTab(int step) {
    m_wndTabRow.SelectTabAfter(step);
}

void CMainFrame::ReopenClosedPage(const std::string& url) {
    if (url.empty() || theRecords.FindClosedPage(url) < 0) {
        return;
    }
    std::string state;
    if (auto it = m_mapClosedStates.find(url); it != m_mapClosedStates.end()) {
        state = std::move(it->second);
        m_mapClosedStates.erase(it);
    }
    if (CCorvaneView* view = OpenPage("", false)) {
        view->m_strPageURL = url;
        view->RestoreState(state);
    }
    theRecords.RemoveClosedPageURL(url);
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
        if (!m_wndFindRow.Text().empty()) {
            OnFindCommand(kFindText);
        }
    }
    m_wndFindRow.FocusText();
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

bool CMainFrame::OnEscape() {
    if (!m_wndNavRow.AddressHasFocus()) {
        // The key goes on as well, so a page still sees its own Esc.
        OnPageCommand(kPageStop);
        return false;
    }
    if (m_wndNavRow.AddressCompletionShown()) {
        // The box closes its completion list itself.
        return false;
    }
    if (CCorvaneView* view = GetSelectedView()) {
        ShowAddress(view);
        m_wndNavRow.SelectAddress();
    }
    return true;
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
    if (command == ID_SEARCH_HISTORY) {
        ShowHistorySearch(HistorySearch{});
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
    m_wndTabRow.SelectPage(view);
}

void CMainFrame::OnAddBookmark() {
    CCorvaneView* view = GetSelectedView();
    if (!view) {
        return;
    }
    // A page bookmarked already shows its stored name and can be removed;
    // the stored ones are read first when the start-up loader has not.
    LoadBookmarkFile(theRecords, theApp.m_strBookmarkIni);
    std::optional<std::string> stored;
    {
        auto lock = theRecords.Lock();
        const int found = theRecords.FindBookmarkURL(view->m_strPageURL);
        if (found >= 0) {
            stored = theRecords.m_arrBookmarks[found].m_strTitle;
        }
    }
    CAddBookmark dlg(stored ? CAddBookmark::Mode::Bookmarked : CAddBookmark::Mode::Add);
    dlg.m_strName = stored ? *stored : view->m_strPageTitle;
    dlg.m_strURL = view->m_strPageURL;
    dlg.do_modal(this);
    ShowBookmarkStar();
}

void CMainFrame::ShowBookmarkStar() {
    CCorvaneView* view = GetSelectedView();
    m_wndNavRow.ShowBookmarked(view && !view->m_strPageURL.empty() &&
                               theRecords.FindBookmarkURL(view->m_strPageURL) >= 0);
}
