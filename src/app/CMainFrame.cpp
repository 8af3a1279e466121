// The frame's window: its creation and layout, its timers, and the dispatch
// of every message it is sent. The page set, the handlers of the messages its
// rows, views and workers send it, and its commands each have a file of their
// own: FramePageSet.cpp, FrameProtocol.cpp and FrameCommandHandlers.cpp.
#include "app/CMainFrame.h"

#include <algorithm>

#include "app/CCorvaneApp.h"
#include "common/FrameCommands.h"
#include "common/FrameMessages.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/Process.h"
#include "platform/engine/Downloads.h"
#include "platform/window/Menu.h"
#include "resources/Accelerators.h"
#include "resources/ImageTable.h"
#include "resources/Texts.h"
#include "system/CSetDefaultDlg.h"
#include "web/CCorvaneView.h"

namespace {

constexpr int kRebarId = 0xE804;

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
    return create_frame(resources::text::kProductName, platform::Rect{x, y, x + w, y + h});
}

int CMainFrame::OnCreate() {
    DisableScriptDebugger();
    set_text(resources::text::kProductName);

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
    m_wndPopupRow.create(&m_wndReBar);
    m_wndReBar.add_band(&m_wndPopupRow);
    m_wndReBar.set_band_min_size(kPopupBand, 200, 30);
    m_wndReBar.show_band(kPopupBand, false);
    m_wndPermissionRow.create(&m_wndReBar);
    m_wndReBar.add_band(&m_wndPermissionRow);
    m_wndReBar.set_band_min_size(kPermissionBand, 200, 30);
    m_wndReBar.show_band(kPermissionBand, false);
    m_wndLoginRow.create(&m_wndReBar);
    m_wndReBar.add_band(&m_wndLoginRow);
    m_wndReBar.set_band_min_size(kLoginBand, 200, 30);
    m_wndReBar.show_band(kLoginBand, false);

    m_wndStatusTip.m_nStyle = CPopWnd::kTipStyle;
    m_wndStatusTip.CreatePopup();

    if (m_wndBKView.Create(this, kFirstPaneId)) {
        platform::post_message(this, WM_OPEN_ADDRESS, 0, kOpenStartPage);
    }
    set_layout(&m_wndReBar, &m_wndBKView);

    // Started with the frame: the working-set trim every minute; the bookmark
    // and history loader and the default-browser check after 5 s and the
    // update check after 1 s, each once.
    struct TimerStart {
        FrameTimer id;
        unsigned ms;
    };
    static constexpr TimerStart kFrameTimers[] = {
        {kTrimTimer, 60'000},
        {kLoaderTimer, 5'000},
        {kDefaultBrowserTimer, 5'000},
        {kUpdateCheckTimer, 1'000},
    };
    for (const TimerStart& timer : kFrameTimers) {
        // A private window neither downloads the update's version file nor
        // offers to become the default browser.
        if (platform::private_browsing() &&
            (timer.id == kUpdateCheckTimer || timer.id == kDefaultBrowserTimer)) {
            continue;
        }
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
    PlacePages();
    PlaceStatusTip();
}

platform::LParam CMainFrame::PlaceMode() const {
    return IsChromeHidden() ? kPlaceWhole : 0;
}

void CMainFrame::PlacePages() {
    for (CCorvaneView* view : m_arrViews) {
        platform::post_message(view, WM_PLACE_PAGE, m_wndBKView.window_id(), PlaceMode());
    }
}

void CMainFrame::OnActivateApp(bool active) {
    // Each list is hidden on its own: one that was never created has nothing
    // to hide, and must not keep the others open.
    if (active) {
        return;
    }
    m_wndNavRow.HideLists();
    m_wndTabRow.HideClosedList();
}

bool CMainFrame::pre_translate_message(unsigned msg, platform::WParam wp, platform::LParam lp) {
    if (msg == WM_MOUSEWHEEL) {
        // The wheel scrolls the page under the pointer even while a box has
        // the focus; the message itself goes on. With Ctrl it zooms.
        CCorvaneView* view = GetSelectedView();
        platform::Point p{static_cast<int>(LOWORD(lp)), static_cast<int>(HIWORD(lp))};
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
        // Esc brings the rows back from either full screen.
        if (IsChromeHidden()) {
            LeaveFullScreen();
            return true;
        }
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
            OnCommand(static_cast<int>(LOWORD(wp)));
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
        case WM_OPEN_LINK_IN_TAB:
            if (const auto* link = reinterpret_cast<const LinkInNewTab*>(lp)) {
                OpenLinkInTab(reinterpret_cast<CCorvaneView*>(wp), link->url, link->foreground);
            }
            return 0;
        case WM_PAGE_FULL_SCREEN:
            OnPageFullScreen(reinterpret_cast<CCorvaneView*>(wp), lp != 0);
            return 0;
        case WM_RESUBMIT_FORM:
            OnResubmitForm(reinterpret_cast<CCorvaneView*>(wp));
            return 0;
        case WM_SHOW_PAGE:
            OnShowPage(reinterpret_cast<CCorvaneView*>(wp));
            return 0;
        default:
            return default_proc(msg, wp, lp);
    }
}
