// The list of downloads kept across runs. Any file gives records within the
// bound whose write reads back as they are.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/DownloadList.h"
#include "platform/core/Text.h"
#include "tests/fuzz/FuzzHome.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const auto records = platform::DownloadList::parse(raw);
    fuzz::check(records.size() <= platform::DownloadList::kMaxRecords, "more than the bound");
    for (const auto& r : records) {
        fuzz::check(platform::utf8_valid(r.url) && platform::utf8_valid(r.path) &&
                        !r.path.empty() && r.path.front() == '/',
                    "a record the reader should have left out", r.path);
    }
    const std::string written = platform::DownloadList::format(records);
    fuzz::check(platform::DownloadList::parse(written) == records, "a write does not read back",
                written);
    return 0;
}
