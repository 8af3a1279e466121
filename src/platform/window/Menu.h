#pragma once
// Pop-up menus and accelerator tables.
#include <string>
#include <vector>

#include "platform/window/Templates.h"
#include "platform/window/Window.h"

namespace platform {

// Shows `menu` with its top-left corner at `at` (screen coordinates). The
// owner first gets WM_INITMENUPOPUP with wParam = a MenuState* to set check
// marks; the chosen command reaches the owner as WM_COMMAND (posted). Returns
// when the menu closes, with the chosen command or 0.
// With `from_keyboard` its first item is selected at once, so the arrows,
// Enter and Esc work from the start; call it then from a posted message,
// not from inside the key's own event, whose grab the menu cannot take.
int track_popup_menu(const MenuTemplate& menu, Point at, Window* owner, bool from_keyboard = false);

// The items of the menu that is open now (empty when none), as shown: for
// tests and for closing it from outside.
struct ShownMenuItem {
    int command;  // 0 for a separator
    std::string text;
    bool checked;
    bool enabled;
};
std::vector<ShownMenuItem> shown_menu_items();
// Chooses an item of the open menu (0 closes it without a choice).
void choose_shown_menu_item(int command);

// The items of a menu the toolkit shows that is not one of ours (the
// engine's menu on a page), as the toolkit holds them: each item's label,
// its mnemonic's "_" included ("" for a separator), whether it can be
// chosen, and where it lies on the screen. Empty when none shows. For tests.
struct ToolkitMenuItem {
    std::string label;
    bool enabled;
    Rect rect;
};
std::vector<ToolkitMenuItem> shown_toolkit_menu_items();
// Closes such a menu without a choice.
void close_toolkit_menu();

// The command of the first entry for a key (WM_KEYDOWN's wParam and
// lParam), or 0 when none matches.
int find_accelerator(const AcceleratorTable& table, WParam wp, LParam lp);
// Turns a WM_KEYDOWN into the first matching entry's command, sent to
// `target` as WM_COMMAND; true when one matched.
bool translate_accelerator(const AcceleratorTable& table, Window* target, unsigned msg, WParam wp,
                           LParam lp);

}  // namespace platform
