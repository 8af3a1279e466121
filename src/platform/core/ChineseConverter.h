#pragma once
// Simplified and traditional Chinese into each other with the wording of a
// region (Taiwan: 软件 -> 軟體; Hong Kong), through OpenCC and the
// dictionaries Debian ships with it. Conversions may run on any thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class ChineseConverter {
  public:
    enum class Region { Taiwan, HongKong };
    enum class Direction { ToTraditional, ToSimplified };

    // The converters of OpenCC's own configuration folder.
    static ChineseConverter& shared();
    // Converters from the configurations in `folder` (s2twp.json and the
    // rest); an empty folder name means OpenCC's own.
    explicit ChineseConverter(std::string folder);
    ~ChineseConverter();
    ChineseConverter(const ChineseConverter&) = delete;
    ChineseConverter& operator=(const ChineseConverter&) = delete;

    // Whether the four conversions can be made: false when a configuration
    // or a dictionary it names is missing or damaged. Once the dictionaries
    // were opened it answers at once, even while another thread converts.
    bool available();
    // `text` converted; nothing when the conversion is not available. Text
    // that is not UTF-8 is converted with its bad bytes as U+FFFD.
    std::optional<std::string> convert(std::string_view text, Region region, Direction direction);
    // Which way a text goes: to traditional when it reads as simplified
    // (more of it changes that way), else to simplified.
    Direction direction_for(std::string_view sample);

  private:
    struct Converters;
    Converters* open();

    std::string folder_;
    std::mutex mutex_;
    std::unique_ptr<Converters> converters_;
    bool tried_ = false;
    // What open() found: 0 before it was tried, 1 available, 2 not.
    std::atomic<int> known_{0};
};

}  // namespace platform
