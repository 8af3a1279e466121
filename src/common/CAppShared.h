#pragma once
// The application object as every folder below app/ sees it: the paths, the
// few cached settings, the maximised flag, the loaded site icons and the main
// window. The application (app/CCorvaneApp) is the one instance and fills it
// at start-up; the rows, lists, views and records read it through App() and
// reach the main frame only through the messages of common/FrameMessages.h.
#include <string>

#include "common/CDWordArrayEx.h"

namespace platform {
class Window;
}

class CAppShared {
  public:
    CAppShared(const CAppShared&) = delete;
    CAppShared& operator=(const CAppShared&) = delete;

    // Data folder + "Input.ini": the typed addresses.
    std::string m_strInputIni;
    // Data folder + "bookmark.ini": the bookmarks.
    std::string m_strBookmarkIni;
    // Data folder + "config.ini": the settings.
    std::string m_strConfigIni;
    // Left margin of a rebar band; the rows draw their left edge past it.
    int m_nBandLeftMargin = 0;
    // Set while the caption row has maximised the frame, which alone changes
    // it; the rows and the background window then offer no sizing.
    bool m_bMaximized = false;
    // The first address of the command line, "" for the home page.
    std::string m_strStartURL;
    // The information-bar setting: whether the status tip may show.
    int m_bInfoBar = 0;
    // Folder (with a trailing "/") and file name of the running program, for
    // the default-browser registration and the update check.
    std::string m_strProgramFolder;
    std::string m_strProgramName;
    // Data folder + "WebsiteLogo/": the site-icon cache.
    std::string m_strIconFolder;
    // The documents folder + "/tarnel/", or "" when there is none.
    std::string m_strDataFolder;
    // The loaded site-icon handles by icon number. Declared before the
    // site-icon table of the application, so the handles outlive the table,
    // whose download workers add to them until it is destroyed.
    CDWordArrayEx m_arrIconHandles;

    // The main frame once start-up has created it; every message to the
    // frame goes here.
    platform::Window* m_pMainWnd = nullptr;

  protected:
    CAppShared() = default;
    ~CAppShared() = default;
};

// The one application object. Defined with it, in app/CCorvaneApp.cpp.
CAppShared& App();
