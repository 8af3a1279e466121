#include "platform/core/Profile.h"

#include <mutex>

#include "platform/core/Files.h"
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

// Finds the value without changing anything; false when any part is missing.
bool read_value(std::string_view section, std::string_view key, const std::string& file,
                std::string& value) {
    std::string raw;
    if (!read_file(file, raw)) {
        return false;
    }
    const ini::Document doc = ini::Document::parse(raw);
    const std::string section_name = trim_blanks(section);
    const std::string key_name = trim_blanks(key);
    const std::size_t header = doc.find_section(section_name);
    if (header == ini::Document::npos) {
        return false;
    }
    const std::size_t entry = doc.find_entry(header, key_name);
    if (entry == ini::Document::npos) {
        return false;
    }
    value = trim_blanks(cut_at_nul(doc.lines[entry].raw_value()));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return true;
}

// Loads the file, lets `change` edit it and writes it back when it changed.
// `change` returns false to give up without writing.
template <typename Change>
bool update_file(const std::string& file, Change change) {
    if (file.empty()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(write_mutex());
    ini::Document doc;
    if (!ini::Document::load(file, doc)) {
        return false;
    }
    const std::string before = doc.serialize();
    if (!change(doc)) {
        return false;
    }
    const std::string after = doc.serialize();
    if (after == before) {
        return true;
    }
    return write_file_atomic(file, after);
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

void set_entry(ini::Document& doc, const std::string& section, const std::string& key,
               const std::string& text) {
    std::size_t header = doc.find_section(section);
    if (header == ini::Document::npos) {
        header = doc.add_section(section);
    }
    const std::size_t entry = doc.find_entry(header, key);
    if (entry == ini::Document::npos) {
        doc.add_entry(header, key, text);
    } else {
        doc.lines[entry].replace_value(text);
    }
}

void erase_entry(ini::Document& doc, const std::string& section, const std::string& key) {
    const std::size_t header = doc.find_section(section);
    if (header == ini::Document::npos) {
        return;
    }
    // Later copies of the key in the same section would otherwise come to
    // light, and the key would seem not to have been deleted.
    for (std::size_t entry = doc.find_entry(header, key); entry != ini::Document::npos;
         entry = doc.find_entry(header, key)) {
        doc.erase(entry, entry + 1);
    }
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
    return utf8_truncate(utf8_sanitize(value), buffer_chars - 1);
}

bool profile_write_string(std::string_view section, std::string_view key, std::string_view value,
                          const std::string& file) {
    const std::string section_name = trim_blanks(section);
    const std::string key_name = trim_blanks(key);
    if (!usable_section(section_name) || !usable_key(key_name)) {
        return false;
    }
    const std::string text = one_line(value);
    return update_file(file, [&](ini::Document& doc) {
        set_entry(doc, section_name, key_name, text);
        return true;
    });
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
    return update_file(file, [&](ini::Document& doc) {
        for (const std::string& key : removed) {
            erase_entry(doc, section_name, trim_blanks(key));
        }
        for (const auto& [key, value] : values) {
            set_entry(doc, section_name, trim_blanks(key), one_line(value));
        }
        return true;
    });
}

bool profile_delete_key(std::string_view section, std::string_view key, const std::string& file) {
    const std::string section_name = trim_blanks(section);
    const std::string key_name = trim_blanks(key);
    if (section_name.empty() || key_name.empty()) {
        return false;
    }
    return update_file(file, [&](ini::Document& doc) {
        erase_entry(doc, section_name, key_name);
        return true;
    });
}

}  // namespace platform
