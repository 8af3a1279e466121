#pragma once
// The browser's three profile files in the data folder, with every section
// and key it reads or writes in them. Names are used exactly as they stand,
// the section "SERACH" included: files written by earlier runs use them.
#include <cstddef>
#include <string_view>

#include "platform/core/Profile.h"

namespace profile {

inline constexpr std::string_view kInputIni = "Input.ini";
inline constexpr std::string_view kBookmarkIni = "bookmark.ini";
inline constexpr std::string_view kConfigIni = "config.ini";

// config.ini: 1 shows the status tip (menu item "信息栏").
inline constexpr std::string_view kToolsSection = "TOOLS";
inline constexpr std::string_view kInfoBarKey = "INFORBAR";
// config.ini: non-zero never offers to become the default browser.
inline constexpr std::string_view kSetDefaultKey = "SETDEFWND";
// config.ini: the search engine, 0, 1 or 2.
inline constexpr std::string_view kSearchSection = "SERACH";
inline constexpr std::string_view kEngineKey = "ENGINE";

// Input.ini: the typed addresses, newest first, as "COUNT", "NO0", "NO1" …
inline const platform::NumberedKeys kTypedUrls{"URLS", "COUNT", "NO", {""}};
// bookmark.ini: the bookmarks as "COUNT", "NO0URL", "NO0Title" ….
inline const platform::NumberedKeys kBookmarks{"URLS", "COUNT", "NO", {"URL", "Title"}};

// What a reader of one of the lists above keeps of a value, in characters.
inline constexpr std::size_t kValueChars = 2047;

}  // namespace profile
