// The profile reader on any file (config.ini, Input.ini, bookmark.ini as a
// user or another program left them; UTF-8, UTF-8 with a byte-order mark,
// UTF-16LE with one). Checks that the line model gives back every byte it
// read, that values come out as whole characters within the caller's
// buffer, that a write changes only its own key, and that a numbered list
// written over the file reads back as written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/IniLines.h"
#include "platform/core/Profile.h"
#include "platform/core/Text.h"
#include "tests/fuzz/FuzzHome.h"

namespace {

using platform::ini::Document;
using platform::ini::Line;

constexpr std::size_t kBufferChars = 260;
// Enough for the longest value an input of the corpus's size can hold.
constexpr std::size_t kWholeValue = 1 << 20;

struct Pair {
    std::string section;
    std::string key;
};

// The (section, key) pairs of the file's entries, as a reader would name
// them; the first few only, to bound the time an input costs.
std::vector<Pair> pairs_of(const Document& doc) {
    std::vector<Pair> pairs;
    std::string section;
    bool in_section = false;
    for (const Line& line : doc.lines) {
        if (line.kind == Line::Kind::Section) {
            section = line.name;
            in_section = true;
        } else if (line.kind == Line::Kind::Entry && in_section && pairs.size() < 32) {
            pairs.push_back({section, line.name});
        }
    }
    return pairs;
}

bool same_pair(const Pair& a, const Pair& b) {
    return platform::iequals_ascii(platform::trim_blanks(a.section),
                                   platform::trim_blanks(b.section)) &&
           platform::iequals_ascii(platform::trim_blanks(a.key), platform::trim_blanks(b.key));
}

void check_value(const std::string& value, std::size_t buffer_chars) {
    fuzz::check(platform::utf8_valid(value), "a value is not UTF-8", value);
    fuzz::check(value.find('\0') == std::string::npos, "a value holds a NUL", value);
    fuzz::check(platform::utf8_length(value) < buffer_chars, "a value overflows its buffer", value);
}

// Text from the input that a writer may store: one line, UTF-8, quoted where
// the reader would take something off.
std::string writable(std::string_view raw) {
    std::string text = platform::utf8_sanitize(raw.substr(0, 24));
    for (char& c : text) {
        if (c == '\r' || c == '\n' || c == '\0') {
            c = '_';
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    static const std::string file = fuzz::home() + "/config.ini";

    // The line model keeps every byte; a UTF-16 file comes back as UTF-8,
    // which then reads as the same lines.
    const Document doc = Document::parse(raw);
    const std::string text = doc.serialize();
    if (!raw.starts_with("\xFF\xFE")) {
        fuzz::check(text == raw, "parse and serialize change the file", text);
    } else {
        const Document again = Document::parse(text);
        fuzz::check(again.serialize() == text, "a converted file does not read back", text);
        fuzz::check(again.lines.size() == doc.lines.size(), "conversion changes the lines", text);
    }

    fuzz::put_file(file, raw);
    const std::vector<Pair> pairs = pairs_of(doc);
    std::vector<std::string> before;
    for (const Pair& p : pairs) {
        before.push_back(platform::profile_get_string(p.section, p.key, "", kWholeValue, file));
        check_value(before.back(), kWholeValue);
        check_value(platform::profile_get_string(p.section, p.key, "", kBufferChars, file),
                    kBufferChars);
    }

    // One key written: it reads back as written and nothing else changes.
    const Pair target = pairs.empty() ? Pair{"Fuzz", "Key"} : pairs[size % pairs.size()];
    const std::string value = writable(std::string_view(raw).substr(size / 2));
    const std::string file_before = raw;
    if (platform::profile_write_string(target.section, target.key, platform::profile_quoted(value),
                                       file)) {
        fuzz::check(platform::profile_get_string(target.section, target.key, "<missing>",
                                                 kWholeValue, file) == value,
                    "a written value does not read back", value);
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (!same_pair(pairs[i], target)) {
                fuzz::check(platform::profile_get_string(pairs[i].section, pairs[i].key, "",
                                                         kWholeValue, file) == before[i],
                            "a write changed another key", pairs[i].key);
            }
        }
    } else {
        std::string now;
        fuzz::check(platform::read_file(file, now) && now == file_before,
                    "a refused write changed the file", now);
    }

    // A numbered list written over whatever the file holds reads back whole.
    const platform::NumberedKeys list{"Fuzz List", "Count", "NO", {"URL", "Title"}};
    std::vector<std::vector<std::string>> rows;
    for (std::size_t at = 0; at < size && rows.size() < 8; at += 7) {
        const std::string_view part = std::string_view(raw).substr(at, 7);
        rows.push_back({platform::profile_quoted(writable(part)),
                        platform::profile_quoted(writable(part.substr(part.size() / 2)))});
    }
    if (platform::profile_write_list(list, rows, file)) {
        const std::vector<platform::NumberedEntry> read =
            platform::profile_read_list(list, kWholeValue, file);
        fuzz::check(read.size() == rows.size(), "a written list reads back another length");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            fuzz::check(read[i].index == static_cast<int>(i), "a list entry moved");
            for (std::size_t f = 0; f < 2; ++f) {
                fuzz::check(platform::profile_quoted(read[i].values[f]) == rows[i][f],
                            "a list value does not read back", read[i].values[f]);
            }
        }
    } else {
        fuzz::fail("a list could not be written");
    }
    return 0;
}
