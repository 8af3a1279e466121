#pragma once
// The list of downloads kept across runs, "downloads.txt" in the program's
// data folder (private to the user): one line a download, its state, when
// it ended, its size, its address and where it was saved, tab-separated,
// with tabs, line breaks and backslashes in a field escaped. The file is
// replaced atomically; a line that cannot be read is left out, and a file
// that cannot be read at all gives an empty list.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct DownloadListEntry {
    enum class State { Finished = 0, Failed = 1, Cancelled = 2 };
    State state = State::Finished;
    std::int64_t time = 0;  // seconds since 1970
    std::uint64_t size = 0;
    std::string url;
    std::string path;

    bool operator==(const DownloadListEntry&) const = default;
};

class DownloadList {
  public:
    // The most a list keeps; the oldest go first.
    static constexpr std::size_t kMaxRecords = 500;

    static std::string user_path();

    // The records of a file's text, oldest first, at most kMaxRecords (the
    // newest); and the text of records.
    static std::vector<DownloadListEntry> parse(const std::string& text);
    static std::string format(const std::vector<DownloadListEntry>& records);

    static std::vector<DownloadListEntry> load(const std::string& path);
    // False, leaving the file as it was, when it cannot be written.
    static bool save(const std::string& path, const std::vector<DownloadListEntry>& records);
};

}  // namespace platform
