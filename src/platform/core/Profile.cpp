#include "platform/core/Profile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Files.h"
#include "platform/core/IniCache.h"
#include "platform/core/IniLines.h"
#include "platform/core/Text.h"

namespace platform {

namespace {

// Every profile write of the process is a read-modify-write of a whole file;
// one lock keeps two threads from each writing back a copy without the other's
// change. Reads need none, since a file is only ever replaced whole.
std::mutex& write_mutex() {
    static std::mutex mutex;
    return mutex;
}

// The value as a C string would carry it: up to its first NUL.
std::string_view cut_at_nul(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

// A name that would not read back as itself once written is refused: a line
// break or ']' would tear the header, '=' would move the key's end, and a
// leading '[' or ';' would turn the line into a header or a comment.
bool usable_section(std::string_view name) {
    return !name.empty() && name.find_first_of(std::string_view("\r\n]\0", 4)) == name.npos;
}

bool usable_key(std::string_view name) {
    return !name.empty() && name.find_first_of(std::string_view("\r\n=\0", 4)) == name.npos &&
           name.front() != '[' && name.front() != ';';
}

// An entry's value as the readers give it: up to a NUL, blanks trimmed and
// one pair of enclosing quotes removed.
std::string stored_value(const ini::Line& entry) {
    std::string value = trim_blanks(cut_at_nul(entry.raw_value()));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// What a caller's buffer of `buffer_chars` characters receives.
std::string as_in_buffer(std::string_view value, std::size_t buffer_chars) {
    if (buffer_chars == 0) {
        return std::string();
    }
    return utf8_truncate(utf8_sanitize(value), buffer_chars - 1);
}

// Finds the value in a document; false when any part is missing.
bool find_value(const ini::Document& doc, std::string_view section, std::string_view key,
                std::string& value) {
    const std::size_t header = doc.find_section(trim_blanks(section));
    if (header == ini::Document::npos) {
        return false;
    }
    const std::size_t entry = doc.find_entry(header, trim_blanks(key));
    if (entry == ini::Document::npos) {
        return false;
    }
    value = stored_value(doc.lines[entry]);
    return true;
}

// Finds the value without changing anything; false when any part is missing.
bool read_value(std::string_view section, std::string_view key, const std::string& file,
                std::string& value) {
    const std::shared_ptr<const ini::Document> doc = ini::read_document(file);
    return doc && find_value(*doc, section, key, value);
}

// The index and field of a key of the list's form, or false. An index too
// large for an int is still of the form; it reads as INT_MAX.
bool numbered_key(std::string_view name, const NumberedKeys& list, int& index, std::size_t& field) {
    const std::size_t prefix = list.prefix.size();
    if (name.size() <= prefix || !iequals_ascii(name.substr(0, prefix), list.prefix)) {
        return false;
    }
    std::size_t end = prefix;
    long long number = 0;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') {
        number = std::min<long long>(number * 10 + (name[end] - '0'), INT_MAX);
        ++end;
    }
    // "NO01" is not the key of entry 1: the writer never puts a leading zero.
    if (end == prefix || (name[prefix] == '0' && end > prefix + 1)) {
        return false;
    }
    const std::string_view rest = name.substr(end);
    for (std::size_t f = 0; f < list.fields.size(); ++f) {
        if (iequals_ascii(rest, list.fields[f])) {
            index = static_cast<int>(number);
            field = f;
            return true;
        }
    }
    return false;
}

// Lets `change` edit the file as it is now and writes it back when it
// changed, again on what is there when another writer replaced the file
// meanwhile. `change` returns false to give up without writing, which fails
// the write. 0 or the errno value that stopped it.
template <typename Change>
int update_file(const std::string& file, Change change) {
    if (file.empty()) {
        return ENOENT;
    }
    std::lock_guard<std::mutex> lock(write_mutex());
    bool gave_up = false;
    const int error =
        update_file_atomic(file, 0644, static_cast<std::size_t>(-1),
                           [&](const FileContents& current) -> std::optional<std::string> {
                               ini::Document doc = ini::Document::parse(current.bytes);
                               const std::string before = doc.serialize();
                               gave_up = !change(doc, current.exists);
                               std::string after = doc.serialize();
                               if (gave_up || after == before) {
                                   return std::nullopt;
                               }
                               return after;
                           });
    return error != 0 ? error : (gave_up ? EINVAL : 0);
}

// Breaks would split the line; a NUL would end the value early.
std::string one_line(std::string_view value) {
    std::string text(cut_at_nul(value));
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

// Removes and sets keys of one section in one pass over its lines, so that a
// list of thousands of keys is written in linear time. Every copy of a
// removed key goes (a later copy would otherwise come to light); a value
// replaces the first copy of its key or is added after the section's last
// entry; a missing section is appended when there is a value to write.
template <typename Removed>
void edit_section(ini::Document& doc, const std::string& section,
                  const std::vector<std::pair<std::string, std::string>>& values, Removed removed) {
    std::size_t header = doc.find_section(section);
    if (header == ini::Document::npos) {
        if (values.empty()) {
            return;
        }
        header = doc.add_section(section);
    }
    const auto first = doc.lines.begin() + static_cast<std::ptrdiff_t>(header + 1);
    const auto last = doc.lines.begin() + static_cast<std::ptrdiff_t>(doc.section_end(header));
    doc.lines.erase(std::remove_if(first, last,
                                   [&](const ini::Line& line) {
                                       return line.kind == ini::Line::Kind::Entry &&
                                              removed(line.name);
                                   }),
                    last);

    std::unordered_map<std::string, std::size_t> existing;
    const std::size_t end = doc.section_end(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (doc.lines[i].kind == ini::Line::Kind::Entry) {
            existing.emplace(ascii_lower(doc.lines[i].name), i);
        }
    }
    std::vector<std::pair<std::string, std::string>> added;
    std::unordered_map<std::string, std::size_t> added_at;
    for (const auto& [key, value] : values) {
        const std::string name = ascii_lower(key);
        if (auto it = existing.find(name); it != existing.end()) {
            doc.lines[it->second].replace_value(value);
        } else if (auto at = added_at.find(name); at != added_at.end()) {
            added[at->second].second = value;
        } else {
            added_at.emplace(name, added.size());
            added.emplace_back(key, value);
        }
    }
    doc.add_entries(header, added);
}

// The entries of a numbered list in a document (see profile_read_list).
std::vector<NumberedEntry> read_list(const ini::Document& doc, const NumberedKeys& list,
                                     std::size_t buffer_chars, ListWithoutCount without_count) {
    std::vector<NumberedEntry> entries;
    if (list.fields.empty()) {
        return entries;
    }
    const std::size_t header = doc.find_section(trim_blanks(list.section));
    if (header == ini::Document::npos) {
        return entries;
    }
    const std::size_t count_line = doc.find_entry(header, trim_blanks(list.count_key));
    int count = count_line == ini::Document::npos ? -1 : wtoi(stored_value(doc.lines[count_line]));
    if (count < 0) {
        count = without_count == ListWithoutCount::EveryEntry ? INT_MAX : 0;
    }

    struct Found {
        int index;
        std::size_t field;
        std::size_t line;
    };
    std::vector<Found> found;
    const std::size_t end = doc.section_end(header);
    for (std::size_t i = header + 1; i < end && count > 0; ++i) {
        const ini::Line& line = doc.lines[i];
        int index = 0;
        std::size_t field = 0;
        if (line.kind == ini::Line::Kind::Entry && numbered_key(line.name, list, index, field) &&
            index < count) {
            found.push_back({index, field, i});
        }
    }
    // Stable, so that of two copies of one key the first in the file wins.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.index != b.index ? a.index < b.index : a.field < b.field;
    });
    for (std::size_t k = 0; k < found.size(); ++k) {
        if (entries.empty() || entries.back().index != found[k].index) {
            entries.push_back({found[k].index, std::vector<std::string>(list.fields.size())});
        } else if (found[k - 1].field == found[k].field) {
            continue;
        }
        entries.back().values[found[k].field] =
            as_in_buffer(stored_value(doc.lines[found[k].line]), buffer_chars);
    }
    return entries;
}

// Whether every key of the list's form reads back as itself.
bool usable_list(const NumberedKeys& list) {
    if (!usable_section(trim_blanks(list.section)) || !usable_key(trim_blanks(list.count_key)) ||
        list.fields.empty()) {
        return false;
    }
    for (std::string_view field : list.fields) {
        if (!usable_key(std::string(list.prefix) + "0" + std::string(field))) {
            return false;
        }
    }
    return true;
}

// Puts the rows into a document as profile_write_list writes them.
void write_list(ini::Document& doc, const NumberedKeys& list,
                const std::vector<std::vector<std::string>>& rows) {
    const std::string section_name = trim_blanks(list.section);
    const std::string count_key = trim_blanks(list.count_key);
    std::vector<std::pair<std::string, std::string>> lines;
    lines.reserve(1 + rows.size() * list.fields.size());
    lines.emplace_back(count_key, format_int(static_cast<long long>(rows.size())));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t f = 0; f < list.fields.size(); ++f) {
            lines.emplace_back(std::string(list.prefix) + format_int(static_cast<long long>(i)) +
                                   std::string(list.fields[f]),
                               f < rows[i].size() ? one_line(rows[i][f]) : std::string());
        }
    }
    edit_section(doc, section_name, lines, [&](const std::string& name) {
        int index = 0;
        std::size_t field = 0;
        return numbered_key(name, list, index, field) &&
               static_cast<std::size_t>(index) >= rows.size();
    });
}

}  // namespace

int profile_get_int(std::string_view section, std::string_view key, int def,
                    const std::string& file) {
    std::string value;
    if (!read_value(section, key, file, value)) {
        return def;
    }
    return wtoi(value);
}

std::string profile_get_string(std::string_view section, std::string_view key, std::string_view def,
                               std::size_t buffer_chars, const std::string& file) {
    if (buffer_chars == 0) {
        return std::string();
    }
    std::string value;
    if (!read_value(section, key, file, value)) {
        value = std::string(cut_at_nul(def));
    }
    return as_in_buffer(value, buffer_chars);
}

bool profile_write_string(std::string_view section, std::string_view key, std::string_view value,
                          const std::string& file) {
    const std::string section_name = trim_blanks(section);
    const std::string key_name = trim_blanks(key);
    if (!usable_section(section_name) || !usable_key(key_name)) {
        return false;
    }
    const std::string text = one_line(value);
    return update_file(file, [&](ini::Document& doc, bool) {
               edit_section(doc, section_name, {{key_name, text}},
                            [](const std::string&) { return false; });
               return true;
           }) == 0;
}

bool profile_write_keys(std::string_view section,
                        const std::vector<std::pair<std::string, std::string>>& values,
                        const std::vector<std::string>& removed, const std::string& file) {
    const std::string section_name = trim_blanks(section);
    if (!usable_section(section_name)) {
        return false;
    }
    for (const auto& [key, value] : values) {
        if (!usable_key(trim_blanks(key))) {
            return false;
        }
    }
    std::unordered_set<std::string> gone;
    for (const std::string& key : removed) {
        gone.insert(ascii_lower(trim_blanks(key)));
    }
    std::vector<std::pair<std::string, std::string>> lines;
    lines.reserve(values.size());
    for (const auto& [key, value] : values) {
        lines.emplace_back(trim_blanks(key), one_line(value));
    }
    return update_file(file, [&](ini::Document& doc, bool) {
               edit_section(doc, section_name, lines, [&](const std::string& name) {
                   return gone.count(ascii_lower(name)) > 0;
               });
               return true;
           }) == 0;
}

std::vector<NumberedEntry> profile_read_list(const NumberedKeys& list, std::size_t buffer_chars,
                                             const std::string& file,
                                             ListWithoutCount without_count) {
    const std::shared_ptr<const ini::Document> doc = ini::read_document(file);
    return doc ? read_list(*doc, list, buffer_chars, without_count) : std::vector<NumberedEntry>();
}

bool profile_write_list(const NumberedKeys& list, const std::vector<std::vector<std::string>>& rows,
                        const std::string& file) {
    if (!usable_list(list)) {
        return false;
    }
    return update_file(file, [&](ini::Document& doc, bool) {
               write_list(doc, list, rows);
               return true;
           }) == 0;
}

int profile_update_list(const NumberedKeys& list, std::size_t buffer_chars, const std::string& file,
                        ListWithoutCount without_count, const ListChange& change) {
    if (!usable_list(list)) {
        return EINVAL;
    }
    return update_file(file, [&](ini::Document& doc, bool exists) {
        write_list(doc, list, change(read_list(doc, list, buffer_chars, without_count), exists));
        return true;
    });
}

std::string profile_peek_string(std::string_view section, std::string_view key,
                                std::string_view def, std::size_t buffer_chars,
                                const std::string& file, std::size_t max_bytes) {
    if (buffer_chars == 0) {
        return std::string();
    }
    std::string raw;
    bool cut = false;
    std::string value;
    if (read_file_start(file, max_bytes, raw, cut)) {
        ini::Document doc = ini::Document::parse(raw);
        // The last line may end inside a value; a value cut short would be
        // another value.
        if (cut && !doc.lines.empty()) {
            doc.lines.pop_back();
        }
        if (find_value(doc, section, key, value)) {
            return as_in_buffer(value, buffer_chars);
        }
    }
    return as_in_buffer(cut_at_nul(def), buffer_chars);
}

std::string profile_quoted(std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    auto taken_off = [](char c) {
        return c == '"' || trim_blanks(std::string_view(&c, 1)).empty();
    };
    if (taken_off(value.front()) || taken_off(value.back())) {
        std::string quoted;
        quoted.reserve(value.size() + 2);
        quoted += '"';
        quoted += value;
        quoted += '"';
        return quoted;
    }
    return std::string(value);
}

bool profile_delete_key(std::string_view section, std::string_view key, const std::string& file) {
    const std::string section_name = trim_blanks(section);
    const std::string key_name = trim_blanks(key);
    if (section_name.empty() || key_name.empty()) {
        return false;
    }
    return update_file(file, [&](ini::Document& doc, bool) {
               edit_section(doc, section_name, {},
                            [&](const std::string& name) { return iequals_ascii(name, key_name); });
               return true;
           }) == 0;
}

}  // namespace platform
