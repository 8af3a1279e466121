#pragma once
// Every skin bitmap and icon the program draws, by resource number, with the
// size its artwork is made at. The painting code, the tests and the artwork
// generator (resources/art/make_svgs.py reads the rows below) all walk this
// one table, so an id or a size is written down exactly once.
//
// Files: a bitmap is images/<id>.png at width × height and images/<id>@2x.png
// at twice that; an icon is images/icon<id>.png at 16 × 16 and
// images/icon<id>@2x.png at 32 × 32. Bitmaps are opaque, icons may be
// transparent. They are compiled into the program under kImageFolder.
#include <string>

namespace resources {

enum class ImageKind { Bitmap, Icon };

struct ImageInfo {
    int id;
    ImageKind kind;
    int width;
    int height;
};

// The ids by name; the rows of kImages below give their sizes and purposes.
enum BitmapId : int {
    IDB_TAB_SEL_LEFT = 135,
    IDB_TAB_SEL_MIDDLE = 136,
    IDB_TAB_SEL_RIGHT = 137,
    IDB_TAB_CLOSE_SEL = 139,
    IDB_TAB_CLOSE_HOT = 140,
    IDB_TAB_LEFT = 141,
    IDB_TAB_MIDDLE = 142,
    IDB_TAB_RIGHT = 143,
    IDB_NEW_TAB = 145,
    IDB_NEW_TAB_HOVER = 147,
    IDB_NEW_TAB_PRESSED = 149,
    IDB_MENU_PRESSED = 153,
    IDB_MENU = 154,
    IDB_MENU_HOVER = 155,
    IDB_MIN_PRESSED = 156,
    IDB_RESTORE = 157,
    IDB_RESTORE_HOVER = 158,
    IDB_RESTORE_PRESSED = 159,
    IDB_CLOSE = 160,
    IDB_CLOSE_HOVER = 161,
    IDB_CLOSE_PRESSED = 162,
    IDB_MIN = 163,
    IDB_MIN_HOVER = 164,
    IDB_MAX_PRESSED = 168,
    IDB_MAX = 169,
    IDB_MAX_HOVER = 170,
    IDB_FORWARD_HOVER = 173,
    IDB_FORWARD_PRESSED = 174,
    IDB_FORWARD = 175,
    IDB_REFRESH_HOVER = 179,
    IDB_REFRESH_PRESSED = 180,
    IDB_REFRESH = 181,
    IDB_STOP_HOVER = 185,
    IDB_STOP_PRESSED = 186,
    IDB_STOP = 187,
    IDB_BACK_HOVER = 188,
    IDB_BACK_PRESSED = 189,
    IDB_BACK = 190,
    IDB_ADD_BOOKMARK_PRESSED = 191,
    IDB_CAPTION_ROW = 216,
    IDB_ADDRESS_LIST = 225,
    IDB_TAB_ROW = 231,
    IDB_REBAR = 232,
    IDB_NAV_ROW = 233,
    IDB_HOME = 234,
    IDB_ENGINE_CHOOSER = 235,
    IDB_ADD_BOOKMARK = 236,
    IDB_SEARCH = 237,
    IDB_LIST_HIGHLIGHT = 240,
    IDB_BOX_FRAME = 242,
    IDB_EDGE_LEFT = 244,
    IDB_EDGE_RIGHT = 245,
    IDB_EDGE_CAPTION_RIGHT = 246,
    IDB_EDGE_BOTTOM = 249,
    IDB_RECYCLE = 254,
    IDB_HOME_HOVER = 255,
    IDB_HOME_PRESSED = 256,
    IDB_BACK_DISABLED = 257,
    IDB_FORWARD_DISABLED = 258,
    IDB_TAB_CLOSE = 260,
    IDB_STOP_DISABLED = 300,
};
enum IconId : int {
    IDI_PROGRAM = 128,
    IDI_PAGE = 144,
    IDI_ENGINE_BAIDU = 250,
    IDI_ENGINE_GOOGLE = 252,
    IDI_ENGINE_TAOBAO = 253,
    IDI_SECURE = 301,
    IDI_PLAIN = 302,
    IDI_CERTIFICATE_PASSED = 303,
};

// Icons are always drawn 16 × 16, whatever the artwork holds.
inline constexpr int kIconSize = 16;

inline constexpr const char kImageFolder[] = "images/";

// One row per line: the artwork generator parses them.
inline constexpr ImageInfo kImages[] = {
    // Tab strip: selected tab left, middle (stretched), right.
    {IDB_TAB_SEL_LEFT, ImageKind::Bitmap, 7, 28},
    {IDB_TAB_SEL_MIDDLE, ImageKind::Bitmap, 10, 28},
    {IDB_TAB_SEL_RIGHT, ImageKind::Bitmap, 6, 28},
    // Tab close box: plain on the selected tab, hot on any tab.
    {IDB_TAB_CLOSE_SEL, ImageKind::Bitmap, 17, 16},
    {IDB_TAB_CLOSE_HOT, ImageKind::Bitmap, 17, 16},
    // Unselected tab left, middle (stretched), right.
    {IDB_TAB_LEFT, ImageKind::Bitmap, 6, 28},
    {IDB_TAB_MIDDLE, ImageKind::Bitmap, 10, 28},
    {IDB_TAB_RIGHT, ImageKind::Bitmap, 7, 28},
    // New-tab button: normal, hover, pressed.
    {IDB_NEW_TAB, ImageKind::Bitmap, 34, 26},
    {IDB_NEW_TAB_HOVER, ImageKind::Bitmap, 34, 26},
    {IDB_NEW_TAB_PRESSED, ImageKind::Bitmap, 34, 26},
    // Main menu: pressed, normal, hover.
    {IDB_MENU_PRESSED, ImageKind::Bitmap, 72, 21},
    {IDB_MENU, ImageKind::Bitmap, 72, 21},
    {IDB_MENU_HOVER, ImageKind::Bitmap, 72, 21},
    // Minimise pressed; restore normal, hover, pressed; close normal, hover, pressed.
    {IDB_MIN_PRESSED, ImageKind::Bitmap, 32, 17},
    {IDB_RESTORE, ImageKind::Bitmap, 31, 17},
    {IDB_RESTORE_HOVER, ImageKind::Bitmap, 31, 17},
    {IDB_RESTORE_PRESSED, ImageKind::Bitmap, 31, 17},
    {IDB_CLOSE, ImageKind::Bitmap, 31, 17},
    {IDB_CLOSE_HOVER, ImageKind::Bitmap, 31, 17},
    {IDB_CLOSE_PRESSED, ImageKind::Bitmap, 31, 17},
    // Minimise normal, hover.
    {IDB_MIN, ImageKind::Bitmap, 32, 17},
    {IDB_MIN_HOVER, ImageKind::Bitmap, 32, 17},
    // Maximise pressed, normal, hover.
    {IDB_MAX_PRESSED, ImageKind::Bitmap, 31, 17},
    {IDB_MAX, ImageKind::Bitmap, 31, 17},
    {IDB_MAX_HOVER, ImageKind::Bitmap, 31, 17},
    // Navigation row: forward hover, pressed, normal.
    {IDB_FORWARD_HOVER, ImageKind::Bitmap, 29, 23},
    {IDB_FORWARD_PRESSED, ImageKind::Bitmap, 29, 23},
    {IDB_FORWARD, ImageKind::Bitmap, 29, 23},
    // Refresh hover, pressed, normal.
    {IDB_REFRESH_HOVER, ImageKind::Bitmap, 29, 23},
    {IDB_REFRESH_PRESSED, ImageKind::Bitmap, 29, 23},
    {IDB_REFRESH, ImageKind::Bitmap, 29, 23},
    // Stop hover, pressed, normal.
    {IDB_STOP_HOVER, ImageKind::Bitmap, 29, 23},
    {IDB_STOP_PRESSED, ImageKind::Bitmap, 29, 23},
    {IDB_STOP, ImageKind::Bitmap, 29, 23},
    // Back hover, pressed, normal.
    {IDB_BACK_HOVER, ImageKind::Bitmap, 30, 23},
    {IDB_BACK_PRESSED, ImageKind::Bitmap, 30, 23},
    {IDB_BACK, ImageKind::Bitmap, 30, 23},
    // Add bookmark pressed.
    {IDB_ADD_BOOKMARK_PRESSED, ImageKind::Bitmap, 31, 25},
    // Caption row background (stretched).
    {IDB_CAPTION_ROW, ImageKind::Bitmap, 18, 28},
    // Address drop-down: the right end of the address box.
    {IDB_ADDRESS_LIST, ImageKind::Bitmap, 25, 25},
    // Tab row background, rebar background, navigation row background (stretched).
    {IDB_TAB_ROW, ImageKind::Bitmap, 3, 29},
    {IDB_REBAR, ImageKind::Bitmap, 2, 91},
    {IDB_NAV_ROW, ImageKind::Bitmap, 3, 35},
    // Home normal.
    {IDB_HOME, ImageKind::Bitmap, 29, 23},
    // Search-engine chooser (the engine icon is drawn on it), add bookmark, search.
    {IDB_ENGINE_CHOOSER, ImageKind::Bitmap, 35, 25},
    {IDB_ADD_BOOKMARK, ImageKind::Bitmap, 31, 25},
    {IDB_SEARCH, ImageKind::Bitmap, 48, 25},
    // Pop-up list highlight, frame behind the address and search boxes (stretched).
    {IDB_LIST_HIGHLIGHT, ImageKind::Bitmap, 3, 20},
    {IDB_BOX_FRAME, ImageKind::Bitmap, 3, 25},
    // Window edges: left, right, caption right, bottom (stretched).
    {IDB_EDGE_LEFT, ImageKind::Bitmap, 8, 8},
    {IDB_EDGE_RIGHT, ImageKind::Bitmap, 8, 8},
    {IDB_EDGE_CAPTION_RIGHT, ImageKind::Bitmap, 2, 8},
    {IDB_EDGE_BOTTOM, ImageKind::Bitmap, 4, 8},
    // Recently closed pages button.
    {IDB_RECYCLE, ImageKind::Bitmap, 20, 23},
    // Home hover, pressed.
    {IDB_HOME_HOVER, ImageKind::Bitmap, 29, 23},
    {IDB_HOME_PRESSED, ImageKind::Bitmap, 29, 23},
    // Back and forward while disabled.
    {IDB_BACK_DISABLED, ImageKind::Bitmap, 30, 23},
    {IDB_FORWARD_DISABLED, ImageKind::Bitmap, 29, 23},
    // Tab close box, plain on an unselected tab.
    {IDB_TAB_CLOSE, ImageKind::Bitmap, 17, 18},
    // Stop while no page loads.
    {IDB_STOP_DISABLED, ImageKind::Bitmap, 29, 23},
    // The program; the default page icon.
    {IDI_PROGRAM, ImageKind::Icon, kIconSize, kIconSize},
    {IDI_PAGE, ImageKind::Icon, kIconSize, kIconSize},
    // Search engines: 1 (Chinese web search), 0 (web search), 2 (shopping search).
    {IDI_ENGINE_BAIDU, ImageKind::Icon, kIconSize, kIconSize},
    {IDI_ENGINE_GOOGLE, ImageKind::Icon, kIconSize, kIconSize},
    {IDI_ENGINE_TAOBAO, ImageKind::Icon, kIconSize, kIconSize},
    // The address box's mark: a secure page, a plain one, and one whose
    // certificate warning was clicked through.
    {IDI_SECURE, ImageKind::Icon, kIconSize, kIconSize},
    {IDI_PLAIN, ImageKind::Icon, kIconSize, kIconSize},
    {IDI_CERTIFICATE_PASSED, ImageKind::Icon, kIconSize, kIconSize},
};

// The entry for an id of one kind, or nullptr: bitmap and icon numbers are
// separate name spaces (icon 128 is not bitmap 128).
constexpr const ImageInfo* find_image(int id, ImageKind kind) {
    for (const ImageInfo& image : kImages) {
        if (image.id == id && image.kind == kind) {
            return &image;
        }
    }
    return nullptr;
}

namespace detail {
constexpr bool ids_are_unique() {
    for (const ImageInfo& image : kImages) {
        if (find_image(image.id, image.kind) != &image) {
            return false;
        }
    }
    return true;
}
}  // namespace detail

static_assert(detail::ids_are_unique(), "an id appears twice for the same kind");

// The window's border: the left and right edges are as wide as their images
// and the bottom edge as high as its image. The pages lie inside it.
inline constexpr int kWindowBorder = find_image(IDB_EDGE_LEFT, ImageKind::Bitmap)->width;
static_assert(find_image(IDB_EDGE_RIGHT, ImageKind::Bitmap)->width == kWindowBorder &&
                  find_image(IDB_EDGE_BOTTOM, ImageKind::Bitmap)->height == kWindowBorder,
              "the window's edges differ in size");
// The caption row's right edge, narrower than the others.
inline constexpr int kCaptionRightEdge =
    find_image(IDB_EDGE_CAPTION_RIGHT, ImageKind::Bitmap)->width;

// File name of an image inside the images folder (kImageFolder): scale 1
// gives the plain name, scale 2 the "@2x" one.
inline std::string image_file_name(const ImageInfo& image, int scale) {
    std::string name = image.kind == ImageKind::Icon ? "icon" : "";
    name += std::to_string(image.id);
    if (scale > 1) {
        // Appended piece by piece: GCC 12 warns falsely on the concatenation.
        name += '@';
        name += std::to_string(scale);
        name += 'x';
    }
    return name + ".png";
}

}  // namespace resources
