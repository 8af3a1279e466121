/*
 * Keeps allow and deny answers in a list in memory, filled from a text file at first use and
 * written back whole after a change. Queries and changes alike go through load() first. A change
 * then edits the list, writes or deletes the file and calls the callback, in that order, so the
 * callback finds the new answers even when the file could not be written. Ask is never stored: it
 * is what a missing entry means. New answers join at the back, and a full list gives up its front.
 */
#include "platform/core/SitePermissions.h"

#include <cerrno>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/PopupSites.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/Text.h"

namespace platform {

namespace {

// A line longer than any answer is no answer; the file is read no further
// than this many bytes, which the longest list fits in.
constexpr std::size_t kMaxLine = 340;
// Each line counts one byte more for its line break: 10000 * 341 = 3410000 bytes.
constexpr std::size_t kMaxFileBytes = SitePermissions::kMaxAnswers * (kMaxLine + 1);

constexpr const char* kHeader =
    "# What sites were allowed or denied, one answer a line: origin kind allow|deny.\n";

struct KindName {
    SitePermission kind;
    const char* name;
};
// Read in both directions, and in this order by set() when it adds several kinds at once. The
// words are what the file holds, so a changed word makes older lines with the former one drop out
// on reading.
constexpr KindName kKindNames[] = {
    {PermissionLocation, "geolocation"},
    {PermissionNotifications, "notifications"},
    {PermissionCamera, "camera"},
    {PermissionMicrophone, "microphone"},
    {PermissionScreen, "display-capture"},
    {PermissionClipboardRead, "clipboard-read"},
    {PermissionDeviceInfo, "device-info"},
    {PermissionStorageAccess, "storage-access"},
    {PermissionPointerLock, "pointer-lock"},
    {PermissionMediaKeys, "media-keys"},
};

// The words of a line, split at runs of blanks.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    // Four words are enough to show that a line has more than an answer's three, so a long line is
    // not split to its end. The file's header stops at "#", "What", "sites", "were" and is dropped
    // by that count.
    while (i < line.size() && words.size() < 4) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// Sets or adds one answer; a site and kind has one answer at most.
void put(std::vector<SitePermissions::Entry>& entries, SitePermissions::Entry entry) {
    for (SitePermissions::Entry& e : entries) {
        if (e.kind == entry.kind && e.origin == entry.origin) {
            // The entry keeps its place in the list; only the answer changes.
            e.allowed = entry.allowed;
            return;
        }
    }
    entries.push_back(std::move(entry));
}

}  // namespace

SitePermissions::SitePermissions(std::string file) : file_(std::move(file)) {}

SitePermissions& SitePermissions::user() {
    // Allocated once and never deleted, so code running during exit can still use it.
    static SitePermissions* answers = new SitePermissions(record_file(kFileName));
    return *answers;
}

// Expects a single bit: camera and microphone together (4 | 8 = 12) match no row and give "".
const char* SitePermissions::name_of(SitePermission kind) {
    for (const KindName& k : kKindNames) {
        if (k.kind == kind) {
            return k.name;
        }
    }
    return "";
}

std::optional<SitePermission> SitePermissions::kind_named(std::string_view name) {
    for (const KindName& k : kKindNames) {
        if (name == k.name) {
            return k.kind;
        }
    }
    return std::nullopt;
}

std::vector<SitePermissions::Entry> SitePermissions::parse(std::string_view text) {
    std::vector<Entry> entries;
    while (!text.empty() && entries.size() < kMaxAnswers) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Moves on before any check, so each "continue" below goes to the next line. A last line
        // without a line break is still read.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.size() > kMaxLine) {
            continue;
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::vector<std::string_view> words = words_of(line);
        if (words.size() != 3 || !PopupSites::is_origin(words[0])) {
            continue;
        }
        const std::optional<SitePermission> kind = kind_named(words[1]);
        const bool allow = words[2] == "allow";
        if (!kind || (!allow && words[2] != "deny")) {
            continue;
        }
        put(entries, Entry{std::string(words[0]), *kind, allow});
    }
    return entries;
}

std::string SitePermissions::serialize(const std::vector<Entry>& entries) {
    std::string text = kHeader;
    for (const Entry& e : entries) {
        text += e.origin;
        text += ' ';
        text += name_of(e.kind);
        text += e.allowed ? " allow\n" : " deny\n";
    }
    return text;
}

void SitePermissions::load() const {
    std::string text;
    // Nothing read leaves the list as it stands. The members are mutable because const queries
    // trigger this first read.
    if (!read_store_file_once(loaded_, file_, kMaxFileBytes, text)) {
        return;
    }
    entries_ = parse(text);
}

bool SitePermissions::save() const {
    return write_store_file(file_, serialize(entries_));
}

void SitePermissions::changed() const {
    if (on_change_) {
        on_change_();
    }
}

PermissionAnswer SitePermissions::answer(std::string_view origin, unsigned kinds) const {
    load();
    kinds &= kEveryPermission;
    // Without this, a request for no known kind would compare 0 with 0 at the end and come out as
    // Allow.
    if (!kinds) {
        return PermissionAnswer::Ask;
    }
    unsigned allowed = 0;
    for (const Entry& e : entries_) {
        if ((kinds & e.kind) && e.origin == origin) {
            if (!e.allowed) {
                return PermissionAnswer::Deny;
            }
            allowed |= e.kind;
        }
    }
    // With the camera (4) allowed and no answer for the microphone (8), a request for both has 4
    // against 12 and gives Ask.
    return allowed == kinds ? PermissionAnswer::Allow : PermissionAnswer::Ask;
}

bool SitePermissions::set(std::string_view origin, unsigned kinds, PermissionAnswer answer) {
    if (!PopupSites::is_origin(origin)) {
        return false;
    }
    load();
    kinds &= kEveryPermission;
    // The old answers go first even when new ones follow, so a renewed answer moves to the back
    // and is given up last. For Ask, this removal is the whole change.
    std::erase_if(entries_, [&](const Entry& e) { return (kinds & e.kind) && e.origin == origin; });
    if (answer != PermissionAnswer::Ask) {
        for (const KindName& k : kKindNames) {
            if (!(kinds & k.kind)) {
                continue;
            }
            if (entries_.size() >= kMaxAnswers) {
                // The oldest answer gives way: the list stays within what is read.
                entries_.erase(entries_.begin());
            }
            entries_.push_back(
                Entry{std::string(origin), k.kind, answer == PermissionAnswer::Allow});
        }
    }
    // The result is held back so that the callback runs whether or not the file was written.
    const bool saved = save();
    changed();
    return saved;
}

bool SitePermissions::forget_site(std::string_view origin) {
    load();
    const std::size_t removed =
        std::erase_if(entries_, [&](const Entry& e) { return e.origin == origin; });
    // A site without answers counts as forgotten, with no write and no callback.
    if (!removed) {
        return true;
    }
    const bool saved = save();
    changed();
    return saved;
}

bool SitePermissions::clear() {
    load();
    entries_.clear();
    bool removed = true;
    if (!file_.empty()) {
        // A file that does not exist counts as removed; errno matters only after delete_file has
        // failed.
        removed = delete_file(file_) || errno == ENOENT;
    }
    changed();
    return removed;
}

// Returns a copy, so a caller may change answers while walking through it.
std::vector<SitePermissions::Entry> SitePermissions::entries() const {
    load();
    return entries_;
}

std::vector<std::string> SitePermissions::origins(SitePermission kind, bool allowed) const {
    load();
    std::vector<std::string> found;
    for (const Entry& e : entries_) {
        if (e.kind == kind && e.allowed == allowed) {
            found.push_back(e.origin);
        }
    }
    return found;
}

}  // namespace platform
