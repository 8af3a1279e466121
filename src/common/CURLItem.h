#pragma once
// One browsing record: a history entry, a bookmark or a recently closed page.
#include <cstdint>
#include <string>
#include <utility>

class CURLItem {
  public:
    CURLItem() = default;
    // Bookmarks and imported favourites carry no visit time, hence the default.
    CURLItem(std::string title, std::string url, std::int64_t time = 0)
        : m_strTitle(std::move(title)), m_strURL(std::move(url)), m_time(time) {}

    bool operator==(const CURLItem&) const = default;

    // May be empty; "无标题" is shown in its place where a list is presented.
    std::string m_strTitle;
    // The address as the web view reported it, unnormalised: the key of every search.
    std::string m_strURL;
    // Seconds since 1970-01-01 00:00 UTC; 0 means the record has no time.
    std::int64_t m_time = 0;
};
