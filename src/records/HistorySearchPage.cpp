/*
 * Turns an address from the page's form or paging links into a search, runs it over the visit
 * history and writes the result as an HTML file, which is then shown. The query travels in a
 * circle: decoded from the address, matched word by word, then encoded again into the paging links
 * of the new page. The last search stays in a file-wide variable with its page brought into range,
 * so the page can be made again after a removal. The history is copied under the records' lock;
 * matching and writing work on the copy.
 */
#include "records/HistorySearchPage.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_set>

#include "common/CAppShared.h"
#include "platform/core/Files.h"
#include "platform/core/PinyinIndex.h"
#include "platform/core/PinyinReadings.h"
#include "platform/core/Text.h"
#include "records/GeneratedPage.h"
#include "records/HistoryPage.h"
#include "resources/Texts.h"

namespace {

constexpr const char* kLineEnd = "\r\n";

// The search shown last, for a rebuild after a removal.
HistorySearch g_lastSearch;

// The -1 for a character that is no hex digit lets form_decode() test an escape and convert it
// with the same function.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = platform::ascii_lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A form field's value as the form sent it: "+" for a blank, %XX for a
// byte. A broken escape stays as it is; what is not UTF-8 is made so.
std::string form_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
                   hex_digit(text[i + 2]) >= 0) {
            // One escape gives one byte: "%E7" is 14 * 16 + 7 = 231, and the skip of 2 plus the
            // loop's own step moves past all three characters.
            out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    // Done once at the end, because the bytes of one character may come from several escapes, as
    // in "%E7%99%BE".
    return platform::utf8_sanitize(out);
}

// A form field's value for a link: every byte but letters, digits and a few
// marks escaped.
std::string form_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // Unsigned, since a byte above 127 could be negative as a plain char and the shift below
        // would then index outside kHex.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            // A literal "+" comes here too and becomes "%2B", so form_decode() does not take it
            // for a blank.
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// Runs of blanks count as one separator and no empty word is returned; a query of blanks alone
// gives no words, which the matching below treats as a match for every record.
std::vector<std::string> words_of(const std::string& query) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < query.size()) {
        while (i < query.size() && platform::is_ascii_blank(query[i])) {
            ++i;
        }
        std::size_t end = i;
        while (end < query.size() && !platform::is_ascii_blank(query[end])) {
            ++end;
        }
        if (end > i) {
            words.push_back(query.substr(i, end - i));
        }
        i = end;
    }
    return words;
}

void add_line(std::string& text, std::string_view line) {
    text += line;
    text += kLineEnd;
}

// The query is escaped twice for two readers: form_encode() for the address, then EscapeHtml() for
// the attribute around it. `label` goes in as it is, so it must already be valid HTML.
std::string page_link(const HistorySearch& search, int page, const char* label) {
    return std::string("<li class=\"direction\"><a href=\"") + kHistorySearchToken +
           "?q=" + EscapeHtml(form_encode(search.query)) + "&amp;p=" + std::to_string(page) +
           "\" target=\"_self\">" + label + "</a></li>";
}

}  // namespace

std::optional<HistorySearch> FindHistorySearch(const std::string& url,
                                               const std::string& dataFolder) {
    const std::optional<std::string> path = platform::path_of_file_uri(url);
    if (!path || dataFolder.empty() || *path != dataFolder + kHistorySearchToken) {
        return std::nullopt;
    }
    HistorySearch search;
    const std::size_t mark = url.find('?');
    // The bare token, without fields, is still a search: empty query, page 1, which lists the
    // whole history.
    if (mark == std::string::npos) {
        return search;
    }
    std::string_view fields(url);
    // Keeps what lies between "?" and "#": "?q=a&p=2#x" leaves "q=a&p=2". Without a "#" the length
    // comes out larger than the rest, and substr() cuts it at the end.
    fields = fields.substr(mark + 1, fields.find('#', mark) - mark - 1);
    while (!fields.empty()) {
        const std::string_view field = fields.substr(0, fields.find('&'));
        // Drops the field and its "&". The last field has no "&" after it, so the count is capped
        // at what is left.
        fields.remove_prefix(std::min(fields.size(), field.size() + 1));
        const std::size_t equals = field.find('=');
        const std::string_view name = field.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : field.substr(equals + 1);
        if (name == "q") {
            search.query = form_decode(value);
        } else if (name == "p") {
            int page = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), page);
            // The whole value must be a positive number: "3" gives 3, while "3x", "0", "-2", an
            // empty value or one too large for an int gives 1.
            search.page =
                error == std::errc() && end == value.data() + value.size() && page > 0 ? page : 1;
        }
    }
    return search;
}

// Words are tested one by one, so one may be found in the title and the next in the address.
bool MatchesHistorySearch(const CURLItem& item, const std::string& query) {
    for (const std::string& word : words_of(query)) {
        if (platform::ifind_ascii(item.m_strTitle, word) == std::string::npos &&
            platform::ifind_ascii(item.m_strURL, word) == std::string::npos) {
            return false;
        }
    }
    return true;
}

std::vector<CURLItem> FindHistoryRecords(const std::vector<CURLItem>& history,
                                         const std::string& query) {
    const std::vector<std::string> words = words_of(query);
    // Per word, the addresses whose titles it spells; the index is made
    // only when a word could spell one.
    std::vector<std::unordered_set<std::string>> spelled(words.size());
    std::optional<platform::PinyinIndex> index;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // A word with a digit, a mark or a non-ASCII byte is skipped and keeps an empty set,
        // leaving it to the plain text search below.
        if (!std::all_of(words[i].begin(), words[i].end(),
                         [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); })) {
            continue;
        }
        if (!index) {
            std::vector<platform::PinyinIndex::Entry> entries;
            entries.reserve(history.size());
            for (const CURLItem& item : history) {
                entries.push_back({item.m_strURL, item.m_strTitle});
            }
            index.emplace(entries, platform::PinyinReadings::shared());
        }
        // The limit is the size of the history, so the index does not cut matches short; the word
        // is lowered first because the test above lets capitals through.
        for (std::string& url : index->find(platform::ascii_lower(words[i]), history.size())) {
            spelled[i].insert(std::move(url));
        }
    }
    std::vector<CURLItem> found;
    for (const CURLItem& item : history) {
        bool all = true;
        for (std::size_t i = 0; i < words.size() && all; ++i) {
            // The pinyin sets hold addresses, not records, so records that share an address pass
            // this part together.
            all = platform::ifind_ascii(item.m_strTitle, words[i]) != std::string::npos ||
                  platform::ifind_ascii(item.m_strURL, words[i]) != std::string::npos ||
                  spelled[i].count(item.m_strURL) != 0;
        }
        if (all) {
            found.push_back(item);
        }
    }
    return found;
}

std::string HistorySearchPageText(const HistorySearch& search, const std::vector<CURLItem>& found,
                                  int page, int pages) {
    const std::string title = resources::text::kHistorySearchTitle;
    std::string text = "<!DOCTYPE html>";
    add_line(text, "");
    add_line(text, "<html>");
    add_line(text, "<head>");
    add_line(text, "<meta charset=\"utf-8\">");
    add_line(text, "<title>" + title + "</title>");
    add_line(text,
             "<link href=\"style.css\" rel=\"stylesheet\" media=\"screen\" type=\"text/css\">");
    // The style sheet beside the page is the person's once written: the
    // search field's look comes with the page.
    add_line(text,
             "<style>.search{margin:18px 0 6px}.search input[type=search]{width:60%;"
             "padding:5px 8px;font-size:14px}.search input[type=submit]{margin-left:8px;"
             "padding:5px 14px;font-size:14px}.count{color:#6b7785;margin:6px 0}</style>");
    // Links open in a new window by default; the form and the paging links name "_self" to replace
    // the page instead.
    add_line(text, "<base target=\"_blank\">");
    add_line(text, "</head>");
    add_line(text, "<body>");
    add_line(text, "<div class=\"setcenter\">");
    add_line(text, "<div class=\"logo\"><img src=\"history.png\"></div>");
    add_line(text, "<div class=\"title\">" + title + "</div>");
    // The form sends no "p" field, so a new search starts at page 1 whatever page was open.
    add_line(text, std::string("<form class=\"search\" action=\"") + kHistorySearchToken +
                       "\" method=\"get\" target=\"_self\">");
    add_line(text, "<input type=\"search\" name=\"q\" autofocus value=\"" +
                       EscapeHtml(search.query) + "\">");
    add_line(text, std::string("<input type=\"submit\" value=\"") +
                       resources::text::kHistorySearchButton + "\">");
    add_line(text, "</form>");
    add_line(text, "<div class=\"count\">" + std::string(resources::text::kHistorySearchFound) +
                       std::to_string(found.size()) + "</div>");
    add_line(text, "<ul>");
    // `first` counts from 0 and `end` is one past the last: at 100 a page, page 3 of 250 results
    // runs from 200 up to 250.
    const CURLRecords::PageRange range =
        CURLRecords::GetPageRange(static_cast<int>(found.size()), page);
    for (int i = range.first; i < range.end; ++i) {
        const CURLItem& item = found[static_cast<std::size_t>(i)];
        add_line(text, "<li class=\"item\">");
        add_line(text,
                 "<div class=\"time\">" + CURLRecords::FormatVisitTime(item.m_time) + "</div>");
        add_line(text, "<div class=\"mylink\"><a href=\"" + EscapeHtml(item.m_strURL) + "\">" +
                           EscapeHtml(item.m_strTitle) + "</a></div>");
        add_line(text, "</li>");
    }
    add_line(text, "</ul>");
    add_line(text, "<ul>");
    // The links follow the page in `range`, not search.page. A middle page gets both links, and a
    // single page leaves this list empty.
    if (range.page > 1) {
        add_line(text, page_link(search, range.page - 1, "上一页"));
    }
    if (range.page < pages) {
        add_line(text, page_link(search, range.page + 1, "下一页"));
    }
    add_line(text, "</ul>");
    add_line(text, "</div>");
    add_line(text, "</body>");
    add_line(text, "</html>");
    return text;
}

int ShowHistorySearch(const HistorySearch& search) {
    return ShowHistorySearch(search, theRecords, RecordsPagesFolder());
}

int ShowHistorySearch(const HistorySearch& search, CURLRecords& records,
                      const std::string& folder) {
    // Merged before the copy is taken, so visits still queued can be found as well.
    MergeVisitedPages(records);
    std::vector<CURLItem> history;
    {
        // The lock ends with this block, so the search and the file write do not hold up other
        // users of the records.
        auto lock = records.Lock();
        history = records.m_arrHistory;
    }
    const std::vector<CURLItem> found = FindHistoryRecords(history, search.query);
    const int pages = CURLRecords::CountPages(static_cast<int>(found.size()));
    HistorySearch shown = search;
    // Brings the page back when results have shrunk: page 3 of 201 results becomes page 2 once one
    // is removed and 200 remain. std::clamp() needs `pages` to be at least 1, also when nothing
    // was found.
    shown.page = std::clamp(search.page, 1, pages);
    // Kept before the write, so a later rebuild uses this search even if the file cannot be
    // written now.
    g_lastSearch = shown;
    WritePageAssets(folder);
    const std::string path = folder + kHistorySearchFile;
    if (!platform::write_file_atomic(
            path,
            platform::to_utf16le(HistorySearchPageText(shown, found, shown.page, pages), true))) {
        // Leaves before ShowGeneratedPage(), so a failed write does not bring up an older result.
        return -2;
    }
    ShowGeneratedPage(path);
    return 0;
}

// Passes the kept search by reference, and ShowHistorySearch() assigns that same variable midway;
// it must take what it needs from `search` before then. With no search shown yet, this writes the
// whole history from page 1. The result code is dropped.
void RebuildHistorySearchPage() {
    ShowHistorySearch(g_lastSearch);
}
