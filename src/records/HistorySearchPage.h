#pragma once
// The history search: a page of the browser's own beside the history page,
// "historysearch.html" in the data folder, with a search field over the
// visits' titles and addresses. Its results are listed as the history page
// lists visits (newest first, 100 a page, each with its time), and its form
// and paging links are caught by the page view as the history page's are.
#include <optional>
#include <string>
#include <vector>

#include "common/CURLItem.h"
#include "common/CURLRecords.h"

inline constexpr const char* kHistorySearchFile = "historysearch.html";
// What the search page's form and paging links ask for, relative to it.
inline constexpr const char* kHistorySearchToken = "@searchHistory";

struct HistorySearch {
    std::string query;
    int page = 1;

    bool operator==(const HistorySearch&) const = default;
};

// The search an address asks for: a file: address of `dataFolder` (ending
// in "/") whose name is kHistorySearchToken, with the form's fields "q"
// (the words, as a form sends them) and "p" (the page; 1 when missing or
// not a number). Nothing for any other address.
std::optional<HistorySearch> FindHistorySearch(const std::string& url,
                                               const std::string& dataFolder);

// Whether a record matches: every word of `query` (blanks between them) is
// found in its title or its address, ASCII letters in either case. An empty
// query matches every record.
bool MatchesHistorySearch(const CURLItem& item, const std::string& query);

// The records of `history` that match `query`, in its order: as
// MatchesHistorySearch, and a word of letters also matches a Chinese title
// it spells in pinyin ("bd" or "baidu" finds 百度).
std::vector<CURLItem> FindHistoryRecords(const std::vector<CURLItem>& history,
                                         const std::string& query);

// The page's text for the records `found` of a search, page `page` of
// `pages` shown.
std::string HistorySearchPageText(const HistorySearch& search, const std::vector<CURLItem>& found,
                                  int page, int pages);

// Merges the queued visits, searches the history and writes and shows the
// page of the results that `search` names (the last one when it names one
// past the end). The search is kept, so RebuildHistorySearchPage() can write
// it again. 0 written; -2 file not written (the previous page stays).
int ShowHistorySearch(const HistorySearch& search);
int ShowHistorySearch(const HistorySearch& search, CURLRecords& records, const std::string& folder);
// The last search shown, written again after its records changed.
void RebuildHistorySearchPage();
