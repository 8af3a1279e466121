#pragma once
// Command ids of the main frame (WM_COMMAND), shared by the main menu, the
// accelerator table and the frame's handlers.

inline constexpr int ID_NEW_TAB = 32814;
inline constexpr int ID_SHOW_HISTORY = 32778;
inline constexpr int ID_SHOW_BOOKMARKS = 32780;
inline constexpr int ID_ABOUT = 32782;
inline constexpr int ID_CHECK_UPDATE = 32784;
inline constexpr int ID_INFO_BAR = 32797;
inline constexpr int ID_SET_DEFAULT_BROWSER = 32799;
inline constexpr int ID_CLEAR_RECORDS = 32804;
inline constexpr int ID_INTERNET_OPTIONS = 32781;
inline constexpr int ID_COPY = 32800;
inline constexpr int ID_PASTE = 32802;
inline constexpr int ID_CLOSE_TAB = 32811;

// The keys every browser has, on the selected page or the frame.
inline constexpr int ID_FIND = 32830;
inline constexpr int ID_ZOOM_IN = 32831;
inline constexpr int ID_ZOOM_OUT = 32832;
inline constexpr int ID_ZOOM_RESET = 32833;
inline constexpr int ID_FULL_SCREEN = 32834;
inline constexpr int ID_FOCUS_ADDRESS = 32835;
inline constexpr int ID_NEXT_TAB = 32836;
inline constexpr int ID_PREV_TAB = 32837;
inline constexpr int ID_REOPEN_CLOSED = 32838;
// The developer's tools of the selected page: the engine's inspector and the
// page's source in a tab of its own.
inline constexpr int ID_DEV_TOOLS = 32839;
inline constexpr int ID_VIEW_SOURCE = 32840;

// Ctrl+1 to Ctrl+8 select the tab of that place; Ctrl+9 the last tab.
inline constexpr int ID_SELECT_TAB_1 = 32841;
inline constexpr int ID_SELECT_TAB_8 = ID_SELECT_TAB_1 + 7;
inline constexpr int ID_SELECT_LAST_TAB = 32849;

// The pop-up bar's buttons: allow the page's site to open windows, and
// close the bar.
inline constexpr int ID_ALLOW_POPUPS = 32850;
inline constexpr int ID_CLOSE_POPUP_BAR = 32851;
// The restore bar's buttons: keep the pages brought back after a run that
// did not end by closing the window, or close them.
inline constexpr int ID_KEEP_RESTORED = 32900;
inline constexpr int ID_DISCARD_RESTORED = 32901;

// The menu of an entry of the bookmark manager or the history page, which the
// page's view shows in place of the engine's: its items, and the command the
// view posts itself to open it once the engine's menu event is over.
inline constexpr int ID_RECORD_OPEN = 32944;
inline constexpr int ID_RECORD_OPEN_IN_NEW_TAB = 32945;
inline constexpr int ID_BOOKMARK_RENAME = 32946;
inline constexpr int ID_BOOKMARK_REMOVE = 32947;
inline constexpr int ID_HISTORY_REMOVE = 32948;
inline constexpr int ID_RECORD_MENU = 32949;
// The history search's page of the browser's own.
inline constexpr int ID_SEARCH_HISTORY = 32950;
// The downloads window, also once it was closed.
inline constexpr int ID_SHOW_DOWNLOADS = 32951;
// Bookmarks and history brought in from other browsers' profiles.
inline constexpr int ID_IMPORT_FROM_BROWSERS = 32952;
// A bookmark file (the format every browser exports) read in, and the
// bookmarks written out as one.
inline constexpr int ID_IMPORT_BOOKMARK_FILE = 32953;
inline constexpr int ID_EXPORT_BOOKMARKS = 32954;
// The main menu opened from the keyboard (F10, Alt+F).
inline constexpr int ID_MAIN_MENU = 32955;
// The encoding of the selected page: the engine's own choice, then one id
// per encoding of WebBrowser::kCharsets, in that order.
inline constexpr int ID_CHARSET_AUTO = 32860;
inline constexpr int ID_CHARSET_FIRST = 32861;
inline constexpr int kCharsetCount = 6;
// The selected page's Chinese between simplified and traditional, and the
// page's address as a QR code.
inline constexpr int ID_CHINESE_CONVERT = 32867;
inline constexpr int ID_PAGE_QR_CODE = 32868;
// The page's context menu: the QR code in the picture under the pointer.
inline constexpr int ID_READ_QR_CODE = 32869;

// Protection: a private window, and blocking on the selected page's site.
inline constexpr int ID_NEW_PRIVATE_WINDOW = 32880;
inline constexpr int ID_BLOCK_ON_SITE = 32881;

// The buttons of the bar of a site's request: allow, deny, and close the
// bar (which denies it for the page as it is).
inline constexpr int ID_PERMISSION_ALLOW = 32920;
inline constexpr int ID_PERMISSION_DENY = 32921;
inline constexpr int ID_PERMISSION_DISMISS = 32922;
// A click on the mark at the start of the address box: the panel of the
// selected page's site.
inline constexpr int ID_SITE_PANEL = 32923;
// The buttons of the bar that offers to save a login: save it, never for
// this site, not now.
inline constexpr int ID_LOGIN_SAVE = 32924;
inline constexpr int ID_LOGIN_NEVER = 32925;
inline constexpr int ID_LOGIN_LATER = 32926;

// The navigation row's actions under frame command ids; the reload, back and
// forward keys send them.
inline constexpr int ID_PAGE_RELOAD = 32790;
inline constexpr int ID_PAGE_BACK = 32791;
inline constexpr int ID_PAGE_FORWARD = 32792;
inline constexpr int ID_PAGE_STOP = 32793;
inline constexpr int ID_PAGE_HOME = 32794;
inline constexpr int ID_ADD_BOOKMARK = 32795;

// Standard command ids that the accelerator table names. Cut and undo are
// left to the focused box or page; open and the panes are the frame's.
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_PASTE = 57637;
