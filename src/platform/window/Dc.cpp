#include "platform/window/Dc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "platform/window/Bundle.h"
#include "platform/window/DcNative.h"
#include "resources/ImageTable.h"

namespace platform {

namespace {

cairo_t* as_cairo(void* p) {
    return static_cast<cairo_t*>(p);
}

void set_source(cairo_t* cr, Color c) {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// The device scale of whatever the context paints into (a pushed group
// inherits it from its parent), as the image scale to pick: 1 or 2.
int target_scale(cairo_t* cr) {
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(cairo_get_group_target(cr), &sx, &sy);
    return sx > 1.5 ? 2 : 1;
}

// ---------------------------------------------------------------------------
// Numbered images.

struct PngReader {
    const unsigned char* data;
    std::size_t size;
    std::size_t pos = 0;
};

cairo_status_t read_png_bytes(void* closure, unsigned char* out, unsigned int length) {
    auto* reader = static_cast<PngReader*>(closure);
    if (reader->size - reader->pos < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(out, reader->data + reader->pos, length);
    reader->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

SurfacePtr decode_resource(const std::string& name) {
    const std::optional<std::string> bytes = bundled_file(name);
    if (!bytes || bytes->empty()) {
        return nullptr;
    }
    PngReader reader{reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()};
    SurfacePtr surface(cairo_image_surface_create_from_png_stream(read_png_bytes, &reader));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    return surface;
}

// A numbered image at scale 1 or 2, or nullptr when there is no such file.
// Images are decoded on first use and kept for the process's life, misses
// included. Painting happens on the UI thread only, so the cache takes no lock.
cairo_surface_t* resource_image(resources::ImageKind kind, int id, int scale) {
    static std::map<std::tuple<resources::ImageKind, int, int>, SurfacePtr> cache;
    auto key = std::make_tuple(kind, id, scale);
    auto found = cache.find(key);
    if (found != cache.end()) {
        return found->second.get();
    }
    const resources::ImageInfo info{id, kind, 0, 0};
    std::string path =
        std::string(resources::kImageFolder) + resources::image_file_name(info, scale);
    return cache.emplace(key, decode_resource(path)).first->second.get();
}

// The logical size of a numbered image: its plain file's size, or half its
// double-scale file's when only that one exists.
bool image_size(resources::ImageKind kind, int id, Size& size) {
    if (cairo_surface_t* plain = resource_image(kind, id, 1)) {
        size = {pixel_width(plain), pixel_height(plain)};
        return true;
    }
    if (cairo_surface_t* twice = resource_image(kind, id, 2)) {
        size = {(pixel_width(twice) + 1) / 2, (pixel_height(twice) + 1) / 2};
        return true;
    }
    return false;
}

// The file to paint from: the double-scale one when the target needs more
// pixels than the plain one has and it exists, else the plain one.
cairo_surface_t* pick_image(resources::ImageKind kind, int id, bool want_double) {
    if (want_double) {
        if (cairo_surface_t* twice = resource_image(kind, id, 2)) {
            return twice;
        }
    }
    if (cairo_surface_t* plain = resource_image(kind, id, 1)) {
        return plain;
    }
    return resource_image(kind, id, 2);
}

const cairo_user_data_key_t kServerCopy{};

// What to paint `image` from onto the context's target. An X server would
// otherwise be sent the image's pixels again at every paint (the tab row
// paints its skin and icons dozens of times while pages load), so a copy
// kept on the server goes with the image and dies with it. Other targets,
// and sizes the target's scale does not divide, paint the image itself.
cairo_surface_t* paint_source(cairo_t* cr, cairo_surface_t* image) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    const cairo_surface_type_t type = cairo_surface_get_type(target);
    if (type != CAIRO_SURFACE_TYPE_XLIB && type != CAIRO_SURFACE_TYPE_XCB) {
        return image;
    }
    auto* copy = static_cast<cairo_surface_t*>(cairo_surface_get_user_data(image, &kServerCopy));
    if (copy && cairo_surface_get_device(copy) == cairo_surface_get_device(target)) {
        return copy;
    }
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(target, &sx, &sy);
    const int w = pixel_width(image), h = pixel_height(image);
    const int scale_x = static_cast<int>(sx), scale_y = static_cast<int>(sy);
    if (scale_x < 1 || scale_y < 1 || scale_x != sx || scale_y != sy || w % scale_x != 0 ||
        h % scale_y != 0) {
        return image;
    }
    // The similar surface is sized in the target's units; at scale 1 to
    // the copy, one unit is one of the image's pixels again.
    copy =
        cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR_ALPHA, w / scale_x, h / scale_y);
    cairo_surface_set_device_scale(copy, 1, 1);
    cairo_t* c = cairo_create(copy);
    cairo_set_source_surface(c, image, 0, 0);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c);
    const bool made = cairo_status(c) == CAIRO_STATUS_SUCCESS &&
                      cairo_surface_status(copy) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(c);
    if (!made || cairo_surface_set_user_data(image, &kServerCopy, copy, [](void* data) {
                     cairo_surface_destroy(static_cast<cairo_surface_t*>(data));
                 }) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return image;
    }
    return copy;
}

// Paints the whole of `image` into the logical rectangle (x, y, cx, cy).
// Padding instead of repeating keeps the edge pixels from blending with
// transparency (or with the opposite edge) when the image is stretched.
void paint_image(cairo_t* cr, cairo_surface_t* image, double x, double y, double cx, double cy,
                 cairo_filter_t filter) {
    if (cx <= 0 || cy <= 0) {
        return;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(paint_source(cr, image));
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, pixel_width(image) / cx, pixel_height(image) / cy);
    cairo_matrix_translate(&m, -x, -y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, filter);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_save(cr);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, x, y, cx, cy);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
}

}  // namespace

// ---------------------------------------------------------------------------
// CDC

// The context belongs to the caller; every call saves and restores its state.
CDC::CDC(void* cairo_context) : cr_(cairo_context) {}

CDC::~CDC() {
    // Only a memory context owns its context and surface.
    if (surface_) {
        cairo_destroy(as_cairo(cr_));
        cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
    }
}

std::unique_ptr<CDC> CDC::create_memory(int width, int height) {
    const int scale = Window::scale_factor();
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, std::max(0, width) * scale, std::max(0, height) * scale);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_set_device_scale(surface, scale, scale);
    auto dc = std::make_unique<CDC>(cairo_create(surface));
    dc->surface_ = surface;
    return dc;
}

void CDC::fill_solid_rect(const Rect& r, Color c) {
    if (!cr_ || r.empty()) {
        return;
    }
    cairo_t* cr = as_cairo(cr_);
    cairo_save(cr);
    set_source(cr, c);
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_fill(cr);
    cairo_restore(cr);
}

void CDC::rectangle(const Rect& r, Color pen, const Color* brush) {
    if (r.empty()) {
        return;
    }
    // Whole-pixel fills rather than a stroke, so the frame lands exactly on
    // the outermost pixels at any scale.
    if (brush) {
        fill_solid_rect(r.inflate(-1, -1), *brush);
    }
    fill_solid_rect({r.left, r.top, r.right, r.top + 1}, pen);
    fill_solid_rect({r.left, r.bottom - 1, r.right, r.bottom}, pen);
    fill_solid_rect({r.left, r.top, r.left + 1, r.bottom}, pen);
    fill_solid_rect({r.right - 1, r.top, r.right, r.bottom}, pen);
}

void CDC::line(int x1, int y1, int x2, int y2, Color pen) {
    if (!cr_ || (x1 == x2 && y1 == y2)) {
        return;
    }
    // Straight lines are 1-pixel rectangles, which are crisp and make the
    // end point exclusive in either direction.
    if (y1 == y2) {
        const int from = x1 < x2 ? x1 : x2 + 1;
        fill_solid_rect({from, y1, from + std::abs(x2 - x1), y1 + 1}, pen);
        return;
    }
    if (x1 == x2) {
        const int from = y1 < y2 ? y1 : y2 + 1;
        fill_solid_rect({x1, from, x1 + 1, from + std::abs(y2 - y1)}, pen);
        return;
    }
    // A slanted line runs through pixel centres and stops at the centre of
    // the end pixel, which it therefore only half covers.
    cairo_t* cr = as_cairo(cr_);
    cairo_save(cr);
    set_source(cr, pen);
    cairo_set_line_width(cr, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void CDC::arc(double cx, double cy, double radius, double from, double to, double width, Color pen,
              double alpha) {
    if (!cr_ || radius <= 0 || width <= 0) {
        return;
    }
    constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
    cairo_t* cr = as_cairo(cr_);
    cairo_save(cr);
    cairo_set_source_rgba(cr, pen.r / 255.0, pen.g / 255.0, pen.b / 255.0, alpha);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, from * kRadiansPerDegree, to * kRadiansPerDegree);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void CDC::set_text_color(Color c) {
    text_color_ = c;
}

void CDC::select_font(const Font& f) {
    font_ = f;
}

void CDC::draw_text(const std::string& text, const Rect& r, unsigned flags) {
    if (!cr_ || r.empty() || text.empty()) {
        return;
    }
    cairo_t* cr = as_cairo(cr_);
    PangoLayout* layout = layout_line(cr, font_, text, r.width(), flags);
    int cx = 0, cy = 0;
    pango_layout_get_pixel_size(layout, &cx, &cy);
    // Whole-pixel positions, so the same text looks the same wherever it is.
    int x = r.left;
    if (flags & DT_CENTER) {
        x = r.left + (r.width() - cx) / 2;
    } else if (flags & DT_RIGHT) {
        x = r.right - cx;
    }
    const int y = (flags & DT_VCENTER) ? r.top + (r.height() - cy) / 2 : r.top;
    cairo_save(cr);
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_clip(cr);
    set_source(cr, text_color_);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

Size CDC::text_extent(const std::string& text) {
    if (!cr_) {
        return {};
    }
    PangoLayout* layout = layout_line(as_cairo(cr_), font_, text, -1, 0);
    Size size;
    pango_layout_get_pixel_size(layout, &size.cx, &size.cy);
    return size;
}

bool CDC::draw_bitmap(int id, int x, int y) {
    Size size;
    if (!bitmap_size(id, size)) {
        return false;
    }
    return stretch_bitmap(id, x, y, size.cx, size.cy);
}

bool CDC::stretch_bitmap(int id, int x, int y, int cx, int cy) {
    if (!cr_) {
        return false;
    }
    cairo_t* cr = as_cairo(cr_);
    cairo_surface_t* image = pick_image(resources::ImageKind::Bitmap, id, target_scale(cr) > 1);
    if (!image) {
        return false;
    }
    // Skins are pixel art: nearest keeps their edges crisp when stretched.
    paint_image(cr, image, x, y, cx, cy, CAIRO_FILTER_NEAREST);
    return true;
}

bool CDC::draw_icon(int id, int x, int y, int size) {
    if (!cr_) {
        return false;
    }
    cairo_t* cr = as_cairo(cr_);
    const int device_pixels = size * target_scale(cr);
    cairo_surface_t* image =
        pick_image(resources::ImageKind::Icon, id, device_pixels > resources::kIconSize);
    if (!image) {
        return false;
    }
    const bool exact = pixel_width(image) == device_pixels && pixel_height(image) == device_pixels;
    paint_image(cr, image, x, y, size, size, exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    return true;
}

void CDC::draw_image(const Image& image, int x, int y, int cx, int cy) {
    if (!cr_ || !image.native() || !image.native()->surface) {
        return;
    }
    paint_image(as_cairo(cr_), image.native()->surface.get(), x, y, cx, cy, CAIRO_FILTER_GOOD);
}

void CDC::bit_blt(int x, int y, int width, int height, CDC& src, int sx, int sy) {
    if (!cr_ || !src.cr_ || width <= 0 || height <= 0) {
        return;
    }
    cairo_t* cr = as_cairo(cr_);
    cairo_t* src_cr = as_cairo(src.cr_);
    cairo_surface_t* source = cairo_get_group_target(src_cr);
    // The source point in the source surface's own coordinates, whatever
    // transformation its context carries.
    double dx = sx, dy = sy;
    cairo_user_to_device(src_cr, &dx, &dy);
    SurfacePtr copy;
    if (&src == this) {
        // Copying within one surface: read from a snapshot of the region so
        // overlapping source and destination do not smear.
        copy.reset(cairo_surface_create_similar(source, CAIRO_CONTENT_COLOR_ALPHA, width, height));
        cairo_t* c = cairo_create(copy.get());
        cairo_set_source_surface(c, source, -dx, -dy);
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        cairo_paint(c);
        cairo_destroy(c);
        source = copy.get();
        dx = dy = 0;
    }
    cairo_save(cr);
    cairo_set_source_surface(cr, source, x - dx, y - dy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

bool bitmap_size(int id, Size& size) {
    return image_size(resources::ImageKind::Bitmap, id, size);
}

bool icon_exists(int id) {
    Size size;
    return image_size(resources::ImageKind::Icon, id, size);
}

}  // namespace platform
