/*
 * Keeps a browsing session as lines of text, each a key, a space and a value. A "page" line opens
 * a page, and the address, title and state lines after it belong to that page. Titles and
 * addresses are percent-escaped and the state is base64, so no value can break its line. Writer
 * and reader apply the same limits to a page, and drop one that breaks them while keeping the
 * rest.
 */
#include "platform/core/SessionFile.h"

#include <glib.h>

#include <charconv>

#include "platform/core/Files.h"

namespace platform {
namespace {

constexpr std::string_view kFirstLine = "Tarnel session 1";

// Line breaks, control characters and "%" as "%XX": a value stays on its
// line whatever it holds.
std::string escape(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        // Unsigned, or bytes from 0x80 up could count as negative and so as control characters. As
        // it is, UTF-8 passes unchanged, and "50%" becomes "50%25".
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '%') {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// A "%" not followed by two hex digits stands for itself.
std::string unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Both digits must lie inside the value, so "%4" at the end stays as it is. Decoded text
        // is not looked at again: "%2541" gives "%41", not "A".
        if (value[i] == '%' && i + 2 < value.size()) {
            const int hi = hex_digit(value[i + 1]);
            const int lo = hex_digit(value[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

std::string base64(std::string_view bytes) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

std::string unbase64(std::string_view text) {
    // The decoder takes a C string, and a view need not end in a NUL.
    const std::string copy(text);
    gsize size = 0;
    guchar* bytes = g_base64_decode(copy.c_str(), &size);
    std::string out(reinterpret_cast<const char*>(bytes), size);
    g_free(bytes);
    return out;
}

// A page without an address is no page. The title is not checked here.
bool fits(const SessionPage& page) {
    return !page.address.empty() && page.address.size() <= kMaxSessionAddress &&
           page.state.size() <= kMaxSessionState;
}

}  // namespace

std::string format_session(const Session& session) {
    std::string out(kFirstLine);
    out += "\nclosed ";
    out += session.closed_by_person ? "1" : "0";
    std::size_t written = 0;
    std::size_t selected = 0;
    // Collected apart, because the "selected" line comes before the pages but its number is known
    // only after the loop.
    std::string pages;
    for (std::size_t i = 0; i < session.pages.size() && written < kMaxSessionPages; ++i) {
        const SessionPage& page = session.pages[i];
        if (!fits(page)) {
            continue;
        }
        // The index is renumbered for the pages left out: with three pages, the second dropped and
        // `selected` 2, the third is written as number 1. If the selected page itself is dropped,
        // 0 stays.
        if (i == session.selected) {
            selected = written;
        }
        ++written;
        pages += "\npage\naddress " + escape(page.address) + "\ntitle " + escape(page.title);
        if (!page.state.empty()) {
            pages += "\nstate " + base64(page.state);
        }
    }
    out += "\nselected " + std::to_string(selected) + pages + "\n";
    return out;
}

std::optional<Session> parse_session(std::string_view text) {
    const std::size_t first_end = text.find('\n');
    std::string_view first = text.substr(0, first_end);
    // A file with CR LF line ends is read too, here and in the loop below.
    if (!first.empty() && first.back() == '\r') {
        first.remove_suffix(1);
    }
    if (first != kFirstLine) {
        return std::nullopt;
    }
    Session session;
    std::size_t selected = 0;
    std::vector<SessionPage> pages;
    bool in_page = false;
    // A page can be judged only once its lines are all read, so this runs at the next "page" line
    // and again at the end of the text.
    const auto end_page = [&] {
        if (in_page && !fits(pages.back())) {
            pages.pop_back();
        }
        in_page = false;
    };
    std::size_t pos = first_end == std::string_view::npos ? text.size() : first_end + 1;
    while (pos < text.size()) {
        std::size_t line_end = text.find('\n', pos);
        if (line_end == std::string_view::npos) {
            line_end = text.size();
        }
        std::string_view line = text.substr(pos, line_end - pos);
        pos = line_end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::size_t space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        const std::string_view value =
            space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (key == "page") {
            // Before the count, so that a page dropped here does not use up a place.
            end_page();
            if (pages.size() >= kMaxSessionPages) {
                break;
            }
            pages.emplace_back();
            in_page = true;
        } else if (key == "closed") {
            session.closed_by_person = value == "1";
        } else if (key == "selected") {
            // Text that is not a number leaves `selected` unchanged.
            std::from_chars(value.data(), value.data() + value.size(), selected);
        } else if (in_page && key == "address" && value.size() <= kMaxSessionAddress * 3) {
            pages.back().address = unescape(value);
        } else if (in_page && key == "title" && value.size() <= kMaxSessionAddress * 3) {
            pages.back().title = unescape(value);
        } else if (in_page && key == "state" && value.size() <= kMaxSessionState * 2) {
            pages.back().state = unbase64(value);
        }
    }
    end_page();
    session.pages = std::move(pages);
    // An index past the last page, or any index when no page is left, becomes 0.
    session.selected = selected < session.pages.size() ? selected : 0;
    return session;
}

std::optional<Session> read_session_file(const std::string& path) {
    std::string text;
    // A file that cannot be read and one with another first line both give nothing.
    if (!read_file(path, text, kMaxSessionFile)) {
        return std::nullopt;
    }
    return parse_session(text);
}

bool write_session_file(const std::string& path, const Session& session) {
    return write_file_atomic(path, format_session(session), 0600);
}

}  // namespace platform
