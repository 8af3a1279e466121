/*
 * Makes file names for downloads and the texts that show their size and progress. A proposed name
 * goes through sanitize_download_name(), which ends in fit_download_name(), and then to
 * unique_download_name(), which asks the caller's function whether a name is in use. Lengths are
 * counted in bytes but cut between characters, so a shortened name stays valid UTF-8. The code
 * touches no files and keeps no state.
 */
#include "platform/core/DownloadNames.h"
#include "resources/Texts.h"

#include <cstdio>

#include "platform/core/Text.h"

namespace platform {
namespace {

// An extension longer than this is no extension worth keeping.
constexpr std::size_t kMaxExtensionBytes = 16;

constexpr const char* kFallbackName = resources::text::kDownloadFallbackName;

// Testing single bytes is enough, since no byte of a longer UTF-8 character equals an ASCII one.
bool is_trimmed(char c) {
    return c == '.' || c == ' ';
}

// The length of the character at s[i]; an invalid byte counts one.
std::size_t utf8_step(std::string_view s, std::size_t i, char32_t& cp) {
    std::size_t n = utf8_decode_at(s, i, cp);
    if (n == 0) {
        cp = 0xFFFD;
        return 1;
    }
    return n;
}

// Cuts `s` to at most `max` bytes without splitting a character.
std::string cut_bytes(std::string_view s, std::size_t max) {
    // With max 4 and two characters of three bytes, the first ends at 3 and the second would end
    // at 6, so 3 bytes are kept.
    std::size_t end = 0;
    char32_t cp = 0;
    while (end < s.size()) {
        std::size_t n = utf8_step(s, end, cp);
        if (end + n > max) {
            break;
        }
        end += n;
    }
    return std::string(s.substr(0, end));
}

}  // namespace

std::string sanitize_download_name(std::string_view proposed) {
    // Made valid first, so that the steps below work on whole characters.
    const std::string valid = utf8_sanitize(proposed);
    std::string_view last = valid;
    if (std::size_t slash = last.find_last_of("/\\"); slash != std::string_view::npos) {
        last = last.substr(slash + 1);
    }
    std::string name;
    char32_t cp = 0;
    for (std::size_t i = 0; i < last.size();) {
        std::size_t n = utf8_step(last, i, cp);
        // C0 and C1 controls and DEL: a name with them can fool a listing.
        if (cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) {
            name.append(last.substr(i, n));
        }
        i += n;
    }
    // Trimmed after the controls are gone, since one could hide a leading dot: a control followed
    // by ".bashrc" ends as "bashrc". A name of only dots and blanks becomes empty and gets the
    // fallback.
    std::size_t first = 0;
    while (first < name.size() && is_trimmed(name[first])) {
        ++first;
    }
    std::size_t end = name.size();
    while (end > first && is_trimmed(name[end - 1])) {
        --end;
    }
    name = name.substr(first, end - first);
    if (name.empty()) {
        return kFallbackName;
    }
    return fit_download_name(name);
}

std::string fit_download_name(std::string_view name) {
    if (name.size() <= kMaxDownloadNameBytes) {
        return std::string(name);
    }
    std::size_t dot = name.rfind('.');
    std::string_view extension;
    // The length includes the dot. A longer ending counts as part of the name and may be cut with
    // it.
    if (dot != std::string_view::npos && name.size() - dot <= kMaxExtensionBytes) {
        extension = name.substr(dot);
    }
    // The limit is 244 bytes (255 less the 11 of the suffix), so a 300-byte name ending in ".pdf"
    // keeps up to 240 bytes before its extension.
    return cut_bytes(name.substr(0, name.size() - extension.size()),
                     kMaxDownloadNameBytes - extension.size()) +
           std::string(extension);
}

std::string unique_download_name(const std::string& name,
                                 const std::function<bool(const std::string&)>& taken) {
    if (!taken(name)) {
        return name;
    }
    // The number goes before the extension, and before both parts of an
    // archive's.
    std::size_t dot = name.rfind('.');
    // A name without a usable extension gets its number at the very end.
    if (dot == 0 || dot == std::string::npos || name.size() - dot > kMaxExtensionBytes) {
        dot = name.size();
    } else if (dot >= 4 && name.compare(dot - 4, 4, ".tar") == 0 && dot - 4 > 0) {
        // For "archive.tar.gz" the dot moves from 11 to 7, which gives "archive (1).tar.gz".
        dot -= 4;
    }
    const std::string stem = name.substr(0, dot);
    const std::string extension = name.substr(dot);
    std::string candidate = name;
    for (int n = 1; n <= 9999; ++n) {
        const std::string number = " (" + std::to_string(n) + ")";
        // Only the stem gives way to the limit. The subtraction can't wrap: the number takes at
        // most 7 bytes and the extension at most 20, which leaves at least 217.
        candidate = cut_bytes(stem, kMaxDownloadNameBytes - number.size() - extension.size()) +
                    number + extension;
        if (!taken(candidate)) {
            break;
        }
    }
    return candidate;
}

std::string format_byte_size(std::uint64_t bytes) {
    if (bytes < 1024) {
        return format_int(static_cast<long long>(bytes)) + resources::text::kBytes;
    }
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // Stops at the last unit, so larger sizes stay in TB with a growing number.
    while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    // One decimal below 10, none from there on: 1536 bytes give "1.5 KB", 10240 give "10 KB". The
    // largest 64-bit size is about 16777216 TB, which fits the buffer.
    std::snprintf(text, sizeof text, value < 10.0 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
    return text;
}

std::string download_progress_text(std::uint64_t received, std::uint64_t total,
                                   std::uint64_t bytes_per_second) {
    std::string text = format_byte_size(received);
    if (total > 0) {
        text += " / " + format_byte_size(total);
    }
    if (bytes_per_second > 0) {
        text += resources::text::kSpeedSeparator + format_byte_size(bytes_per_second) +
                resources::text::kPerSecond;
    }
    return text;
}

}  // namespace platform
