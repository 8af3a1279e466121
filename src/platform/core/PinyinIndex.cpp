/*
 * Turns titles into lists of small codes once, then answers each typed text by a search over those
 * codes. The constructor fills the titles and the reading lists, which are only read afterwards.
 * In a query, find() accepts nothing but two or more ASCII letters and lowers them, a letter mask
 * throws out titles that lack a typed letter, and spells() walks the others character by
 * character. The search's working buffers belong to the calling thread, not to the index.
 */
#include "platform/core/PinyinIndex.h"

#include <glib.h>

#include <unordered_map>

#include "platform/core/PinyinReadings.h"
#include "platform/core/Text.h"

namespace platform {

namespace {

std::uint32_t letter_bit(char c) {
    return c >= 'a' && c <= 'z' ? 1u << (c - 'a') : 0u;
}

bool is_han(char32_t cp) {
    return g_unichar_get_script(cp) == G_UNICODE_SCRIPT_HAN;
}

// A title longer than this is matched on its start only; a visit's title
// can be of any length.
constexpr std::size_t kMaxTitleChars = 200;

}  // namespace

PinyinIndex::PinyinIndex(const std::vector<Entry>& entries, PinyinReadings& readings) {
    std::unordered_map<char32_t, std::uint32_t> set_of;
    for (const Entry& e : entries) {
        Title t{e.url, {}};
        bool han = false;
        for (std::size_t i = 0; i < e.title.size() && t.chars.size() < kMaxTitleChars;) {
            char32_t cp = 0;
            std::size_t n = utf8_decode_at(e.title, i, cp);
            if (n == 0) {
                ++i;
                t.chars.push_back(kSkippable);
                continue;
            }
            i += n;
            if (cp < 0x80 && g_ascii_isalnum(static_cast<char>(cp))) {
                const char lower = g_ascii_tolower(static_cast<char>(cp));
                t.chars.push_back(static_cast<std::uint32_t>(lower));
                t.letters |= letter_bit(lower);
                continue;
            }
            if (!is_han(cp)) {
                t.chars.push_back(kSkippable);
                continue;
            }
            auto [it, added] = set_of.try_emplace(cp, 0);
            if (added) {
                // The size is taken before the push, so it is the index the new list will get; a
                // character met again, in this title or a later one, reuses that list without
                // another lookup.
                it->second = static_cast<std::uint32_t>(readings_.size()) + kReadingBase;
                readings_.push_back(readings.of(cp));
            }
            const std::vector<std::string>& read = readings_[it->second - kReadingBase];
            han = han || !read.empty();
            for (const std::string& reading : read) {
                for (char c : reading) {
                    t.letters |= letter_bit(c);
                }
            }
            t.chars.push_back(it->second);
        }
        // Han characters without a reading do not count: with no dictionary, no title is kept.
        if (han) {
            titles_.push_back(std::move(t));
        }
    }
}

bool PinyinIndex::spells(const Title& title, std::string_view typed) const {
    const std::size_t n = title.chars.size();
    const std::size_t m = typed.size();
    // Depth-first over (character, letters spelled so far), each pair
    // visited once, so a title of polyphonic characters stays linear. The
    // buffers are kept between titles: a keystroke reads every one.
    thread_local std::vector<char> seen;
    thread_local std::vector<std::pair<std::size_t, std::size_t>> todo;
    seen.assign((n + 1) * (m + 1), 0);
    todo.clear();
    for (std::size_t start = 0; start < n; ++start) {
        if (title.chars[start] != kSkippable) {
            todo.emplace_back(start, 0);
        }
    }
    while (!todo.empty()) {
        auto [c, p] = todo.back();
        todo.pop_back();
        // Tested before the end of the title, since a match may use up the last character and the
        // last letter together, which leaves c at n.
        if (p == m) {
            return true;
        }
        if (c >= n || seen[c * (m + 1) + p]) {
            continue;
        }
        seen[c * (m + 1) + p] = 1;
        const std::uint32_t ch = title.chars[c];
        if (ch == kSkippable) {
            // Between characters only: a match never starts on one.
            todo.emplace_back(c + 1, p);
            continue;
        }
        if (ch < kReadingBase) {
            if (static_cast<char>(ch) == typed[p]) {
                todo.emplace_back(c + 1, p + 1);
            }
            continue;
        }
        const std::string_view rest = typed.substr(p);
        for (const std::string& reading : readings_[ch - kReadingBase]) {
            // front() needs a reading that is not empty: PinyinReadings::of() drops empty ones.
            // The rest has a letter too, because p is below m here.
            if (reading.front() != rest.front()) {
                continue;
            }
            // The typing ends inside this reading: "baid" for 百度.
            if (rest.size() <= reading.size() && reading.compare(0, rest.size(), rest) == 0) {
                return true;
            }
            // Both ways go on the stack, as either may fail later: for 西安 typed "xian", taking "x"
            // alone leaves "ian", which "an" does not fit, while taking "xi" leaves "an".
            if (rest.compare(0, reading.size(), reading) == 0) {
                todo.emplace_back(c + 1, p + reading.size());
            }
            todo.emplace_back(c + 1, p + 1);
        }
    }
    return false;
}

std::vector<std::string> PinyinIndex::find(std::string_view typed, std::size_t limit) const {
    std::vector<std::string> found;
    // A limit of 0 must leave here: the count is compared only after a title was added, so it
    // would never equal 0 and every match would be returned.
    if (typed.size() < 2 || limit == 0) {
        return found;
    }
    std::string lower;
    std::uint32_t letters = 0;
    for (char c : typed) {
        if (!g_ascii_isalpha(c)) {
            return found;
        }
        lower += g_ascii_tolower(c);
        letters |= letter_bit(lower.back());
    }
    for (const Title& t : titles_) {
        // The mask only rules titles out: 百度 holds a, b, d, i and u, so it passes for "db" too,
        // and spells() then refuses it.
        if ((t.letters & letters) == letters && spells(t, lower)) {
            found.push_back(t.url);
            if (found.size() == limit) {
                break;
            }
        }
    }
    return found;
}

}  // namespace platform
