#include "common/CURLRecords.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "platform/core/Files.h"
#include "platform/core/Profile.h"
#include "platform/core/Text.h"
#include "resources/Texts.h"

CURLRecords theRecords;

namespace {

static_assert(sizeof(std::time_t) >= sizeof(std::int64_t),
              "visit times are 64-bit and must pass through time_t whole");

constexpr std::uint64_t kFileTimeTicksPerSecond = 10'000'000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;

int find_url(const std::vector<CURLItem>& list, std::string_view url) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].m_strURL == url) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Stored index of public index `i`, or -1 when there is no such entry.
int closed_stored_index(const std::vector<CURLItem>& closed, int i) {
    const int size = static_cast<int>(closed.size());
    if (i < 0 || i >= size) {
        return -1;
    }
    return size - 1 - i;
}

// A shortcut's address is read with room for this many characters.
constexpr std::size_t kShortcutBuffer = 2048;

// Favourites found by the walk and not yet handed over.
struct FavoritesWalk {
    CURLRecords& records;
    std::vector<CURLItem> found;

    void hand_over() {
        if (found.empty()) {
            return;
        }
        auto lock = records.Lock();
        for (CURLItem& item : found) {
            records.m_arrBookmarks.push_back(std::move(item));
        }
        records.m_nFavoriteBookmarks += static_cast<int>(found.size());
        found.clear();
    }

    void walk(const std::string& folder, int depth) {
        std::vector<platform::FolderEntry> entries;
        if (!platform::list_folder(folder, entries)) {
            return;
        }
        // The favourites come in name order, files and folders mixed, as a
        // folder search lists them on the file system they were made for:
        // names compared in upper case, character by character. The order
        // this system lists them in is the order they were made in.
        std::sort(entries.begin(), entries.end(),
                  [](const platform::FolderEntry& a, const platform::FolderEntry& b) {
                      return platform::ascii_upper(a.name) < platform::ascii_upper(b.name);
                  });
        for (const platform::FolderEntry& entry : entries) {
            // A dot-file is what a hidden file is here; a name of only ".url"
            // is one too.
            if (entry.name.empty() || entry.name.front() == '.') {
                continue;
            }
            const std::string path = folder + entry.name;
            if (entry.kind == platform::FolderEntry::Kind::File &&
                platform::iequals_ascii(
                    std::string_view(entry.name)
                        .substr(std::max<std::size_t>(entry.name.size(), 4) - 4),
                    ".url")) {
                found.emplace_back(
                    entry.name.substr(0, entry.name.size() - 4),
                    platform::profile_peek_string("InternetShortcut", "URL", "", kShortcutBuffer,
                                                  path, CURLRecords::kShortcutBytes));
                if (found.size() >= CURLRecords::kLoadBatch) {
                    hand_over();
                }
            } else if (entry.kind == platform::FolderEntry::Kind::Folder &&
                       depth < CURLRecords::kMaxFavoritesDepth) {
                walk(path + "/", depth + 1);
            }
        }
    }
};

}  // namespace

std::unique_lock<std::recursive_mutex> CURLRecords::Lock() const {
    return std::unique_lock<std::recursive_mutex>(m_mutex);
}

int CURLRecords::FindHistoryURL(std::string_view url) const {
    auto lock = Lock();
    return find_url(m_arrHistory, url);
}

int CURLRecords::FindBookmarkURL(std::string_view url) const {
    auto lock = Lock();
    return find_url(m_arrBookmarks, url);
}

int CURLRecords::FindClosedPage(std::string_view url) const {
    auto lock = Lock();
    return find_url(m_arrClosed, url);
}

int CURLRecords::AddClosedPage(const CURLItem& item) {
    // A blank tab is not worth reopening.
    if (item.m_strURL.empty() || platform::iequals_ascii(item.m_strURL, "about:blank")) {
        return -1;
    }
    auto lock = Lock();
    const int existing = find_url(m_arrClosed, item.m_strURL);
    if (existing >= 0) {
        m_arrClosed.erase(m_arrClosed.begin() + existing);
    }
    m_arrClosed.push_back(item);
    return 0;
}

std::string CURLRecords::GetClosedPageURL(int i) const {
    auto lock = Lock();
    const int stored = closed_stored_index(m_arrClosed, i);
    return stored < 0 ? std::string() : m_arrClosed[stored].m_strURL;
}

void CURLRecords::RemoveClosedPage(int i) {
    auto lock = Lock();
    const int stored = closed_stored_index(m_arrClosed, i);
    if (stored >= 0) {
        m_arrClosed.erase(m_arrClosed.begin() + stored);
    }
}

bool CURLRecords::RemoveClosedPageURL(std::string_view url) {
    auto lock = Lock();
    const int stored = find_url(m_arrClosed, url);
    if (stored < 0) {
        return false;
    }
    m_arrClosed.erase(m_arrClosed.begin() + stored);
    return true;
}

std::vector<CURLRecords::ClosedPageEntry> CURLRecords::ListClosedPages() const {
    auto lock = Lock();
    std::vector<ClosedPageEntry> entries;
    entries.reserve(m_arrClosed.size());
    for (int i = 0; i < static_cast<int>(m_arrClosed.size()); ++i) {
        const CURLItem& item = m_arrClosed[closed_stored_index(m_arrClosed, i)];
        if (item.m_strURL.empty()) {
            continue;
        }
        entries.push_back(
            {item.m_strTitle.empty() ? std::string(resources::text::kUntitled) : item.m_strTitle, i,
             item.m_strURL});
    }
    return entries;
}

void CURLRecords::ImportFavorites(const std::string& folder) {
    // Walking "" would mean walking "/".
    if (folder.empty()) {
        return;
    }
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    if (path != "/") {
        path += '/';
    }
    FavoritesWalk walk{*this, {}};
    walk.walk(path, 0);
    walk.hand_over();
}

int CURLRecords::CountPages(int n) {
    if (n <= 0) {
        return 1;
    }
    return n / kRecordsPerPage + (n % kRecordsPerPage != 0 ? 1 : 0);
}

CURLRecords::PageRange CURLRecords::GetPageRange(int n, int p) {
    n = std::max(n, 0);
    const int page = std::clamp(p, 1, CountPages(n));
    const int first = (page - 1) * kRecordsPerPage;
    return {page, first, std::min(page * kRecordsPerPage, n)};
}

std::string CURLRecords::FormatVisitTime(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm local{};
    if (localtime_r(&tt, &local) == nullptr) {
        return {};
    }
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, "%y-%m-%d %H:%M", &local);
    return std::string(text, length);
}

std::int64_t CURLRecords::TimeFromFileTime(std::uint64_t fileTimeUtc) {
    // Visit times count whole seconds; the ticks below a second are dropped.
    const std::time_t utc = static_cast<std::time_t>(
        static_cast<std::int64_t>(fileTimeUtc / kFileTimeTicksPerSecond) - kSecondsFrom1601To1970);
    std::tm local{};
    if (localtime_r(&utc, &local) == nullptr) {
        throw std::invalid_argument("file time has no local calendar form");
    }
    if (local.tm_year < 0) {
        return 0;
    }
    local.tm_isdst = -1;
    const std::time_t result = std::mktime(&local);
    if (result == static_cast<std::time_t>(-1)) {
        throw std::invalid_argument("file time is not representable as a visit time");
    }
    return static_cast<std::int64_t>(result);
}
