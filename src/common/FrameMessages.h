#pragma once
// The frame message protocol: every window of the chrome, every page and every
// worker tells the main frame what happened with one of these messages, and
// the frame acts on the selected page. The numbers are fixed.
#include <string>

#include "platform/core/WindowMessages.h"

// Messages to the main frame.
inline constexpr unsigned WM_PAGE_CLOSED = WM_USER + 2;    // wParam: the view; lParam 0
inline constexpr unsigned WM_OPEN_ADDRESS = WM_USER + 3;   // wParam: const std::string* (sent) or 0
inline constexpr unsigned WM_POPUP_CHOSEN = WM_USER + 4;   // wParam: the pop-up; lParam: index
inline constexpr unsigned WM_ENGINE_CHOSEN = WM_USER + 5;  // wParam: the pop-up; lParam: engine
inline constexpr unsigned WM_PAGE_COMMAND = WM_USER + 100;  // wParam: PageCommand
inline constexpr unsigned WM_PAGE_CHANGED =
    WM_USER + 101;                                        // wParam: the view; lParam: PageFlag bits
inline constexpr unsigned WM_RUN_UPDATE = WM_USER + 102;  // wParam: UpdateRequest
// A page has a window.external box pending; the frame shows the boxes one at
// a time from its own loop.
inline constexpr unsigned WM_EXTERNAL_CALL = WM_USER + 110;  // wParam: the view; lParam 0
// The start-up loader has handed over the bookmarks and the history.
inline constexpr unsigned WM_RECORDS_LOADED = WM_USER + 111;  // wParam 0; lParam 0
// The pointer left the pages for the chrome: the frame hides its status tip.
inline constexpr unsigned WM_HIDE_STATUS_TIP = WM_USER + 112;  // sent; wParam 0, lParam 0
// A page opens a window: the frame opens a new page related to it (sent;
// wParam: the opener view) and returns the new view, or 0 when none was made.
inline constexpr unsigned WM_OPEN_NEW_WINDOW = WM_USER + 113;
// The find row asks the frame to search the selected page (sent; wParam: FindCode).
inline constexpr unsigned WM_FIND_COMMAND = WM_USER + 114;
// A page asks for a link in a tab of its own (sent; wParam: the view;
// lParam: a const LinkInNewTab*).
inline constexpr unsigned WM_OPEN_LINK_IN_TAB = WM_USER + 115;
// A page took the screen (lParam 1) or gave it back (0). Sent; wParam:
// the view.
inline constexpr unsigned WM_PAGE_FULL_SCREEN = WM_USER + 116;
// A page would send a form again: the frame asks the person and answers
// the page (posted; wParam: the view).
inline constexpr unsigned WM_RESUBMIT_FORM = WM_USER + 117;
// A page's desktop notification was clicked: the frame selects its tab
// (posted; wParam: the view).
inline constexpr unsigned WM_SHOW_PAGE = WM_USER + 139;

// Messages to other windows.
// To a view; wParam: the window id of the frame's background window.
inline constexpr unsigned WM_PLACE_PAGE = WM_USER + 1;
// To the update dialog, sent by its download worker; wParam: UpdateProgressPart.
inline constexpr unsigned WM_UPDATE_PROGRESS = WM_USER + 2000;
// Sent by the clearing worker to its dialog: wParam is a
// const std::function<void()>* to run on the interface thread; returns 1.
inline constexpr unsigned WM_CLEAN_CALL = WM_USER + 2001;

namespace detail {
// The frame tells its messages apart by number alone.
inline constexpr unsigned kFrameMessages[] = {
    WM_PAGE_CLOSED,      WM_OPEN_ADDRESS,     WM_POPUP_CHOSEN,    WM_ENGINE_CHOSEN,
    WM_PAGE_COMMAND,     WM_PAGE_CHANGED,     WM_RUN_UPDATE,      WM_EXTERNAL_CALL,
    WM_RECORDS_LOADED,   WM_HIDE_STATUS_TIP,  WM_OPEN_NEW_WINDOW, WM_FIND_COMMAND,
    WM_OPEN_LINK_IN_TAB, WM_PAGE_FULL_SCREEN, WM_RESUBMIT_FORM,   WM_SHOW_PAGE,
};
constexpr bool frame_messages_are_distinct() {
    for (unsigned a : kFrameMessages) {
        int same = 0;
        for (unsigned b : kFrameMessages) {
            same += a == b;
        }
        if (same != 1) {
            return false;
        }
    }
    return true;
}
}  // namespace detail
static_assert(detail::frame_messages_are_distinct(), "two frame messages share a number");

// Codes of WM_OPEN_ADDRESS (lParam).
enum OpenCode : int {
    kOpenAddressBox = 1,     // go to the address box text (or search it)
    kOpenSearchBox = 2,      // search the search box text
    kOpenReuseTab = 3,       // open in a new page that takes over the only tab
    kOpenStartPage = 4,      // open the start page
    kOpenNavigate = 5,       // navigate the selected page
    kOpenNewPage = 6,        // any other code opens a new page; 6 is the one the system sends
    kOpenNextStartPage = 7,  // open the next further address of the command line
};

// Codes of WM_PAGE_COMMAND (wParam).
enum PageCommand : int {
    kPageBack = 1,
    kPageForward = 2,
    kPageStop = 3,
    kPageReload = 4,
};

// Bits of WM_PAGE_CHANGED (lParam).
enum PageFlag : int {
    kPageAddress = 0x1,      // the address box, selected page only
    kPageTab = 0x2,          // tab title and site icon, any page
    kPageNavState = 0x4,     // back and forward buttons, selected page only
    kPageStatus = 0x8,       // status tip, selected page only
    kPageFind = 0x10,        // the find row's match count, the page it searches only
    kPageLoad = 0x20,        // loading: the tab's animation; the stop button, selected page only
    kPagePopups = 0x40,      // the bar of refused pop-ups, selected page only
    kPagePermission = 0x80,  // the bar of a site's request, selected page only
    kPageLogin = 0x100,      // the bar that offers to save a login, selected page only
};

// What a view posts for each browser event.
inline constexpr int kFlagsOnProgress = kPageTab;
inline constexpr int kFlagsOnTitle = kPageAddress | kPageTab;
inline constexpr int kFlagsOnStatus = kPageStatus;
inline constexpr int kFlagsOnCommandState = kPageNavState;
// Loading starts with what the person typed left in the address box, and
// ends with the address of the page shown, which a stopped load leaves as
// it was.
inline constexpr int kFlagsOnLoadStart = kPageLoad | kPageTab;
inline constexpr int kFlagsOnLoadEnd = kPageLoad | kPageAddress | kPageTab;

// What WM_OPEN_LINK_IN_TAB's lParam points to.
struct LinkInNewTab {
    std::string url;
    // In front: the new tab is selected; otherwise it opens behind the page.
    bool foreground = false;
};

// lParam of WM_PLACE_PAGE: the page lies over the whole background window
// (full screen) rather than inside the window's border (0).
inline constexpr int kPlaceWhole = 1;

// wParam of WM_FIND_COMMAND.
enum FindCode : int {
    kFindText = 1,      // search the text in the box anew, now
    kFindNext = 2,      // Enter or "下一个"
    kFindPrevious = 3,  // Shift+Enter or "上一个"
    kFindClose = 4,     // Esc or "关闭"
    kFindTyped = 5,     // the text in the box changed: search it once typing pauses
};

// wParam of WM_RUN_UPDATE.
enum UpdateRequest : int {
    kUpdateFoundInBackground = 0,
    kUpdateAskedByUser = 1,
};

// wParam of WM_UPDATE_PROGRESS.
enum UpdateProgressPart : int {
    kUpdateInfoOnly = 0,
    kUpdateInfoAndButton = 1,
};

// The tab strip's notifications (WM_NOTIFY).
enum TabNotification : int {
    kTabSelected = 5,
    kTabCloseClicked = 6,
    kTabNewClicked = 8,
};

// Notification kinds of the pop-up lists: which message a completed click sends.
enum PopupKind : int {
    kPopupTypedAddresses = 1,  // WM_POPUP_CHOSEN
    kPopupEngines = 2,         // WM_ENGINE_CHOSEN
    kPopupRecycleBin = 3,      // WM_POPUP_CHOSEN
};

// The first child-window id of a page; a page's id is this plus the number of
// pages open when it is created.
inline constexpr int kFirstPaneId = 0xE900;
