/*
 * Keeps a list of allowed origins in memory and in a text file. The first query or change loads
 * the file through parse(); from then on a vector holds the origins by age and a set holds the
 * same ones for lookup. allow() changes both, notes the origin as pending and calls save(), which
 * merges the pending ones into the file's present content and takes the result as its own list.
 * Even the const methods change mutable members, without a lock, so an object must stay on one
 * thread.
 */
#include "platform/core/PopupSites.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/Text.h"

namespace platform {

namespace {

// A line longer than any origin is no origin; the file is read no further
// than this many bytes, which the longest list fits in.
constexpr std::size_t kMaxLine = 300;
constexpr std::size_t kMaxFileBytes = PopupSites::kMaxSites * (kMaxLine + 1);

constexpr const char* kHeader = "# Sites allowed to open windows without a click, one a line.\n";

// Capitals are refused: lookups compare the text exactly, so a host may have one spelling only.
bool host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

bool ipv6_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.';
}

// Five digits at most keep the value within 99999, so it cannot overflow before the range check;
// "080" is refused so that a port has one spelling.
bool valid_port(std::string_view port) {
    if (port.empty() || port.size() > 5 || port.front() == '0') {
        return false;
    }
    unsigned value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

}  // namespace

PopupSites::PopupSites(std::string file) : file_(std::move(file)) {}

// The path is settled at the first call, so set_private_browsing() has to come before it; when
// record_file() gives "", the list lives in memory only. The object is never destroyed.
PopupSites& PopupSites::user() {
    static PopupSites* sites = new PopupSites(record_file(kFileName));
    return *sites;
}

bool PopupSites::is_origin(std::string_view text) {
    std::string_view rest;
    if (starts_with(text, "http://")) {
        rest = text.substr(7);
    } else if (starts_with(text, "https://")) {
        rest = text.substr(8);
    } else {
        return false;
    }
    if (rest.size() > kMaxLine) {
        return false;
    }
    std::size_t colon = 0;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        // At least two characters must stand between the brackets: the shortest, "[::]", has its
        // "]" at 3.
        if (close == std::string_view::npos || close < 3) {
            return false;
        }
        for (char c : rest.substr(1, close - 1)) {
            if (!ipv6_char(c)) {
                return false;
            }
        }
        colon = close + 1;
        if (colon >= rest.size() || rest[colon] != ':') {
            return false;
        }
    } else {
        // The last colon parts host and port: "example.com:443" splits at 11. An earlier colon
        // stays in the host and is refused there, as in "::1:80".
        colon = rest.rfind(':');
        if (colon == std::string_view::npos || colon == 0) {
            return false;
        }
        for (char c : rest.substr(0, colon)) {
            if (!host_char(c)) {
                return false;
            }
        }
    }
    return valid_port(rest.substr(colon + 1));
}

std::vector<std::string> PopupSites::parse(std::string_view text) {
    std::vector<std::string> origins;
    std::set<std::string, std::less<>> seen;
    while (!text.empty() && origins.size() < kMaxSites) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.size() > kMaxLine + 2) {
            continue;
        }
        std::string origin = trim_blanks(line);
        if (is_origin(origin) && seen.insert(origin).second) {
            origins.push_back(std::move(origin));
        }
    }
    return origins;
}

std::string PopupSites::serialize(const std::vector<std::string>& origins) {
    std::string text = kHeader;
    for (const std::string& origin : origins) {
        text += origin;
        text += '\n';
    }
    return text;
}

void PopupSites::load() const {
    std::string text;
    if (!read_store_file_once(loaded_, file_, kMaxFileBytes, text)) {
        return;
    }
    order_ = parse(text);
    sites_.insert(order_.begin(), order_.end());
}

bool PopupSites::save() const {
    if (file_.empty()) {
        pending_.clear();
        return true;
    }
    // The folder is the program's own; a fresh machine may not have it yet.
    create_folder_path(folder_of(file_), 0700);
    // The choices of this run go on top of the file as it is now, so that a
    // site another writer added (or took away) meanwhile stays so; a file
    // that is gone gets the list this run shows.
    std::vector<std::string> merged;
    // With A and B in the file, A known to this run and C pending, the result is A, B, C. If
    // another writer has removed A, it is B, C, and A is then no longer allowed in this run
    // either.
    const int error = update_file_atomic(
        file_, 0600, kMaxFileBytes, [&](const FileContents& now) -> std::optional<std::string> {
            merged = now.exists ? parse(now.bytes) : order_;
            for (const std::string& origin : pending_) {
                if (std::find(merged.begin(), merged.end(), origin) == merged.end()) {
                    merged.push_back(origin);
                }
            }
            if (merged.size() > kMaxSites) {
                // The oldest choices give way: the list stays within what is read.
                merged.erase(merged.begin(), merged.end() - kMaxSites);
            }
            return serialize(merged);
        });
    // After a failure pending_, order_ and sites_ stay as they were: the site counts for this run,
    // and the next save() tries it again.
    if (error != 0) {
        errno = error;
        return false;
    }
    pending_.clear();
    order_ = std::move(merged);
    sites_ = std::set<std::string, std::less<>>(order_.begin(), order_.end());
    return true;
}

bool PopupSites::allowed(std::string_view origin) const {
    load();
    return sites_.find(origin) != sites_.end();
}

bool PopupSites::allow(std::string_view origin) {
    if (!is_origin(origin)) {
        return false;
    }
    load();
    if (sites_.find(origin) != sites_.end()) {
        return true;
    }
    if (order_.size() >= kMaxSites) {
        // The oldest choice gives way: the list stays within what is read.
        sites_.erase(order_.front());
        // Comes after the set's erase, which reads the origin to drop from this front element.
        order_.erase(order_.begin());
    }
    order_.emplace_back(origin);
    sites_.emplace(origin);
    pending_.emplace_back(origin);
    return save();
}

bool PopupSites::clear() {
    load();
    order_.clear();
    sites_.clear();
    // Left in place, these would be written back by the next save().
    pending_.clear();
    if (file_.empty()) {
        return true;
    }
    // A file that is not there counts as removed.
    return delete_file(file_) || errno == ENOENT;
}

std::vector<std::string> PopupSites::sites() const {
    load();
    return order_;
}

}  // namespace platform
