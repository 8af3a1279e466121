// The registry store on any file, with one key path, value name and value
// from the input. Checks that a stored value reads back as stored, that
// its name is listed, that storing leaves other keys' values alone, that a
// deleted value is gone, and that deleting a key leaves nothing below it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/Text.h"
#include "tests/fuzz/FuzzHome.h"

namespace {

// The key path as the store compares it: no blanks or backslashes at its
// end, no blanks at its start, letter case ignored.
std::string compared_path(std::string_view path) {
    std::string p = platform::trim_blanks(path);
    while (!p.empty() && p.back() == '\\') {
        p.pop_back();
        p = platform::trim_blanks(p);
    }
    return platform::ascii_lower(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string path = in.ConsumeRandomLengthString(64);
    const std::string name = in.ConsumeRandomLengthString(32);
    const std::string value = in.ConsumeRandomLengthString(64);
    const std::string other_path = in.ConsumeRandomLengthString(64);
    const std::string other_name = in.ConsumeRandomLengthString(32);
    const std::string contents = in.ConsumeRemainingBytesAsString();

    static const std::string file = fuzz::home() + "/registry.ini";
    fuzz::put_file(file, contents);
    platform::RegistryStore store(file);

    const std::optional<std::string> other_before = store.get_value(other_path, other_name);
    if (other_before) {
        fuzz::check(platform::utf8_valid(*other_before), "a value read is not UTF-8",
                    *other_before);
    }
    for (const std::string& n : store.value_names(other_path)) {
        fuzz::check(store.get_value(other_path, n).has_value(), "a listed name has no value", n);
    }

    if (store.set_value(path, name, value)) {
        const std::optional<std::string> back = store.get_value(path, name);
        fuzz::check(back.has_value(), "a stored value cannot be read", path + "|" + name);
        fuzz::check(*back == platform::utf8_sanitize(value), "a stored value reads back changed",
                    *back);
        fuzz::check(store.key_exists(path), "the key of a stored value does not exist", path);
        const std::vector<std::string> names = store.value_names(path);
        // Only names that are UTF-8 are listed, as the file spells them.
        const auto same = [&](const std::string& n) { return platform::iequals_ascii(n, name); };
        fuzz::check(
            std::count_if(names.begin(), names.end(), same) == (platform::utf8_valid(name) ? 1 : 0),
            "a stored name is not listed once", name);
        if (compared_path(path) != compared_path(other_path)) {
            fuzz::check(store.get_value(other_path, other_name) == other_before,
                        "storing a value changed another key's", other_path);
        }
        fuzz::check(store.delete_value(path, name), "a stored value cannot be deleted", name);
        fuzz::check(!store.get_value(path, name), "a deleted value is still there", name);
    } else {
        std::string now;
        fuzz::check(platform::read_file(file, now) && now == contents,
                    "a refused change altered the file", now);
    }

    if (store.delete_key(path)) {
        fuzz::check(!store.key_exists(path), "a deleted key still exists", path);
        fuzz::check(
            !store.key_exists(path + "\\" + other_path) || compared_path(other_path).empty(),
            "a key below a deleted key is left", other_path);
    }
    return 0;
}
