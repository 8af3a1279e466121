#include "navbar/CLogoList.h"

#include "platform/core/Files.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/Text.h"
#include "platform/services/Http.h"

int CLogoList::GetIconIndex(const std::string& url) {
    // The frame calls this from the user-interface thread, so nothing may
    // escape; a failure shows as the default icon.
    try {
        auto lock = ScopedLock();
        if (!IsWebAddress(url)) {
            return -1;
        }
        const std::string site = GetSiteRoot(url);
        int r = FindSite(site);
        if (r != -1) {
            return r;
        }
        SiteIconStore store = Store();
        // A cached file is read from disk under the lock; the network is
        // only reached by the worker, which holds no lock while it waits.
        r = LoadCachedIcon(site, store);
        if (r > 0) {
            SetSite(site, r);
            return r;
        }
        // A private window fetches no icons: each would be a file naming a
        // site it visited.
        if (platform::private_browsing()) {
            SetSite(site, -3);
            return -1;
        }
        // The record is stored before the download is queued, so a second
        // tab of the site finds it and queues none.
        SetSite(site, -2);
        platform::prepare_http();
        const bool queued = m_downloads.post(
            [this, site, url = site + "favicon.ico", store = std::move(store), clears = m_nClears] {
                IconDownloadThread(url, this, store);
                DropIfCleared(site, clears);
            });
        if (!queued) {
            // No worker could be made: no download is under way, so the site
            // is recorded as having no icon rather than left waiting.
            SetSite(site, -3);
        }
        return -1;
    } catch (...) {
        return -1;
    }
}

int CLogoList::FindSite(const std::string& site) {
    auto lock = ScopedLock();
    for (const CWebSiteLogo& logo : m_arrLogos) {
        if (logo.m_strSite == site) {
            return logo.m_nIndex;
        }
    }
    return -1;
}

void CLogoList::SetSite(const std::string& site, int index) {
    auto lock = ScopedLock();
    for (CWebSiteLogo& logo : m_arrLogos) {
        if (logo.m_strSite == site) {
            logo.m_nIndex = index;
            return;
        }
    }
    m_arrLogos.push_back(CWebSiteLogo{index, site});
}

SiteIconStore CLogoList::Store() const {
    return m_store ? *m_store : AppIconStore();
}

void CLogoList::ClearIconFiles() {
    auto lock = ScopedLock();
    ++m_nClears;
    const std::string folder = Store().strIconFolder;
    std::vector<platform::FolderEntry> entries;
    if (folder.empty() || !platform::list_folder(folder, entries)) {
        return;
    }
    // Downloads still writing their temporary files lose them too; their
    // rename then fails and they keep nothing.
    for (const platform::FolderEntry& entry : entries) {
        if (entry.kind != platform::FolderEntry::Kind::Folder) {
            platform::delete_file(folder + entry.name);
        }
    }
}

void CLogoList::DropIfCleared(const std::string& site, std::uint64_t clears) {
    try {
        auto lock = ScopedLock();
        if (m_nClears == clears) {
            return;
        }
        std::string iconUrl, filePath;
        if (GetIconFiles(site, Store().strIconFolder, iconUrl, filePath)) {
            platform::delete_file(filePath);
        }
    } catch (...) {
    }
}

int IconDownloadThread(std::string strIconUrl, CLogoList* pList, SiteIconStore store) {
    // An exception must not end the process from a worker thread; the
    // record may then stay at -2, which shows as the default icon.
    try {
        DownloadSiteIcon(strIconUrl, store);
        if (strIconUrl.size() < kFaviconNameLength || !pList) {
            return 0;
        }
        const std::string site = strIconUrl.substr(0, strIconUrl.size() - kFaviconNameLength);
        const int r = LoadCachedIcon(site, store);
        pList->SetSite(site, r);
    } catch (...) {
    }
    return 0;
}
