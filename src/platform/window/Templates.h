#pragma once
// The shapes of the program's fixed resources: dialog templates in dialog
// units, menus and accelerator tables. The tables themselves are constexpr
// data in resources/, keyed by their numbers; nothing is parsed at run time.
#include <span>

namespace platform {

enum class ControlKind {
    PushButton,     // a standard button with a text
    DefPushButton,  // the default button (Enter)
    OwnerDraw,      // a button that the program paints itself
    Edit,           // a one-line edit box
    Static,         // one line of text
    Icon,           // an icon resource, drawn 32 x 32
    Custom,         // a window of the program's own class
    CheckBox,
    ProgressBar,
    ListBox,
};

// Control styles the layer honours.
inline constexpr unsigned kStyleBorder = 0x1;       // edit boxes: a visible frame
inline constexpr unsigned kStyleAutoHScroll = 0x2;  // edit boxes: scroll instead of stopping
inline constexpr unsigned kStyleTabStop = 0x4;
inline constexpr unsigned kStyleCenter = 0x8;  // static text centred
inline constexpr unsigned kStyleReadOnly = 0x10;
inline constexpr unsigned kStylePassword = 0x20;
inline constexpr unsigned kStyleHidden = 0x40;  // created hidden; the program shows it later

struct ControlTemplate {
    ControlKind kind;
    int id;
    const char* text;
    int x, y, cx, cy;  // dialog units
    unsigned style = 0;
    int icon = 0;  // for ControlKind::Icon
};

struct DialogTemplate {
    int id;
    const char* caption;  // "" for rows without a caption
    const char* font_face;
    int point_size;
    int cx, cy;  // dialog units
    std::span<const ControlTemplate> controls;
};

struct MenuTemplate;

struct MenuItemTemplate {
    int command;  // 0 for a separator, or for an item that opens a submenu
    const char* text;
    const MenuTemplate* submenu = nullptr;
};

struct MenuTemplate {
    int id;
    std::span<const MenuItemTemplate> items;
};

struct Accelerator {
    unsigned modifiers;  // kModShift | kModControl | kModAlt
    unsigned vk;         // virtual-key code
    int command;
};

struct AcceleratorTable {
    int id;
    std::span<const Accelerator> entries;
};

// Dialog units to pixels with fixed base units, whatever font is installed:
// 8 pt gives 6 x 13, 9 pt (and larger) 6 x 14; x = dlu * bx / 4, y = dlu * by / 8,
// each corner mapped and rounded half up.
struct BaseUnits {
    int x, y;
};
constexpr BaseUnits base_units(int point_size) {
    return point_size >= 9 ? BaseUnits{6, 14} : BaseUnits{6, 13};
}
constexpr int dlu_to_px_x(int dlu, BaseUnits b) {
    return (dlu * b.x * 2 + 4) / 8;
}
constexpr int dlu_to_px_y(int dlu, BaseUnits b) {
    return (dlu * b.y * 2 + 8) / 16;
}

}  // namespace platform
