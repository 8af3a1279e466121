// Site icon files as any server sends them: the format told by the first
// bytes, the frame picked out of an icon file's directory, and the decoded
// image. The picked frame is a one-frame icon file holding one of the
// directory's frames, the nearest to the size drawn; the format stays the
// one the first bytes told; an image comes out at the size asked or not at
// all.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/window/Dc.h"
#include "platform/window/ImageDecoding.h"
#include "tests/fuzz/FuzzHome.h"

namespace {

unsigned le(const std::string& b, std::size_t at, int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) {
        v |= static_cast<unsigned>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    }
    return v;
}

void check_frame(const std::string& bytes, int size) {
    constexpr std::size_t kHeader = 6, kEntry = 16;
    const std::string one = platform::best_icon_frame(bytes, size);
    const char* before = platform::icon_format(bytes);
    if (one.empty() && !bytes.empty()) {
        // Refused: an icon or cursor file with no whole frame in it.
        fuzz::check(before && std::strcmp(before, "ico") == 0, "a file other than an icon refused");
        const std::size_t count = le(bytes, 4, 2);
        for (std::size_t i = 0; bytes.size() >= kHeader + count * kEntry && i < count; ++i) {
            const std::size_t e = kHeader + i * kEntry;
            const std::size_t length = le(bytes, e + 8, 4), at = le(bytes, e + 12, 4);
            fuzz::check(length == 0 || at > bytes.size() || length > bytes.size() - at,
                        "an icon with a whole frame refused");
        }
        return;
    }
    const char* after = platform::icon_format(one);
    fuzz::check(
        (before == nullptr) == (after == nullptr) && (!before || std::strcmp(before, after) == 0),
        "picking a frame changed the format");
    if (one == bytes) {
        return;
    }
    fuzz::check(one.size() >= kHeader + kEntry && one.compare(0, 4, bytes, 0, 4) == 0 &&
                    le(one, 4, 2) == 1 && le(one, 18, 4) == kHeader + kEntry &&
                    le(one, 14, 4) == one.size() - kHeader - kEntry,
                "a picked frame is not a one-frame icon file");
    const std::size_t count = le(bytes, 4, 2);
    fuzz::check(bytes.size() >= kHeader + count * kEntry, "a frame picked from a torn directory");
    bool found = false;
    int chosen_side = 0;
    int best_above = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = kHeader + i * kEntry;
        const std::size_t length = le(bytes, e + 8, 4), at = le(bytes, e + 12, 4);
        if (length == 0 || at > bytes.size() || length > bytes.size() - at) {
            continue;
        }
        const int side = bytes[e] == 0 ? 256 : static_cast<unsigned char>(bytes[e]);
        if (side >= size && (best_above == 0 || side < best_above)) {
            best_above = side;
        }
        if (!found && one.compare(kHeader, 12, bytes, e, 12) == 0 &&
            one.compare(kHeader + kEntry, std::string::npos, bytes, at, length) == 0) {
            found = true;
            chosen_side = side;
        }
    }
    fuzz::check(found, "a picked frame is none of the directory's");
    fuzz::check(best_above == 0 || chosen_side == best_above,
                "a frame other than the nearest one at least as big was picked");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    static const std::string file = fuzz::home() + "/icon";
    for (int side : {16, 32, 48}) {
        check_frame(bytes, side);
    }
    fuzz::put_file(file, bytes);
    const std::unique_ptr<platform::Image> image = platform::Image::load_file(file, 16);
    if (image) {
        fuzz::check(platform::icon_format(bytes) != nullptr, "an image of no known format decoded");
        fuzz::check(image->width() == 16 && image->height() == 16, "an icon of the wrong size");
    }
    return 0;
}
