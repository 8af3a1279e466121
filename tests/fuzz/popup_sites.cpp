// The list of sites allowed pop-ups on any file, with one text to allow from
// the input. Checks that every site read is an origin and listed once, that
// the file the list writes reads back as the list, that allowing an origin
// keeps it for the next run (and refuses anything else), and that clearing
// leaves nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/core/PopupSites.h"
#include "tests/fuzz/FuzzHome.h"

using platform::PopupSites;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string asked = in.ConsumeRandomLengthString(64);
    const std::string contents = in.ConsumeRemainingBytesAsString();

    static const std::string file = fuzz::home() + "/popup-sites.txt";
    fuzz::put_file(file, contents);
    PopupSites sites(file);
    const std::vector<std::string> before = sites.sites();
    fuzz::check(before == PopupSites::parse(contents), "the list is not what the file parses to");
    fuzz::check(before.size() <= PopupSites::kMaxSites, "more sites than are kept");
    std::set<std::string> seen;
    for (const std::string& site : before) {
        fuzz::check(PopupSites::is_origin(site), "a site read is no origin", site);
        fuzz::check(seen.insert(site).second, "a site is listed twice", site);
        fuzz::check(sites.allowed(site), "a site listed is not allowed", site);
    }
    fuzz::check(PopupSites::parse(PopupSites::serialize(before)) == before,
                "the file written does not read back as the list");

    const bool origin = PopupSites::is_origin(asked);
    const bool stored = sites.allow(asked);
    fuzz::check(stored == origin, "allowing answered wrongly", asked);
    PopupSites next(file);
    if (origin) {
        fuzz::check(next.allowed(asked), "an allowed site is gone in the next run", asked);
        const std::vector<std::string> after = next.sites();
        for (const std::string& site : before) {
            // Only the oldest gives way, and only to a list at its most.
            fuzz::check(std::find(after.begin(), after.end(), site) != after.end() ||
                            (before.size() == PopupSites::kMaxSites && site == before.front()),
                        "allowing a site lost another", site);
        }
    } else {
        fuzz::check(next.sites() == before, "a refused text changed the list", asked);
    }

    fuzz::check(next.clear(), "the list could not be cleared");
    fuzz::check(PopupSites(file).sites().empty(), "a cleared list has sites");
    return 0;
}
