/*
 * Keeps a newest-first list of form values in memory, mirrored in a tab-separated text file. The
 * public calls that read or change the list go through load() first, which fills it from the file
 * by way of parse(). A sent form is put ahead of the stored values, cut down by trim() and written
 * out whole by serialize(). Order in the list is the only record of age, so each step has to
 * preserve it.
 */
#include "platform/core/FormData.h"

#include <cerrno>
#include <map>
#include <set>
#include <tuple>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/PopupSites.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/Text.h"

namespace platform {

namespace {

constexpr const char* kHeader =
    "# Values typed into forms: origin, field and value, tab between.\n";
// An escaped line is at most twice its text; the file is read no further
// than the longest list needs.
constexpr std::size_t kMaxLine = 300 + 4 * FormData::kMaxText + 2;
// With kMaxText at 200 a line may take 300 + 800 + 2 = 1102 bytes, so the limit is 20000 * 1103 =
// 22060000 bytes.
constexpr std::size_t kMaxFileBytes = FormData::kMaxValues * (kMaxLine + 1);

// Whether a field name or value may be kept: not empty, not too long, and
// no NUL (which no field holds).
bool keepable(std::string_view text) {
    // The length counts bytes, not characters, so accented text reaches the limit sooner.
    return !text.empty() && text.size() <= FormData::kMaxText &&
           text.find('\0') == std::string_view::npos;
}

// Keeps the newest values only: each once per site and field, at most
// kMaxPerField to a field and kMaxValues in all.
void trim(std::vector<FormData::Value>& values) {
    std::set<std::tuple<std::string, std::string, std::string>> seen;
    std::map<std::pair<std::string, std::string>, std::size_t> per_field;
    std::vector<FormData::Value> kept;
    for (FormData::Value& v : values) {
        if (kept.size() >= FormData::kMaxValues) {
            break;
        }
        // The duplicate test comes first and short-circuits, so a repeated value does not use up
        // one of its field's places. The 21st distinct value of a field raises the count to 21 and
        // is dropped.
        if (!seen.emplace(v.origin, v.field, v.value).second ||
            ++per_field[{v.origin, v.field}] > FormData::kMaxPerField) {
            continue;
        }
        kept.push_back(std::move(v));
    }
    values.swap(kept);
}

}  // namespace

FormData::FormData(std::string file) : file_(std::move(file)) {}

FormData& FormData::user() {
    static FormData* data = new FormData(record_file(kFileName));
    return *data;
}

std::vector<FormData::Value> FormData::parse(std::string_view text) {
    std::vector<Value> values;
    while (!text.empty() && values.size() < kMaxValues) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The line is already cut from the text here, so skipping it still moves the loop on.
        if (line.size() > kMaxLine) {
            continue;
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::size_t first = line.find('\t');
        const std::size_t second =
            first == std::string_view::npos ? first : line.find('\t', first + 1);
        // Exactly two tabs are accepted, which also drops the heading line, as it has none.
        if (second == std::string_view::npos ||
            line.find('\t', second + 1) != std::string_view::npos) {
            continue;
        }
        Value v;
        v.origin = std::string(line.substr(0, first));
        if (!PopupSites::is_origin(v.origin) ||
            !unescape_tab_field(line.substr(first + 1, second - first - 1), v.field) ||
            !unescape_tab_field(line.substr(second + 1), v.value) || !keepable(v.field) ||
            !keepable(v.value)) {
            continue;
        }
        values.push_back(std::move(v));
    }
    trim(values);
    return values;
}

std::string FormData::serialize(const std::vector<Value>& values) {
    std::string text = kHeader;
    for (const Value& v : values) {
        text += v.origin;
        text += '\t';
        text += escape_tab_field(v.field);
        text += '\t';
        text += escape_tab_field(v.value);
        text += '\n';
    }
    return text;
}

void FormData::load() const {
    std::string text;
    if (!read_store_file_once(loaded_, file_, kMaxFileBytes, text)) {
        return;
    }
    values_ = parse(text);
}

bool FormData::save() const {
    return write_store_file(file_, serialize(values_));
}

bool FormData::remember(std::string_view origin,
                        const std::vector<std::pair<std::string, std::string>>& fields) {
    if (!PopupSites::is_origin(origin)) {
        return false;
    }
    // Without the stored values in memory, the save below would replace the file with this form
    // alone.
    load();
    std::vector<Value> newest;
    for (const auto& [field, value] : fields) {
        if (keepable(field) && keepable(value)) {
            newest.push_back(Value{std::string(origin), field, value});
        }
    }
    if (newest.empty()) {
        return true;
    }
    // New values go in front so that trim() drops the older copy: sending "dogs" over "cats, dogs"
    // gives "dogs, cats, dogs", then "dogs, cats".
    newest.insert(newest.end(), values_.begin(), values_.end());
    trim(newest);
    values_.swap(newest);
    return save();
}

std::vector<std::string> FormData::values(std::string_view origin, std::string_view field) const {
    load();
    std::vector<std::string> found;
    for (const Value& v : values_) {
        if (v.origin == origin && v.field == field) {
            found.push_back(v.value);
        }
    }
    return found;
}

bool FormData::clear() {
    load();
    values_.clear();
    if (file_.empty()) {
        return true;
    }
    // A file that was never written counts as removed.
    return delete_file(file_) || errno == ENOENT;
}

std::vector<FormData::Value> FormData::entries() const {
    load();
    return values_;
}

}  // namespace platform
