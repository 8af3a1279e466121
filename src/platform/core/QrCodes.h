#pragma once
// QR codes: a text drawn as one (libqrencode), and the codes read out of a
// picture (zbar), such as the visible part of a page.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The modules of a code, `size` x `size`, row by row; true is dark.
struct QrCode {
    int size = 0;
    std::vector<bool> dark;
    bool at(int x, int y) const { return dark[static_cast<std::size_t>(y * size + x)]; }
};

// `text` as a code with medium error correction; nothing for an empty
// text or one longer than a code holds.
std::optional<QrCode> encode_qr(std::string_view text);

// A code found in a picture: its text, and the middle of where it lies.
struct QrSymbol {
    std::string text;
    int x = 0;
    int y = 0;
};

// Every QR code in a grey picture (one byte a pixel, `stride` bytes a row),
// in the order found; its text as the code holds it, in UTF-8 when the
// code's bytes are not (zbar's own reading of GB and Shift_JIS codes).
std::vector<QrSymbol> read_qr_codes(const std::uint8_t* grey, int width, int height, int stride);

// The one of `symbols` nearest to (x, y), or nothing when there are none.
std::optional<QrSymbol> nearest_symbol(const std::vector<QrSymbol>& symbols, int x, int y);

}  // namespace platform
