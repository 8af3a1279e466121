#pragma once
// The application object: every path the browser works with, the few cached
// settings (in CAppShared, which the folders below app/ see), the site-icon
// table, and the start-up sequence.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/CAppShared.h"
#include "navbar/CLogoList.h"
#include "platform/core/ProfileLock.h"
#include "platform/core/SessionFile.h"
#include "platform/services/SingleInstance.h"

class CMainFrame;

// The crash record: the executable's path is kept so a report could name it.
struct CCrashFilter {
    bool m_bPrevInstalled = false;  // handlers of our own were in force before
    std::string m_szModulePath;

    bool Install();
};
void RemoveCrashFilter(CCrashFilter* p);
extern CCrashFilter* g_pCrashFilter;

// Writes "yes" into the script-debugger switch of the registry store. Nothing
// reads it any more: the pages' developer tools are always there.
void DisableScriptDebugger();

class CCorvaneApp : public CAppShared {
  public:
    CCorvaneApp();
    ~CCorvaneApp();

    // Start-up; false ends the process with m_nExitCode (0 when another start
    // of this profile took the addresses).
    bool InitInstance(int& argc, char**& argv);
    // The main loop; returns the exit code.
    int Run();
    // Fixes the profile paths and makes sure the data folder and the registry
    // store's folder exist, with the built-in settings seeded; removes the
    // temporary files that ended runs left in them.
    void PrepareProfiles();
    // The part of it a private window leaves out: the folders, the seeded
    // settings, the stale files, the list of downloads kept across runs.
    void PrepareProfileFolders();
    // m_bInfoBar from config.ini (0 when the file or the key is missing), and
    // back into it.
    void LoadInfoBar();
    void SaveInfoBar();

    // The data folder for a documents folder: trailing separators removed,
    // then "/tarnel/" appended; "" stays "".
    static std::string MakeDataFolder(const std::string& documents);
    // Splits an executable path into its folder (with one trailing "/") and name.
    static void SplitProgramPath(const std::string& path, std::string& folder, std::string& name);
    // The addresses of a command line (after the toolkit took its options):
    // every argument that is not an option, in order.
    static std::vector<std::string> ParseCommandLine(int argc, char** argv);
    // Whether the command line holds this option (before any "--").
    static bool HasOption(int argc, char** argv, const char* option);
    // What a later start says when the running browser took `taken` of the
    // `given` addresses, not all.
    static std::string HandoverFailure(std::size_t taken, std::size_t given);

    // The first page's address: the command line's first, else the selected
    // page brought back, else the home page.
    std::string StartAddress() const;

    // Reads the session file of the data folder and chooses what the start
    // brings back (m_restore): the pages of a run that did not end by the
    // person closing the window, or of any run when the person chose to
    // start with the last pages. A file that cannot be read is moved aside
    // to "session.dat.old", so that no start writes over it.
    void ReadSession();
    // Whether a start brings back `session` (read from the file, when there
    // is one), given the person's choice.
    static bool ShouldRestore(const std::optional<platform::Session>& session,
                              bool startWithLastPages);
    // The session file, "" without a data folder.
    std::string SessionFile() const;
    // The pages this start brings back, and whether the run they come from
    // ended without the window being closed.
    std::optional<platform::Session> m_restore;
    bool m_bRestoreUnclean = false;

    // The site-icon records of this run.
    CLogoList m_logoList;
    // Addresses after the first on the command line, opened as further pages.
    std::vector<std::string> m_arrMoreURLs;

    int m_nExitCode = 1;

  private:
    enum class ProfileHold {
        kHeld,        // this process is the profile's browser
        kHandedOver,  // the browser holding the profile took the addresses
        kRefused,     // it did not take them
        kInUse,       // another browser holds the profile and cannot be reached
    };
    // Takes the profile's lock, or hands the addresses to the browser that
    // holds it, wherever that one listens.
    ProfileHold HoldProfile(const std::vector<std::string>& addresses);
    // What the person is told when the profile is in use.
    std::string ProfileInUseText() const;

    // The one browser of this profile; later starts hand their addresses here.
    std::unique_ptr<platform::SingleInstance> m_instance;
    // Held for the whole run, so that starts of any runtime folder find it.
    std::unique_ptr<platform::ProfileLock> m_profileLock;
    platform::ProfileHolder m_profileHolder;
    std::string m_strHeldFolder;
    // How many addresses the browser holding the profile took.
    std::size_t m_nHandedOver = 0;
    std::unique_ptr<CMainFrame> m_frame;
};

extern CCorvaneApp theApp;
