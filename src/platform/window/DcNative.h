#pragma once
// What the painting sources share: the device context, the numbered images,
// image decoding and text layout. Only the layer's sources include this.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string_view>

#include "platform/core/Holder.h"
#include "platform/window/Dc.h"

namespace platform {

using SurfacePtr = Holder<cairo_surface_t, cairo_surface_destroy>;
template <typename T>
using GObjectPtr = Holder<T, g_object_unref>;

struct Image::Native {
    SurfacePtr surface;
};

inline int pixel_width(cairo_surface_t* s) {
    return cairo_image_surface_get_width(s);
}
inline int pixel_height(cairo_surface_t* s) {
    return cairo_image_surface_get_height(s);
}

// `text` laid out as one line in `font` for painting into `cr`. When it is
// wider than `avail` pixels, DT_WORD_ELLIPSIS cuts it at a word boundary and
// DT_END_ELLIPSIS anywhere, each ending it with "…"; a negative `avail`
// never cuts. The layout is kept for the next calls with the same text and
// stays valid until then (UI thread only).
PangoLayout* layout_line(cairo_t* cr, const Font& font, std::string_view text, int avail,
                         unsigned flags);

}  // namespace platform
