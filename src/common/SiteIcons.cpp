/*
 * Finds, fetches, caches and draws the icon of a page's host. GetIconFiles turns a page address
 * into the icon's address and its cache file; downloading writes that file, while loading and
 * drawing only read it and never go to the network. They meet on the same file only while they
 * share the key rule and the icon folder. The overloads without a folder, store or options fill
 * them in from the application object or IconHttpOptions.
 */
#include "common/SiteIcons.h"

#include <memory>

#include "common/CAppShared.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/window/Dc.h"
#include "platform/window/IconHandles.h"
#include "resources/ImageTable.h"

platform::HttpOptions IconHttpOptions() {
    platform::HttpOptions options;
    options.connect_timeout_ms = 10'000;
    options.total_timeout_ms = 30'000;
    // 1 << 20 is 1,048,576 bytes, the most an icon may take.
    options.max_bytes = 1 << 20;
    options.no_cache = true;
    return options;
}

SiteIconStore AppIconStore() {
    // The store points at the application's own handle list, so handles added through it land
    // there and not in a copy.
    return SiteIconStore{App().m_strIconFolder, &App().m_arrIconHandles, IconHttpOptions()};
}

bool IsWebAddress(const std::string& url) {
    return platform::starts_with(url, "http://") || platform::starts_with(url, "https://");
}

std::string GetSiteRoot(const std::string& url) {
    if (!IsWebAddress(url)) {
        return {};
    }
    const std::size_t i = url.find("://");
    const std::size_t j = url.find('/', i + 3);
    if (j != std::string::npos) {
        return url.substr(0, j + 1);
    }
    return url + "/";
}

std::string GetHostKey(const std::string& url) {
    std::size_t first = 0;
    while (first < url.size() && platform::is_ascii_blank(url[first])) {
        ++first;
    }
    const std::string text = url.substr(first);
    const std::size_t p = text.find("//");
    const std::size_t start = p == std::string::npos ? 0 : p + 2;
    const std::size_t end = text.find('/', start);
    std::string key =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A key whose first "." is its last character is marked with "*." unless
    // the text begins with a lower-case "http://" or "https://"; callers
    // upper-case it, so they always get the mark. Existing icon file names
    // depend on this rule.
    const std::size_t dot = key.find('.');
    // The empty test must stay: for an empty key, size() - 1 wraps round to npos and would equal
    // the failed find. "COM." becomes "*.COM.".
    if (!key.empty() && !IsWebAddress(text) && dot == key.size() - 1) {
        key = "*." + key;
    }
    return key;
}

bool GetIconFiles(const std::string& url, const std::string& iconFolder, std::string& iconUrl,
                  std::string& filePath) {
    // Upper-casing makes addresses that differ only in letter case share one file. A host without
    // a dot, such as "localhost", has no icon, and both outputs are then left as they were.
    const std::string key = GetHostKey(platform::ascii_upper(url));
    if (key.find('.') == std::string::npos) {
        return false;
    }
    // The address is built from the key alone, so https pages fetch their
    // icon over plain http too, and both roots of a host share one file.
    iconUrl = "http://" + key + "/favicon.ico";
    // The folder is joined on as it stands, so it must already end in its separator.
    filePath = iconFolder + key + ".ico";
    return true;
}

bool GetIconFiles(const std::string& url, std::string& iconUrl, std::string& filePath) {
    return GetIconFiles(url, App().m_strIconFolder, iconUrl, filePath);
}

bool CreateFolderPath(const std::string& path) {
    return platform::folder_exists(path) || platform::create_folder_path(path);
}

// Asks for the status first and downloads in a second request. Returns 1 when the file was saved,
// 0 when no status came or the download failed, -2 for a status outside 200 to 399, and -1 when
// something threw; no exception leaves it.
int FetchIconFile(const std::string& url, const std::string& filePath,
                  const platform::HttpOptions& options) {
    try {
        const int status = platform::http_status(url, options);
        if (status < 0) {
            return 0;
        }
        if (status >= 200 && status <= 399) {
            return platform::http_download(url, filePath, options) ? 1 : 0;
        }
        return -2;
    } catch (...) {
        return -1;
    }
}

int FetchIconFile(const std::string& url, const std::string& filePath) {
    return FetchIconFile(url, filePath, IconHttpOptions());
}

void DownloadSiteIcon(const std::string& url, const SiteIconStore& store) {
    if (url.empty()) {
        return;
    }
    std::string iconUrl, filePath;
    if (GetIconFiles(url, store.strIconFolder, iconUrl, filePath)) {
        CreateFolderPath(store.strIconFolder);
        // The result is dropped, so a failed fetch goes unreported. An icon already cached is
        // fetched again, as nothing here looks for it.
        FetchIconFile(iconUrl, filePath, store.http);
    }
}

void DownloadSiteIcon(const std::string& url) {
    DownloadSiteIcon(url, AppIconStore());
}

// Returns what Add gives for the new handle, or -3 when there is no file name, no handle list or
// no loadable icon.
int LoadCachedIcon(const std::string& url, const SiteIconStore& store) {
    // A failed lookup leaves the path empty, and the load below then fails.
    std::string iconUrl, filePath;
    GetIconFiles(url, store.strIconFolder, iconUrl, filePath);
    if (filePath.empty() || !store.pIconHandles) {
        return -3;
    }
    const std::uint32_t handle = platform::load_icon_handle(filePath, resources::kIconSize);
    if (handle == 0) {
        return -3;
    }
    return store.pIconHandles->Add(handle);
}

int LoadCachedIcon(const std::string& url) {
    return LoadCachedIcon(url, AppIconStore());
}

void DrawSiteIcon(platform::CDC* pDC, const std::string& url, int x, int y,
                  const std::string& iconFolder) {
    if (!pDC) {
        return;
    }
    std::string iconUrl, filePath;
    std::unique_ptr<platform::Image> icon;
    // The file is read anew at each call; a missing or unreadable one leaves `icon` null and the
    // general page icon is drawn instead.
    if (GetIconFiles(url, iconFolder, iconUrl, filePath)) {
        icon = platform::Image::load_file(filePath, resources::kIconSize);
    }
    if (icon) {
        pDC->draw_image(*icon, x, y, resources::kIconSize, resources::kIconSize);
    } else {
        pDC->draw_icon(resources::IDI_PAGE, x, y, resources::kIconSize);
    }
}

void DrawSiteIcon(platform::CDC* pDC, const std::string& url, int x, int y) {
    DrawSiteIcon(pDC, url, x, y, App().m_strIconFolder);
}
