// The update check's version file ("setting.inf", from the server) and its
// rule: an update is offered exactly when the file's [Update] Version is a
// greater integer than the installed version, both read the way _wtoi reads
// them, with version 1 for a file that names none.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/CAppShared.h"
#include "platform/core/Files.h"
#include "platform/core/Profile.h"
#include "platform/core/Text.h"
#include "system/UpdateCheck.h"
#include "tests/fuzz/FuzzHome.h"

namespace {

// _wtoi as its documentation has it, written apart from the program's own.
long long reference_wtoi(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    long long n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        n = n * 10 + (s[i] - '0');
        if (n > static_cast<long long>(INT_MAX) + 1) {
            n = static_cast<long long>(INT_MAX) + 1;
        }
    }
    n = negative ? -n : n;
    return n > INT_MAX ? INT_MAX : n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        // The program and the registry store's folder exist, as they do
        // once the program has started.
        const std::string program = fuzz::home() + "/program/";
        platform::create_folder_path(program, 0700);
        platform::create_folder_path(fuzz::home() + "/config/tarnel", 0700);
        App().m_strProgramFolder = program;
        return !UpdateFolder().empty();
    }();
    fuzz::check(ready, "no private folder for the update's files");

    FuzzedDataProvider in(data, size);
    const std::string installed = in.ConsumeRandomLengthString(300);
    const std::string file = in.ConsumeRemainingBytesAsString();

    fuzz::check(SetInstalledVersion(installed), "the installed version cannot be stored");
    const std::string stored = GetInstalledVersion();
    fuzz::check(stored == platform::utf8_truncate(platform::utf8_sanitize(installed), 259),
                "the installed version reads back changed", stored);

    fuzz::put_file(UpdateFolder() + kUpdateVersionFile, file);
    const std::string server = platform::profile_get_string("Update", "Version", "1", 260,
                                                            UpdateFolder() + kUpdateVersionFile);
    const bool newer = reference_wtoi(server) > reference_wtoi(stored);
    fuzz::check(IsNewerVersionAvailable() == newer, "the version rule gives the wrong answer",
                server + " vs " + stored);
    return 0;
}
