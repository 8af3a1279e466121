// Text layout for the device context: the font rule, one Pango context at
// 96 dots per inch, and the cut with "…" at a word boundary.
#include <gdk/gdk.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Text.h"
#include "platform/window/DcNative.h"
#include "platform/window/Fonts.h"

namespace platform {

namespace {

// The families of font_families as Pango reads a list.
std::string family_list(const std::string& family) {
    std::string list;
    for (const std::string& f : font_families(family)) {
        list += list.empty() ? f : ", " + f;
    }
    return list;
}

// The Pango description of the last font asked for (UI thread only);
// callers paint many strings in one font in a row, so one entry saves most
// of the work.
const PangoFontDescription* font_description(const Font& font) {
    static Font last;
    static Holder<PangoFontDescription, pango_font_description_free> desc;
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
    // Pango takes any update as a change, which makes every layout shape its
    // text again; the context changes only when the scale or the target's
    // font options do.
    static cairo_matrix_t last_matrix;
    static unsigned long last_options = 0;
    static bool updated = false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    Holder<cairo_font_options_t, cairo_font_options_destroy> target(cairo_font_options_create());
    cairo_surface_get_font_options(cairo_get_target(cr), target.get());
    const unsigned long options = cairo_font_options_hash(target.get());
    if (!updated || m.xx != last_matrix.xx || m.yx != last_matrix.yx || m.xy != last_matrix.xy ||
        m.yy != last_matrix.yy || options != last_options) {
        pango_cairo_update_context(cr, context.get());
        last_matrix = m;
        last_options = options;
        updated = true;
    }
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

GObjectPtr<PangoLayout> make_layout(PangoContext* context, const Font& font,
                                    const std::string& line) {
    GObjectPtr<PangoLayout> layout(pango_layout_new(context));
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

}  // namespace

PangoLayout* layout_line(cairo_t* cr, const Font& font, std::string_view text, int avail,
                         unsigned flags) {
    // The frame paints the same few strings (tab titles, buttons, the status
    // line) over and over; shaping them anew each time, Chinese text with
    // its font fallback above all, made a repaint of the tab row cost tens
    // of milliseconds. A layout made under other font options or another
    // scale is not taken, since its cut may no longer fit.
    struct Entry {
        std::string family;
        int point_size;
        int weight;
        std::string text;
        int avail;
        unsigned flags;
        guint serial;
        GObjectPtr<PangoLayout> layout;
    };
    constexpr std::size_t kKept = 64;
    static std::vector<Entry> cache;  // most recently used last (UI thread only)
    PangoContext* context = text_context(cr);
    const guint serial = pango_context_get_serial(context);
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->avail == avail && it->flags == flags && it->point_size == font.point_size &&
            it->weight == font.weight && it->text == text && it->family == font.family &&
            it->serial == serial) {
            std::rotate(it, it + 1, cache.end());
            return cache.back().layout.get();
        }
    }
    const std::string line = one_line(text);
    GObjectPtr<PangoLayout> layout = make_layout(context, font, line);
    if (avail >= 0) {
        const int avail_units = avail * PANGO_SCALE;
        if (layout_width(layout.get()) > avail_units) {
            if (flags & DT_WORD_ELLIPSIS) {
                cut_with_ellipsis(layout.get(), line, avail_units);
            } else if (flags & DT_END_ELLIPSIS) {
                pango_layout_set_width(layout.get(), avail_units);
                pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
            }
        }
    }
    if (cache.size() == kKept) {
        cache.erase(cache.begin());
    }
    cache.push_back({font.family, font.point_size, font.weight, std::string(text), avail, flags,
                     serial, std::move(layout)});
    return cache.back().layout.get();
}

}  // namespace platform
