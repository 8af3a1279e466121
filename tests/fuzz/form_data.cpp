// What was typed into forms, on any file, with one field's value to keep
// from the input. Checks that every value read is of an origin and within
// the limits, that the file written reads back as the values, that a kept
// value is the newest of its field in the next run, and that clearing
// leaves nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/FormData.h"
#include "platform/core/PopupSites.h"
#include "tests/fuzz/FuzzHome.h"

using platform::FormData;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string origin = in.ConsumeRandomLengthString(64);
    const std::string field = in.ConsumeRandomLengthString(32);
    const std::string value = in.ConsumeRandomLengthString(64);
    const std::string contents = in.ConsumeRemainingBytesAsString();

    static const std::string file = fuzz::home() + "/form-data.txt";
    fuzz::put_file(file, contents);
    FormData kept(file);
    const std::vector<FormData::Value> before = kept.entries();
    fuzz::check(before == FormData::parse(contents), "the values are not what the file parses to");
    fuzz::check(before.size() <= FormData::kMaxValues, "more values than are kept");
    for (const FormData::Value& v : before) {
        fuzz::check(platform::PopupSites::is_origin(v.origin), "a value's site is no origin",
                    v.origin);
        fuzz::check(!v.field.empty() && v.field.size() <= FormData::kMaxText && !v.value.empty() &&
                        v.value.size() <= FormData::kMaxText,
                    "a value beyond the limits", v.value);
    }
    fuzz::check(FormData::parse(FormData::serialize(before)) == before,
                "the file written does not read back as the values");

    const bool valid = platform::PopupSites::is_origin(origin);
    fuzz::check(kept.remember(origin, {{field, value}}) == valid, "keeping answered wrongly",
                origin);
    const bool keepable = valid && !field.empty() && field.size() <= FormData::kMaxText &&
                          !value.empty() && value.size() <= FormData::kMaxText &&
                          field.find('\0') == std::string::npos &&
                          value.find('\0') == std::string::npos;
    FormData next(file);
    if (keepable) {
        const std::vector<std::string> values = next.values(origin, field);
        fuzz::check(!values.empty() && values.front() == value,
                    "a kept value is not the newest of its field in the next run", value);
    }
    fuzz::check(next.clear(), "the values could not be cleared");
    fuzz::check(FormData(file).entries().empty(), "cleared values are still there");
    return 0;
}
