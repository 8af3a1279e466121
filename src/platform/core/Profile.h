#pragma once
// Profile (INI) files with the semantics the browser's settings rely on:
// section and key names compare ignoring ASCII case, the first match wins,
// every failure gives the caller's default, a write creates the file but never
// its folder, and a write replaces the file atomically so that a crash never
// leaves a torn file. Every write edits the file as it is at that moment and
// is made again when another writer replaced the file meanwhile (see
// update_file_atomic), so no writer drops another's change. Text is UTF-8; a
// UTF-16LE file with a byte-order mark is read too (and written back as
// UTF-8).
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The integer value of `key`, parsed like _wtoi (leading blanks, optional sign,
// decimal digits, stop at the first other character; 0 when there are none).
// `def` when the file, the section or the key is missing.
int profile_get_int(std::string_view section, std::string_view key, int def,
                    const std::string& file);

// The value of `key` with surrounding blanks and one pair of enclosing quotes
// removed, or `def` when missing. `buffer_chars` mimics a caller's buffer of
// that many characters: at most buffer_chars - 1 characters (code points) are
// returned. A value of 0 returns "".
std::string profile_get_string(std::string_view section, std::string_view key, std::string_view def,
                               std::size_t buffer_chars, const std::string& file);

// The value of `key` as profile_get_string gives it, from the first
// `max_bytes` of the file only, for files that are small by nature however
// large one may be made: a line cut at the limit is left out. The file is
// read afresh, not kept.
std::string profile_peek_string(std::string_view section, std::string_view key,
                                std::string_view def, std::size_t buffer_chars,
                                const std::string& file, std::size_t max_bytes);

// Writes key=value into the section (first match), appending the section or the
// key when missing; every other line is kept. Returns false, leaving the file
// as it was, when the folder is missing or the file cannot be replaced. A value
// with a line break would split the line, so breaks are written as blanks.
bool profile_write_string(std::string_view section, std::string_view key, std::string_view value,
                          const std::string& file);

// Writes several keys of one section and removes others in one atomic
// replacement of the file, so a list kept under numbered keys is never seen
// half written. Returns false, leaving the file as it was, on any failure.
bool profile_write_keys(std::string_view section,
                        const std::vector<std::pair<std::string, std::string>>& values,
                        const std::vector<std::string>& removed, const std::string& file);

// A list kept under numbered keys of one section: `count_key` holds its
// length, and entry i has one key per field, formed as prefix + i (decimal,
// no leading zeros) + field: "NO0", "NO1" … with the field "", or "NO0URL"
// and "NO0Title" with the fields "URL" and "Title".
struct NumberedKeys {
    std::string_view section;
    std::string_view count_key;
    std::string_view prefix;
    std::vector<std::string_view> fields;
};

struct NumberedEntry {
    int index = 0;
    // One per field, as profile_get_string gives it; "" for a missing key.
    std::vector<std::string> values;
};

// What a list whose count key is missing or negative holds.
enum class ListWithoutCount { Empty, EveryEntry };

// Reads a numbered list with one parse of the file: the entries below the
// stored count that have at least one of their keys, in index order. Time
// and memory follow the keys present, whatever count the file claims.
std::vector<NumberedEntry> profile_read_list(
    const NumberedKeys& list, std::size_t buffer_chars, const std::string& file,
    ListWithoutCount without_count = ListWithoutCount::Empty);

// Replaces a numbered list in one atomic write: the count becomes
// rows.size(), entry i gets rows[i] (one value per field), and every key of
// the list's form at or past the new end goes, so that nothing stale comes
// back when the list grows again. Returns false, leaving the file as it was,
// on any failure.
bool profile_write_list(const NumberedKeys& list, const std::vector<std::vector<std::string>>& rows,
                        const std::string& file);

// Replaces a numbered list with the rows `change` makes of the list the file
// holds at the moment of the write (the entries profile_read_list would
// give, and whether the file exists at all), in one atomic write as
// profile_write_list makes it. When another writer replaces the file
// meanwhile, `change` runs again on what is there then, so a list kept in
// memory is merged into the file instead of dropping what others wrote.
// Returns 0 once the file holds the rows, else the errno value that stopped
// the write (ENOENT for a missing folder, EACCES for a read-only file,
// EISDIR for a folder in its place, ENOSPC or EFBIG for a full disk, EBUSY
// when others kept changing the file).
using ListChange =
    std::function<std::vector<std::vector<std::string>>(std::vector<NumberedEntry>, bool exists)>;
int profile_update_list(const NumberedKeys& list, std::size_t buffer_chars, const std::string& file,
                        ListWithoutCount without_count, const ListChange& change);

// `value` as a writer stores it so that profile_get_string gives it back
// unchanged: wrapped in one pair of quotes when it begins or ends with a
// blank or a quote, which the reader would otherwise take off.
std::string profile_quoted(std::string_view value);

// Removes a key (first matching section). Returns false on failure.
bool profile_delete_key(std::string_view section, std::string_view key, const std::string& file);

}  // namespace platform
