// The page that shows another page's source, made of bytes and a content
// type a web server chose. Whatever they hold, the page is UTF-8, its one
// <pre> holds no markup of the source's, and the text it shows, once its
// character references are read, is the source's text whole.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/SourcePage.h"
#include "platform/core/Text.h"
#include "tests/fuzz/FuzzHome.h"

namespace {

// The text with its character references read, written apart from the
// program's escaping.
std::string unescape(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kReferences[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool found = false;
        for (const auto& [reference, c] : kReferences) {
            if (text.substr(i, reference.size()) == reference) {
                out += c;
                i += reference.size();
                found = true;
                break;
            }
        }
        if (!found) {
            fuzz::check(text[i] != '&', "an ampersand starts no reference", text.substr(i, 16));
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string content_type = input.ConsumeRandomLengthString(64);
    const std::string address = input.ConsumeRandomLengthString(64);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    const std::string charset = platform::source_charset(bytes, content_type);
    const std::string text = platform::source_text(bytes, charset);
    fuzz::check(platform::utf8_valid(text), "the source's text is not UTF-8", text);

    const std::string page = platform::source_page_html(bytes, content_type, address);
    fuzz::check(platform::utf8_valid(page), "the page is not UTF-8");
    const std::size_t open = page.find("<pre>");
    const std::size_t close = page.find("</pre>");
    fuzz::check(open != std::string::npos && close != std::string::npos && open < close,
                "the page has no <pre>");
    fuzz::check(page.find("<pre>", open + 1) == std::string::npos &&
                    page.find("</pre>", close + 1) == std::string::npos,
                "the source brought a <pre> of its own");
    const std::string_view shown = std::string_view(page).substr(open + 5, close - open - 5);
    fuzz::check(
        shown.find('<') == std::string_view::npos && shown.find('>') == std::string_view::npos,
        "the source brought markup into its page", shown.substr(0, 64));
    fuzz::check(unescape(shown) == text, "the page does not show the source whole");
    return 0;
}
