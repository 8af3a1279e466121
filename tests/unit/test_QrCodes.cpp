// QR codes drawn with libqrencode read back with zbar, as a page's picture
// and a phone would.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/QrCodes.h"

namespace {

// The code drawn `scale` pixels a module with a quiet zone of four modules,
// at (left, top) of a white picture of `width` x `height`.
void draw(std::vector<std::uint8_t>& grey, int width, const platform::QrCode& code, int left,
          int top, int scale) {
    // Only dark modules are painted, so the caller fills the picture with 255 first. Nothing is
    // clipped: (code.size + 8) * scale pixels must fit to the right of left and below top.
    for (int y = 0; y < code.size; ++y) {
        for (int x = 0; x < code.size; ++x) {
            if (!code.at(x, y)) {
                continue;
            }
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    // The 4 is the quiet zone: at scale 3 with left and top 0, module (0, 0)
                    // covers pixels 12 to 14 both ways.
                    grey[static_cast<std::size_t>((top + (y + 4) * scale + dy) * width + left +
                                                  (x + 4) * scale + dx)] = 0;
                }
            }
        }
    }
}

TEST(QrCodes, WhatIsDrawnReadsBack) {
    const std::string chinese = "\u626b\u7801\u6253\u5f00 http://127.0.0.1:8000/\u4e2d\u6587";
    const std::string long_text(1500, 'x');
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"an address", "http://127.0.0.1:8000/page?a=1&b=2"},
        {"Chinese", chinese},
        {"long", long_text},
        {"one character", "a"},
    };
    for (const auto& c : cases) {
        auto code = platform::encode_qr(c.text);
        ASSERT_TRUE(code) << c.name;
        const int scale = 3;
        const int side = (code->size + 8) * scale;
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(side * side), 255);
        draw(grey, side, *code, 0, 0, scale);
        auto found = platform::read_qr_codes(grey.data(), side, side, side);
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].text, c.text) << c.name;
    }
}

TEST(QrCodes, TooMuchOrNothingIsNoCode) {
    EXPECT_FALSE(platform::encode_qr(""));
    // 100 KiB is far beyond the 2953 bytes that the largest QR code can hold.
    EXPECT_FALSE(platform::encode_qr(std::string(100 * 1024, 'x')));
    std::vector<std::uint8_t> white(100 * 100, 255);
    EXPECT_TRUE(platform::read_qr_codes(white.data(), 100, 100, 100).empty());
    EXPECT_TRUE(platform::read_qr_codes(nullptr, 100, 100, 100).empty());
    // A row of 50 bytes cannot hold a width of 100 pixels, so the picture is turned down rather
    // than read.
    EXPECT_TRUE(platform::read_qr_codes(white.data(), 100, 100, 50).empty());
}

TEST(QrCodes, TheCodeNearestThePointIsTheOneMeant) {
    auto left = platform::encode_qr("left");
    auto right = platform::encode_qr("right");
    ASSERT_TRUE(left && right);
    // Each code has 150 pixels of room both ways, enough for 42 modules and their quiet zone: (42
    // + 8) * 3 = 150. The left one so ends before the right one starts at 250.
    const int width = 400, height = 150, scale = 3;
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width * height), 255);
    draw(grey, width, *left, 0, 0, scale);
    draw(grey, width, *right, 250, 0, scale);
    auto found = platform::read_qr_codes(grey.data(), width, height, width);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(platform::nearest_symbol(found, 300, 50)->text, "right");
    // The point need not lie on a code: (10, 10) is in the left one's quiet zone, which is 4 * 3 =
    // 12 pixels wide.
    EXPECT_EQ(platform::nearest_symbol(found, 10, 10)->text, "left");
    EXPECT_FALSE(platform::nearest_symbol({}, 0, 0));
}

}  // namespace
