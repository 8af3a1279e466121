// Pictures painted through CDC onto the X server's surfaces, as the chrome
// paints them, against the same pictures painted in memory: the server keeps
// its own copy of each picture after the first paint, and that copy must
// paint exactly what the picture itself paints, at scale 1 and 2.
#include <cairo/cairo.h>
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/Dc.h"
#include "platform/window/Ui.h"
#include "resources/ImageTable.h"

using platform::CDC;

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 40;

// The device pixels of `surface`, read back through an image surface.
std::vector<std::uint32_t> pixels_of(cairo_surface_t* surface, int scale) {
    const int w = kWidth * scale, h = kHeight * scale;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(image);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(surface, &sx, &sy);
    cairo_scale(cr, 1 / sx, 1 / sy);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image));
        out.insert(out.end(), row, row + w);
    }
    cairo_surface_destroy(image);
    return out;
}

// Clears `surface` to white and paints once through a CDC over it.
void paint_on(cairo_surface_t* surface, const std::function<void(CDC&)>& draw) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    {
        CDC dc(cr);
        draw(dc);
    }
    cairo_destroy(cr);
}

std::string first_difference(const std::vector<std::uint32_t>& a,
                             const std::vector<std::uint32_t>& b, int scale) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            const int w = kWidth * scale;
            return "device pixel (" + std::to_string(i % w) + ", " + std::to_string(i / w) + ")";
        }
    }
    return a.size() == b.size() ? "" : "sizes differ";
}

TEST(DcOnDisplay, PicturesPaintOnTheServerAsInMemoryFirstTimeAndAfter) {
    ASSERT_TRUE(platform::ui_init());
    using namespace resources;
    struct Case {
        const char* name;
        std::function<void(CDC&)> draw;
    };
    const Case cases[] = {
        {"bitmap at its size", [](CDC& dc) { dc.draw_bitmap(IDB_NEW_TAB, 3, 5); }},
        {"strip stretched", [](CDC& dc) { dc.stretch_bitmap(IDB_TAB_MIDDLE, 2, 1, 101, 27); }},
        {"skin stretched over the row",
         [](CDC& dc) { dc.stretch_bitmap(IDB_TAB_ROW, 0, 0, kWidth, kHeight); }},
        {"icon with alpha at its size", [](CDC& dc) { dc.draw_icon(IDI_PAGE, 7, 9); }},
        {"icon from the double file", [](CDC& dc) { dc.draw_icon(IDI_PAGE, 40, 4, 32); }},
    };
    for (int scale : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            cairo_surface_t* memory =
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth * scale, kHeight * scale);
            cairo_surface_set_device_scale(memory, scale, scale);
            // The root window's similar surfaces are server pixmaps, the
            // kind the toolkit paints windows into.
            cairo_surface_t* server = gdk_window_create_similar_surface(
                gdk_get_default_root_window(), CAIRO_CONTENT_COLOR_ALPHA, kWidth * scale,
                kHeight * scale);
            ASSERT_EQ(cairo_surface_get_type(server), CAIRO_SURFACE_TYPE_XLIB);
            cairo_surface_set_device_scale(server, scale, scale);

            paint_on(memory, c.draw);
            const std::vector<std::uint32_t> expected = pixels_of(memory, scale);
            paint_on(server, c.draw);
            EXPECT_EQ(first_difference(pixels_of(server, scale), expected, scale), "")
                << "first paint";
            paint_on(server, c.draw);
            EXPECT_EQ(first_difference(pixels_of(server, scale), expected, scale), "")
                << "paint from the kept copy";
            cairo_surface_destroy(server);
            cairo_surface_destroy(memory);
        }
    }
}

}  // namespace
