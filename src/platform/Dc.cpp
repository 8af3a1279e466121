#include "platform/Dc.h"

#include <cairo.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <gio/gio.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/Fonts.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "resources/ImageTable.h"

// The program's images, compiled in by glib-compile-resources. Asking the
// bundle directly (rather than the global registry) also makes the linker
// keep its object file, which nothing else refers to by name.
extern "C" GResource* tarnel_get_resource(void);

namespace platform {

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct GObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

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

SurfacePtr decode_resource(const std::string& path) {
    GBytes* bytes = g_resource_lookup_data(tarnel_get_resource(), path.c_str(),
                                           G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) {
        return nullptr;
    }
    gsize size = 0;
    PngReader reader{static_cast<const unsigned char*>(g_bytes_get_data(bytes, &size)), size};
    SurfacePtr surface(cairo_image_surface_create_from_png_stream(read_png_bytes, &reader));
    g_bytes_unref(bytes);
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
        std::string(resources::kImageResourcePrefix) + resources::image_file_name(info, scale);
    return cache.emplace(key, decode_resource(path)).first->second.get();
}

int pixel_width(cairo_surface_t* s) {
    return cairo_image_surface_get_width(s);
}
int pixel_height(cairo_surface_t* s) {
    return cairo_image_surface_get_height(s);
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

// Paints the whole of `image` into the logical rectangle (x, y, cx, cy).
// Padding instead of repeating keeps the edge pixels from blending with
// transparency (or with the opposite edge) when the image is stretched.
void paint_image(cairo_t* cr, cairo_surface_t* image, double x, double y, double cx, double cy,
                 cairo_filter_t filter) {
    if (cx <= 0 || cy <= 0) {
        return;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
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

// ---------------------------------------------------------------------------
// Text.

// The families of font_families as Pango reads a list.
std::string family_list(const std::string& family) {
    std::string list;
    for (const std::string& f : font_families(family)) {
        list += list.empty() ? f : ", " + f;
    }
    return list;
}

struct FontDescDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};

// The Pango description of the last font asked for (UI thread only);
// callers paint many strings in one font in a row, so one entry saves most
// of the work.
const PangoFontDescription* font_description(const Font& font) {
    static Font last;
    static std::unique_ptr<PangoFontDescription, FontDescDeleter> desc;
    if (!desc || font.family != last.family || font.point_size != last.point_size ||
        font.weight != last.weight) {
        desc.reset(pango_font_description_new());
        pango_font_description_set_family(desc.get(), family_list(font.family).c_str());
        const int points = font.point_size > 0 ? font.point_size : 9;
        pango_font_description_set_size(desc.get(), points * PANGO_SCALE);
        pango_font_description_set_weight(
            desc.get(), static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
        last = font;
    }
    return desc.get();
}

// One Pango context for all painting (UI thread only), at 96 dots per inch so
// a point is 4/3 of a pixel, as on the desktop the sizes were chosen for.
PangoContext* text_context(cairo_t* cr) {
    static GObjectPtr<PangoContext> context;
    if (!context) {
        context.reset(pango_font_map_create_context(pango_cairo_font_map_get_default()));
        pango_cairo_context_set_resolution(context.get(), 96);
    }
    // The desktop's antialiasing and hinting, when there is a desktop.
    if (GdkScreen* screen = gdk_screen_get_default()) {
        if (const cairo_font_options_t* options = gdk_screen_get_font_options(screen)) {
            pango_cairo_context_set_font_options(context.get(), options);
        }
    }
    pango_cairo_update_context(cr, context.get());
    return context.get();
}

// The text as one line: line breaks become spaces (a CR LF pair one space),
// NUL bytes go and invalid bytes become U+FFFD, since Pango takes only
// valid UTF-8.
std::string one_line(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            line += ' ';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\n') {
            line += ' ';
        } else if (c != '\0') {
            line += c;
        }
    }
    return utf8_valid(line) ? line : utf8_sanitize(line);
}

GObjectPtr<PangoLayout> make_layout(cairo_t* cr, const Font& font, const std::string& line) {
    GObjectPtr<PangoLayout> layout(pango_layout_new(text_context(cr)));
    pango_layout_set_font_description(layout.get(), font_description(font));
    pango_layout_set_text(layout.get(), line.data(), static_cast<int>(line.size()));
    return layout;
}

int layout_width(PangoLayout* layout) {
    int width = 0;
    pango_layout_get_size(layout, &width, nullptr);
    return width;
}

constexpr std::string_view kEllipsis = "\u2026";

// Replaces `line`, which `layout` holds, by its longest prefix that ends at
// an allowed cut and still fits in `avail` Pango units with "…" after it, or
// by "…" alone. A cut goes at a word boundary or a line-break opportunity
// (there is one between any two Chinese characters) or, when no such cut
// fits, between any two characters; white space before the cut is dropped.
void cut_with_ellipsis(PangoLayout* layout, const std::string& line, int avail) {
    int n_attrs = 0;
    const PangoLogAttr* read_only = pango_layout_get_log_attrs_readonly(layout, &n_attrs);
    // A copy, since the layout is reused for measuring below.
    const std::vector<PangoLogAttr> attrs(read_only, read_only + n_attrs);
    const int n_chars = n_attrs - 1;
    if (n_chars <= 1) {
        pango_layout_set_text(layout, kEllipsis.data(), static_cast<int>(kEllipsis.size()));
        return;
    }

    // Byte offset and an estimate of the prefix width at every character
    // position, from the full line's layout (one pass instead of one layout
    // per candidate); the estimate is checked by laying out the result.
    std::vector<int> offset(n_chars + 1);
    std::vector<bool> space(n_chars);
    {
        const char* p = line.data();
        for (int i = 0; i < n_chars; ++i) {
            offset[i] = static_cast<int>(p - line.data());
            space[i] = g_unichar_isspace(g_utf8_get_char(p));
            p = g_utf8_next_char(p);
        }
        offset[n_chars] = static_cast<int>(line.size());
    }
    std::vector<int> right_edge(n_chars, 0);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        const int index = pango_layout_iter_get_index(iter);
        auto at = std::lower_bound(offset.begin(), offset.end() - 1, index);
        if (at != offset.end() - 1 && *at == index) {
            PangoRectangle r;
            pango_layout_iter_get_char_extents(iter, &r);
            right_edge[at - offset.begin()] = r.x + r.width;
        }
    } while (pango_layout_iter_next_char(iter));
    pango_layout_iter_free(iter);
    std::vector<int> prefix_width(n_chars + 1, 0);
    for (int i = 0; i < n_chars; ++i) {
        prefix_width[i + 1] = std::max(prefix_width[i], right_edge[i]);
    }

    pango_layout_set_text(layout, kEllipsis.data(), static_cast<int>(kEllipsis.size()));
    const int ellipsis_width = layout_width(layout);

    for (const bool any_char : {false, true}) {
        for (int i = n_chars - 1; i >= 1; --i) {
            const bool allowed = any_char ? attrs[i].is_cursor_position
                                          : attrs[i].is_word_boundary || attrs[i].is_line_break;
            if (!allowed) {
                continue;
            }
            int end = i;
            while (end > 0 && space[end - 1]) {
                --end;
            }
            if (end == 0 || prefix_width[end] + ellipsis_width > avail) {
                continue;
            }
            std::string cut = line.substr(0, offset[end]);
            cut += kEllipsis;
            pango_layout_set_text(layout, cut.data(), static_cast<int>(cut.size()));
            if (layout_width(layout) <= avail) {
                return;
            }
        }
    }
    pango_layout_set_text(layout, kEllipsis.data(), static_cast<int>(kEllipsis.size()));
}

// ---------------------------------------------------------------------------
// Image files.

// Site icons are small; anything bigger is not one, and refusing it before
// decoding bounds the memory and time a hostile file can cost.
constexpr std::size_t kMaxImageFileBytes = 4 << 20;
constexpr int kMaxImageSide = 1024;

unsigned read_le(const std::string& b, std::size_t at, int n) {
    unsigned v = 0;
    for (int i = n - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    }
    return v;
}

// The image loader decodes the largest frame of an icon file; a 16-pixel
// icon drawn from a 256-pixel frame looks smudged. For an icon file with
// several frames this keeps only the frame closest to `size` (the smallest
// one at least that big, else the biggest, the deepest colour on a tie) as a
// one-frame icon file. Anything else is returned unchanged.
std::string best_icon_frame(const std::string& bytes, int size) {
    constexpr std::size_t kHeader = 6, kEntry = 16;
    if (bytes.size() < kHeader || read_le(bytes, 0, 2) != 0 || read_le(bytes, 2, 2) != 1) {
        return bytes;
    }
    const std::size_t count = read_le(bytes, 4, 2);
    if (count < 2 || bytes.size() < kHeader + count * kEntry) {
        return bytes;
    }
    std::size_t best = count;
    int best_side = 0;
    unsigned best_depth = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = kHeader + i * kEntry;
        const int side = bytes[e] == 0 ? 256 : static_cast<unsigned char>(bytes[e]);
        const unsigned depth = read_le(bytes, e + 6, 2);
        const std::size_t length = read_le(bytes, e + 8, 4), at = read_le(bytes, e + 12, 4);
        if (length == 0 || at > bytes.size() || length > bytes.size() - at) {
            continue;
        }
        bool better;
        if (best == count) {
            better = true;
        } else if (side == best_side) {
            better = depth > best_depth;
        } else if ((side >= size) != (best_side >= size)) {
            better = side >= size;
        } else {
            better = side >= size ? side < best_side : side > best_side;
        }
        if (better) {
            best = i;
            best_side = side;
            best_depth = depth;
        }
    }
    if (best == count) {
        return bytes;
    }
    const std::size_t e = kHeader + best * kEntry;
    const std::size_t length = read_le(bytes, e + 8, 4), at = read_le(bytes, e + 12, 4);
    std::string one = bytes.substr(0, 4);
    one += std::string("\x01\x00", 2);
    one += bytes.substr(e, 12);
    const unsigned new_at = kHeader + kEntry;
    for (int k = 0; k < 4; ++k) {
        one += static_cast<char>((new_at >> (8 * k)) & 0xFF);
    }
    one += bytes.substr(at, length);
    return one;
}

// The loader for the formats a site icon comes in, told by the file's first
// bytes: a file from the web never reaches any other of the loader's modules
// (and their bugs), as the loader's own sniffing would let it. nullptr for
// anything else.
const char* icon_format(const std::string& bytes) {
    struct Magic {
        std::string_view start;
        const char* format;
    };
    static constexpr Magic kMagic[] = {
        {{"\x89PNG\r\n\x1a\n", 8}, "png"},
        {{"\0\0\1\0", 4}, "ico"},
        // A cursor file, which the icon loader reads as well.
        {{"\0\0\2\0", 4}, "ico"},
        {"GIF87a", "gif"},
        {"GIF89a", "gif"},
        {"\xff\xd8\xff", "jpeg"},
        {"BM", "bmp"},
    };
    for (const Magic& m : kMagic) {
        if (std::string_view(bytes).substr(0, m.start.size()) == m.start) {
            return m.format;
        }
    }
    return nullptr;
}

bool acceptable_size(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

// Called once the loader knows the size, before it allocates the pixels: a
// size of 0 x 0 tells it to stop there.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer refused) {
    if (!acceptable_size(width, height)) {
        *static_cast<bool*>(refused) = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

GObjectPtr<GdkPixbuf> decode_image(const std::string& bytes) {
    const char* format = icon_format(bytes);
    if (!format) {
        return nullptr;
    }
    GError* error = nullptr;
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(format, &error));
    if (error) {
        g_error_free(error);
    }
    if (!loader) {
        return nullptr;
    }
    bool refused = false;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &refused);
    bool ok = true;
    constexpr std::size_t kChunk = 64 << 10;
    for (std::size_t at = 0; ok && !refused && at < bytes.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, bytes.size() - at);
        ok = gdk_pixbuf_loader_write(
            loader.get(), reinterpret_cast<const guchar*>(bytes.data() + at), n, nullptr);
    }
    // The loader must always be closed; its verdict on a cut-short file
    // comes only here.
    error = nullptr;
    ok = gdk_pixbuf_loader_close(loader.get(), &error) && ok && !refused;
    if (error) {
        g_error_free(error);
    }
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    // Checked again on the result in case the module never asked.
    if (!pixbuf || !acceptable_size(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf))) {
        return nullptr;
    }
    return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
}

// The pixels of a pixbuf (RGB or RGBA, straight alpha) as a cairo image
// (native-endian ARGB, premultiplied). The toolkit's own converter needs a
// display; this one does not.
SurfacePtr surface_from_pixbuf(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4)) {
        return nullptr;
    }
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    const int src_stride = gdk_pixbuf_get_rowstride(pixbuf);
    unsigned char* dst = cairo_image_surface_get_data(surface.get());
    const int dst_stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        const guchar* in = src + static_cast<std::size_t>(y) * src_stride;
        auto* out =
            reinterpret_cast<std::uint32_t*>(dst + static_cast<std::size_t>(y) * dst_stride);
        for (int x = 0; x < width; ++x, in += channels) {
            const unsigned a = channels == 4 ? in[3] : 255;
            auto premultiply = [a](unsigned c) { return (c * a + 127) / 255; };
            out[x] =
                a << 24 | premultiply(in[0]) << 16 | premultiply(in[1]) << 8 | premultiply(in[2]);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

}  // namespace

// ---------------------------------------------------------------------------
// Image

struct Image::Native {
    SurfacePtr surface;
};

Image::Image() : native_(std::make_unique<Native>()) {}
Image::~Image() = default;

std::unique_ptr<Image> Image::load_file(const std::string& path, int size) {
    if (size <= 0 || size > kMaxImageSide) {
        return nullptr;
    }
    std::string bytes;
    if (!read_file(path, bytes, kMaxImageFileBytes) || bytes.empty()) {
        return nullptr;
    }
    GObjectPtr<GdkPixbuf> pixbuf = decode_image(best_icon_frame(bytes, size));
    if (!pixbuf) {
        return nullptr;
    }
    if (gdk_pixbuf_get_width(pixbuf.get()) != size || gdk_pixbuf_get_height(pixbuf.get()) != size) {
        // Bilinear averages over the covered area when shrinking, so a
        // 48-pixel frame still makes a clean 16-pixel icon.
        pixbuf.reset(gdk_pixbuf_scale_simple(pixbuf.get(), size, size, GDK_INTERP_BILINEAR));
        if (!pixbuf) {
            return nullptr;
        }
    }
    SurfacePtr surface = surface_from_pixbuf(pixbuf.get());
    if (!surface) {
        return nullptr;
    }
    std::unique_ptr<Image> image(new Image());
    image->native_->surface = std::move(surface);
    return image;
}

int Image::width() const {
    return pixel_width(native_->surface.get());
}
int Image::height() const {
    return pixel_height(native_->surface.get());
}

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
    const std::string line = one_line(text);
    GObjectPtr<PangoLayout> layout = make_layout(cr, font_, line);
    const int avail = r.width() * PANGO_SCALE;
    if (layout_width(layout.get()) > avail) {
        if (flags & DT_WORD_ELLIPSIS) {
            cut_with_ellipsis(layout.get(), line, avail);
        } else if (flags & DT_END_ELLIPSIS) {
            pango_layout_set_width(layout.get(), avail);
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
        }
    }
    int cx = 0, cy = 0;
    pango_layout_get_pixel_size(layout.get(), &cx, &cy);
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
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

Size CDC::text_extent(const std::string& text) {
    if (!cr_) {
        return {};
    }
    GObjectPtr<PangoLayout> layout = make_layout(as_cairo(cr_), font_, one_line(text));
    Size size;
    pango_layout_get_pixel_size(layout.get(), &size.cx, &size.cy);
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
