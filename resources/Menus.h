#pragma once
// The program's menus by number. Menu 247, the main menu, is the only one the
// program shows; the caption row's menu button opens it over the frame.
#include "common/FrameCommands.h"
#include "platform/window/Templates.h"
#include "resources/Texts.h"

namespace resources {

inline constexpr int IDR_MAIN_MENU = 247;

namespace detail {

// A separator has command 0.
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
    // The browser's own, in a group after the items above.
    {0, ""},
    {ID_NEW_PRIVATE_WINDOW, text::kNewPrivateWindow},
    {ID_BLOCK_ON_SITE, text::kBlockOnThisSite},
};

}  // namespace detail

inline constexpr platform::MenuTemplate kMenuMain{IDR_MAIN_MENU, detail::kMainMenuItems};

// The menu with this number, or nullptr.
constexpr const platform::MenuTemplate* menu(int id) {
    return id == kMenuMain.id ? &kMenuMain : nullptr;
}

}  // namespace resources
