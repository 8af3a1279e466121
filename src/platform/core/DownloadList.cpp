/*
 * Turns download records into tab-separated text and back, and moves that text to and from a file.
 * save() writes what format() makes, and load() hands what it read to parse(), so the two must
 * agree on the header, the order of the fields and the escaping. Both keep the newest records by
 * dropping from the front, which relies on the caller appending new ones at the end. Nothing is
 * held between calls.
 */
#include "platform/core/DownloadList.h"

#include <charconv>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/Text.h"

namespace platform {
namespace {

// Compared with the whole first line, so changing it makes parse() give an empty list for files
// already written.
constexpr const char* kHeader = "tarnel downloads 1";
// A file larger than this is no list of ours.
constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
// An address or path longer than this is not kept.
constexpr std::size_t kMaxFieldBytes = 16 * 1024;

// A field of the file, read back: within its bound and valid UTF-8.
bool unescape_field(std::string_view field, std::string& out) {
    // The bound applies to the unescaped field, the same length format() checks before it writes.
    return unescape_tab_field(field, out) && out.size() <= kMaxFieldBytes && utf8_valid(out);
}

// The whole text must be the number: "", "12x" and a value too large for T are refused, and so is
// "-1" when T is unsigned.
template <typename T>
bool number(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// On false the record may be partly filled, so the caller must drop it.
bool parse_line(std::string_view line, DownloadListEntry& record) {
    std::string_view fields[5];
    for (int i = 0; i < 5; ++i) {
        const std::size_t tab = line.find('\t');
        // A tab must follow each of the first four fields and none the fifth. With three tabs the
        // line fails at i == 3, with five at i == 4.
        if ((tab == std::string_view::npos) != (i == 4)) {
            return false;
        }
        fields[i] = line.substr(0, tab);
        line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
    }
    int state = 0;
    // The range is checked before the cast below, so no value outside the enum gets through. The
    // address may be empty, the path may not.
    if (!number(fields[0], state) || state < 0 || state > 2 || !number(fields[1], record.time) ||
        !number(fields[2], record.size) || !unescape_field(fields[3], record.url) ||
        !unescape_field(fields[4], record.path) || record.path.empty() ||
        record.path.front() != '/') {
        return false;
    }
    record.state = static_cast<DownloadListEntry::State>(state);
    return true;
}

}  // namespace

std::string DownloadList::user_path() {
    return program_data_folder() + "/downloads.txt";
}

std::vector<DownloadListEntry> DownloadList::parse(const std::string& text) {
    std::vector<DownloadListEntry> records;
    std::string_view rest(text);
    const std::size_t first = rest.find('\n');
    if (rest.substr(0, first) != kHeader) {
        return records;
    }
    rest.remove_prefix(first == std::string_view::npos ? rest.size() : first + 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        DownloadListEntry record;
        // A bad line costs only itself. A last line without a line break is still read.
        if (parse_line(line, record)) {
            records.push_back(std::move(record));
        }
    }
    // Counted after the bad lines are gone: of 503 readable records the first 3 are erased.
    if (records.size() > kMaxRecords) {
        records.erase(records.begin(),
                      records.begin() + static_cast<std::ptrdiff_t>(records.size() - kMaxRecords));
    }
    return records;
}

std::string DownloadList::format(const std::vector<DownloadListEntry>& records) {
    std::string text = std::string(kHeader) + "\n";
    const std::size_t from = records.size() > kMaxRecords ? records.size() - kMaxRecords : 0;
    for (std::size_t i = from; i < records.size(); ++i) {
        const DownloadListEntry& r = records[i];
        // parse() would refuse such a field, so the record is not written. It still takes a place
        // among the kMaxRecords chosen above.
        if (r.url.size() > kMaxFieldBytes || r.path.size() > kMaxFieldBytes) {
            continue;
        }
        text += std::to_string(static_cast<int>(r.state)) + "\t" + std::to_string(r.time) + "\t" +
                std::to_string(r.size) + "\t" + escape_tab_field(r.url) + "\t" +
                escape_tab_field(r.path) + "\n";
    }
    return text;
}

std::vector<DownloadListEntry> DownloadList::load(const std::string& path) {
    std::string text;
    if (!read_file(path, text, kMaxFileBytes)) {
        return {};
    }
    return parse(text);
}

bool DownloadList::save(const std::string& path, const std::vector<DownloadListEntry>& records) {
    return write_file_atomic(path, format(records), 0600);
}

}  // namespace platform
