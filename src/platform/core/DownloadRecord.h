#pragma once
// The downloads under way, in a small file of their own, so that the next
// start can remove what a run that ended at once (killed, or the machine
// stopped) left of them: the engine's partial file beside the chosen place,
// and the empty file it keeps the chosen name with. Only files that are
// still the very ones the engine made are removed (the same device, inode
// and birth time, and the empty one still empty), never a file someone put there
// since. Display-free; one thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DownloadRecord {
  public:
    // A file the engine made, as it was made; all 0 while not yet known. The
    // birth time (in nanoseconds, 0 where the file system keeps none) tells
    // the file from a later one that was given the freed inode.
    struct Made {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t born = 0;

        bool known() const { return device != 0 || inode != 0; }
        bool operator==(const Made&) const = default;
    };
    struct Entry {
        std::string path;  // where the download goes
        Made placeholder;  // the empty file under that name
        Made partial;      // the file with the part written, beside it

        bool operator==(const Entry&) const = default;
    };

    // The record kept in `file` (read now; a missing or unreadable file is
    // an empty record), or in memory only when `file` is "".
    explicit DownloadRecord(std::string file);

    // The user's record: "downloads-under-way" in the program's data folder.
    static DownloadRecord& user();

    const std::vector<Entry>& entries() const { return entries_; }

    // A download starts writing to `path`.
    void add(const std::string& path);
    // Notes the files the engine has made for `path` by now. True once both
    // are known.
    bool note_files(const std::string& path);
    // The download to `path` ended, whole or not: its files are the engine's
    // or the person's now, and no longer ours to remove.
    void remove(const std::string& path);

    // For the start, before any download: removes what the recorded
    // downloads left, and empties the record. Returns how many files went.
    int clean_leftovers();

    // The file's text, and what the reader makes of one: the entries, or
    // false (and none) when the text is not a record.
    static std::string encode(const std::vector<Entry>& entries);
    static bool decode(std::string_view text, std::vector<Entry>& entries);

    // At most this many bytes are read of the file.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

  private:
    void save();

    std::string file_;
    std::vector<Entry> entries_;
};

}  // namespace platform
