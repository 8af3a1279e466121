#pragma once
// The program's menus by number. Menu 247, the main menu, is the only one the
// program shows; the caption row's menu button opens it over the frame.
#include <iterator>

#include "common/FrameCommands.h"
#include "platform/window/Templates.h"
#include "resources/Texts.h"

namespace resources {

inline constexpr int IDR_MAIN_MENU = 247;
// The menus of an entry of the bookmark manager and of the history page.
inline constexpr int IDR_BOOKMARK_ENTRY_MENU = 32942;
inline constexpr int IDR_HISTORY_ENTRY_MENU = 32943;

namespace detail {

// The encodings, in the order of their command ids.
inline constexpr platform::MenuItemTemplate kCharsetItems[] = {
    {ID_CHARSET_AUTO, text::kCharsetAuto},  {ID_CHARSET_FIRST + 0, "GB18030"},
    {ID_CHARSET_FIRST + 1, "Big5"},         {ID_CHARSET_FIRST + 2, "UTF-8"},
    {ID_CHARSET_FIRST + 3, "Shift_JIS"},    {ID_CHARSET_FIRST + 4, "EUC-KR"},
    {ID_CHARSET_FIRST + 5, "Windows-1252"},
};
static_assert(std::size(kCharsetItems) == 1 + kCharsetCount);
inline constexpr platform::MenuTemplate kCharsetMenu{0, kCharsetItems};

// A separator has command 0. The frame's own items come first; the selected
// page's group (encoding, conversion, QR code) follows them on its own, then
// the browser's own group (a private window, blocking on the site), and the
// records' group (history search, downloads, import and export) last.
inline constexpr platform::MenuItemTemplate kMainMenuItems[] = {
    {ID_NEW_TAB, "新建标签(Ctrl+N)"},
    {0, ""},
    {ID_SHOW_HISTORY, "历史记录(Ctrl+H)"},
    {ID_SHOW_BOOKMARKS, "书签管理器(Ctrl+I)"},
    {ID_INFO_BAR, "信息栏"},
    {0, ""},
    {ID_CHECK_UPDATE, "检测升级"},
    {ID_SET_DEFAULT_BROWSER, "设为默认浏览器"},
    {0, ""},
    {ID_CLEAR_RECORDS, "清除上网记录(Ctrl+Shift+Del)"},
    {0, ""},
    {ID_INTERNET_OPTIONS, "设置"},
    {ID_ABOUT, "关于"},
    {0, ""},
    {0, text::kCharsetMenu, &kCharsetMenu},
    {ID_CHINESE_CONVERT, text::kChineseConvert},
    {ID_PAGE_QR_CODE, text::kPageQrCode},
    // The browser's own, in a group after the page's.
    {0, ""},
    {ID_NEW_PRIVATE_WINDOW, text::kNewPrivateWindow},
    {ID_BLOCK_ON_SITE, text::kBlockOnThisSite},
    // The records a person manages, in a group after the browser's own.
    {0, ""},
    {ID_SEARCH_HISTORY, "搜索历史记录(Ctrl+Shift+H)"},
    {ID_SHOW_DOWNLOADS, "下载(Ctrl+J)"},
    {ID_IMPORT_FROM_BROWSERS, "导入书签和历史记录"},
    {ID_IMPORT_BOOKMARK_FILE, "导入书签文件"},
    {ID_EXPORT_BOOKMARKS, "导出书签"},
};

// Our items at the end of the engine's context menu of a page, after a
// separator; over a picture, the picture's item comes first.
inline constexpr platform::MenuItemTemplate kPageMenuItems[] = {
    {0, text::kCharsetMenu, &kCharsetMenu},
    {ID_CHINESE_CONVERT, text::kChineseConvert},
    {ID_PAGE_QR_CODE, text::kPageQrCode},
};
inline constexpr platform::MenuItemTemplate kImageMenuItems[] = {
    {ID_READ_QR_CODE, text::kReadQrCode},
};

inline constexpr platform::MenuItemTemplate kBookmarkEntryItems[] = {
    {ID_RECORD_OPEN, "打开"},
    {ID_RECORD_OPEN_IN_NEW_TAB, "在新标签页中打开"},
    {0, ""},
    {ID_BOOKMARK_RENAME, "重命名"},
    {ID_BOOKMARK_REMOVE, "删除"},
};

inline constexpr platform::MenuItemTemplate kHistoryEntryItems[] = {
    {ID_RECORD_OPEN, "打开"},
    {ID_RECORD_OPEN_IN_NEW_TAB, "在新标签页中打开"},
    {0, ""},
    {ID_HISTORY_REMOVE, "删除此记录"},
};

}  // namespace detail

inline constexpr platform::MenuTemplate kMenuMain{IDR_MAIN_MENU, detail::kMainMenuItems};
inline constexpr platform::MenuTemplate kMenuBookmarkEntry{IDR_BOOKMARK_ENTRY_MENU,
                                                           detail::kBookmarkEntryItems};
inline constexpr platform::MenuTemplate kMenuHistoryEntry{IDR_HISTORY_ENTRY_MENU,
                                                          detail::kHistoryEntryItems};
inline constexpr platform::MenuTemplate kPageMenu{0, detail::kPageMenuItems};
inline constexpr platform::MenuTemplate kImageMenu{0, detail::kImageMenuItems};

// The menu with this number, or nullptr.
constexpr const platform::MenuTemplate* menu(int id) {
    for (const platform::MenuTemplate* m : {&kMenuMain, &kMenuBookmarkEntry, &kMenuHistoryEntry}) {
        if (m->id == id) {
            return m;
        }
    }
    return nullptr;
}

}  // namespace resources
