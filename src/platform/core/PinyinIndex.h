#pragma once
// Titles found by their pinyin: "baidu" or its initials "bd" find 百度,
// "xl" finds 新浪. An index holds each title's characters with their
// readings, made once (off the interface thread for a large history), and
// answers a typed text by the titles whose run of characters it spells
// from some character on: each character by a whole reading or its first
// letter, the last one also by the start of a reading; letters and digits
// in a title stand for themselves, and blanks and punctuation between
// characters may be left out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class PinyinReadings;

class PinyinIndex {
  public:
    struct Entry {
        std::string url;
        std::string title;
    };

    // Indexes the entries in their order, which is the order of the
    // answers. Titles without a Chinese character are left out.
    PinyinIndex(const std::vector<Entry>& entries, PinyinReadings& readings);

    // The addresses whose titles `typed` spells, at most `limit`, in the
    // entries' order. Only letters are spelled: a text with anything else,
    // or shorter than two letters, finds nothing.
    std::vector<std::string> find(std::string_view typed, std::size_t limit) const;
    std::size_t size() const { return titles_.size(); }

  private:
    // A title's characters: for a Chinese one the index of its readings in
    // readings_ + kReadingBase, else the lower-case ASCII letter or digit,
    // or kSkippable for a blank or punctuation.
    static constexpr std::uint32_t kSkippable = 0;
    static constexpr std::uint32_t kReadingBase = 256;
    struct Title {
        std::string url;
        std::vector<std::uint32_t> chars;
        // Bit i for each letter 'a' + i that the title's readings or
        // letters hold: a text with another letter spells nothing of it.
        std::uint32_t letters = 0;
    };
    bool spells(const Title& title, std::string_view typed) const;

    std::vector<Title> titles_;
    // The distinct reading sets, each a list of readings.
    std::vector<std::vector<std::string>> readings_;
};

}  // namespace platform
