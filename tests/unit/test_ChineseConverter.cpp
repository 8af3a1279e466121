// Simplified and traditional Chinese with regional wording, through OpenCC
// and its own dictionaries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/core/ChineseConverter.h"
#include "platform/core/Files.h"

namespace {

using platform::ChineseConverter;
using Region = ChineseConverter::Region;
using Direction = ChineseConverter::Direction;

TEST(ChineseConverter, ConvertsWithTheWordingOfTheRegion) {
    ChineseConverter& c = ChineseConverter::shared();
    ASSERT_TRUE(c.available());
    struct Case {
        const char* text;
        Region region;
        Direction direction;
        const char* expected;
    } cases[] = {
        {"\u8f6f\u4ef6", Region::Taiwan, Direction::ToTraditional, "\u8edf\u9ad4"},  // 软件 軟體
        {"\u8edf\u9ad4", Region::Taiwan, Direction::ToSimplified, "\u8f6f\u4ef6"},  // 軟體 软件
        {"\u8f6f\u4ef6", Region::HongKong, Direction::ToTraditional, "\u8edf\u4ef6"},  // 軟件
        {"\u9f20\u6807", Region::Taiwan, Direction::ToTraditional, "\u6ed1\u9f20"},  // 鼠标 滑鼠
        // Text beyond Chinese, the batch separators and empty text pass.
        {"abc \x01 123 \x01", Region::Taiwan, Direction::ToTraditional, "abc \x01 123 \x01"},
        {"", Region::Taiwan, Direction::ToSimplified, ""},
        // Bytes that are no UTF-8 (a lone surrogate's, a stray one) come out
        // as U+FFFD, one each.
        {"\xed\xa0\x80\u6c49", Region::Taiwan, Direction::ToTraditional,
         "\ufffd\ufffd\ufffd\u6f22"},
        {"\xff", Region::Taiwan, Direction::ToSimplified, "\ufffd"},
    };
    for (const auto& t : cases) {
        EXPECT_EQ(c.convert(t.text, t.region, t.direction), std::string(t.expected)) << t.text;
    }
}

TEST(ChineseConverter, APageGoesTheOtherWayFromHowItReads) {
    ChineseConverter& c = ChineseConverter::shared();
    EXPECT_EQ(c.direction_for("\u6211\u4eec\u7684\u8f6f\u4ef6\u5f88\u597d"),
              Direction::ToTraditional);
    EXPECT_EQ(c.direction_for("\u6211\u5011\u7684\u8edf\u9ad4\u5f88\u597d"),
              Direction::ToSimplified);
    EXPECT_EQ(c.direction_for("plain text"), Direction::ToTraditional);
}

TEST(ChineseConverter, MissingDictionariesMakeItUnavailable) {
    const std::string folder = std::string(std::getenv("HOME")) + "/opencc";
    ASSERT_TRUE(platform::create_folder_path(folder));
    // A configuration whose dictionary is missing.
    ASSERT_TRUE(platform::write_file_atomic(
        folder + "/s2twp.json",
        R"({"name":"x","segmentation":{"type":"mmseg","dict":{"type":"ocd2","file":"gone.ocd2"}},)"
        R"("conversion_chain":[{"dict":{"type":"ocd2","file":"gone.ocd2"}}]})"));
    ChineseConverter missing(folder);
    EXPECT_FALSE(missing.available());
    EXPECT_EQ(missing.convert("\u8f6f\u4ef6", Region::Taiwan, Direction::ToTraditional),
              std::nullopt);
}

}  // namespace
