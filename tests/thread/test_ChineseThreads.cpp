// The shared pinyin readings and Chinese converter are used from worker
// threads (the address box's title index, the page conversion) while the
// interface thread asks them too.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ChineseConverter.h"
#include "platform/core/PinyinIndex.h"
#include "platform/core/PinyinReadings.h"

namespace {

TEST(ChineseThreads, ReadingsAndConversionsFromManyThreadsAgree) {
    const std::vector<platform::PinyinIndex::Entry> entries = {
        {"http://baidu.test/", "\u767e\u5ea6\u4e00\u4e0b"},
        {"http://sina.test/", "\u65b0\u6d6a\u7f51"},
    };
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                if (t % 2 == 0) {
                    platform::PinyinIndex index(entries, platform::PinyinReadings::shared());
                    wrong += index.find("bd", 10) == std::vector<std::string>{"http://baidu.test/"}
                                 ? 0
                                 : 1;
                } else {
                    auto out = platform::ChineseConverter::shared().convert(
                        "\u8f6f\u4ef6", platform::ChineseConverter::Region::Taiwan,
                        platform::ChineseConverter::Direction::ToTraditional);
                    wrong += out == std::string("\u8edf\u9ad4") ? 0 : 1;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

// The menu asks whether the conversion is there while a worker opens the
// dictionaries or converts: the question must never see them half open.
TEST(ChineseThreads, AvailabilityIsAskedWhileTheDictionariesOpenAndConvert) {
    platform::ChineseConverter converter("");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                if (t % 2 == 0) {
                    wrong += converter.available() ? 0 : 1;
                } else {
                    auto out = converter.convert(
                        "\u8f6f\u4ef6", platform::ChineseConverter::Region::Taiwan,
                        platform::ChineseConverter::Direction::ToTraditional);
                    wrong += out == std::string("\u8edf\u9ad4") ? 0 : 1;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
