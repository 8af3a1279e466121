#include "app/CCorvaneApp.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/CMainFrame.h"
#include "common/GeneralSettings.h"
#include "common/ProfileKeys.h"
#include "common/Settings.h"
#include "platform/core/DownloadList.h"
#include "platform/core/DownloadRecord.h"
#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/Process.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/SessionSettings.h"
#include "platform/core/Text.h"
#include "platform/engine/Downloads.h"
#include "platform/engine/EngineSettings.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/Ui.h"
#include "resources/Texts.h"
#include "system/ProgramVersion.h"

CCorvaneApp theApp;
CCrashFilter* g_pCrashFilter = nullptr;

CAppShared& App() {
    return theApp;
}

bool CCrashFilter::Install() {
    m_szModulePath = platform::executable_path();
    if (m_szModulePath.empty()) {
        return false;
    }
    m_bPrevInstalled = platform::crash_handlers_installed();
    return platform::install_crash_handlers();
}

void RemoveCrashFilter(CCrashFilter* p) {
    if (p && !p->m_bPrevInstalled) {
        platform::remove_crash_handlers();
    }
    g_pCrashFilter = nullptr;
    delete p;
}

void DisableScriptDebugger() {
    platform::RegistryStore::user().set_value(platform::kScriptDebuggerKey,
                                              platform::kScriptDebuggerValue, "yes");
}

std::string CCorvaneApp::MakeDataFolder(const std::string& documents) {
    if (documents.empty()) {
        return {};
    }
    std::string folder = documents;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (folder == "/") {
        folder.clear();
    }
    return folder + "/" + platform::kProgramFolderName + "/";
}

void CCorvaneApp::SplitProgramPath(const std::string& path, std::string& folder,
                                   std::string& name) {
    folder.clear();
    name.clear();
    auto slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) {
        return;
    }
    name = path.substr(slash + 1);
    folder = path.substr(0, slash);
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    folder += '/';
}

std::vector<std::string> CCorvaneApp::ParseCommandLine(int argc, char** argv) {
    std::vector<std::string> addresses;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!a || !*a) {
            continue;
        }
        if (!options_done && std::strcmp(a, "--") == 0) {
            options_done = true;
            continue;
        }
        if (!options_done && a[0] == '-') {
            continue;
        }
        addresses.emplace_back(a);
    }
    return addresses;
}

bool CCorvaneApp::HasOption(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc && argv[i] && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], option) == 0) {
            return true;
        }
    }
    return false;
}

// Static construction fixes the paths; nothing here needs the display.
CCorvaneApp::CCorvaneApp() {
    SplitProgramPath(platform::executable_path(), m_strProgramFolder, m_strProgramName);
    m_strDataFolder = MakeDataFolder(platform::documents_folder());
    m_strIconFolder = m_strDataFolder + "WebsiteLogo/";
}

CCorvaneApp::~CCorvaneApp() = default;

bool CCorvaneApp::InitInstance(int& argc, char**& argv) {
    if (!g_pCrashFilter) {
        g_pCrashFilter = new CCrashFilter;
        if (!g_pCrashFilter->Install()) {
            RemoveCrashFilter(g_pCrashFilter);
        }
    }

    platform::ui_parse_args(argc, argv);
    std::vector<std::string> addresses = ParseCommandLine(argc, argv);
    // A private window runs beside the browser of the profile, if any, and
    // hands it nothing: it never claims the profile's socket.
    const bool is_private = HasOption(argc, argv, "--private");
    platform::set_private_browsing(is_private);

    // A browser already runs on this profile: it opens the addresses, and
    // this start ends. Options that finish a start by themselves are handled
    // before, so they never reach it.
    m_instance = std::make_unique<platform::SingleInstance>(
        platform::SingleInstance::socket_path_for(platform::program_config_folder()));
    switch (is_private ? platform::SingleInstance::Claim::kFirst : m_instance->claim(addresses)) {
        case platform::SingleInstance::Claim::kHandedOver:
            m_nExitCode = 0;
            return false;
        case platform::SingleInstance::Claim::kFailed:
            std::fprintf(stderr, "%s: %s\n", resources::text::kProductName,
                         HandoverFailure(m_instance->handed_over(), addresses.size()).c_str());
            return false;
        case platform::SingleInstance::Claim::kFirst:
            break;
    }

    // Starts that see another runtime folder reach another socket; the lock
    // in the profile's own folders catches them. A private window writes
    // nothing of the profile, so it holds no lock of it either, and runs
    // beside the browser that does.
    switch (is_private ? ProfileHold::kHeld : HoldProfile(addresses)) {
        case ProfileHold::kHeld:
            break;
        case ProfileHold::kHandedOver:
            m_nExitCode = 0;
            return false;
        case ProfileHold::kRefused:
            std::fprintf(stderr, "%s: %s\n", resources::text::kProductName,
                         HandoverFailure(m_nHandedOver, addresses.size()).c_str());
            return false;
        case ProfileHold::kInUse: {
            const std::string text = ProfileInUseText();
            std::fprintf(stderr, "%s: %s %s\n", resources::text::kProductName, text.c_str(),
                         resources::text::kProfileInUseEnglish);
            if (platform::ui_init()) {
                platform::message_box(text, resources::text::kProductName);
            }
            return false;
        }
    }

    if (!platform::ui_init()) {
        std::fprintf(stderr, "%s: %s\n", resources::text::kProductName,
                     resources::text::kNoDisplay);
        return false;
    }

    PrepareProfiles();

    ReadSession();
    if (!addresses.empty()) {
        m_strStartURL = addresses.front();
        m_arrMoreURLs.assign(addresses.begin() + 1, addresses.end());
    }
    LoadInfoBar();

    // The engine starts its network process, and the first page's process,
    // at once; both then come up while the frame is made.
    platform::WebBrowser::prepare_engine(StartAddress());
    m_frame = std::make_unique<CMainFrame>();
    m_pMainWnd = m_frame.get();
    m_frame->LoadFrame();
    m_frame->show_window(true);
    if (!is_private) {
        m_instance->serve(
            [this](const std::vector<std::string>& handed) { m_frame->OpenHandedOver(handed); });
    }
    // Without its data folder the browser still runs, on what it holds in
    // memory; the person hears once that none of it will be kept.
    if (!platform::folder_writable(m_strDataFolder)) {
        platform::message_box(resources::text::kDataFolderUnwritable + m_strDataFolder +
                                  resources::text::kDataNotKept,
                              resources::text::kProductName);
    }
    return true;
}

std::string CCorvaneApp::HandoverFailure(std::size_t taken, std::size_t given) {
    if (taken == 0) {
        return resources::text::kRunningBrowserSilent;
    }
    return resources::text::kRunningBrowserTookFirst +
           platform::format_int(static_cast<long long>(taken)) +
           resources::text::kRunningBrowserTookOf +
           platform::format_int(static_cast<long long>(given)) +
           resources::text::kRunningBrowserTookEnd;
}

CCorvaneApp::ProfileHold CCorvaneApp::HoldProfile(const std::vector<std::string>& addresses) {
    // The lock files need their folders, which the start makes anyway.
    if (!m_strDataFolder.empty()) {
        platform::create_folder_path(m_strDataFolder, 0700);
    }
    platform::create_folder_path(platform::program_config_folder(), 0700);
    m_profileLock = std::make_unique<platform::ProfileLock>(
        std::vector<std::string>{m_strDataFolder, platform::program_config_folder()});
    const std::string socket = m_instance->listening() ? m_instance->socket_path() : "";
    // A holder that took its lock a moment ago names its socket at once; a
    // holder that ends meanwhile leaves the lock to this start.
    constexpr int kPatienceMs = 5000;
    constexpr int kStepMs = 20;
    for (int waited = 0;; waited += kStepMs) {
        if (m_profileLock->acquire(socket) != platform::ProfileLock::State::kElsewhere) {
            return ProfileHold::kHeld;
        }
        const platform::ProfileHolder& holder = m_profileLock->holder();
        const bool named = holder.pid > 0;
        if (named && holder.host == platform::this_host() && !holder.socket.empty() &&
            holder.socket != socket) {
            // This start's own socket goes first: a start arriving there
            // meanwhile finds nobody, and then this lock too.
            m_instance.reset();
            switch (
                platform::SingleInstance::hand_over_to(holder.socket, addresses, m_nHandedOver)) {
                case platform::SingleInstance::Handover::kTaken:
                    return ProfileHold::kHandedOver;
                case platform::SingleInstance::Handover::kRefused:
                    return ProfileHold::kRefused;
                case platform::SingleInstance::Handover::kNobody:
                    break;
            }
            m_profileHolder = holder;
            m_strHeldFolder = m_profileLock->held_folder();
            return ProfileHold::kInUse;
        }
        if (named || waited >= kPatienceMs) {
            m_profileHolder = holder;
            m_strHeldFolder = m_profileLock->held_folder();
            return ProfileHold::kInUse;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
}

std::string CCorvaneApp::ProfileInUseText() const {
    std::string text = resources::text::kProfileInUse + m_strHeldFolder;
    if (!m_profileHolder.host.empty() && m_profileHolder.host != platform::this_host()) {
        text += resources::text::kProfileInUseOnHost + m_profileHolder.host;
    }
    if (m_profileHolder.pid > 0) {
        text += resources::text::kProfileInUseProcess + std::to_string(m_profileHolder.pid);
    }
    return text;
}

std::string CCorvaneApp::StartAddress() const {
    if (!m_strStartURL.empty()) {
        return m_strStartURL;
    }
    if (m_restore && m_restore->selected < m_restore->pages.size()) {
        return m_restore->pages[m_restore->selected].address;
    }
    return settings::read_setting(settings::Setting::HomePage);
}

std::string CCorvaneApp::SessionFile() const {
    // A private window keeps no trace of its pages, and brings back none.
    if (m_strDataFolder.empty() || platform::private_browsing()) {
        return {};
    }
    return m_strDataFolder + platform::kSessionFileName;
}

bool CCorvaneApp::ShouldRestore(const std::optional<platform::Session>& session,
                                bool startWithLastPages) {
    return session && !session->pages.empty() && (!session->closed_by_person || startWithLastPages);
}

void CCorvaneApp::ReadSession() {
    m_restore.reset();
    m_bRestoreUnclean = false;
    const std::string path = SessionFile();
    if (path.empty()) {
        return;
    }
    std::optional<platform::Session> session = platform::read_session_file(path);
    if (!session && platform::file_exists(path)) {
        // Of another version, damaged or too large: this run keeps its own
        // pages in a new file, and the old one stays beside it.
        std::rename(path.c_str(), (path + ".old").c_str());
        return;
    }
    const bool last = platform::SessionSettings::load().start_pages ==
                      platform::SessionSettings::StartPages::LastPages;
    if (ShouldRestore(session, last)) {
        m_bRestoreUnclean = !session->closed_by_person;
        m_restore = std::move(session);
    }
}

void CCorvaneApp::PrepareProfiles() {
    m_strInputIni = m_strDataFolder + std::string(profile::kInputIni);
    m_strBookmarkIni = m_strDataFolder + std::string(profile::kBookmarkIni);
    m_strConfigIni = m_strDataFolder + std::string(profile::kConfigIni);
    // A private window reads the profile as it is and prepares nothing in
    // it: a temporary file it took for stale could be one the browser
    // beside it is writing. Nor does it keep a list of its downloads.
    if (!platform::private_browsing()) {
        PrepareProfileFolders();
    }
    ApplyDownloadSettings();
    // Every page request names the browser beside the engine.
    platform::WebBrowser::set_application(kProgramAgentName, ProgramRelease());
}

void CCorvaneApp::PrepareProfileFolders() {
    // The profile functions never create folders, so on a fresh machine every
    // setting the user chose would be silently lost; create both homes here.
    if (!m_strDataFolder.empty()) {
        platform::create_folder_path(m_strDataFolder, 0700);
    }
    platform::create_folder_path(platform::program_config_folder(), 0700);
    // A run killed while it replaced a file or fetched an icon leaves its
    // temporary file behind; nothing else would ever remove it.
    if (!m_strDataFolder.empty()) {
        platform::remove_stale_temporaries(m_strDataFolder);
        platform::remove_stale_temporaries(m_strIconFolder);
    }
    platform::remove_stale_temporaries(platform::program_config_folder());
    // Nor would anything remove what downloads under way at a crash left:
    // the engine's partial files and the empty files under the chosen names.
    platform::DownloadRecord::user().clean_leftovers();
    settings::seed_settings();
    platform::keep_download_list(platform::DownloadList::user_path());
    RecordProgramVersion();
}

void CCorvaneApp::LoadInfoBar() {
    m_bInfoBar =
        platform::profile_get_int(profile::kToolsSection, profile::kInfoBarKey, 0, m_strConfigIni);
}

void CCorvaneApp::SaveInfoBar() {
    platform::profile_write_string(profile::kToolsSection, profile::kInfoBarKey,
                                   platform::format_int(m_bInfoBar), m_strConfigIni);
}

int CCorvaneApp::Run() {
    platform::ui_run();
    return 0;
}
