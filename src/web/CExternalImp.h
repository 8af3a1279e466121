#pragma once
// What page scripts reach as window.external: three names, one of which is
// accepted and ignored so that pages adding a favourite run on, and two that
// show a fixed message box.
#include <string>

class CExternalImp {
  public:
    static constexpr int DISPID_ADDFAVORITE = 20;
    static constexpr int DISPID_GONEXTPAGE = 21;
    static constexpr int DISPID_GBLASTPAGE = 22;
    static constexpr int DISPID_UNKNOWN = -1;

    // "addFavorite" in any letter case, "goNextPage" and "gbLastPage" exactly.
    static int GetIDOfName(const std::string& name);
    // Runs a call; an unknown id does nothing.
    void Invoke(int dispid);

    // The text each id shows, "" for none (tests and the message box alike).
    static const char* MessageFor(int dispid);

    long m_cRef = 0;
};
