/*
 * Keeps a list of running downloads on disk and, at the next start, deletes the files an
 * interrupted run left. A download is entered with add(), note_files() is called until both of its
 * files are identified, and remove() takes it out at the end; each change is written at once.
 * clean_leftovers() must run before the first add(), since it treats every entry as left over and
 * clears the list. A file is deleted only if its device, inode and birth time still match those
 * noted. encode() and decode() define the text of the record.
 */
#include "platform/core/DownloadRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

#include "platform/core/DownloadNames.h"
#include "platform/core/Files.h"
#include "platform/core/Folders.h"

namespace platform {
namespace {

// The first line of every record, so that no other file is taken for one.
constexpr std::string_view kHeader = "tarnel-downloads 1\n";
// Begins with a slash because it is appended directly to the folder.
constexpr const char* kFileName = "/downloads-under-way";
constexpr char kHex[] = "0123456789ABCDEF";

// A path on one line without blanks: "%", blanks, controls and DEL as %XX.
void append_escaped(std::string& out, std::string_view path) {
    // The unsigned type matters: as signed values, bytes from 0x80 up would be negative and be
    // escaped as controls. "/a b" becomes "/a%20b", so a path never holds the blank or line break
    // that separates fields and lines.
    for (unsigned char c : path) {
        if (c <= ' ' || c == '%' || c == 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
}

// Takes capitals only, as append_escaped() writes them.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool unescape(std::string_view text, std::string& path) {
    path.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // append_escaped() never leaves these bytes bare, so one here means the text is damaged.
        if (c <= ' ' || c == 0x7F) {
            return false;
        }
        if (c != '%') {
            path += static_cast<char>(c);
            continue;
        }
        // Both digits must be inside the text before either is read, and low is looked at only
        // when high was good. "%20" gives 2 and 0, thus 32, a blank.
        const int high = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
        const int low = high >= 0 ? hex_value(text[i + 2]) : -1;
        if (low < 0) {
            return false;
        }
        path += static_cast<char>(high * 16 + low);
        // The loop's own step passes the third character.
        i += 2;
    }
    return true;
}

// Refuses an empty field, a sign, trailing characters and a value beyond 64 bits.
bool parse_number(std::string_view text, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && at == end;
}

// The fields of one line, split at single blanks.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        // For the last field blank is npos, and substr() clamps the huge count to the end of the
        // line. Two blanks in a row give an empty field, which decode() then refuses.
        const std::size_t blank = line.find(' ', start);
        fields.push_back(line.substr(start, blank - start));
        if (blank == std::string_view::npos) {
            return fields;
        }
        start = blank + 1;
    }
}

// The file at `path` as it is now, not followed through a link: a link put
// in its place is someone else's.
DownloadRecord::Made made_now(const std::string& path, bool& empty) {
    struct statx st {};
    empty = false;
    // Anything but a regular file, or no file at all, gives an all-zero Made, which known()
    // reports as not known. The mask is checked because statx() can succeed without filling every
    // field asked for.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME, &st) != 0 ||
        !(st.stx_mask & STATX_TYPE) || !S_ISREG(st.stx_mode)) {
        return {};
    }
    empty = st.stx_size == 0;
    // Seconds and nanoseconds joined in one number: 1 s and 5 ns give 1000000005.
    const std::uint64_t born =
        (st.stx_mask & STATX_BTIME)
            ? static_cast<std::uint64_t>(st.stx_btime.tv_sec) * 1000000000u + st.stx_btime.tv_nsec
            : 0;
    return {::makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino, born};
}

std::string partial_of(const std::string& path) {
    return path + std::string(kPartialDownloadSuffix);
}

}  // namespace

DownloadRecord::DownloadRecord(std::string file) : file_(std::move(file)) {
    std::string text;
    if (!file_.empty() && read_file(file_, text, kMaxFileBytes)) {
        // The result can be ignored, since decode() leaves entries_ empty when it fails.
        decode(text, entries_);
    }
}

DownloadRecord& DownloadRecord::user() {
    // Made on first use and never destroyed. Without a data folder the record lives in memory
    // only.
    static DownloadRecord* record = [] {
        const std::string folder = program_data_folder();
        return new DownloadRecord(folder.empty() ? std::string() : folder + kFileName);
    }();
    return *record;
}

void DownloadRecord::add(const std::string& path) {
    // An older entry for the same path goes first, so that its noted files are not carried over to
    // the new download.
    remove(path);
    entries_.push_back(Entry{path, {}, {}});
    save();
}

// Meant to be called repeatedly, as the two files may appear at different times. It returns false
// when the path was never added or was removed.
bool DownloadRecord::note_files(const std::string& path) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.path == path; });
    if (it == entries_.end()) {
        return false;
    }
    bool changed = false;
    bool empty = false;
    // A file once noted is not looked at again, so one that later takes its place doesn't inherit
    // its identity.
    if (!it->placeholder.known()) {
        it->placeholder = made_now(path, empty);
        changed = it->placeholder.known();
    }
    if (!it->partial.known()) {
        it->partial = made_now(partial_of(path), empty);
        changed = changed || it->partial.known();
    }
    // Repeated calls that find nothing new don't write the file.
    if (changed) {
        save();
    }
    return it->placeholder.known() && it->partial.known();
}

void DownloadRecord::remove(const std::string& path) {
    const auto before = entries_.size();
    std::erase_if(entries_, [&](const Entry& e) { return e.path == path; });
    if (entries_.size() != before) {
        save();
    }
}

int DownloadRecord::clean_leftovers() {
    int removed = 0;
    for (const Entry& e : entries_) {
        bool empty = false;
        const std::string partial = partial_of(e.path);
        // known() has to be asked first: a missing file also gives an all-zero Made and would
        // equal an entry that was never noted. The comparison comes directly before the deletion,
        // so a replaced file is left alone.
        if (e.partial.known() && made_now(partial, empty) == e.partial && delete_file(partial)) {
            ++removed;
        }
        // The empty file under the chosen name is ours only while it is
        // empty: the engine fills it only by renaming the whole file onto it.
        if (e.placeholder.known() && made_now(e.path, empty) == e.placeholder && empty &&
            delete_file(e.path)) {
            ++removed;
        }
    }
    // A file that could not be decoded leaves no entries but still exists. Saving the empty list
    // deletes it too.
    if (!entries_.empty() || (!file_.empty() && file_exists(file_))) {
        entries_.clear();
        save();
    }
    return removed;
}

std::string DownloadRecord::encode(const std::vector<Entry>& entries) {
    std::string text(kHeader);
    for (const Entry& e : entries) {
        append_escaped(text, e.path);
        // The order must match the numbers array in decode(). One line is the escaped path and six
        // numbers, such as "/a%20b 5 7 0 0 0 0" while the partial file is not known.
        for (std::uint64_t n : {e.placeholder.device, e.placeholder.inode, e.placeholder.born,
                                e.partial.device, e.partial.inode, e.partial.born}) {
            text += ' ';
            text += std::to_string(n);
        }
        text += '\n';
    }
    return text;
}

bool DownloadRecord::decode(std::string_view text, std::vector<Entry>& entries) {
    entries.clear();
    // An empty text already fails the comparison with the header, so back() is not reached for it.
    // The required final line break means the find() below always succeeds.
    if (text.size() > kMaxFileBytes || text.substr(0, kHeader.size()) != kHeader ||
        text.back() != '\n') {
        return false;
    }
    // Collected apart, so one bad line refuses the whole text and leaves entries empty, not half
    // filled.
    std::vector<Entry> read;
    for (std::size_t pos = kHeader.size(); pos < text.size();) {
        const std::size_t end = text.find('\n', pos);
        const std::vector<std::string_view> fields = fields_of(text.substr(pos, end - pos));
        pos = end + 1;
        Entry e;
        std::uint64_t* numbers[] = {&e.placeholder.device, &e.placeholder.inode,
                                    &e.placeholder.born,   &e.partial.device,
                                    &e.partial.inode,      &e.partial.born};
        // Only an absolute path names the place a download went.
        if (fields.size() != 1 + std::size(numbers) || !unescape(fields[0], e.path) ||
            e.path.empty() || e.path.front() != '/') {
            return false;
        }
        for (std::size_t i = 0; i < std::size(numbers); ++i) {
            if (!parse_number(fields[1 + i], *numbers[i])) {
                return false;
            }
        }
        read.push_back(std::move(e));
    }
    entries = std::move(read);
    return true;
}

void DownloadRecord::save() {
    if (file_.empty()) {
        return;
    }
    if (entries_.empty()) {
        // No downloads means no file, not a file with only a header.
        delete_file(file_);
        return;
    }
    // Without its folder or room on the disk the record is not kept; the
    // download goes on, and only a crash would leave its files behind.
    create_folder_path(folder_of(file_), 0700);
    write_file_atomic(file_, encode(entries_), 0600);
}

}  // namespace platform
