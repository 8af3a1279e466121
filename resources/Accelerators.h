#pragma once
// The program's accelerator tables by number. Entries are matched in table
// order, so when two share a key the first one wins (Ctrl+C is copy 32800,
// never the standard copy further down).
#include "common/FrameCommands.h"
#include "platform/core/WindowMessages.h"
#include "platform/window/Templates.h"

namespace resources {

// The frame's table, loaded with the frame.
inline constexpr int IDR_MAINFRAME = 128;

namespace detail {

inline constexpr unsigned kCtrl = kModControl;
inline constexpr unsigned kShift = kModShift;
inline constexpr unsigned kAlt = kModAlt;

// After Ctrl+V come the keys people bring from every browser (reload, back and
// forward, find, zoom, full screen, the address box, tabs and their places,
// the developer's tools); none shares a key with an entry before it.
inline constexpr platform::Accelerator kFrameAccelerators[] = {
    {kShift, VK_DELETE, ID_EDIT_CUT},
    {kCtrl, 'X', ID_EDIT_CUT},
    {kAlt, VK_BACK, ID_EDIT_UNDO},
    {kCtrl, 'Z', ID_EDIT_UNDO},
    {kCtrl, 'O', ID_FILE_OPEN},
    {kCtrl, 'P', ID_FILE_PRINT},
    {kCtrl, 'S', ID_FILE_SAVE},
    {0, VK_F6, ID_NEXT_PANE},
    {kCtrl, 'I', ID_SHOW_BOOKMARKS},
    {kCtrl | kShift, VK_DELETE, ID_CLEAR_RECORDS},
    {kCtrl, 'W', ID_CLOSE_TAB},
    {kCtrl, 'C', ID_COPY},
    {kCtrl, VK_INSERT, ID_COPY},
    {kCtrl, 'H', ID_SHOW_HISTORY},
    {kCtrl, 'N', ID_NEW_TAB},
    {kCtrl, 'V', ID_PASTE},
    {kShift, VK_INSERT, ID_PASTE},
    {kShift, VK_F6, ID_PREV_PANE},
    {kCtrl, 'C', ID_EDIT_COPY},
    {kCtrl, 'V', ID_EDIT_PASTE},
    {0, VK_F5, ID_PAGE_RELOAD},
    {kCtrl, 'R', ID_PAGE_RELOAD},
    {kAlt, VK_LEFT, ID_PAGE_BACK},
    {kAlt, VK_RIGHT, ID_PAGE_FORWARD},
    {kCtrl, 'F', ID_FIND},
    {kCtrl, VK_OEM_PLUS, ID_ZOOM_IN},
    {kCtrl | kShift, VK_OEM_PLUS, ID_ZOOM_IN},
    {kCtrl, VK_ADD, ID_ZOOM_IN},
    {kCtrl, VK_OEM_MINUS, ID_ZOOM_OUT},
    {kCtrl, VK_SUBTRACT, ID_ZOOM_OUT},
    {kCtrl, '0', ID_ZOOM_RESET},
    {kCtrl, VK_NUMPAD0, ID_ZOOM_RESET},
    {0, VK_F11, ID_FULL_SCREEN},
    {kCtrl, 'L', ID_FOCUS_ADDRESS},
    {kAlt, 'D', ID_FOCUS_ADDRESS},
    {kCtrl, 'T', ID_NEW_TAB},
    {kCtrl, VK_TAB, ID_NEXT_TAB},
    {kCtrl | kShift, VK_TAB, ID_PREV_TAB},
    {kCtrl | kShift, 'T', ID_REOPEN_CLOSED},
    {0, VK_F12, ID_DEV_TOOLS},
    {kCtrl | kShift, 'I', ID_DEV_TOOLS},
    {kCtrl, 'U', ID_VIEW_SOURCE},
    {kCtrl, '1', ID_SELECT_TAB_1},
    {kCtrl, '2', ID_SELECT_TAB_1 + 1},
    {kCtrl, '3', ID_SELECT_TAB_1 + 2},
    {kCtrl, '4', ID_SELECT_TAB_1 + 3},
    {kCtrl, '5', ID_SELECT_TAB_1 + 4},
    {kCtrl, '6', ID_SELECT_TAB_1 + 5},
    {kCtrl, '7', ID_SELECT_TAB_1 + 6},
    {kCtrl, '8', ID_SELECT_TAB_8},
    {kCtrl, '9', ID_SELECT_LAST_TAB},
    {kCtrl, 'D', ID_ADD_BOOKMARK},
    {kCtrl | kShift, 'H', ID_SEARCH_HISTORY},
    {kCtrl, 'J', ID_SHOW_DOWNLOADS},
    {0, VK_F10, ID_MAIN_MENU},
    {kAlt, 'F', ID_MAIN_MENU},
    // A private window.
    {kCtrl | kShift, 'N', ID_NEW_PRIVATE_WINDOW},
};

}  // namespace detail

inline constexpr platform::AcceleratorTable kAcceleratorsFrame{IDR_MAINFRAME,
                                                               detail::kFrameAccelerators};

// The table with this number, or nullptr.
constexpr const platform::AcceleratorTable* accelerators(int id) {
    return id == kAcceleratorsFrame.id ? &kAcceleratorsFrame : nullptr;
}

}  // namespace resources
