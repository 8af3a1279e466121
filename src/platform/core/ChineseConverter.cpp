/*
 * Turns Chinese text from one script into the other with four OpenCC converters, one for each
 * region and direction. convert() and available() both reach them through open(), which makes a
 * single attempt in the life of the object and keeps all four or none. mutex_ guards that attempt
 * and the converters, while the atomic known_ lets available() answer without the lock afterwards.
 * direction_for() converts a sample both ways and compares the results.
 */
#include "platform/core/ChineseConverter.h"

#include <opencc.h>

#include <cstddef>

#include "platform/core/Text.h"

namespace platform {

namespace {

// opencc_open's answer when it failed.
const opencc_t kFailed = reinterpret_cast<opencc_t>(-1);

// The configurations, by region and direction.
constexpr const char* kConfigs[2][2] = {
    {"s2twp.json", "tw2sp.json"},
    {"s2hk.json", "hk2s.json"},
};

// Compares position by position, with a byte index for each string since a converted character may
// take a different number of bytes. A tail that only one string has is not counted.
std::size_t differing_chars(std::string_view a, std::string_view b) {
    std::size_t n = 0;
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        char32_t x = 0, y = 0;
        const std::size_t la = utf8_decode_at(a, i, x);
        const std::size_t lb = utf8_decode_at(b, j, y);
        n += x != y ? 1 : 0;
        i += la ? la : 1;
        j += lb ? lb : 1;
    }
    return n;
}

}  // namespace

// Owns the open handles. The kFailed check lets a partly opened set be destroyed.
struct ChineseConverter::Converters {
    opencc_t by[2][2] = {{kFailed, kFailed}, {kFailed, kFailed}};
    ~Converters() {
        for (auto& region : by) {
            for (opencc_t& c : region) {
                if (c != kFailed) {
                    opencc_close(c);
                }
            }
        }
    }
};

// Never destroyed: a worker may still be converting while the process ends.
ChineseConverter& ChineseConverter::shared() {
    static ChineseConverter* converter = new ChineseConverter("");
    return *converter;
}

ChineseConverter::ChineseConverter(std::string folder) : folder_(std::move(folder)) {}
// Defined here because unique_ptr needs the complete Converters to delete it.
ChineseConverter::~ChineseConverter() = default;

// Opened on first use: the dictionaries take a moment and some memory.
ChineseConverter::Converters* ChineseConverter::open() {
    // The caller must hold mutex_. tried_ is set before the attempt, so a failure is remembered
    // too and not repeated on each call.
    if (!tried_) {
        tried_ = true;
        auto c = std::make_unique<Converters>();
        bool all = true;
        for (int r = 0; r < 2; ++r) {
            for (int d = 0; d < 2; ++d) {
                const std::string config =
                    folder_.empty() ? kConfigs[r][d] : folder_ + "/" + kConfigs[r][d];
                c->by[r][d] = opencc_open(config.c_str());
                all = all && c->by[r][d] != kFailed;
            }
        }
        // When one converter failed, c goes out of scope here and closes those that did open.
        if (all) {
            converters_ = std::move(c);
        }
        known_ = converters_ ? 1 : 2;
    }
    return converters_.get();
}

bool ChineseConverter::available() {
    if (const int known = known_; known != 0) {
        return known == 1;
    }
    std::lock_guard lock(mutex_);
    return open() != nullptr;
}

std::optional<std::string> ChineseConverter::convert(std::string_view text, Region region,
                                                     Direction direction) {
    std::lock_guard lock(mutex_);
    Converters* c = open();
    if (!c) {
        return std::nullopt;
    }
    const std::string input = utf8_sanitize(text);
    // The indexes follow the order of kConfigs: Hong Kong to simplified is by[1][1], opened from
    // hk2s.json.
    opencc_t converter =
        c->by[region == Region::Taiwan ? 0 : 1][direction == Direction::ToTraditional ? 0 : 1];
    // OpenCC reports its failures by exceptions inside its C interface and
    // answers them with a null result.
    char* out = opencc_convert_utf8(converter, input.c_str(), input.size());
    if (!out) {
        return std::nullopt;
    }
    std::string result(out);
    opencc_convert_utf8_free(out);
    return result;
}

ChineseConverter::Direction ChineseConverter::direction_for(std::string_view sample) {
    // Each convert() locks mutex_ itself, so it must not be held here.
    const auto traditional = convert(sample, Region::Taiwan, Direction::ToTraditional);
    const auto simplified = convert(sample, Region::Taiwan, Direction::ToSimplified);
    if (!traditional || !simplified) {
        return Direction::ToTraditional;
    }
    // A tie, such as 0 against 0 for a sample neither way changes, goes to traditional.
    return differing_chars(sample, *traditional) >= differing_chars(sample, *simplified)
               ? Direction::ToTraditional
               : Direction::ToSimplified;
}

}  // namespace platform
