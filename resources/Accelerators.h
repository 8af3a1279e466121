#pragma once
// The program's accelerator tables by number. Entries are matched in table
// order, so when two share a key the first one wins (Ctrl+C is copy 32800,
// never the standard copy further down).
#include "common/FrameCommands.h"
#include "platform/Templates.h"
#include "platform/core/WindowMessages.h"

namespace resources {

// The frame's table, loaded with the frame.
inline constexpr int IDR_MAINFRAME = 128;

namespace detail {

inline constexpr unsigned kCtrl = kModControl;
inline constexpr unsigned kShift = kModShift;
inline constexpr unsigned kAlt = kModAlt;

inline constexpr platform::Accelerator kFrameAccelerators[] = {
    {kShift, VK_DELETE, ID_EDIT_CUT}, {kCtrl, 'X', ID_EDIT_CUT},
    {kAlt, VK_BACK, ID_EDIT_UNDO},    {kCtrl, 'Z', ID_EDIT_UNDO},
    {kCtrl, 'O', ID_FILE_OPEN},       {kCtrl, 'P', ID_FILE_PRINT},
    {kCtrl, 'S', ID_FILE_SAVE},       {0, VK_F6, ID_NEXT_PANE},
    {kCtrl, 'I', ID_SHOW_BOOKMARKS},  {kCtrl | kShift, VK_DELETE, ID_CLEAR_RECORDS},
    {kCtrl, 'W', ID_CLOSE_TAB},       {kCtrl, 'C', ID_COPY},
    {kCtrl, VK_INSERT, ID_COPY},      {kCtrl, 'H', ID_SHOW_HISTORY},
    {kCtrl, 'N', ID_NEW_TAB},         {kCtrl, 'V', ID_PASTE},
    {kShift, VK_INSERT, ID_PASTE},    {kShift, VK_F6, ID_PREV_PANE},
    {kCtrl, 'C', ID_EDIT_COPY},       {kCtrl, 'V', ID_EDIT_PASTE},
};

}  // namespace detail

inline constexpr platform::AcceleratorTable kAcceleratorsFrame{IDR_MAINFRAME,
                                                               detail::kFrameAccelerators};

// The table with this number, or nullptr.
constexpr const platform::AcceleratorTable* accelerators(int id) {
    return id == kAcceleratorsFrame.id ? &kAcceleratorsFrame : nullptr;
}

}  // namespace resources
