// The answers sites were given, on any file, with one answer to store from
// the input. Checks that every answer read is of an origin and a known kind
// and given once, that the file written reads back as the answers, that a
// stored answer is there in the next run (and a text that is no origin is
// refused), and that clearing leaves nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/PopupSites.h"
#include "platform/core/SitePermissions.h"
#include "tests/fuzz/FuzzHome.h"

using platform::PermissionAnswer;
using platform::SitePermissions;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string origin = in.ConsumeRandomLengthString(64);
    const unsigned kinds = in.ConsumeIntegral<unsigned>() & platform::kEveryPermission;
    const auto answer = static_cast<PermissionAnswer>(in.ConsumeIntegralInRange<int>(0, 2));
    const std::string contents = in.ConsumeRemainingBytesAsString();

    static const std::string file = fuzz::home() + "/site-permissions.txt";
    fuzz::put_file(file, contents);
    SitePermissions answers(file);
    const std::vector<SitePermissions::Entry> before = answers.entries();
    fuzz::check(before == SitePermissions::parse(contents),
                "the answers are not what the file parses to");
    fuzz::check(before.size() <= SitePermissions::kMaxAnswers, "more answers than are kept");
    std::set<std::pair<std::string, unsigned>> seen;
    for (const SitePermissions::Entry& e : before) {
        fuzz::check(platform::PopupSites::is_origin(e.origin), "an answer's site is no origin",
                    e.origin);
        fuzz::check(SitePermissions::kind_named(SitePermissions::name_of(e.kind)) == e.kind,
                    "an answer's kind is unknown", e.origin);
        fuzz::check(seen.emplace(e.origin, e.kind).second, "a site and kind answered twice",
                    e.origin);
        fuzz::check(answers.answer(e.origin, e.kind) ==
                        (e.allowed ? PermissionAnswer::Allow : PermissionAnswer::Deny),
                    "an answer read is not the one given", e.origin);
    }
    fuzz::check(SitePermissions::parse(SitePermissions::serialize(before)) == before,
                "the file written does not read back as the answers");

    const bool valid = platform::PopupSites::is_origin(origin);
    fuzz::check(answers.set(origin, kinds, answer) == valid, "storing answered wrongly", origin);
    SitePermissions next(file);
    if (valid && kinds) {
        fuzz::check(next.answer(origin, kinds) == answer, "a stored answer is gone in the next run",
                    origin);
    } else {
        fuzz::check(next.entries() == before, "a refused answer changed the file", origin);
    }
    fuzz::check(next.clear(), "the answers could not be cleared");
    fuzz::check(SitePermissions(file).entries().empty(), "cleared answers are still there");
    return 0;
}
