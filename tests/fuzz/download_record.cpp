// The record of downloads under way ("downloads-under-way" in the program's
// data folder) on any file. Checks that a record read is one the writer
// could have written: every path absolute and every entry read back the same
// after it is written again; that the store reads the file as the reader
// does; and that a start's cleaning removes only the files that are still
// the very ones recorded, never one put in their place.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/DownloadNames.h"
#include "platform/core/DownloadRecord.h"
#include "platform/core/Files.h"
#include "tests/fuzz/FuzzHome.h"

using platform::DownloadRecord;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<DownloadRecord::Entry> entries;
    const bool read = DownloadRecord::decode(text, entries);
    fuzz::check(read || entries.empty(), "a text that is no record gave entries");
    for (const auto& e : entries) {
        fuzz::check(!e.path.empty() && e.path.front() == '/', "a recorded path is not absolute",
                    e.path);
    }
    if (read) {
        std::vector<DownloadRecord::Entry> again;
        fuzz::check(
            DownloadRecord::decode(DownloadRecord::encode(entries), again) && again == entries,
            "a record written again reads back changed", text);
    }

    // The file, and a person's file under a name a record may hold: it was
    // made after the record, so it is never the engine's.
    static const std::string file = fuzz::home() + "/downloads-under-way";
    static const std::string mine = fuzz::home() + "/mine.bin";
    fuzz::put_file(file, text);
    fuzz::put_file(mine, "");
    fuzz::put_file(mine + std::string(platform::kPartialDownloadSuffix), "");
    DownloadRecord record(file);
    fuzz::check(record.entries() == entries, "the store reads the file otherwise than the reader");

    bool names_mine = false;
    for (const auto& e : entries) {
        names_mine = names_mine || e.path == mine;
    }
    const int removed = record.clean_leftovers();
    fuzz::check(record.entries().empty() && !platform::file_exists(file),
                "the record is kept after the start cleaned it");
    if (!names_mine) {
        fuzz::check(platform::file_exists(mine), "a file no record names was removed");
    }
    fuzz::check(removed >= 0 && removed <= 2 * static_cast<int>(entries.size()),
                "more files removed than the record names");
    return 0;
}
