#pragma once
// Every skin bitmap and icon the program draws, by resource number, with the
// size its artwork is made at. The painting code, the tests and the artwork
// generator (resources/art/make_svgs.py reads the rows below) all walk this
// one table, so an id or a size is written down exactly once.
//
// Files: a bitmap is images/<id>.png at width × height and images/<id>@2x.png
// at twice that; an icon is images/icon<id>.png at 16 × 16 and
// images/icon<id>@2x.png at 32 × 32. Bitmaps are opaque, icons may be
// transparent. They are compiled in under kImageResourcePrefix.
#include <string>

namespace resources {

enum class ImageKind { Bitmap, Icon };

struct ImageInfo {
    int id;
    ImageKind kind;
    int width;
    int height;
};

// Icons are always drawn 16 × 16, whatever the artwork holds.
inline constexpr int kIconSize = 16;

inline constexpr const char kImageResourcePrefix[] = "/org/tarnel/images/";

// One row per line: the artwork generator parses them.
inline constexpr ImageInfo kImages[] = {
    // Tab strip: selected tab left, middle (stretched), right.
    {135, ImageKind::Bitmap, 7, 28},
    {136, ImageKind::Bitmap, 10, 28},
    {137, ImageKind::Bitmap, 6, 28},
    // Tab close box: plain on the selected tab, hot on any tab.
    {139, ImageKind::Bitmap, 17, 16},
    {140, ImageKind::Bitmap, 17, 16},
    // Unselected tab left, middle (stretched), right.
    {141, ImageKind::Bitmap, 6, 28},
    {142, ImageKind::Bitmap, 10, 28},
    {143, ImageKind::Bitmap, 7, 28},
    // New-tab button: normal, hover, pressed.
    {145, ImageKind::Bitmap, 34, 26},
    {147, ImageKind::Bitmap, 34, 26},
    {149, ImageKind::Bitmap, 34, 26},
    // Main menu: pressed, normal, hover.
    {153, ImageKind::Bitmap, 72, 21},
    {154, ImageKind::Bitmap, 72, 21},
    {155, ImageKind::Bitmap, 72, 21},
    // Minimise pressed; restore normal, hover, pressed; close normal, hover, pressed.
    {156, ImageKind::Bitmap, 32, 17},
    {157, ImageKind::Bitmap, 31, 17},
    {158, ImageKind::Bitmap, 31, 17},
    {159, ImageKind::Bitmap, 31, 17},
    {160, ImageKind::Bitmap, 31, 17},
    {161, ImageKind::Bitmap, 31, 17},
    {162, ImageKind::Bitmap, 31, 17},
    // Minimise normal, hover.
    {163, ImageKind::Bitmap, 32, 17},
    {164, ImageKind::Bitmap, 32, 17},
    // Maximise pressed, normal, hover.
    {168, ImageKind::Bitmap, 31, 17},
    {169, ImageKind::Bitmap, 31, 17},
    {170, ImageKind::Bitmap, 31, 17},
    // Navigation row: forward hover, pressed, normal.
    {173, ImageKind::Bitmap, 29, 23},
    {174, ImageKind::Bitmap, 29, 23},
    {175, ImageKind::Bitmap, 29, 23},
    // Refresh hover, pressed, normal.
    {179, ImageKind::Bitmap, 29, 23},
    {180, ImageKind::Bitmap, 29, 23},
    {181, ImageKind::Bitmap, 29, 23},
    // Stop hover, pressed, normal.
    {185, ImageKind::Bitmap, 29, 23},
    {186, ImageKind::Bitmap, 29, 23},
    {187, ImageKind::Bitmap, 29, 23},
    // Back hover, pressed, normal.
    {188, ImageKind::Bitmap, 30, 23},
    {189, ImageKind::Bitmap, 30, 23},
    {190, ImageKind::Bitmap, 30, 23},
    // Add bookmark pressed.
    {191, ImageKind::Bitmap, 31, 25},
    // Caption row background (stretched).
    {216, ImageKind::Bitmap, 18, 28},
    // Address drop-down: the right end of the address box.
    {225, ImageKind::Bitmap, 25, 25},
    // Tab row background, rebar background, navigation row background (stretched).
    {231, ImageKind::Bitmap, 3, 29},
    {232, ImageKind::Bitmap, 2, 91},
    {233, ImageKind::Bitmap, 3, 35},
    // Home normal.
    {234, ImageKind::Bitmap, 29, 23},
    // Search-engine chooser (the engine icon is drawn on it), add bookmark, search.
    {235, ImageKind::Bitmap, 35, 25},
    {236, ImageKind::Bitmap, 31, 25},
    {237, ImageKind::Bitmap, 48, 25},
    // Pop-up list highlight, frame behind the address and search boxes (stretched).
    {240, ImageKind::Bitmap, 3, 20},
    {242, ImageKind::Bitmap, 3, 25},
    // Window edges: left, right, caption right, bottom (stretched).
    {244, ImageKind::Bitmap, 8, 8},
    {245, ImageKind::Bitmap, 8, 8},
    {246, ImageKind::Bitmap, 2, 8},
    {249, ImageKind::Bitmap, 4, 8},
    // Recently closed pages button.
    {254, ImageKind::Bitmap, 20, 23},
    // Home hover, pressed.
    {255, ImageKind::Bitmap, 29, 23},
    {256, ImageKind::Bitmap, 29, 23},
    // Back and forward while disabled.
    {257, ImageKind::Bitmap, 30, 23},
    {258, ImageKind::Bitmap, 29, 23},
    // Tab close box, plain on an unselected tab.
    {260, ImageKind::Bitmap, 17, 18},
    // The program; the default page icon.
    {128, ImageKind::Icon, kIconSize, kIconSize},
    {144, ImageKind::Icon, kIconSize, kIconSize},
    // Search engines: 1 (Chinese web search), 0 (web search), 2 (shopping search).
    {250, ImageKind::Icon, kIconSize, kIconSize},
    {252, ImageKind::Icon, kIconSize, kIconSize},
    {253, ImageKind::Icon, kIconSize, kIconSize},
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

// File name of an image inside the images folder (and under
// kImageResourcePrefix): scale 1 gives the plain name, scale 2 the "@2x" one.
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
