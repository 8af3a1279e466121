// A filter list as a package or a person left it, converted into the
// engine's rules. Whatever the bytes, the answer is one JSON array of rules
// in valid UTF-8 without raw control characters, every address pattern in
// ASCII (the engine refuses the whole list otherwise), and every filter is
// counted once, kept or skipped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/FilterListConverter.h"
#include "platform/core/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const platform::ConvertedFilterList out = platform::FilterListConverter::convert(text);
    const std::string& json = out.json;
    if (json.size() < 2 || json.front() != '[' || json.back() != ']' ||
        !platform::utf8_valid(json)) {
        std::abort();
    }
    std::size_t lines = 1;
    for (char c : text) {
        lines += c == '\n';
    }
    if (out.kept + out.skipped > lines || (out.rules == 0) != (json == "[]")) {
        std::abort();
    }
    for (char c : json) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
            std::abort();
        }
    }
    const std::string key = "\"url-filter\":\"";
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        for (std::size_t i = at + key.size(); i < json.size() && json[i] != '"'; ++i) {
            if (static_cast<unsigned char>(json[i]) >= 0x80) {
                std::abort();
            }
            if (json[i] == '\\') {
                ++i;
            }
        }
    }
    return 0;
}
