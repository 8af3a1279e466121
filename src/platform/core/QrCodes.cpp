/*
 * Turns text into a grid of dark and light modules, and grey pictures into the texts and positions
 * of the codes in them. Both directions copy what they need out of the library's objects and free
 * those before returning, so results own their memory. A caller can pass what read_qr_codes
 * returns to nearest_symbol to pick the code at a point.
 */
#include "platform/core/QrCodes.h"

#include <qrencode.h>
#include <zbar.h>

#include <cstring>
#include <limits>

#include "platform/core/Text.h"

namespace platform {

// zbar's header puts its C interface in a namespace of its own in C++.
using namespace zbar;

std::optional<QrCode> encode_qr(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // Data, not a C string: a NUL in the text is encoded too.
    QRcode* code =
        QRcode_encodeData(static_cast<int>(text.size()),
                          reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M);
    if (!code) {
        return std::nullopt;
    }
    QrCode out;
    out.size = code->width;
    out.dark.resize(static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width));
    for (std::size_t i = 0; i < out.dark.size(); ++i) {
        // Only the lowest bit is the colour; the higher bits tell what part of the code a module
        // belongs to.
        out.dark[i] = (code->data[i] & 1) != 0;
    }
    QRcode_free(code);
    return out;
}

std::vector<QrSymbol> read_qr_codes(const std::uint8_t* grey, int width, int height, int stride) {
    std::vector<QrSymbol> found;
    if (!grey || width <= 0 || height <= 0 || stride < width) {
        return found;
    }
    // zbar wants the rows packed.
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(width) *
                                     static_cast<std::size_t>(height));
    // With width 3 and stride 4, row 1 starts at byte 4 of the picture and at byte 3 of the copy.
    for (int y = 0; y < height; ++y) {
        std::memcpy(&packed[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)],
                    grey + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<std::size_t>(width));
    }
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // Every kind of symbol is switched off first, so that only QR codes are looked for.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // The image borrows the pixels and has no cleanup handler, so `packed` must outlive it.
    zbar_image_set_data(image, packed.data(), packed.size(), nullptr);
    if (zbar_scan_image(scanner, image) > 0) {
        for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s)) {
            if (zbar_symbol_get_type(s) != ZBAR_QRCODE) {
                continue;
            }
            QrSymbol symbol;
            symbol.text = utf8_sanitize(
                std::string_view(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s)));
            const unsigned corners = zbar_symbol_get_loc_size(s);
            long sx = 0, sy = 0;
            for (unsigned i = 0; i < corners; ++i) {
                sx += zbar_symbol_get_loc_x(s, i);
                sy += zbar_symbol_get_loc_y(s, i);
            }
            // Corners at 10, 10, 50 and 50 give 120 / 4 = 30. A symbol without points keeps (0,
            // 0), and nothing is divided by zero.
            if (corners) {
                symbol.x = static_cast<int>(sx / corners);
                symbol.y = static_cast<int>(sy / corners);
            }
            found.push_back(std::move(symbol));
        }
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

std::optional<QrSymbol> nearest_symbol(const std::vector<QrSymbol>& symbols, int x, int y) {
    const QrSymbol* best = nullptr;
    long long best_distance = std::numeric_limits<long long>::max();
    for (const QrSymbol& s : symbols) {
        const long long dx = s.x - x, dy = s.y - y;
        // Squared distances order the same as real ones. On a tie the first symbol stays.
        if (dx * dx + dy * dy < best_distance) {
            best_distance = dx * dx + dy * dy;
            best = &s;
        }
    }
    return best ? std::optional<QrSymbol>(*best) : std::nullopt;
}

}  // namespace platform
