#pragma once
// Painting: a device context over a cairo context, with the few drawing
// calls the chrome uses (rectangles, 1-pixel lines, bitmaps at their size or
// stretched, 16 x 16 icons, one line of text). Bitmaps and icons are the
// program's own images by number; skin strips are stretched with a nearest
// filter so their pixels stay crisp.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/window/Window.h"

namespace platform {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Color&) const = default;
};
constexpr Color RGB(int r, int g, int b) {
    return Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                 static_cast<std::uint8_t>(b)};
}

// A font by family, size in points and weight (400 normal, 700 bold). Families
// the machine lacks fall back to a CJK-capable sans.
struct Font {
    std::string family = "Tahoma";
    int point_size = 9;
    int weight = 400;
};

// Text layout flags, as the chrome's callers name them.
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;
inline constexpr unsigned DT_WORD_ELLIPSIS = 0x40000;

// A decoded image that is not a numbered resource (a site icon file).
class Image {
  public:
    ~Image();
    // Loads an ICO, PNG, GIF, JPEG or BMP file, told apart by its first bytes,
    // scaled to size x size; nullptr for any other file, which no image
    // loader gets to see.
    static std::unique_ptr<Image> load_file(const std::string& path, int size);
    int width() const;
    int height() const;
    struct Native;
    Native* native() const { return native_.get(); }

  private:
    Image();
    std::unique_ptr<Native> native_;
};

class CDC {
  public:
    // Wraps a cairo_t (the layer passes its paint context).
    explicit CDC(void* cairo_context);
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // An off-screen image of width x height logical pixels at the desktop's
    // scale, to draw into and copy with bit_blt.
    static std::unique_ptr<CDC> create_memory(int width, int height);

    void fill_solid_rect(const Rect& r, Color c);
    // A 1-pixel frame in `pen`, filled with `brush` inside when given.
    void rectangle(const Rect& r, Color pen, const Color* brush);
    // A 1-pixel line from (x1, y1) up to, not including, (x2, y2).
    void line(int x1, int y1, int x2, int y2, Color pen);
    // An arc of the circle round (cx, cy), from angle `from` to `to` in
    // degrees (0 at three o'clock, growing clockwise), `width` wide with
    // round ends; `alpha` from 0 (unseen) to 1.
    void arc(double cx, double cy, double radius, double from, double to, double width, Color pen,
             double alpha = 1.0);

    void set_text_color(Color c);
    void select_font(const Font& f);
    // One line of text in `r`; with DT_WORD_ELLIPSIS it is cut at a word
    // boundary and ended with "…" when it does not fit.
    void draw_text(const std::string& text, const Rect& r, unsigned flags);
    Size text_extent(const std::string& text);

    // Numbered resources. False (and nothing drawn) when the id has no image.
    bool draw_bitmap(int id, int x, int y);
    bool stretch_bitmap(int id, int x, int y, int cx, int cy);
    bool draw_icon(int id, int x, int y, int size = 16);
    void draw_image(const Image& image, int x, int y, int cx, int cy);

    // Copies `src` (from sx, sy) into this context at (x, y), width x height.
    void bit_blt(int x, int y, int width, int height, CDC& src, int sx, int sy);

    void* cairo() const { return cr_; }

  private:
    void* cr_;
    void* surface_ = nullptr;  // owned for memory contexts
    Color text_color_{};
    Font font_{};
};

// Size of a numbered bitmap in logical pixels; false when it does not exist.
bool bitmap_size(int id, Size& size);
bool icon_exists(int id);

}  // namespace platform
