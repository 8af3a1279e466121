#pragma once
// The Netscape bookmark file ("bookmarks.html"), the format every browser
// exports its bookmarks in: read with the HTML parser of libxml2 (every
// link of the file, in its order, whatever the folders round it), and
// written as the other browsers write it.
#include <optional>
#include <string>
#include <vector>

#include "platform/services/BrowserImport.h"

namespace platform {

// The links of a bookmark file, each its address and its text; nothing
// when the file is larger than kMaxBookmarkFileBytes or holds no bookmark
// list at all. Scripts in it are never run: only the links' addresses and
// texts are read, and what an address may be is the importer's to judge.
std::optional<std::vector<ImportedRecord>> parse_netscape_bookmarks(const std::string& html);

// The file of these bookmarks, in UTF-8, names and addresses escaped.
std::string write_netscape_bookmarks(const std::vector<ImportedRecord>& bookmarks);

}  // namespace platform
