#pragma once
// One record of the site-icon table: a site root and where its icon stands.
#include <cstdint>
#include <string>

struct CWebSiteLogo {
    // A position in the icon handle array, or -2 while a download runs, or
    // -3 when no icon could be loaded for the site.
    std::int32_t m_nIndex = 0;
    // The site root exactly as GetSiteRoot made it, compared case-sensitively.
    std::string m_strSite;
};
