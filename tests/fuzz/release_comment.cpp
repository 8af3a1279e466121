// The trusted comment of a release's signature, from the update server:
// only "<product> update version=<N> file=<name>" is read, exactly, and what
// is read is what the text says. A reference reader written apart from the
// program's own decides which texts are of that form, and a comment
// written from the fields read must read back to the same fields.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/UpdateCheck.h"
#include "tests/fuzz/FuzzHome.h"

namespace {

bool blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

struct Reference {
    bool read = false;
    std::string product;
    long long version = 0;
    std::string file;
};

// Four words between single spaces, no other blank anywhere.
Reference reference_read(std::string_view text) {
    Reference r;
    std::vector<std::string_view> words;
    for (std::size_t start = 0;;) {
        const std::size_t space = text.find(' ', start);
        words.push_back(
            text.substr(start, space == std::string_view::npos ? space : space - start));
        if (space == std::string_view::npos) {
            break;
        }
        start = space + 1;
    }
    for (char c : text) {
        if (blank(c) && c != ' ') {
            return r;
        }
    }
    constexpr std::string_view kVersion = "version=", kFile = "file=";
    if (words.size() != 4 || words[0].empty() || words[1] != "update" ||
        words[2].substr(0, kVersion.size()) != kVersion ||
        words[3].substr(0, kFile.size()) != kFile || words[2].size() == kVersion.size() ||
        words[3].size() == kFile.size()) {
        return r;
    }
    for (char c : words[2].substr(kVersion.size())) {
        if (c < '0' || c > '9') {
            return r;
        }
        r.version = std::min<long long>(r.version * 10 + (c - '0'), INT_MAX);
    }
    r.read = true;
    r.product = std::string(words[0]);
    r.file = std::string(words[3].substr(kFile.size()));
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<ReleaseComment> read = ParseReleaseComment(text);
    const Reference want = reference_read(text);
    fuzz::check(read.has_value() == want.read, "a comment is read against the form", text);
    if (!read) {
        return 0;
    }
    fuzz::check(
        read->product == want.product && read->version == want.version && read->file == want.file,
        "a comment is read as something else", text);
    const std::string written =
        read->product + " update version=" + std::to_string(read->version) + " file=" + read->file;
    const std::optional<ReleaseComment> again = ParseReleaseComment(written);
    fuzz::check(again && again->product == read->product && again->version == read->version &&
                    again->file == read->file,
                "a comment written from its fields reads back changed", written);
    return 0;
}
