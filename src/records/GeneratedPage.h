#pragma once
// What the history and bookmark pages have in common: the page text around
// their records, the file it is written to (UTF-16LE with a byte-order mark,
// replacing the previous page only once the new one is whole), the style
// sheet and pictures beside it, and the frame showing it.
#include <string>
#include <string_view>
#include <vector>

#include "common/CURLItem.h"
#include "common/CURLRecords.h"
#include "resources/Texts.h"

struct GeneratedPage {
    const char* file;     // its name in the data folder
    const char* title;    // the page title, also the heading
    const char* picture;  // the header picture, beside the page
    const char* prevLink;
    const char* nextLink;
    bool withTime;           // each record shows its visit time
    const char* cannotShow;  // what the person is told when it cannot be written
};

inline constexpr GeneratedPage kHistoryPage{
    "history.html", resources::text::kHistoryPageTitle, "history.png", "@golast", "@gonext",
    true,           resources::text::kCannotShowHistory};
inline constexpr GeneratedPage kBookmarkPage{
    "bookmark.html", resources::text::kBookmarkPageTitle,  "bookmark.jpg", "@golastBK", "@gonextBK",
    false,           resources::text::kCannotShowBookmarks};

// Ampersand, less-than, greater-than and double quote as character references.
std::string EscapeHtml(std::string_view text);

// The text of page `page` of `pages` for `list`: the records from
// (page - 1) * 100, at most 100 and never past the end of the list.
std::string GeneratedPageText(const GeneratedPage& kind, const std::vector<CURLItem>& list,
                              int page, int pages);

// Writes page `page` of `list`, which has `pages` pages, into `folder`
// (ending in "/") and asks the frame to show it; the list and the count are
// read under the records' lock. The page goes to a temporary file renamed
// over the old page, and the style sheet and pictures missing beside it are
// written too; a data folder that is gone is made again. 0 written; -1 page
// out of range; -2 page not written (the previous page stays, and the person
// is told why).
int WriteRecordsPage(const GeneratedPage& kind, CURLRecords& records,
                     const std::vector<CURLItem>& list, const int& pages, int page,
                     const std::string& folder);

// Writes the style sheet and pictures the pages refer to into `folder`
// where they are missing; a file of the same name is never replaced.
void WritePageAssets(const std::string& folder);

// Steps one of the records' page counters by `step` under their lock and
// returns the page it then names.
int StepPageCounter(CURLRecords& records, int& counter, int step);

// The folder (with a trailing "/") the records pages are written into: the
// data folder, or in a private window a folder of its own, so that it
// never writes into the profile the browser beside it uses.
std::string RecordsPagesFolder();

// Asks the frame to show the page file in the selected page.
void ShowGeneratedPage(const std::string& path);
