#pragma once
// The site-icon table: for each site root seen in this run, the position of
// its icon in the icon handle array, or the state of its download.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/CMyMutex.h"
#include "common/SiteIcons.h"
#include "navbar/CWebSiteLogo.h"
#include "platform/core/WorkerPool.h"

class CLogoList : public CMyMutex {
  public:
    // Downloads that may run at once. A host that takes the request and
    // never answers holds a worker until the time-out; the sites after it
    // stay at -2 until their turn.
    static constexpr std::size_t kMaxDownloads = 2;

    // The application's table: icons go to the application's folder and
    // handle array, read at the moment of use.
    CLogoList() = default;
    // A table over a store of its own (tests).
    explicit CLogoList(SiteIconStore store) : m_store(std::move(store)) {}

    // The icon index for a page address: a position (1 or more; 0 also
    // means none), -2 while a download runs, -3 when the site has no icon,
    // -1 for an address that is not http(s) or when a download has just been
    // queued. Never waits for the network.
    int GetIconIndex(const std::string& url);
    // m_nIndex of the first record for `site` (compared exactly), or -1.
    int FindSite(const std::string& site);
    // Sets the first record for `site`, or appends one.
    void SetSite(const std::string& site, int index);
    // Deletes every file of the icon folder: one file per host visited would
    // tell the history that was cleared. A download under way when this runs
    // deletes its file once it is done. The icons loaded in this run stay.
    void ClearIconFiles();

    std::vector<CWebSiteLogo> m_arrLogos;

  private:
    SiteIconStore Store() const;
    // Deletes the file a download for `site` made when the folder was
    // cleared after the download was queued (`clears` was current then).
    void DropIfCleared(const std::string& site, std::uint64_t clears);

    const std::optional<SiteIconStore> m_store;
    // Counts the clears of the icon folder.
    std::uint64_t m_nClears = 0;
    // Last, so that it is destroyed first: its destructor waits for the
    // running downloads, which still record their results in the table.
    platform::WorkerPool m_downloads{kMaxDownloads};
};

// The download of one new site, run by one of the table's workers: downloads
// `strIconUrl` (a site root followed by "favicon.ico"), loads the file and
// records the result in `pList`. Every exception is swallowed; returns 0.
int IconDownloadThread(std::string strIconUrl, CLogoList* pList, SiteIconStore store);
