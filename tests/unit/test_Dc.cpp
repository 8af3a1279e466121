// Painting through CDC, checked pixel by pixel on image surfaces read back
// in memory; no display is needed.
#include "platform/window/Dc.h"

#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include "tests/support/core/TestFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window/Fonts.h"
#include "platform/window/ImageDecoding.h"
#include "resources/ImageTable.h"

using namespace platform;

namespace {

// Checks CDC painting, its text layout and image drawing, and the decoding of site icons, by
// comparing pixels or returned values with expected ones. Drawing goes through a Canvas, which
// owns a cairo image surface and lends out a CDC in logical coordinates, while the readers beneath
// it work in device pixels, so a test multiplies by the scale when it crosses over. Expectations
// come from letter grids, from artwork files sampled by hand, or from a second canvas drawn in a
// simpler way. Icon tests build their ICO, BMP and PNG bytes in memory, alter single header fields
// and hand the result to the loader or to the checks on icon bytes.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

constexpr Color kWhite = RGB(255, 255, 255);
constexpr Color kRed = RGB(200, 30, 40);
constexpr Color kBlue = RGB(10, 90, 250);
constexpr Color kGreen = RGB(20, 180, 60);
// Pixels are premultiplied, so a fully transparent one has no colour left in it and equals zero as
// a whole. That lets tests look for untouched areas with a plain comparison.
constexpr std::uint32_t kTransparent = 0;

// Gives the value an opaque colour has in a CAIRO_FORMAT_ARGB32 surface. With alpha at 255
// premultiplying changes nothing, so the channels go in as they are: kRed (200, 30, 40) becomes
// 0xFFC81E28.
std::uint32_t argb(Color c) {
    return 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

std::string hex(std::uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

// Takes device pixels and checks no bounds, so callers keep x and y inside the surface. It works
// for any 32-bit image surface, the canvas's own as well as a decoded artwork file.
std::uint32_t pixel_of(cairo_surface_t* s, int x, int y) {
    // Cairo may hold back drawing, and its image data may be read directly only after a flush.
    cairo_surface_flush(s);
    const unsigned char* row =
        cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    // The stride counts bytes, so the row is found on a byte pointer first and only then indexed
    // as 32-bit pixels.
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// An image surface of logical size width x height at a device scale, cleared
// to a colour (or left transparent), with a CDC over its own cairo context.
class Canvas {
  public:
    Canvas(int width, int height, int scale = 1, std::optional<Color> background = kWhite)
        : width_(width), height_(height), scale_(scale) {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
        // From here on cairo takes logical units: an 8 x 8 canvas at scale 2 has 16 x 16 pixels,
        // and a one-unit rectangle covers a 2 x 2 block of them.
        cairo_surface_set_device_scale(surface_, scale, scale);
        cr_ = cairo_create(surface_);
        // Without a background the surface stays as cairo creates it, filled with zeros, which is
        // kTransparent. The fill uses the context before the CDC is built over it, so it doesn't
        // depend on the code being tested.
        if (background) {
            cairo_set_source_rgb(cr_, background->r / 255.0, background->g / 255.0,
                                 background->b / 255.0);
            cairo_paint(cr_);
        }
        dc_ = std::make_unique<CDC>(cr_);
    }
    ~Canvas() {
        // The CDC works on cr_, so it has to go while the context still exists. Left to the
        // member's own destruction it would outlive this body, and with it the context and the
        // surface.
        dc_.reset();
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    // The surface and context are raw pointers released in the destructor; a copy would release
    // them a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    CDC& dc() { return *dc_; }
    cairo_t* cr() { return cr_; }
    int device_width() const { return width_ * scale_; }
    int device_height() const { return height_ * scale_; }
    // A pixel in device pixels, as premultiplied 0xAARRGGBB.
    std::uint32_t at(int x, int y) { return pixel_of(surface_, x, y); }

  private:
    // Logical size and the factor to device pixels. The loops over pixels use device_width() and
    // device_height(), the products, and never these directly.
    int width_, height_, scale_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
    std::unique_ptr<CDC> dc_;
};

// "" when both canvases hold the same pixels (from column `from_x` on), else
// where they first differ.
std::string first_difference(Canvas& a, Canvas& b, int from_x = 0) {
    // Checked first because the loops below take their limits from `a` alone and would read
    // outside `b` if it were smaller.
    if (a.device_width() != b.device_width() || a.device_height() != b.device_height()) {
        return "sizes differ";
    }
    for (int y = 0; y < a.device_height(); ++y) {
        for (int x = from_x; x < a.device_width(); ++x) {
            if (a.at(x, y) != b.at(x, y)) {
                return "(" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + hex(a.at(x, y)) + " vs " + hex(b.at(x, y));
            }
        }
    }
    return "";
}

// The device pixels that differ from the background.
struct Box {
    // In device pixels, with right and bottom one past the last ink pixel. The default is the
    // empty box. Testing the width is enough for empty(), since ink_box widens and heightens a box
    // together.
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left; }
};
// Starts from an inside-out box, left and top at the far edges and right and bottom at zero, so
// that the first ink pixel sets all four sides. A single pixel at (3, 2) gives {3, 2, 4, 3}.
Box ink_box(Canvas& c, std::uint32_t background) {
    Box box{c.device_width(), c.device_height(), 0, 0};
    for (int y = 0; y < c.device_height(); ++y) {
        for (int x = 0; x < c.device_width(); ++x) {
            if (c.at(x, y) != background) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    }
    // A found pixel makes right at least 1, so zero here means that there was no ink. The
    // inside-out start value is then replaced by the plain empty box.
    return box.right == 0 ? Box{} : box;
}

// The area is half open, in device pixels, and must lie within the canvas because nothing is
// clamped. Neighbouring cells that share an edge therefore never count the same pixel twice.
bool has_ink_in(Canvas& c, std::uint32_t background, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (c.at(x, y) != background) {
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Rectangles and lines.

struct PrimitiveCase {
    const char* name;
    // Draws in logical coordinates and is told nothing of the scale, so one function and one grid
    // serve for both scales.
    std::function<void(CDC&)> draw;
    // Rows of an 8 x 8 logical canvas: '.' white, 'R' red, 'B' blue.
    std::vector<std::string> expected;
};

// Demands whole pixels without antialiasing: at scale 2 each letter of the grid must fill its 2 x
// 2 block with exactly that colour, so a blended edge or a line half a unit off fails.
TEST(DcPrimitives, LandOnExactPixelsAtScale1And2) {
    const PrimitiveCase cases[] = {
        {"fill covers left and top, not right and bottom",
         [](CDC& dc) {
             // Rectangles are given as left, top, right, bottom: this one covers columns 1 to 4
             // and rows 2 and 3.
             dc.fill_solid_rect({1, 2, 5, 4}, kRed);
         },
         {"........", "........", ".RRRR...", ".RRRR..."}},
        {"fill of an empty or inverted rectangle draws nothing",
         [](CDC& dc) {
             dc.fill_solid_rect({3, 3, 3, 6}, kRed);
             dc.fill_solid_rect({5, 5, 2, 2}, kRed);
         },
         {}},
        {"rectangle frames its outermost pixels and brushes the inside",
         [](CDC& dc) {
             // The frame lies inside the rectangle, on columns 1 and 5 and rows 1 and 4. The brush
             // is left with columns 2 to 4 of rows 2 and 3.
             dc.rectangle({1, 1, 6, 5}, kRed, &kBlue);
         },
         {"........", ".RRRRR..", ".RBBBR..", ".RBBBR..", ".RRRRR.."}},
        {"rectangle without a brush keeps the inside",
         [](CDC& dc) {
             dc.rectangle({1, 1, 6, 5}, kRed, nullptr);
         },
         {"........", ".RRRRR..", ".R...R..", ".R...R..", ".RRRRR.."}},
        {"rectangle of 2 x 2 is all frame",
         [](CDC& dc) {
             dc.rectangle({2, 2, 4, 4}, kRed, &kBlue);
         },
         {"........", "........", "..RR....", "..RR...."}},
        {"rectangle of 1 x 1 is one pixel",
         [](CDC& dc) {
             dc.rectangle({3, 3, 4, 4}, kRed, &kBlue);
         },
         {"........", "........", "........", "...R...."}},
        {"empty rectangle draws nothing",
         [](CDC& dc) {
             dc.rectangle({4, 4, 4, 7}, kRed, &kBlue);
         },
         {}},
        {"horizontal line stops before its end point",
         [](CDC& dc) { dc.line(1, 2, 6, 2, kRed); },
         {"........", "........", ".RRRRR.."}},
        {"horizontal line drawn leftwards stops before its end point",
         [](CDC& dc) { dc.line(6, 3, 1, 3, kRed); },
         {"........", "........", "........", "..RRRRR."}},
        {"vertical line stops before its end point",
         [](CDC& dc) { dc.line(2, 1, 2, 5, kBlue); },
         {"........", "..B.....", "..B.....", "..B.....", "..B....."}},
        {"vertical line drawn upwards stops before its end point",
         [](CDC& dc) { dc.line(5, 6, 5, 2, kBlue); },
         {"........", "........", "........", ".....B..", ".....B..", ".....B..", ".....B.."}},
        {"line of no length draws nothing", [](CDC& dc) { dc.line(3, 3, 3, 3, kRed); }, {}},
        {"line past the canvas is cut at its edges",
         [](CDC& dc) { dc.line(-3, 0, 20, 0, kRed); },
         {"RRRRRRRR"}},
    };
    for (const PrimitiveCase& c : cases) {
        for (int scale : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            Canvas canvas(8, 8, scale);
            c.draw(canvas.dc());
            std::string mismatch;
            // The break below leaves just the inner loop; the test on `mismatch` ends the outer
            // one, so that one case reports its first wrong pixel instead of dozens.
            for (int y = 0; y < canvas.device_height() && mismatch.empty(); ++y) {
                for (int x = 0; x < canvas.device_width(); ++x) {
                    // Integer division leads back to the logical cell: at scale 2 the device
                    // columns 6 and 7 both belong to column 3.
                    const std::size_t row = y / scale, col = x / scale;
                    // Rows left out of a grid are expected white, so an empty grid means an
                    // untouched canvas. Columns have no such default: a row that is given must
                    // hold all 8 letters, or this reads past its end.
                    const char want = row < c.expected.size() ? c.expected[row][col] : '.';
                    const Color colour = want == 'R' ? kRed : want == 'B' ? kBlue : kWhite;
                    if (canvas.at(x, y) != argb(colour)) {
                        mismatch = "device pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                   ") is " + hex(canvas.at(x, y)) + ", expected '" + want + "'";
                        break;
                    }
                }
            }
            EXPECT_EQ(mismatch, "");
        }
    }
}

// ---------------------------------------------------------------------------
// Numbered images, checked against the artwork files the program embeds.

std::string artwork_path(const resources::ImageInfo& info, int scale) {
    return std::string(TARNEL_TEST_DATA) + "/../../resources/images/" +
           resources::image_file_name(info, scale);
}

// The artwork file decoded, or nullptr when it has not been drawn yet.
SurfacePtr load_artwork(const resources::ImageInfo& info, int scale) {
    const std::string path = artwork_path(info, scale);
    // Asked before decoding so that artwork not there yet is an ordinary result. Callers take
    // nullptr as a reason to pass over the image, not as a failure.
    if (!std::filesystem::exists(path)) {
        return nullptr;
    }
    // On failure cairo returns a surface in an error state, not a null pointer, hence the status
    // check. The smart pointer is already in charge and frees that surface on the early return
    // too.
    SurfacePtr s(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    return s;
}

// Compares a transparent canvas with `art` painted by nearest sampling into
// the logical rectangle (x, y, cx, cy): over transparency each device pixel
// must be exactly the art pixel whose area holds its centre, and every pixel
// outside must stay transparent. `slack` allows the sample to come from the
// neighbouring art pixel when the centre lies that close to their border,
// since the compositor samples in fixed point.
std::string compare_nearest(Canvas& canvas, int scale, cairo_surface_t* art, int x, int y, int cx,
                            int cy, double slack = 0) {
    const int aw = cairo_image_surface_get_width(art), ah = cairo_image_surface_get_height(art);
    auto candidates = [&](int d, int origin, int extent, int art_extent) {
        // Finds where the centre of device pixel d falls, counted in art pixels. With 16 art
        // pixels drawn 16 wide from origin 2 at scale 2, d = 7 gives (7 - 4 + 0.5) * 16 / 32 =
        // 1.75, which is art pixel 1.
        const double p = (d - origin * scale + 0.5) * art_extent / (extent * scale);
        // Without slack both ends name the same art pixel. With a slack of 0.02 a centre at 2.99
        // allows pixels 2 and 3. The clamp keeps a centre near the outer border, say at 0.01, from
        // asking for pixel -1.
        const int lo = std::clamp(static_cast<int>(std::floor(p - slack)), 0, art_extent - 1);
        const int hi = std::clamp(static_cast<int>(std::floor(p + slack)), 0, art_extent - 1);
        return std::make_pair(lo, hi);
    };
    for (int dy = 0; dy < canvas.device_height(); ++dy) {
        for (int dx = 0; dx < canvas.device_width(); ++dx) {
            const bool inside = dx >= x * scale && dx < (x + cx) * scale && dy >= y * scale &&
                                dy < (y + cy) * scale;
            const std::uint32_t got = canvas.at(dx, dy);
            // Outside the rectangle the verdict is settled here. Inside, `ok` starts false and the
            // loops below have to find an art pixel that matches.
            bool ok = !inside && got == kTransparent;
            if (inside) {
                auto [x0, x1] = candidates(dx, x, cx, aw);
                auto [y0, y1] = candidates(dy, y, cy, ah);
                for (int ax = x0; ax <= x1 && !ok; ++ax) {
                    for (int ay = y0; ay <= y1 && !ok; ++ay) {
                        // Exact equality also covers half-transparent art, because painting over
                        // transparency leaves the premultiplied value as it was. On a white canvas
                        // the same art would blend and not match.
                        ok = got == pixel_of(art, ax, ay);
                    }
                }
            }
            if (!ok) {
                return "device pixel (" + std::to_string(dx) + ", " + std::to_string(dy) + ") is " +
                       hex(got) + (inside ? ", not the art's" : ", not transparent");
            }
        }
    }
    return "";
}

TEST(DcImages, BitmapsAreDrawnAtTheirSizeFromTheArtworkOfTheTargetScale) {
    // Records whether at least one bitmap was compared. If none was, the test reports itself as
    // skipped at the end, so that an empty run isn't taken for a pass.
    bool any = false;
    for (const resources::ImageInfo& info : resources::kImages) {
        if (info.kind != resources::ImageKind::Bitmap) {
            continue;
        }
        SurfacePtr plain = load_artwork(info, 1), twice = load_artwork(info, 2);
        if (!plain) {
            continue;
        }
        any = true;
        SCOPED_TRACE("bitmap " + std::to_string(info.id));
        Size size;
        ASSERT_TRUE(bitmap_size(info.id, size));
        // The reported size is logical and follows the single-size artwork, whichever file is used
        // for painting.
        EXPECT_EQ(size, (Size{cairo_image_surface_get_width(plain.get()),
                              cairo_image_surface_get_height(plain.get())}));
        for (int scale : {1, 2}) {
            SCOPED_TRACE("scale " + std::to_string(scale));
            // Drawn at (3, 2), the bitmap keeps a border of 2 logical pixels at the right and
            // bottom as well. Paint that runs over on any side lands on transparent pixels and is
            // found by compare_nearest.
            Canvas canvas(size.cx + 5, size.cy + 4, scale, std::nullopt);
            EXPECT_TRUE(canvas.dc().draw_bitmap(info.id, 3, 2));
            // At scale 2 the double-size artwork is used when there is one.
            cairo_surface_t* art = scale == 2 && twice ? twice.get() : plain.get();
            EXPECT_EQ(compare_nearest(canvas, scale, art, 3, 2, size.cx, size.cy), "");
        }
    }
    if (!any) {
        GTEST_SKIP() << "no bitmap artwork has been committed yet";
    }
}

// The artwork is chosen by the pixels an icon covers, size times scale: 16 at scale 1 uses the
// plain file, while 16 at scale 2 and 32 at scale 1 both cover 32 pixels and use the double-size
// one.
TEST(DcImages, IconsAreDrawnWithAlphaFromTheArtworkOfTheirPixelSize) {
    bool any = false;
    for (const resources::ImageInfo& info : resources::kImages) {
        if (info.kind != resources::ImageKind::Icon) {
            continue;
        }
        SurfacePtr plain = load_artwork(info, 1), twice = load_artwork(info, 2);
        if (!plain) {
            continue;
        }
        any = true;
        SCOPED_TRACE("icon " + std::to_string(info.id));
        EXPECT_TRUE(icon_exists(info.id));
        struct Draw {
            int scale, size;
            // Borrowed from `plain` or `twice`, which outlive the list of draws.
            cairo_surface_t* art;
        };
        std::vector<Draw> draws = {{1, 16, plain.get()}};
        if (twice) {
            // Twice the pixels come from the double-size file, at scale 2 or
            // when the icon is drawn twice as big.
            draws.push_back({2, 16, twice.get()});
            draws.push_back({1, 32, twice.get()});
        }
        for (const Draw& d : draws) {
            SCOPED_TRACE("scale " + std::to_string(d.scale) + ", size " + std::to_string(d.size));
            // With the icon at (2, 3) this leaves 2 logical pixels free at the right and bottom,
            // where overrunning paint would show.
            Canvas canvas(d.size + 4, d.size + 5, d.scale, std::nullopt);
            EXPECT_TRUE(canvas.dc().draw_icon(info.id, 2, 3, d.size));
            EXPECT_EQ(compare_nearest(canvas, d.scale, d.art, 2, 3, d.size, d.size), "");
        }
    }
    if (!any) {
        GTEST_SKIP() << "no icon artwork has been committed yet";
    }
}

TEST(DcImages, StretchedStripsKeepCrispPixelsToBothEnds) {
    bool any = false;
    for (const resources::ImageInfo& info : resources::kImages) {
        // The strips the chrome stretches are a few pixels wide.
        if (info.kind != resources::ImageKind::Bitmap || info.width > 4) {
            continue;
        }
        SurfacePtr plain = load_artwork(info, 1), twice = load_artwork(info, 2);
        if (!plain) {
            continue;
        }
        any = true;
        const int w = cairo_image_surface_get_width(plain.get());
        const int h = cairo_image_surface_get_height(plain.get());
        struct Stretch {
            int cx, cy;
        };
        // Wider only, taller only, and wider but lower. The last height still takes its top row
        // from the art's top row: for h = 20 the first centre lies at 0.5 * 20 / 11 = 0.91, below
        // 1, which the edge checks further down rely on.
        for (const Stretch& s : {Stretch{900, h}, Stretch{w, 3 * h}, Stretch{37, h / 2 + 1}}) {
            for (int scale : {1, 2}) {
                SCOPED_TRACE("bitmap " + std::to_string(info.id) + " to " + std::to_string(s.cx) +
                             " x " + std::to_string(s.cy) + " at scale " + std::to_string(scale));
                Canvas canvas(s.cx + 2, s.cy + 3, scale, std::nullopt);
                EXPECT_TRUE(canvas.dc().stretch_bitmap(info.id, 1, 2, s.cx, s.cy));
                cairo_surface_t* art = scale == 2 && twice ? twice.get() : plain.get();
                // Stretch factors such as 900 to 1 bring many centres close to the border of two
                // art pixels, so a slack is given here, unlike for bitmaps drawn at their own
                // size.
                EXPECT_EQ(compare_nearest(canvas, scale, art, 1, 2, s.cx, s.cy, 0.02), "");
                // The first and last columns are the strip's own edge pixels.
                const int aw = cairo_image_surface_get_width(art);
                // The last device column the strip covers: for cx = 37 at scale 2 it is (1 + 37) *
                // 2 - 1 = 75. Smooth scaling would fade the art's edge pixels towards transparency
                // here, so exact equality at both ends rules it out.
                const int last = (1 + s.cx) * scale - 1;
                EXPECT_EQ(canvas.at(scale, 2 * scale), pixel_of(art, 0, 0));
                EXPECT_EQ(canvas.at(last, 2 * scale), pixel_of(art, aw - 1, 0));
            }
        }
    }
    if (!any) {
        GTEST_SKIP() << "no strip artwork has been committed yet";
    }
}

TEST(DcImages, StretchToNothingDrawsNothing) {
    const resources::ImageInfo& any = resources::kImages[0];
    if (!load_artwork(any, 1)) {
        GTEST_SKIP() << "no artwork for bitmap " << any.id;
    }
    for (auto [cx, cy] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {10, -1}}) {
        SCOPED_TRACE(std::to_string(cx) + " x " + std::to_string(cy));
        Canvas canvas(12, 12, 1, std::nullopt);
        // The result tells whether the id is known, not whether paint was laid down: an empty or
        // negative size still returns true.
        EXPECT_TRUE(canvas.dc().stretch_bitmap(any.id, 1, 1, cx, cy));
        EXPECT_TRUE(ink_box(canvas, kTransparent).empty());
    }
}

TEST(DcImages, MissingIdsDrawNothingAndReportFalse) {
    // Bitmap and icon numbers are separate: an icon's id is no bitmap.
    std::vector<int> missing_bitmaps = {9999, -1, 0};
    std::vector<int> missing_icons = {9999, -1, 0};
    for (const resources::ImageInfo& info : resources::kImages) {
        if (info.kind == resources::ImageKind::Icon &&
            !resources::find_image(info.id, resources::ImageKind::Bitmap)) {
            missing_bitmaps.push_back(info.id);
        }
    }
    for (int id : missing_bitmaps) {
        SCOPED_TRACE("bitmap " + std::to_string(id));
        Canvas canvas(20, 20, 1, std::nullopt);
        // Starts from an unlikely size so that the check after the call can tell that a failed
        // lookup leaves the caller's value alone.
        Size size{7, 7};
        EXPECT_FALSE(bitmap_size(id, size));
        EXPECT_EQ(size, (Size{7, 7}));
        EXPECT_FALSE(canvas.dc().draw_bitmap(id, 1, 1));
        EXPECT_FALSE(canvas.dc().stretch_bitmap(id, 1, 1, 10, 10));
        EXPECT_TRUE(ink_box(canvas, kTransparent).empty());
    }
    for (int id : missing_icons) {
        SCOPED_TRACE("icon " + std::to_string(id));
        Canvas canvas(20, 20, 1, std::nullopt);
        EXPECT_FALSE(icon_exists(id));
        EXPECT_FALSE(canvas.dc().draw_icon(id, 1, 1));
        EXPECT_TRUE(ink_box(canvas, kTransparent).empty());
    }
}

// ---------------------------------------------------------------------------
// Text.

constexpr unsigned kLine = DT_SINGLELINE | DT_VCENTER;
const std::string kEllipsis = "\u2026";
// Thirty Chinese characters with no punctuation: every gap is a word boundary.
const std::string kChineseTitle = "新浪首页新闻中心体育财经科技娱乐汽车房产教育读书女性健康旅游";

// Reads the length of each character from its first byte and doesn't look at the others, so the
// text must be valid UTF-8. "新" starts with 0xE6, which lies between 0xE0 and 0xF0, and so takes 3
// bytes.
std::vector<std::string> code_points(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// Tells expected_cut which gaps may be cut: just before a space, for Latin words, or after any
// character.
enum class Cuts { BeforeSpaces, AnyCharacter };

// What a cut text must look like: the longest allowed prefix that fits in
// `width` with "…" after it, the whole text when it fits, or "…" alone.
std::string expected_cut(CDC& dc, const std::string& text, int width, Cuts cuts) {
    // Measures with the same CDC and font the text is drawn with, so the expectation follows
    // whatever fonts are installed and no widths are written down.
    if (dc.text_extent(text).cx <= width) {
        return text;
    }
    const std::vector<std::string> chars = code_points(text);
    // Here n is the number of characters kept, tried from the longest prefix down, so the first
    // that fits is the longest. Getting past the width check means that the text isn't empty,
    // which `size() - 1` depends on.
    for (std::size_t n = chars.size() - 1; n >= 1; --n) {
        // chars[n] is the first character dropped. In "The quick brown" n = 9 is allowed, as
        // chars[9] is the space after "quick". A prefix that ends in a space is passed over, so
        // the ellipsis always follows a letter directly.
        const bool allowed = cuts == Cuts::AnyCharacter || chars[n] == " ";
        if (!allowed || chars[n - 1] == " ") {
            continue;
        }
        std::string prefix;
        for (std::size_t i = 0; i < n; ++i) {
            prefix += chars[i];
        }
        // The prefix and the ellipsis are measured as one string, the way they are drawn, instead
        // of adding up separate widths.
        if (dc.text_extent(prefix + kEllipsis).cx <= width) {
            return prefix + kEllipsis;
        }
    }
    // Given even when the ellipsis itself is wider than `width`; drawing then clips it to the
    // rectangle.
    return kEllipsis;
}

struct CutCase {
    const char* name;
    std::string text;
    int width;
    unsigned flags;
    // Set for each case and not derived from the flags, since DT_WORD_ELLIPSIS cuts between
    // characters too when the first word alone is too long or the text is Chinese.
    Cuts cuts;
};

TEST(DcText, EllipsisCutsAtTheLastBoundaryThatFits) {
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    const CutCase cases[] = {
        {"Latin words, narrow", fox, 100, kLine | DT_WORD_ELLIPSIS, Cuts::BeforeSpaces},
        {"Latin words, wider", fox, 190, kLine | DT_WORD_ELLIPSIS, Cuts::BeforeSpaces},
        {"Latin words, centred", fox, 130, kLine | DT_CENTER | DT_WORD_ELLIPSIS,
         Cuts::BeforeSpaces},
        {"a first word too long is cut between characters",
         "Supercalifragilisticexpialidocious is long", 80, kLine | DT_WORD_ELLIPSIS,
         Cuts::AnyCharacter},
        {"Chinese title into 150 pixels", kChineseTitle, 150, kLine | DT_WORD_ELLIPSIS,
         Cuts::AnyCharacter},
        {"Chinese title into 61 pixels", kChineseTitle, 61, kLine | DT_WORD_ELLIPSIS,
         Cuts::AnyCharacter},
        {"Chinese title, right-aligned", kChineseTitle, 100, kLine | DT_RIGHT | DT_WORD_ELLIPSIS,
         Cuts::AnyCharacter},
        {"text that fits is left whole", "新浪网 home", 150, kLine | DT_WORD_ELLIPSIS,
         Cuts::AnyCharacter},
        {"too narrow for one character leaves the ellipsis", "新浪网首页", 8,
         kLine | DT_WORD_ELLIPSIS, Cuts::AnyCharacter},
        {"end ellipsis cuts between characters", "abcdeghijklmnopqrstuvwxyz", 90,
         kLine | DT_END_ELLIPSIS, Cuts::AnyCharacter},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect r{4, 2, 4 + c.width, 28};
        // Both canvases have the same size and background, and the rectangle ends at 194 at most,
        // so there is room at the right for text that runs over to show up.
        Canvas drawn(220, 30), wanted(220, 30);
        drawn.dc().draw_text(c.text, r, c.flags);
        const std::string cut = expected_cut(wanted.dc(), c.text, c.width, c.cuts);
        SCOPED_TRACE("expected \"" + cut + "\"");
        // The lone ellipsis is exempt because the 8-pixel case may be too narrow even for it.
        if (cut != kEllipsis) {
            ASSERT_LE(wanted.dc().text_extent(cut).cx, c.width);
        }
        // The expected text fits, so drawing it as it is must give the same
        // pixels: the cut text ends with "…" and never runs past r.
        wanted.dc().draw_text(cut, r, c.flags);
        EXPECT_EQ(first_difference(drawn, wanted), "");
        // Two blank canvases would also be equal; this makes sure that something was drawn at all.
        EXPECT_FALSE(ink_box(drawn, argb(kWhite)).empty());
    }
}

struct AlignCase {
    const char* name;
    unsigned flags;
};

TEST(DcText, AlignmentPlacesTheTextInItsRectangle) {
    const std::string text = "Tarnel 浏览器 Home";
    const Rect r{10, 4, 210, 36};
    const AlignCase cases[] = {
        {"left, top", DT_SINGLELINE | DT_LEFT},
        {"left, vertically centred", kLine | DT_LEFT},
        {"centred", kLine | DT_CENTER},
        {"right", kLine | DT_RIGHT},
        {"centred, top", DT_SINGLELINE | DT_CENTER},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas drawn(240, 40), placed(240, 40);
        drawn.dc().draw_text(text, r, c.flags);
        const Size e = drawn.dc().text_extent(text);
        // Text as large as its rectangle would leave no room to align in, and every alignment
        // would look the same. Both dimensions must be smaller for the placement below to mean
        // anything.
        ASSERT_LT(e.cx, r.width());
        ASSERT_LT(e.cy, r.height());
        // Repeats the placement in whole pixels: text 151 wide in this rectangle of 200 is centred
        // at 10 + 49 / 2 = 34, the half pixel being dropped.
        const int x = (c.flags & DT_CENTER)  ? r.left + (r.width() - e.cx) / 2
                      : (c.flags & DT_RIGHT) ? r.right - e.cx
                                             : r.left;
        const int y = (c.flags & DT_VCENTER) ? r.top + (r.height() - e.cy) / 2 : r.top;
        // Whole-pixel placement: the same as the text drawn at its corner,
        // except for glyph ink left of the corner, which that clips away.
        placed.dc().draw_text(text, {x, y, 240, 40}, DT_SINGLELINE | DT_LEFT);
        // Compares from column x on, because glyph ink that reaches left of the origin is clipped
        // on one canvas and not on the other.
        EXPECT_EQ(first_difference(drawn, placed, x), "");

        // A second check that looks at the ink alone, so a mistake shared by text_extent and
        // draw_text can't hide. The tolerances allow for the empty margins glyphs have within
        // their measured box.
        const Box ink = ink_box(drawn, argb(kWhite));
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.left, r.left);
        EXPECT_LE(ink.right, r.right);
        if (c.flags & DT_CENTER) {
            EXPECT_NEAR((ink.left + ink.right) / 2.0, (r.left + r.right) / 2.0, 2.0);
        } else if (c.flags & DT_RIGHT) {
            EXPECT_GE(ink.right, r.right - 3);
        } else {
            EXPECT_LE(ink.left, r.left + 2);
        }
        if (c.flags & DT_VCENTER) {
            EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (r.top + r.bottom) / 2.0, 4.0);
        } else {
            EXPECT_LE(ink.top, r.top + 5);
        }
    }
}

TEST(DcText, TextIsClippedToItsRectangle) {
    const std::string text = "A long line of text that cannot fit 很长的一行文字放不下";
    const Rect r{40, 8, 120, 24};
    // No ellipsis flag is given, so the text stays whole and has to be clipped. The rectangle is
    // 80 x 16 with free canvas on its four sides, where stray ink from any alignment would be
    // seen.
    for (unsigned align : {DT_LEFT, DT_CENTER, DT_RIGHT}) {
        SCOPED_TRACE("alignment " + std::to_string(align));
        Canvas canvas(200, 40);
        canvas.dc().draw_text(text, r, kLine | align);
        const Box ink = ink_box(canvas, argb(kWhite));
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.left, r.left);
        EXPECT_LE(ink.right, r.right);
        EXPECT_GE(ink.top, r.top);
        EXPECT_LE(ink.bottom, r.bottom);
    }
}

TEST(DcText, LineBreaksBecomeSpaces) {
    // A carriage return followed by a line feed counts as one break and gives one space, not two.
    // The extent is compared along with the pixels, because callers lay out with the measured
    // width before they draw.
    for (const std::string text : {"第一行\n第二行", "第一行\r\n第二行", "第一行\r第二行"}) {
        SCOPED_TRACE(text);
        Canvas drawn(200, 30), spaced(200, 30);
        EXPECT_EQ(drawn.dc().text_extent(text), drawn.dc().text_extent("第一行 第二行"));
        drawn.dc().draw_text(text, {0, 0, 200, 30}, kLine);
        spaced.dc().draw_text("第一行 第二行", {0, 0, 200, 30}, kLine);
        EXPECT_EQ(first_difference(drawn, spaced), "");
    }
}

TEST(DcText, InvalidUtf8IsDrawnWithReplacementCharacters) {
    Canvas drawn(100, 30), replaced(100, 30);
    // Each of the two bad bytes becomes one U+FFFD. The literal is split before the last letter
    // because "c" is a hexadecimal digit and would otherwise be taken into the escape in front of
    // it.
    drawn.dc().draw_text(
        "ab\xFF\xC0"
        "c",
        {0, 0, 100, 30}, kLine);
    replaced.dc().draw_text("ab\uFFFD\uFFFDc", {0, 0, 100, 30}, kLine);
    EXPECT_EQ(first_difference(drawn, replaced), "");
}

TEST(DcText, TextIsDrawnInTheSelectedColour) {
    Canvas canvas(120, 30);
    canvas.dc().set_text_color(RGB(0, 0, 255));
    canvas.dc().draw_text("Tarnel 新浪", {0, 0, 120, 30}, kLine);
    // Set once a pixel is at least about three quarters covered, since red falls from 255 towards
    // 0 as blue covers white. Without it a blank canvas would satisfy the checks in the loop.
    bool dark = false;
    for (int y = 0; y < canvas.device_height(); ++y) {
        for (int x = 0; x < canvas.device_width(); ++x) {
            const std::uint32_t p = canvas.at(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Antialiased edges blend blue with white, nothing else.
            ASSERT_EQ(b, 255) << "at " << x << ", " << y;
            // Covering white with pure blue lowers red and green equally: half covered gives about
            // (128, 128, 255). Subpixel antialiasing would make the two differ and fail here.
            ASSERT_EQ(r, g) << "at " << x << ", " << y;
            dark = dark || r < 64;
        }
    }
    EXPECT_TRUE(dark);
}

struct FontCase {
    Font font;
    // Points become pixels at 96 dpi by 96 / 72: 9 points are 12 pixels, 12 are 16 and 18 are 24.
    // A Chinese character is as wide as the font size.
    int ideograph_pixels;  // the advance of one Chinese character
};

TEST(DcText, FontsResolveToSizesAt96DpiWithChineseGlyphs) {
    const FontCase cases[] = {
        {{"Tahoma", 9, 400}, 12}, {{"MS Shell Dlg", 9, 400}, 12}, {{"No Such Family", 9, 400}, 12},
        {{"Tahoma", 9, 700}, 12}, {{"Tahoma", 12, 400}, 16},      {{"Tahoma", 18, 400}, 24},
    };
    const std::string text = "浏览器首页";
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.font.family + " " + std::to_string(c.font.point_size) + " pt, weight " +
                     std::to_string(c.font.weight));
        Canvas canvas(140, 40);
        canvas.dc().select_font(c.font);
        const Size e = canvas.dc().text_extent(text);
        // Exact on purpose: five characters at 9 points must measure 60 pixels, with no fraction
        // gathered along the line.
        EXPECT_EQ(e.cx, 5 * c.ideograph_pixels);
        EXPECT_GE(e.cy, c.ideograph_pixels);
        EXPECT_LE(e.cy, c.ideograph_pixels * 3 / 2);
        canvas.dc().draw_text(text, {0, 0, 140, 40}, kLine);
        // Every character has glyph pixels in its own cell.
        for (int i = 0; i < 5; ++i) {
            // Text drawn from the left edge puts character i at i times the advance, so at 12
            // pixels the third one fills columns 24 to 35. An empty cell would mean a character
            // without a glyph.
            EXPECT_TRUE(has_ink_in(canvas, argb(kWhite), i * c.ideograph_pixels, 0,
                                   (i + 1) * c.ideograph_pixels, 40))
                << "character " << i;
        }
    }
}

// Names are matched without regard to case, and the dialog names stand for Tahoma. A name that
// merely resembles them, such as "MS Shell Dlg 3", is kept as the first choice.
TEST(DcText, DialogFamiliesAndOthersFallBackToTheSameFonts) {
    // Painted text and the toolkit's controls both ask for this list.
    struct Case {
        const char* family;
        const char* first;
    } cases[] = {
        {"", "Tahoma"},
        {"tahoma", "Tahoma"},
        {"MS Shell Dlg", "Tahoma"},
        {"ms shell dlg 2", "Tahoma"},
        {"MS Shell Dlg 3", "MS Shell Dlg 3"},
        {"Noto Serif", "Noto Serif"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> list = platform::font_families(c.family);
        // Stops the test before the list is indexed from its end, and guarantees that the first
        // entry is not one of the two fallbacks.
        ASSERT_GE(list.size(), 3u) << c.family;
        EXPECT_EQ(list.front(), c.first) << c.family;
        EXPECT_EQ(list[list.size() - 2], "WenQuanYi Micro Hei") << c.family;
        EXPECT_EQ(list.back(), "sans-serif") << c.family;
    }
}

TEST(DcText, WeightAndSizeChangeLatinMetrics) {
    Canvas canvas(10, 10);
    const std::string text = "Tarnel Browser";
    const Size normal = canvas.dc().text_extent(text);
    // A 9-point line of Latin text is 12 pixels high plus the line gap.
    EXPECT_GE(normal.cy, 13);
    EXPECT_LE(normal.cy, 17);
    // Bold is at least as wide and darker: the sans that stands in for the
    // dialog fonts has no bold face of its own, so its bold is the regular
    // face thickened, on the same advances.
    canvas.dc().select_font({"Tahoma", 9, 700});
    EXPECT_GE(canvas.dc().text_extent(text).cx, normal.cx);
    // Adds up how far each pixel is from white. One channel is enough, because black text on white
    // is grey throughout. The sum shows added weight even when the advances, and so the extents,
    // stay equal.
    auto ink = [&](int weight) {
        Canvas c(120, 20);
        c.dc().select_font({"Tahoma", 9, weight});
        c.dc().set_text_color(RGB(0, 0, 0));
        c.dc().draw_text(text, {0, 0, 120, 20}, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        long sum = 0;
        for (int y = 0; y < c.device_height(); ++y) {
            for (int x = 0; x < c.device_width(); ++x) {
                sum += 255 - static_cast<long>(c.at(x, y) & 0xFF);
            }
        }
        return sum;
    };
    // Asks for at least a tenth more ink, so rounding at the glyph edges can't pass for bold. The
    // multiplication comes first to keep the integer division from losing precision.
    EXPECT_GT(ink(700), ink(400) * 11 / 10);
    canvas.dc().select_font({"Tahoma", 18, 400});
    const Size big = canvas.dc().text_extent(text);
    // Doubling the points doubles the width only roughly, as advances may be rounded at each size;
    // a quarter is allowed either way.
    EXPECT_NEAR(static_cast<double>(big.cx) / normal.cx, 2.0, 0.25);
    EXPECT_EQ(canvas.dc().text_extent("").cx, 0);
}

// ---------------------------------------------------------------------------
// Memory contexts and copies.

TEST(DcMemory, MemoryContextIsAnImageAtTheDesktopScale) {
    auto mem = CDC::create_memory(30, 20);
    ASSERT_NE(mem, nullptr);
    cairo_surface_t* target = cairo_get_target(static_cast<cairo_t*>(mem->cairo()));
    ASSERT_EQ(cairo_surface_get_type(target), CAIRO_SURFACE_TYPE_IMAGE);
    EXPECT_EQ(cairo_image_surface_get_format(target), CAIRO_FORMAT_ARGB32);
    // The scale comes from the running environment, so the sizes are computed from it and not
    // fixed at 1.
    const int scale = Window::scale_factor();
    EXPECT_EQ(cairo_image_surface_get_width(target), 30 * scale);
    EXPECT_EQ(cairo_image_surface_get_height(target), 20 * scale);
    // Fills the last logical pixel and reads the last device pixel. At scale 2 that is (59, 39) on
    // a surface of 60 x 40, which shows that both the size and the scaling are in effect.
    mem->fill_solid_rect({29, 19, 30, 20}, kRed);
    EXPECT_EQ(pixel_of(target, 30 * scale - 1, 20 * scale - 1), argb(kRed));
}

TEST(DcMemory, ImpossibleSizesGiveNoContext) {
    // At 4 bytes a pixel this would take 40 billion bytes, and each side is beyond what a cairo
    // image surface accepts. A caller has to be ready for nullptr, whereas the empty size below
    // does give a context.
    EXPECT_EQ(CDC::create_memory(100000, 100000), nullptr);
    EXPECT_NE(CDC::create_memory(0, 0), nullptr);
}

TEST(DcMemory, BitBltCopiesARegionReplacingWhatWasThere) {
    auto mem = CDC::create_memory(20, 10);
    ASSERT_NE(mem, nullptr);
    // The canvas is made at the memory context's scale, so device pixels correspond one to one and
    // the copy can be checked exactly.
    const int ms = Window::scale_factor();
    // Left half red, right half blue, the bottom row left transparent.
    mem->fill_solid_rect({0, 0, 10, 9}, kRed);
    mem->fill_solid_rect({10, 0, 20, 9}, kBlue);
    Canvas canvas(30, 20, ms);
    // Copies 6 x 5 from (8, 5) to (5, 3). The source area is chosen to take in columns of both
    // colours and, with row 9, the transparent bottom row.
    canvas.dc().bit_blt(5, 3, 6, 5, *mem, 8, 5);
    for (int y = 0; y < canvas.device_height(); ++y) {
        for (int x = 0; x < canvas.device_width(); ++x) {
            const int lx = x / ms, ly = y / ms;
            std::uint32_t want = argb(kWhite);
            if (lx >= 5 && lx < 11 && ly >= 3 && ly < 8) {
                const int sx = lx - 5 + 8, sy = ly - 3 + 5;
                // Target (6, 3) comes from source (9, 5), red; (7, 3) from (10, 5), blue; (5, 7)
                // from (8, 9), transparent. That last one must wipe out the white beneath it,
                // which blending would leave in place.
                want = sy >= 9 ? kTransparent : argb(sx < 10 ? kRed : kBlue);
            }
            ASSERT_EQ(canvas.at(x, y), want) << "at " << x << ", " << y;
        }
    }
}

TEST(DcMemory, BitBltBetweenScale2TargetsCopiesDevicePixels) {
    Canvas source(10, 10, 2), target(10, 10, 2, std::nullopt);
    // A pattern only device pixels can hold: a half-pixel checkerboard.
    cairo_t* cr = source.cr();
    // The context is shared with the canvas's CDC, so the changed matrix has to be undone before
    // bit_blt uses it as a source.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // The surface's device scale of 2 still applies after the matrix is reset, so half a unit is
    // one device pixel and the squares below can be counted in those.
    cairo_scale(cr, 0.5, 0.5);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            if ((x + y) % 2) {
                cairo_rectangle(cr, x, y, 1, 1);
            }
        }
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    cairo_restore(cr);
    target.dc().bit_blt(1, 2, 6, 5, source.dc(), 3, 4);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 2 && x < 14 && y >= 4 && y < 14;
            // The logical offsets (1, 2) and (3, 4) are doubled to device pixels, (2, 4) and (6,
            // 8). A copy that went through logical pixels would mix black and white squares into
            // grey and fail.
            const std::uint32_t want = inside ? source.at(x - 2 + 6, y - 4 + 8) : kTransparent;
            ASSERT_EQ(target.at(x, y), want) << "at " << x << ", " << y;
        }
    }
}

TEST(DcMemory, BitBltWithinOneSurfaceCopiesTheOriginal) {
    Canvas canvas(16, 4);
    const Color stripes[] = {kRed, kBlue, kGreen, kWhite};
    for (int x = 0; x < 16; ++x) {
        canvas.dc().fill_solid_rect({x, 0, x + 1, 4}, stripes[x % 4]);
    }
    // Source and target overlap, shifted by one column. Copying column by column in place would
    // read what it had just written and spread the red of column 0 over the whole width.
    canvas.dc().bit_blt(1, 0, 15, 4, canvas.dc(), 0, 0);
    // Column 0 lies outside the target area and has to keep its colour.
    EXPECT_EQ(canvas.at(0, 1), argb(kRed));
    for (int x = 1; x < 16; ++x) {
        EXPECT_EQ(canvas.at(x, 1), argb(stripes[(x - 1) % 4])) << "at " << x;
    }
}

TEST(DcMemory, WrappedContextIsLeftAsItWas) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
    cairo_t* cr = cairo_create(surface);
    // A source colour and line width unlike cairo's defaults, so that a CDC which merely reset the
    // state would be caught as well.
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_set_line_width(cr, 7);
    {
        // The inner block ends the CDC's life before the checks, which look at what it leaves
        // behind once destroyed. The calls use fills, lines, clipping and images, each of which
        // changes some state of the context.
        CDC dc(cr);
        dc.fill_solid_rect({0, 0, 5, 5}, kRed);
        dc.rectangle({5, 5, 15, 15}, kBlue, &kRed);
        dc.line(0, 18, 30, 18, kBlue);
        dc.draw_text("新浪 clipped", {2, 2, 12, 12}, kLine | DT_WORD_ELLIPSIS);
        dc.draw_bitmap(resources::kImages[0].id, 0, 0);
    }
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    // One reference is the test's own: a CDC that took another must have given it back.
    EXPECT_EQ(cairo_get_reference_count(cr), 1u);
    EXPECT_EQ(cairo_get_line_width(cr), 7);
    double r = -1, g = -1, b = -1, a = -1;
    ASSERT_EQ(cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(g, 1);
    EXPECT_EQ(r, 0);
    double x1, y1, x2, y2;
    // With no clip left behind the extents are the whole 40 x 20 surface. The clipped text above
    // would otherwise have narrowed them to 10 x 10 or less.
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x2 - x1, 40);
    EXPECT_EQ(y2 - y1, 20);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// ---------------------------------------------------------------------------
// Image files (site icons).

void put_le(std::string& b, unsigned v, int n) {
    // Appends the n lowest bytes of v, least significant first, the order ICO and BMP fields use.
    // put_le(b, 40, 4) adds 28 00 00 00 in hexadecimal; higher bytes that don't fit in n are
    // dropped.
    for (int i = 0; i < n; ++i) {
        b += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// A 32-bit bottom-up device-independent bitmap of one colour, as an icon
// frame holds it (twice the height, the second half being the AND mask).
std::string icon_frame(int side, Color c) {
    std::string b;
    // The header is 40 bytes long, this size field included: three fields of 4, two of 2 and the
    // 24 zeros that follow.
    put_le(b, 40, 4);
    put_le(b, side, 4);
    put_le(b, 2 * side, 4);
    put_le(b, 1, 2);
    put_le(b, 32, 2);
    b.append(24, '\0');
    for (int i = 0; i < side * side; ++i) {
        // Little-endian order turns 0xAARRGGBB into blue, green, red, alpha, as 32-bit bitmaps
        // store it. With a single colour the order of the rows makes no difference.
        put_le(b, argb(c), 4);
    }
    // The mask has one bit per pixel, in rows rounded up to 4 bytes. For side 16 that is 4 * 16 =
    // 64 bytes, which brings the whole frame to 40 + 1024 + 64 = 1128.
    b.append(static_cast<std::size_t>((side + 31) / 32 * 4 * side), '\0');
    return b;
}

struct Frame {
    int side;
    Color colour;
};

std::string ico_file(const std::vector<Frame>& frames) {
    std::string head, data;
    put_le(head, 0, 2);
    put_le(head, 1, 2);
    put_le(head, static_cast<unsigned>(frames.size()), 2);
    // Frame data begins after the 6-byte header and one 16-byte entry per frame. With frames of 16
    // and 32 the first lies at 38 and the second at 38 + 1128 = 1166.
    unsigned at = 6 + 16 * static_cast<unsigned>(frames.size());
    for (const Frame& f : frames) {
        const std::string bits = icon_frame(f.side, f.colour);
        // Width and height take one byte each, so sides have to stay below 256.
        head += static_cast<char>(f.side);
        head += static_cast<char>(f.side);
        head += std::string("\0\0", 2);
        put_le(head, 1, 2);
        put_le(head, 32, 2);
        // The size sits 8 bytes into an entry and the offset 12. The IconFrames tests overwrite
        // these fields at positions such as 6 + 8 and 6 + 16 + 8, so the layout must not shift.
        put_le(head, static_cast<unsigned>(bits.size()), 4);
        put_le(head, at, 4);
        at += static_cast<unsigned>(bits.size());
        data += bits;
    }
    return head + data;
}

std::string bmp_file(int side, Color c) {
    // Rows of 3-byte pixels are rounded up to a multiple of 4; side 16 needs 48 bytes and no
    // padding.
    const int row = (side * 3 + 3) / 4 * 4;
    std::string b = "BM";
    put_le(b, 54 + row * side, 4);
    put_le(b, 0, 4);
    // The pixels start after the 14-byte file header and the 40-byte info header.
    put_le(b, 54, 4);
    put_le(b, 40, 4);
    put_le(b, side, 4);
    put_le(b, side, 4);
    put_le(b, 1, 2);
    put_le(b, 24, 2);
    b.append(24, '\0');
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            b += static_cast<char>(c.b);
            b += static_cast<char>(c.g);
            b += static_cast<char>(c.r);
        }
        b.append(row - side * 3, '\0');
    }
    return b;
}

// Cairo calls this once for each piece of the PNG it produces, so the bytes have to be appended
// and not assigned. `closure` is the string that png_file passes.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string png_file(int width, int height, Color c) {
    SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_t* cr = cairo_create(s.get());
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string bytes;
    cairo_surface_write_to_png_stream(s.get(), append_bytes, &bytes);
    return bytes;
}

// The smallest GIF: one transparent pixel.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00\x21\xf9\x04\x01\x00\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
    43);

class DcImageFile : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = folder_.path();
        // A fatal failure in SetUp keeps the test body from running, so no test writes to a path
        // built from an empty folder name.
        ASSERT_FALSE(dir_.empty());
    }

    // Returns the path so that a call can be nested in Image::load_file. A failed write is
    // recorded as a test failure and the path is still returned.
    std::string put(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        EXPECT_TRUE(test_support::write_bytes(path, bytes));
        return path;
    }

    test_support::TestFolder folder_{"icons"};
    std::string dir_;
};

TEST_F(DcImageFile, FilesThatAreNoUsableImageGiveNothing) {
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    const std::string png = png_file(16, 16, kRed);
    // The directory takes 38 bytes and 100 more are kept. The first frame would need 1128 bytes,
    // and the second would start at 1166 in a file of 138.
    std::string bad_directory = ico_file({{16, kRed}, {32, kBlue}});
    bad_directory.resize(6 + 32 + 100);  // both frames run past the end
    struct Bad {
        const char* name;
        std::string bytes;
    };
    const Bad cases[] = {
        {"empty.ico", ""},
        {"noise.ico", noise},
        {"favicon.ico",
         "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
         "<body><h1>Not Found</h1></body></html>\n"},
        {"truncated.png", png.substr(0, png.size() / 2)},
        {"header-only.png", png.substr(0, 8)},
        {"truncated.ico", bad_directory},
        {"icon-header-only.ico", std::string("\0\0\1\0\1\0", 6)},
        // Past the size limits: a very wide image, and a file of many MiB.
        {"wide.png", png_file(2000, 1, kRed)},
        {"padded.png", png + std::string(5 << 20, '\0')},
        // Formats the loader knows but site icons are not taken in.
        {"icon.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
         "<rect width=\"16\" height=\"16\" fill=\"red\"/></svg>"},
        {"icon.xpm",
         "/* XPM */\nstatic char * x[] = {\n\"2 2 1 1\",\n\"a c #FF0000\",\n\"aa\",\n\"aa\"};\n"},
        {"icon.pnm", "P3\n2 2\n255\n255 0 0 255 0 0 255 0 0 255 0 0\n"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image::load_file(put(c.name, c.bytes), 16), nullptr);
    }
    // A path without a file, a folder in place of a file, and a size of zero for bytes that decode
    // well at 16: each has to end in nullptr.
    EXPECT_EQ(Image::load_file(dir_ + "/missing.ico", 16), nullptr);
    EXPECT_EQ(Image::load_file(dir_, 16), nullptr);
    EXPECT_EQ(Image::load_file(put("fine.png", png), 0), nullptr);
}

// The image loader's format modules that are mapped into this process, by
// name ("ico", "svg" …); the most common formats are built into the loader.
std::set<std::string> mapped_image_modules() {
    // The kernel lists one line per mapped segment, so the same library turns up several times;
    // the set reduces that to one name.
    std::set<std::string> names;
    std::ifstream maps("/proc/self/maps");
    const std::string prefix = "libpixbufloader-";
    for (std::string line; std::getline(maps, line);) {
        const auto at = line.find(prefix);
        const auto end = line.rfind(".so");
        if (at != std::string::npos && end != std::string::npos && end > at) {
            // Takes what stands between the prefix and the extension: "libpixbufloader-ico.so"
            // gives "ico".
            names.insert(line.substr(at + prefix.size(), end - at - prefix.size()));
        }
    }
    return names;
}

std::string test_icon(const std::string& name) {
    return test_support::data_file("icons/" + name);
}

TEST_F(DcImageFile, OnlyTheModuleOfTheFormatItsFirstBytesNameSeesAFile) {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
        "<rect width=\"16\" height=\"16\" fill=\"red\"/></svg>";
    struct Hostile {
        const char* name;
        std::string bytes;
        const char* module;  // the one the loader's own sniffing would open
    };
    const Hostile hostile[] = {
        {"icon.svg", svg, "svg"},
        {"icon.tiff", test_icon("red2.tiff"), "tiff"},
        {"icon.xpm",
         "/* XPM */\nstatic char * x[] = {\n\"2 2 1 1\",\n\"a c #FF0000\",\n\"aa\",\n\"aa\"};\n",
         "xpm"},
        {"icon.pnm", "P3\n2 2\n255\n255 0 0 255 0 0 255 0 0 255 0 0\n", "pnm"},
        {"icon.xbm",
         "#define x_width 2\n#define x_height 2\nstatic char x_bits[] = {0x00, 0x00};\n", "xbm"},
    };
    for (const Hostile& h : hostile) {
        SCOPED_TRACE(h.name);
        // A module may stay mapped once it is loaded, so one brought in earlier by the same
        // process would make the check after the load meaningless. The test stops here in that
        // case.
        ASSERT_EQ(mapped_image_modules().count(h.module), 0u) << "mapped before the test";
        EXPECT_EQ(Image::load_file(put(h.name, h.bytes), 16), nullptr);
        // A null image alone would not show this: the module could have been opened, have read the
        // bytes and then failed.
        EXPECT_EQ(mapped_image_modules().count(h.module), 0u);
    }

    // Allowed formats load whatever the file is called; those with a
    // module of their own show it in the map, so the check above can see one.
    struct Allowed {
        const char* name;
        std::string bytes;
        const char* module;  // nullptr: built into the loader
    };
    const Allowed allowed[] = {
        {"icon.ico", ico_file({{16, kBlue}}), "ico"},
        {"gif-named.ico", kGif, "gif"},
        {"icon.bmp", bmp_file(16, kGreen), "bmp"},
        {"icon.png", png_file(16, 16, kRed), nullptr},
        {"icon.jpg", test_icon("green2.jpg"), nullptr},
    };
    for (const Allowed& a : allowed) {
        SCOPED_TRACE(a.name);
        EXPECT_NE(Image::load_file(put(a.name, a.bytes), 16), nullptr);
        if (a.module) {
            // Shows that mapped_image_modules can see a module that has been loaded, without which
            // the zero counts above would prove little.
            EXPECT_EQ(mapped_image_modules().count(a.module), 1u);
        }
    }
    // An allowed start does not let another format's body through.
    EXPECT_EQ(Image::load_file(put("disguised.png", "\x89PNG\r\n\x1a\n" + svg), 16), nullptr);
    EXPECT_EQ(mapped_image_modules().count("svg"), 0u);
}

TEST_F(DcImageFile, ImagesAreScaledToTheSizeFromTheClosestFrame) {
    // The frames are listed out of order and each has its own colour, so the pixel drawn tells
    // which frame was picked, and that its place in the file didn't decide it.
    const std::string three_frames = ico_file({{32, kBlue}, {16, kRed}, {48, kGreen}});
    struct Good {
        const char* name;
        std::string bytes;
        int size;
        std::optional<Color> colour;  // of the middle pixel
    };
    // An exact frame wins. Otherwise the next larger one is scaled down, so 20 takes the blue 32;
    // if none is large enough the largest is scaled up, so 64 takes the green 48.
    const Good cases[] = {
        {"small.png", png_file(16, 16, kRed), 16, kRed},
        {"large.png", png_file(48, 48, kGreen), 16, kGreen},
        {"wide.png", png_file(32, 16, kBlue), 16, kBlue},
        {"one.ico", ico_file({{16, kBlue}}), 16, kBlue},
        {"exact16.ico", three_frames, 16, kRed},
        {"exact32.ico", three_frames, 32, kBlue},
        {"above20.ico", three_frames, 20, kBlue},
        {"largest.ico", three_frames, 64, kGreen},
        {"icon.bmp", bmp_file(16, kGreen), 16, kGreen},
        {"pixel.gif", kGif, 16, std::nullopt},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.size));
        auto image = Image::load_file(put(c.name, c.bytes), c.size);
        ASSERT_NE(image, nullptr);
        // The result is a square of the size asked for whatever the shape of the source, the 32 x
        // 16 image included.
        EXPECT_EQ(image->width(), c.size);
        EXPECT_EQ(image->height(), c.size);
        if (c.colour) {
            Canvas canvas(c.size, c.size, 1, std::nullopt);
            canvas.dc().draw_image(*image, 0, 0, c.size, c.size);
            EXPECT_EQ(hex(canvas.at(c.size / 2, c.size / 2)), hex(argb(*c.colour)));
        }
    }
}

// A directory that places its frames far past the end of a small file made
// the loader spend seconds and much memory before failing; such a file has
// nothing to decode and reaches no loader.
TEST(IconFrames, ADirectoryWithoutAFrameInTheFileGivesNothing) {
    std::string far = ico_file({{16, kRed}, {32, kBlue}});
    // Bytes 12 to 15 of the first entry are the frame's offset, little-endian: 0x490D0000 is
    // 1,225,588,736. The second entry keeps its offset but claims 0x00FFFFFF bytes, about 16
    // million.
    far.replace(6 + 12, 4, std::string("\x00\x00\x0d\x49", 4));      // at 1.2 GB
    far.replace(6 + 16 + 8, 4, std::string("\xff\xff\xff\x00", 4));  // longer than the file
    std::string empty_frame = ico_file({{16, kRed}});
    empty_frame.replace(6 + 8, 4, std::string(4, '\0'));
    std::string cursor = ico_file({{16, kRed}});
    // Byte 2 holds the type, 1 for an icon and 2 for a cursor. The rest of the directory is read
    // the same way.
    cursor[2] = 2;
    std::string far_cursor = cursor;
    far_cursor.replace(6 + 12, 4, std::string("\x00\x00\x0d\x49", 4));
    struct Case {
        const char* name;
        std::string bytes;
        bool decodable;
    };
    const Case cases[] = {
        {"frames past the end", far, false},
        {"a frame of no bytes", empty_frame, false},
        {"no frames", std::string("\0\0\1\0\0\0", 6), false},
        {"directory cut short", ico_file({{16, kRed}, {32, kBlue}}).substr(0, 6 + 20), false},
        {"cursor past the end", far_cursor, false},
        {"one frame", ico_file({{16, kRed}}), true},
        {"cursor", cursor, true},
        {"not an icon", "GIF89a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty string means that no frame lies within the file. Bytes that aren't an icon at
        // all come back unchanged, as do files with one whole frame, and are left for the later
        // steps to judge.
        const std::string picked = platform::best_icon_frame(c.bytes, 16);
        if (c.decodable) {
            EXPECT_EQ(picked, c.bytes);
        } else {
            EXPECT_EQ(picked, "");
        }
    }

    // Beside a whole frame, one placed past the end reaches no loader
    // either, in an icon or a cursor (which made the loader ask for 2 GB).
    for (const char type : {'\1', '\2'}) {
        SCOPED_TRACE(int(type));
        std::string mixed = ico_file({{16, kRed}, {32, kBlue}});
        mixed[2] = type;
        // Puts the 16-pixel frame at 0x7C008000, about 2 GB, and leaves the 32-pixel one whole.
        // Although 16 is asked for, the 32 must be chosen.
        mixed.replace(6 + 12, 4, std::string("\x00\x80\x00\x7c", 4));
        // The result is a file of its own with one entry: the count becomes 1 and the offset 22 in
        // place of 1166, while the type byte is carried over.
        std::string whole = ico_file({{32, kBlue}});
        whole[2] = type;
        EXPECT_EQ(platform::best_icon_frame(mixed, 16), whole);
    }
}

// A frame whose bitmap header claims more rows than it holds made the loader
// allocate for all of them; such a frame goes to no loader.
TEST(IconFrames, AFrameClaimingMoreThanItHoldsGoesToNoLoader) {
    const std::string one = ico_file({{16, kRed}});
    // In a file with one frame its bitmap header begins right after the directory, at byte 22.
    // Offsets added to this are positions within that header.
    constexpr std::size_t kInfoAt = 6 + 16;
    // Replaces bytes one for one, so the file keeps its length and the directory stays true; only
    // the changed header field can alter the outcome.
    auto with = [&](std::size_t at, const std::string& value) {
        std::string b = one;
        b.replace(at, value.size(), value);
        return b;
    };
    std::string png = one.substr(0, kInfoAt) + std::string("\x89PNG\r\n\x1a\n", 8);
    // The frame is now just the 8-byte PNG signature, so the directory's size field is set to 8 to
    // agree with it.
    png.replace(6 + 8, 4, std::string("\x08\0\0\0", 4));
    const struct {
        const char* name;
        std::string bytes;
        bool within;
    } cases[] = {
        {"a whole frame", one, true},
        {"a PNG frame", png, true},
        {"half a million rows", with(kInfoAt + 8, std::string("\0\0\x08\0", 4)), false},
        {"no width", with(kInfoAt + 4, std::string(4, '\0')), false},
        {"a header longer than the frame", with(kInfoAt, std::string("\0\x10\0\0", 4)), false},
        {"a depth of 64", with(kInfoAt + 14, std::string("\x40\0", 2)), false},
        {"two frames", ico_file({{16, kRed}, {32, kBlue}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::icon_frame_within(c.bytes), c.within);
    }
}

// A bitmap whose headers claim gigabytes made its loader allocate them.
TEST(IconFrames, ABitmapWhoseHeadersRunPastItsEndGoesToNoLoader) {
    std::string claims = bmp_file(16, kRed);
    // Bytes 10 to 13 give the start of the pixels and 14 to 17 the size of the info header; both
    // become 0xDCDCDCDC, about 3.7 billion.
    claims.replace(10, 8, std::string(8, '\xdc'));  // pixels and info header at 3.7 GB
    // Keeps the 14-byte file header and half of the 40-byte info header, so the fields that would
    // be checked aren't all there. "BM" alone is the extreme of the same case.
    std::string short_info = bmp_file(16, kRed).substr(0, 14 + 20);
    EXPECT_EQ(platform::icon_format(claims), nullptr);
    EXPECT_EQ(platform::icon_format(short_info), nullptr);
    EXPECT_EQ(platform::icon_format("BM"), nullptr);
    // The unaltered file is recognised, so the refusals above come from the changed bytes and not
    // from the way bmp_file builds them.
    EXPECT_STREQ(platform::icon_format(bmp_file(16, kRed)), "bmp");
}

TEST_F(DcImageFile, DrawImageScalesIntoItsRectangleOnly) {
    auto image = Image::load_file(put("icon.png", png_file(16, 16, kRed)), 16);
    ASSERT_NE(image, nullptr);
    Canvas canvas(40, 40, 1, std::nullopt);
    // The last two numbers are a width and a height, not a corner: the ink must end at 4 + 24 = 28
    // and 6 + 8 = 14. The square image is stretched to fill the area and doesn't keep its shape.
    canvas.dc().draw_image(*image, 4, 6, 24, 8);
    const Box ink = ink_box(canvas, kTransparent);
    EXPECT_EQ(ink.left, 4);
    EXPECT_EQ(ink.top, 6);
    EXPECT_EQ(ink.right, 28);
    EXPECT_EQ(ink.bottom, 14);
    // Scaling a single colour must not change it; the middle is read because it lies away from
    // edges that filtering could soften.
    EXPECT_EQ(canvas.at(16, 10), argb(kRed));
}

}  // namespace
