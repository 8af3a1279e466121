#include "platform/core/RegistryStore.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/IniCache.h"
#include "platform/core/IniLines.h"
#include "platform/core/Text.h"

namespace platform {

namespace {

using ini::Document;

// Changes are read-modify-writes of the whole file; one lock for every store
// of the process keeps two threads (or two stores on one file) from losing
// each other's change. Reads need none, since the file is only replaced whole.
std::mutex& write_mutex() {
    static std::mutex mutex;
    return mutex;
}

// A NUL is escaped too, so that the file stays text whatever a caller stores.
std::string escape_value(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// An unknown escape or a lone backslash at the end (a hand-edited file) is
// kept as written.
std::string unescape_value(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[i + 1]) {
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case '0':
                out += '\0';
                break;
            default:
                out += text[i];
                out += text[i + 1];
        }
        ++i;
    }
    return out;
}

// The path as it is stored, or "" when it cannot be one: blanks and trailing
// backslashes go, and a line break or ']' would tear the section header.
std::string normal_path(std::string_view key_path) {
    // "K \" is the key "K": a blank left before a removed backslash would be
    // written into the header, which reads back without it.
    std::string path = trim_blanks(key_path);
    while (!path.empty() && path.back() == '\\') {
        path.pop_back();
        path = trim_blanks(path);
    }
    if (path.find_first_of(std::string_view("\r\n]\0", 4)) != std::string::npos) {
        return std::string();
    }
    return path;
}

// A name must read back as itself: no line break, no '=' (the end of the name
// on its line), no leading '[' or ';' (a header or a comment), and no blanks
// around it (the reader trims them).
bool usable_name(std::string_view name) {
    return !name.empty() && name.find_first_of(std::string_view("\r\n=[]\0", 6)) == name.npos &&
           name.front() != ';' && trim_blanks(name).size() == name.size();
}

bool in_subtree(std::string_view section, std::string_view path) {
    if (section.size() < path.size() || !iequals_ascii(section.substr(0, path.size()), path)) {
        return false;
    }
    return section.size() == path.size() || section[path.size()] == '\\';
}

// Lets `change` edit the file as it is now and writes it back when it
// changed, again on what is there when another writer replaced the file
// meanwhile. `change` returns false to give up without writing, which fails
// the write. A file over the store's limit is neither read nor replaced.
template <typename Change>
bool update_file(const std::string& file, Change change) {
    std::lock_guard<std::mutex> lock(write_mutex());
    bool gave_up = false;
    const int error =
        update_file_atomic(file, 0600, RegistryStore::kMaxFileBytes,
                           [&](const FileContents& current) -> std::optional<std::string> {
                               Document doc = Document::parse(current.bytes);
                               const std::string before = doc.serialize();
                               gave_up = !change(doc);
                               std::string after = doc.serialize();
                               if (gave_up || after == before) {
                                   return std::nullopt;
                               }
                               return after;
                           });
    return error == 0 && !gave_up;
}

// The store's document as it is now, or nullptr.
std::shared_ptr<const Document> read_store(const std::string& file) {
    return ini::read_document(file, RegistryStore::kMaxFileBytes);
}

}  // namespace

RegistryStore::RegistryStore(std::string file) : file_(std::move(file)) {}

RegistryStore& RegistryStore::user() {
    static RegistryStore store(program_config_folder() + "/registry.ini");
    return store;
}

std::optional<std::string> RegistryStore::get_value(std::string_view key_path,
                                                    std::string_view name) const {
    const std::string path = normal_path(key_path);
    if (path.empty() || !usable_name(name)) {
        return std::nullopt;
    }
    const std::shared_ptr<const Document> doc = read_store(file_);
    if (!doc) {
        return std::nullopt;
    }
    const std::size_t header = doc->find_section(path);
    if (header == Document::npos) {
        return std::nullopt;
    }
    const std::size_t entry = doc->find_entry(header, name);
    if (entry == Document::npos) {
        return std::nullopt;
    }
    return utf8_sanitize(unescape_value(doc->lines[entry].raw_value()));
}

bool RegistryStore::set_value(std::string_view key_path, std::string_view name,
                              std::string_view value) {
    const std::string path = normal_path(key_path);
    if (path.empty() || !usable_name(name)) {
        return false;
    }
    const std::string text = escape_value(value);
    return update_file(file_, [&](Document& doc) {
        std::size_t header = doc.find_section(path);
        if (header == Document::npos) {
            header = doc.add_section(path);
        }
        const std::size_t entry = doc.find_entry(header, name);
        if (entry == Document::npos) {
            doc.add_entry(header, name, text);
        } else {
            doc.lines[entry].replace_value(text);
        }
        return true;
    });
}

bool RegistryStore::set_missing_values(
    std::string_view key_path, const std::vector<std::pair<std::string, std::string>>& values) {
    const std::string path = normal_path(key_path);
    if (path.empty()) {
        return false;
    }
    for (const auto& value : values) {
        if (!usable_name(value.first)) {
            return false;
        }
    }
    return update_file(file_, [&](Document& doc) {
        std::size_t header = doc.find_section(path);
        for (const auto& [name, value] : values) {
            if (header == Document::npos) {
                header = doc.add_section(path);
            }
            if (doc.find_entry(header, name) == Document::npos) {
                doc.add_entry(header, name, escape_value(value));
            }
        }
        return true;
    });
}

bool RegistryStore::delete_value(std::string_view key_path, std::string_view name) {
    const std::string path = normal_path(key_path);
    if (path.empty() || !usable_name(name)) {
        return false;
    }
    return update_file(file_, [&](Document& doc) {
        const std::size_t header = doc.find_section(path);
        if (header == Document::npos) {
            return false;
        }
        // Every copy goes, or a later one would come to light as the value.
        bool found = false;
        for (std::size_t entry = doc.find_entry(header, name); entry != Document::npos;
             entry = doc.find_entry(header, name)) {
            doc.erase(entry, entry + 1);
            found = true;
        }
        return found;
    });
}

bool RegistryStore::delete_key(std::string_view key_path) {
    const std::string path = normal_path(key_path);
    if (path.empty()) {
        return false;
    }
    return update_file(file_, [&](Document& doc) {
        bool found = false;
        for (std::size_t i = 0; i < doc.lines.size();) {
            const ini::Line& line = doc.lines[i];
            if (line.kind == ini::Line::Kind::Section && in_subtree(line.name, path)) {
                doc.erase(i, doc.section_end(i));
                found = true;
            } else {
                ++i;
            }
        }
        return found;
    });
}

bool RegistryStore::create_key(std::string_view key_path) {
    const std::string path = normal_path(key_path);
    if (path.empty()) {
        return false;
    }
    return update_file(file_, [&](Document& doc) {
        if (doc.find_section(path) == Document::npos) {
            doc.add_section(path);
        }
        return true;
    });
}

bool RegistryStore::key_exists(std::string_view key_path) const {
    const std::string path = normal_path(key_path);
    const std::shared_ptr<const Document> doc = path.empty() ? nullptr : read_store(file_);
    if (!doc) {
        return false;
    }
    // A key below it makes a key exist, as creating a registry key creates its parents.
    for (const ini::Line& line : doc->lines) {
        if (line.kind == ini::Line::Kind::Section && in_subtree(line.name, path)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> RegistryStore::value_names(std::string_view key_path) const {
    std::vector<std::string> names;
    const std::string path = normal_path(key_path);
    const std::shared_ptr<const Document> doc = path.empty() ? nullptr : read_store(file_);
    if (!doc) {
        return names;
    }
    const std::size_t header = doc->find_section(path);
    if (header == Document::npos) {
        return names;
    }
    const std::size_t end = doc->section_end(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const ini::Line& line = doc->lines[i];
        // A name that is not UTF-8 could only be listed changed, and the
        // changed name would find no value.
        if (line.kind != ini::Line::Kind::Entry || !usable_name(line.name) ||
            !utf8_valid(line.name)) {
            continue;
        }
        // Only the first of duplicate names is a value; the others are shadowed.
        if (doc->find_entry(header, line.name) == i) {
            names.push_back(line.name);
        }
    }
    return names;
}

}  // namespace platform
