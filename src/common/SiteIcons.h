#pragma once
// The site icon files: which file and address belong to a page, fetching a
// host's "/favicon.ico" once into the icon folder, loading a file into the
// icon handle array, and drawing an icon straight from its file.
#include <cstddef>
#include <string>

#include "common/CDWordArrayEx.h"
#include "platform/services/Http.h"

namespace platform {
class CDC;
}

// Length of "favicon.ico", which the worker's address carries after the site
// root.
inline constexpr std::size_t kFaviconNameLength = 11;

// Where icon files live, which array receives the loaded icons, and how the
// worker reaches the network. The application has one; tests make their own.
struct SiteIconStore {
    std::string strIconFolder;  // ends in "/"
    CDWordArrayEx* pIconHandles = nullptr;
    platform::HttpOptions http;
};

// Connect within 10 s, finish within 30 s, at most 1 MiB, bypassing caches:
// a hostile or stuck server can neither fill the disk nor keep a worker.
platform::HttpOptions IconHttpOptions();
// The application's icon folder and handle array with IconHttpOptions().
SiteIconStore AppIconStore();

// Whether an address begins with "http://" or "https://" (lower case).
bool IsWebAddress(const std::string& url);
// Scheme, host and "/" of an "http://" or "https://" address, else "".
std::string GetSiteRoot(const std::string& url);
// The host part of an address (the caller upper-cases it): the file stem of
// its icon. Everything between "//" and the next "/" belongs to it.
std::string GetHostKey(const std::string& url);
// The icon's download address ("http://KEY/favicon.ico") and local file
// (folder + KEY + ".ico") for a page; false, with the outputs untouched, when
// the host key has no ".". The first form uses the application's folder.
bool GetIconFiles(const std::string& url, std::string& iconUrl, std::string& filePath);
bool GetIconFiles(const std::string& url, const std::string& iconFolder, std::string& iconUrl,
                  std::string& filePath);
// Creates a folder and its missing parents; true when it exists afterwards.
bool CreateFolderPath(const std::string& path);
// Checks the status of `url` without following redirects and, for 200-399,
// downloads it into `filePath` following them: 1 done, 0 failed (also no
// answer), -2 refused by the status, -1 an exception.
int FetchIconFile(const std::string& url, const std::string& filePath,
                  const platform::HttpOptions& options);
int FetchIconFile(const std::string& url, const std::string& filePath);
// Downloads the icon of `url` into its file; nothing for an empty address or
// a host key without ".".
void DownloadSiteIcon(const std::string& url, const SiteIconStore& store);
void DownloadSiteIcon(const std::string& url);
// Loads the icon file of `url` into the store's handle array: its position,
// or -3 when there is no file or it is not an image.
int LoadCachedIcon(const std::string& url, const SiteIconStore& store);
int LoadCachedIcon(const std::string& url);
// Draws the icon of `url` 16 x 16 at (x, y) from its file, or the default page
// icon when there is none. Reads the file on every call.
void DrawSiteIcon(platform::CDC* pDC, const std::string& url, int x, int y);
void DrawSiteIcon(platform::CDC* pDC, const std::string& url, int x, int y,
                  const std::string& iconFolder);
