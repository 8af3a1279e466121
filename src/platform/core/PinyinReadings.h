#pragma once
// The pinyin readings of Chinese characters, from the pinyin library
// (libpinyin) and the dictionary Debian ships with it: "行" reads "hang",
// "xing" and "heng". Thread-safe; each character is looked up once.
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class PinyinReadings {
  public:
    // The readings of the library's dictionary; none when it is missing.
    static PinyinReadings& shared();
    // Opens the dictionary in `data_dir`.
    explicit PinyinReadings(const std::string& data_dir);
    ~PinyinReadings();
    PinyinReadings(const PinyinReadings&) = delete;
    PinyinReadings& operator=(const PinyinReadings&) = delete;

    // False when the dictionary could not be opened: nothing then has a
    // reading.
    bool available() const { return context_ != nullptr; }
    // The readings of one character, in lower-case letters without tones,
    // most common first; none for a character the dictionary lacks.
    std::vector<std::string> of(char32_t ch);

  private:
    struct Context;
    std::mutex mutex_;
    Context* context_ = nullptr;
    std::unordered_map<char32_t, std::vector<std::string>> cache_;
};

}  // namespace platform
