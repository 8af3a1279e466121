#pragma once
// The browser's only top-level window: a captionless frame whose chrome is
// three rows in a rebar, with a background pane below on which the pages lie.
// Its methods lie in CMainFrame.cpp (the window and its messages' dispatch),
// FramePageSet.cpp, FrameProtocol.cpp, FrameCommandHandlers.cpp and
// FrameSession.cpp.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chrome/CBKView.h"
#include "chrome/CFindRow.h"
#include "chrome/CLoginRow.h"
#include "chrome/CPermissionRow.h"
#include "chrome/CPopWnd.h"
#include "chrome/CPopupRow.h"
#include "chrome/CRestoreRow.h"
#include "chrome/CTabRow.h"
#include "chrome/CTitleRow.h"
#include "chrome/CToolsDock.h"
#include "navbar/CNavRow.h"
#include "platform/core/SessionFile.h"
#include "platform/window/FrameWindow.h"
#include "records/RecordsLoader.h"

class CCorvaneView;
class SessionKeeper;

class CMainFrame : public platform::FrameWindow {
  public:
    CMainFrame();
    ~CMainFrame() override;

    // Creates the frame window at its first place (WM_CREATE runs inside).
    bool LoadFrame();

    // The page set. A page is one view plus one tab; only the selected page
    // is visible.
    // `processPeer`: a page whose page process the new one starts in.
    CCorvaneView* OpenPage(const std::string& address, bool reuseFirstTab,
                           CCorvaneView* opener = nullptr, CCorvaneView* processPeer = nullptr);
    // Pages of one origin opened together (the addresses of one start, or of
    // one hand-over) share a page process, this many to one.
    static constexpr int kPagesPerProcess = 4;
    // Opens a link of `from` in a new tab: after `from`'s tab and the tabs
    // right of it that it opened so, selected only when `foreground`.
    CCorvaneView* OpenLinkInTab(CCorvaneView* from, const std::string& url, bool foreground);
    void ClosePage(CCorvaneView* view);
    void ActivatePage(CCorvaneView* view);
    CCorvaneView* GetSelectedView() const;
    void RefreshPageUI(CCorvaneView* view, int flags);
    void ShowAddress(CCorvaneView* view);
    void ShowTabTitle(CCorvaneView* view, bool selected);
    void UpdateTabIcon(CCorvaneView* view);
    void ShowNavButtons(CCorvaneView* view);
    void ShowStatusText(CCorvaneView* view);
    // The tab's loading and, for the selected page, the stop button.
    void ShowLoading(CCorvaneView* view, bool selected);
    // The pop-up bar shows while the selected page has refused windows.
    void ShowPopupBar(CCorvaneView* view);
    // The bar of a site's request shows while one of the selected page's
    // requests waits; a page in the background keeps its requests waiting
    // until it is selected.
    void ShowPermissionBar(CCorvaneView* view);
    // The bar that offers to save a login shows while the selected page's
    // offer stands.
    void ShowLoginBar(CCorvaneView* view);
    CCorvaneView* FindPage(const std::string& addressPart, const std::string& titlePart) const;
    bool IsOpenPage(const CCorvaneView* view) const;
    // Addresses another start of the browser handed over: each opens as a
    // new page (none: the home page), and the frame comes to the front.
    void OpenHandedOver(const std::vector<std::string>& addresses);
    // What the address box shows for a page's address.
    static std::string AddressForBox(const std::string& url);

    // The downloads asking where to go or running: closing the window would
    // lose them, so it asks first (false: the person kept the window).
    static int RunningDownloads();
    bool MayCloseWithDownloads();
    // The window's close: each page with a beforeunload handler is asked in
    // turn, shown, and the run ends once all agreed (`fresh` starts the
    // round anew). A page that stays keeps the window.
    void AskPagesBeforeEnd(bool fresh = true);
    // Closes a page as Ctrl+W and the tab's close box do: a page with a
    // beforeunload handler is asked first and closes when it agrees; asked
    // again when it never showed its question, it closes at once, so a page
    // that never answers cannot hold its tab.
    void RequestClosePage(CCorvaneView* view);
    // The pages still to agree to the window's close, the one asked first.
    std::vector<CCorvaneView*> m_arrLeaveQueue;

    // Where the status tip goes for a frame at `frame` (screen coordinates).
    static platform::Rect StatusTipRect(const platform::Rect& frame);
    static constexpr int kMinTrackWidth = 520;
    static constexpr int kMinTrackHeight = 150;

    CToolsDock m_wndReBar;
    CTitleRow m_wndTitleRow;
    CNavRow m_wndNavRow;
    CTabRow m_wndTabRow;
    // The fourth band, shown only while a page is searched.
    CFindRow m_wndFindRow;
    // The fifth band, shown while the selected page's pop-ups were refused.
    CPopupRow m_wndPopupRow;
    // The sixth band, shown while the selected page's site asks for a
    // permission.
    CPermissionRow m_wndPermissionRow;
    // The seventh band, shown while saving a login of the selected page is
    // offered.
    CLoginRow m_wndLoginRow;
    // The sixth band, shown over the pages brought back after a run that did
    // not end by closing the window.
    CRestoreRow m_wndRestoreRow;
    CBKView m_wndBKView;
    platform::Rebar::Margins m_bandMargins;
    // Set while an update dialog is open; a further request is then dropped.
    bool m_bUpdateBusy = false;
    CPopWnd m_wndStatusTip;
    std::vector<CCorvaneView*> m_arrViews;

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;
    bool pre_translate_message(unsigned msg, platform::WParam wp, platform::LParam lp) override;
    void on_full_screen_changed(bool full) override;

    // Full screen: F11's, and the page's that has the screen (a video, a
    // requestFullscreen); either hides the rows and gives the page the
    // whole screen.
    bool IsChromeHidden() const { return m_bUserFullScreen || m_pFullScreenPage; }
    bool m_bUserFullScreen = false;
    CCorvaneView* m_pFullScreenPage = nullptr;

    // The session (FrameSession.cpp). Something the session file keeps
    // changed: the file is written within a second, off the interface thread.
    void NoteSessionChange();
    // The open pages as the session file keeps them, in the tabs' order.
    platform::Session CurrentSession(bool closedByPerson) const;
    // Writes the session now, and nothing after it: the window closes.
    void WriteLastSession();
    // The keeper of the session file; none without a data folder.
    SessionKeeper* Keeper() const { return m_pSession.get(); }
    // Whether a hidden page may sleep now: not the page shown, nor one that
    // still loads, plays sound, asks the person something, has a beforeunload handler or
    // unsent form input, has the screen or the find row; and none while a
    // download runs, which the page may have started.
    bool MaySleep(const CCorvaneView* view) const;
    // The pages brought back at the start that the restore bar may close.
    std::vector<CCorvaneView*> m_arrRestored;
    // The back and forward lists of the pages in the recycle bin, by address
    // (the bin keeps one page an address).
    std::map<std::string, std::string> m_mapClosedStates;

  private:
    // The frame's timers. More than one of the files the frame's methods lie
    // in uses them, so they belong to the class rather than to one file.
    enum FrameTimer : unsigned {
        kTrimTimer = 1,
        kLoaderTimer = 2,
        kDefaultBrowserTimer = 3,
        kUpdateCheckTimer = 4,
        kFindTimer = 5,
        kSessionTimer = 6,
        kSleepTimer = 7,
    };
    // The find row's band, below the three rows, and the pop-up bar's.
    static constexpr int kFindBand = 3;
    static constexpr int kPopupBand = 4;
    static constexpr int kPermissionBand = 5;
    static constexpr int kLoginBand = 6;
    static constexpr int kRestoreBand = 7;

    int OnCreate();
    // Ends the process: the window's close once nothing stops it.
    [[noreturn]] void EndRun();
    void OnTimer(unsigned id);
    void OnSize();
    // Every page lies again over the background window.
    void PlacePages();
    platform::LParam PlaceMode() const;
    void PlaceStatusTip();
    void OnActivateApp(bool active);
    // Esc in the address box puts the page's address back; anywhere else it
    // stops the page loading. True when the key is used up.
    bool OnEscape();
    void OnCommand(int id);
    void OnInitMenuPopup(platform::MenuState* state);
    void OnInfoBar();
    // Reads the selected page in another encoding ("" the engine's own).
    void OnChooseCharset(const std::string& charset);
    // Shows the selected page's address as a QR code to scan with a phone.
    void OnPageQrCode();
    // The protection group of the main menu.
    void OnNewPrivateWindow();
    void OnBlockOnSite();
    // The host of the selected page's http or https address, else "".
    std::string SelectedSiteHost();
    void OnOpenAddress(const std::string* text, int code);
    void OnPopupChosen(CPopWnd* pop, int index);
    void OnEngineChosen(int index);
    void OnPageCommand(int code);
    void OnNotify(const NMTABEX* rec);
    void OnCopyPaste(bool copy);
    // Ctrl+O: a local file chosen in the file chooser opens in the selected page.
    void OnOpenFile();
    // Ctrl+U: the selected page's source opens in a new page next to it.
    void OnViewSource();
    // F6 and Shift+F6: the focus moves on to the next (or previous) of the
    // address box, the search box and the page.
    void OnNextPane(bool forward);
    // Ctrl+Tab and Ctrl+Shift+Tab: the tab `step` places on, round the ends.
    void OnSwitchTab(int step);
    // F11: full screen, or out of whichever full screen holds.
    void OnFullScreenKey();
    // Out of full screen: the page gives the screen back, the rows return.
    void LeaveFullScreen();
    // The rows and the page's place as the full screen now asks.
    void ApplyFullScreen();
    // A page took the screen (`enter`) or gave it back.
    void OnPageFullScreen(CCorvaneView* view, bool enter);
    // Asks whether to send a page's form again, and tells the page.
    void OnResubmitForm(CCorvaneView* view);
    // The pop-up bar's buttons.
    void OnAllowPopups();
    void OnClosePopupBar();
    // The buttons of the bar of a site's request.
    void OnPermissionAnswer(int command);
    // A page's notification was clicked: its tab is selected and the
    // window comes to the front.
    void OnShowPage(CCorvaneView* view);
    // A click on the address box's mark: the panel of the selected page's site.
    void OnSitePanel();
    // The buttons of the bar that offers to save a login.
    void OnLoginAnswer(int command);
    // A new page of the frame's own (Ctrl+T, Ctrl+N, the new-tab button):
    // its empty address box takes what is typed next.
    void OpenNewTab();
    // Opens a closed page again as a new page, at the place it was at in its
    // back and forward list, and takes it out of the recycle bin; nothing
    // when the bin no longer holds it.
    void ReopenClosedPage(const std::string& url);
    // The start's pages: those brought back from the session file, then
    // the addresses of the command line; or the start page alone.
    void OpenStartPages();
    // A page of the session as a tab at `index` of the strip, not loaded
    // until it is shown.
    CCorvaneView* OpenRestoredPage(const platform::SessionPage& page, int index);
    void ShowRestoreBar(bool show);
    // The restore bar's buttons.
    void OnKeepRestored();
    void OnDiscardRestored();
    // The session timer: the pages as they now are go to the keeper.
    void OnSessionTimer();
    // Sleeping pages: the settings' idle time (read at the start and when
    // the settings change), and the timer's look at the hidden pages.
    void StartSleepTimer();
    void OnSleepTimer();
    // The recycle bin's back and forward lists of pages no longer in it
    // (reopened, or the bin cleared) are dropped.
    void PruneClosedStates();
    // Ctrl+F: the find row opens for the selected page, with its box focused.
    void OnFind();
    void OnFindCommand(int code);
    // The row goes, and the page searched loses its highlights.
    void CloseFind();
    // Ctrl with the wheel zooms the selected page; a wheel that turns in
    // small steps zooms once per notch's worth.
    bool OnZoomWheel(int delta);
    void NavigateSelected(const std::string& address);
    void ShowExternalBoxes();
    void StartUpdateCheck();
    platform::LResult OnRunUpdate(int request);
    // Commands 32778 and 32780: the tab showing the page is selected, or
    // the page is built and shown in the selected tab.
    void OnShowRecordsPage(int command);
    // The add-bookmark dialog for the selected page (nothing without one).
    void OnAddBookmark();
    // The star shows whether the selected page is bookmarked.
    void ShowBookmarkStar();
    void OnRecordsLoaded();

    // Opens one of the addresses opened together (`first` begins a new
    // set): in the process of an earlier page of the set and of its origin
    // while that process has room.
    void OpenTogether(const std::string& address, bool first);
    struct TogetherPage {
        CCorvaneView* view;
        int group;
    };
    // The open pages of the last set, each with the number of its process.
    std::vector<TogetherPage> m_arrTogether;
    int m_nLastGroup = 0;

    bool m_bExternalBoxShowing = false;
    // The page the find row searches, and its address when the row opened:
    // the row belongs to it and goes when another page is selected or the
    // page goes elsewhere.
    CCorvaneView* m_pFindView = nullptr;
    std::string m_strFindURL;
    int m_nZoomWheel = 0;
    // Records pages asked for before the start-up loader had finished, shown
    // when it has.
    std::vector<int> m_arrPendingPages;
    RecordsLoader m_loader;

    std::unique_ptr<SessionKeeper> m_pSession;
    // The session is written only once the start's pages are open, so a
    // start that fails before never replaces the last run's file.
    bool m_bSessionReady = false;
    bool m_bSessionTimer = false;
    bool m_bDiscardingRestored = false;
    // Seconds a page stays hidden before it sleeps; 0 never.
    int m_nSleepSeconds = 0;
};
