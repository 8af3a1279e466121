// The history and bookmark pages written from records whose titles and
// addresses come from pages on the web. Whatever they hold, the page has
// exactly the markup of its frame: no "<", ">" or '"' and no "&" but one
// that starts a character reference comes from a record, and each record's
// link shows its address and title whole once the references are read.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/CURLItem.h"
#include "common/CURLRecords.h"
#include "platform/core/Text.h"
#include "records/GeneratedPage.h"
#include "tests/fuzz/FuzzHome.h"

namespace {

std::size_t count_of(const std::string& text, char c) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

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

void check_page(const GeneratedPage& kind, const std::vector<CURLItem>& list, int page, int pages) {
    const std::string text = GeneratedPageText(kind, list, page, pages);
    std::vector<CURLItem> blank = list;
    for (CURLItem& item : blank) {
        item.m_strTitle.clear();
        item.m_strURL.clear();
    }
    const std::string frame = GeneratedPageText(kind, blank, page, pages);
    for (char c : {'<', '>', '"'}) {
        fuzz::check(count_of(text, c) == count_of(frame, c), "a record brought markup into a page",
                    std::string(1, c));
    }
    fuzz::check(count_of(frame, '&') == 0, "the page frame holds an ampersand");
    unescape(text);

    const CURLRecords::PageRange range =
        CURLRecords::GetPageRange(static_cast<int>(list.size()), page);
    std::size_t at = 0;
    for (int i = range.first; i < range.end; ++i) {
        const std::size_t link = text.find("<a href=\"", at);
        fuzz::check(link != std::string::npos, "a record has no link");
        const std::size_t url_end = text.find('"', link + 9);
        const std::size_t title_end = text.find("</a>", url_end);
        fuzz::check(url_end != std::string::npos && title_end != std::string::npos &&
                        text.compare(url_end, 2, "\">") == 0,
                    "a record's link is torn");
        fuzz::check(unescape(text.substr(link + 9, url_end - link - 9)) == list[i].m_strURL,
                    "a record's address is not shown whole", list[i].m_strURL);
        fuzz::check(
            unescape(text.substr(url_end + 2, title_end - url_end - 2)) == list[i].m_strTitle,
            "a record's title is not shown whole", list[i].m_strTitle);
        at = title_end;
    }

    // The file holds the page as UTF-16: the text comes back from it, with
    // broken UTF-8 replaced one character for one byte.
    fuzz::check(
        platform::from_utf16le(platform::to_utf16le(text, false)) == platform::utf8_sanitize(text),
        "the page does not survive its encoding");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<CURLItem> list;
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 230);
    for (std::size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        std::string title = in.ConsumeRandomLengthString(48);
        std::string url = in.ConsumeRandomLengthString(48);
        list.emplace_back(std::move(title), std::move(url), in.ConsumeIntegral<std::int64_t>());
    }
    const int pages = CURLRecords::CountPages(static_cast<int>(list.size()));
    const int page = in.ConsumeIntegralInRange<int>(1, pages);
    check_page(kHistoryPage, list, page, pages);
    check_page(kBookmarkPage, list, page, pages);
    return 0;
}
