// Decoding of image files that are not the program's own (site icons): the
// format is told by the first bytes, an icon's best frame is picked, and
// oversized files and images are refused before they are decoded.
#include "platform/window/ImageDecoding.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Files.h"
#include "platform/window/DcNative.h"

namespace platform {

namespace {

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

constexpr std::string_view kPngMagic("\x89PNG\r\n\x1a\n", 8);

// Whether an icon directory's entry `entry` places a frame of some bytes
// wholly within the file; its length and place go to the outputs.
bool entry_within(const std::string& bytes, std::size_t entry, std::size_t& length,
                  std::size_t& at) {
    length = read_le(bytes, entry + 8, 4);
    at = read_le(bytes, entry + 12, 4);
    return length != 0 && at <= bytes.size() && length <= bytes.size() - at;
}

// The bitmap loader sizes its buffer by what the headers claim: the info
// header's length and the offset of the pixels. A claim past the end of
// the file is never true and cost it gigabytes; such a file goes nowhere.
bool bitmap_headers_within(const std::string& bytes) {
    constexpr std::size_t kFileHeader = 14;
    if (bytes.size() < kFileHeader + 4) {
        return false;
    }
    const std::size_t info = read_le(bytes, kFileHeader, 4), pixels = read_le(bytes, 10, 4);
    return info <= bytes.size() - kFileHeader && pixels <= bytes.size();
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
    if (!format || (std::string_view(format) == "ico" && !icon_frame_within(bytes))) {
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

std::string best_icon_frame(const std::string& bytes, int size) {
    constexpr std::size_t kHeader = 6, kEntry = 16;
    const unsigned type = bytes.size() < kHeader ? 0 : read_le(bytes, 2, 2);
    if (bytes.size() < kHeader || read_le(bytes, 0, 2) != 0 || (type != 1 && type != 2)) {
        return bytes;
    }
    // The loader believes the directory: a frame it places far past the end
    // of a small file costs it seconds and much memory before it fails. A
    // directory that is cut short or has no frame within the file holds
    // nothing to decode, so no loader gets to see it.
    const std::size_t count = read_le(bytes, 4, 2);
    if (count == 0 || bytes.size() < kHeader + count * kEntry) {
        return {};
    }
    std::size_t best = count;
    int best_side = 0;
    unsigned best_depth = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = kHeader + i * kEntry;
        const int side = bytes[e] == 0 ? 256 : static_cast<unsigned char>(bytes[e]);
        // A cursor's entry holds its hot spot there instead.
        const unsigned depth = type == 1 ? read_le(bytes, e + 6, 2) : 0;
        std::size_t length = 0, at = 0;
        if (!entry_within(bytes, e, length, at)) {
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
        return {};
    }
    // Only the frame picked reaches the loader: it would also believe the
    // entries that point outside the file.
    if (count == 1) {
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

bool icon_frame_within(const std::string& bytes) {
    constexpr std::size_t kHeader = 6, kEntry = 16, kInfo = 40;
    if (bytes.size() < kHeader + kEntry || read_le(bytes, 4, 2) != 1) {
        return false;
    }
    std::size_t length = 0, at = 0;
    if (!entry_within(bytes, kHeader, length, at)) {
        return false;
    }
    if (std::string_view(bytes).substr(at, kPngMagic.size()) == kPngMagic) {
        return true;
    }
    if (length < kInfo) {
        return false;
    }
    // The height counts the colour rows and the mask's rows together.
    const std::size_t info = read_le(bytes, at, 4);
    const auto width = static_cast<std::int32_t>(read_le(bytes, at + 4, 4));
    const auto height = static_cast<std::int32_t>(read_le(bytes, at + 8, 4));
    const unsigned depth = read_le(bytes, at + 14, 2);
    if (info < kInfo || info > length || width <= 0 || width > kMaxImageSide || height <= 0 ||
        height > 2 * kMaxImageSide || depth == 0 || depth > 32) {
        return false;
    }
    // Rows are padded to four bytes.
    const std::size_t row = (static_cast<std::size_t>(width) * depth + 31) / 32 * 4;
    return row * static_cast<std::size_t>(height / 2) <= length - info;
}

// A file from the web never reaches any other of the loader's modules (and
// their bugs), as the loader's own sniffing would let it.
const char* icon_format(const std::string& bytes) {
    struct Magic {
        std::string_view start;
        const char* format;
    };
    static constexpr Magic kMagic[] = {
        {kPngMagic, "png"},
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
            return std::string_view(m.format) == "bmp" && !bitmap_headers_within(bytes) ? nullptr
                                                                                        : m.format;
        }
    }
    return nullptr;
}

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

}  // namespace platform
