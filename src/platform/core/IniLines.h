#pragma once
// The line model shared by the profile files and the registry store. A file is
// kept as its lines, each with its own line break, so that a change touches only
// the lines it means to and every other byte (comments, junk, binary damage,
// CRLF or LF) is written back as it was read.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ini {

struct Line {
    enum class Kind { Blank, Section, Entry, Other };

    Kind kind = Kind::Other;
    // The line without its break.
    std::string text;
    // "\n", "\r\n", or "" for a last line that has none.
    std::string eol;
    // The section's name or the entry's key, blanks trimmed.
    std::string name;
    // Entries: where the value starts in `text` (just past the first '=').
    std::size_t value_pos = 0;

    // Entries: the raw text after '=', untrimmed.
    std::string_view raw_value() const;
    // Entries: keeps everything up to and including '=' and puts `value` after it.
    void replace_value(std::string_view value);
};

class Document {
  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Text as stored: UTF-8, with or without a UTF-8 byte-order mark, or
    // UTF-16LE with its byte-order mark (converted, and written back as UTF-8).
    static Document parse(std::string_view raw);
    // The file's contents when it exists; an empty document when it does not.
    // False when something is there that cannot be read, so that a write never
    // replaces what it could not see.
    static bool load(const std::string& path, Document& doc);

    std::string serialize() const;

    // The first section named `name` ignoring ASCII case, or npos. Lines before
    // the first section belong to none and are never found.
    std::size_t find_section(std::string_view name) const;
    // One past the last line of the section whose header is at `header`.
    std::size_t section_end(std::size_t header) const;
    // The first entry named `key` ignoring ASCII case in the section at `header`, or npos.
    std::size_t find_entry(std::size_t header, std::string_view key) const;

    // Adds "key=value" after the last entry of the section at `header` (so
    // before its trailing blank lines and comments), or right after the header.
    void add_entry(std::size_t header, std::string_view key, std::string_view value);
    // The same for several entries, in order, in one insertion.
    void add_entries(std::size_t header,
                     const std::vector<std::pair<std::string, std::string>>& entries);
    // Appends "[name]" at the end of the file and returns its index.
    std::size_t add_section(std::string_view name);

    void erase(std::size_t first, std::size_t last);

    std::vector<Line> lines;

  private:
    void insert_lines(std::size_t at, std::vector<std::string> texts);
    // The break used by the file already, so that added lines match it.
    std::string newline() const;

    std::string bom_;
};

}  // namespace platform::ini
