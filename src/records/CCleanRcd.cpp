#include "records/CCleanRcd.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "common/CAppShared.h"
#include "common/CURLRecords.h"
#include "common/FrameMessages.h"
#include "navbar/CLogoList.h"
#include "navbar/CNavRow.h"
#include "platform/core/Files.h"
#include "platform/core/FormData.h"
#include "platform/core/Process.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/SessionFile.h"
#include "platform/core/SiteChoices.h"
#include "platform/engine/Downloads.h"
#include "platform/engine/WebBrowser.h"
#include "platform/services/UrlHistoryStore.h"
#include "platform/window/Ui.h"
#include "records/GeneratedPage.h"
#include "records/HistorySearchPage.h"
#include "resources/Dialogs.h"

namespace {

// The check boxes in the order the worker runs their steps; the dialog's
// actions follow the same order.
struct CleanStep {
    int box;
    // A pointer to member, so that the same table serves reading the boxes, counting them and
    // choosing the steps.
    bool CCleanRcd::*field;
};
constexpr CleanStep kSteps[CCleanRcd::kStepCount] = {
    {resources::IDC_CLEAN_HISTORY, &CCleanRcd::m_bHistory},
    {resources::IDC_CLEAN_TEMP_FILES, &CCleanRcd::m_bTempFiles},
    {resources::IDC_CLEAN_COOKIES, &CCleanRcd::m_bCookies},
    {resources::IDC_CLEAN_TYPED, &CCleanRcd::m_bTyped},
    {resources::IDC_CLEAN_RECYCLE, &CCleanRcd::m_bRecycle},
    {resources::IDC_CLEAN_PASSWORDS, &CCleanRcd::m_bPasswords},
    {resources::IDC_CLEAN_FORM_DATA, &CCleanRcd::m_bFormData},
};

constexpr const char* kIntelliFormsKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\IntelliForms";
// Ends in a backslash because the user's SID is appended directly; the machine key below takes the
// user name in the same way.
constexpr const char* kProtectedStorageHkcu =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Protected Storage System Provider\\";
constexpr const char* kProtectedStorageHklm =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Protected Storage System Provider\\";
// Where the form data lies below a user's key.
constexpr const char* kFormDataSubkey = "\\Data\\e161255a-37c3-11d2-bcaa-00c04fd929db";

}  // namespace

CCleanRcd::CCleanRcd(CLogoList& logos, CNavRow* navRow)
    : CCleanRcd(Actions{
          [&logos] { return ClearHistoryRecords(logos); },
          [this] { return ClearEngineData(platform::WebsiteCache); },
          [this] {
              return ClearEngineData(platform::WebsiteCookies | platform::WebsiteSiteStores |
                                     platform::WebsitePermissions);
          },
          [this, navRow] {
              bool done = false;
              return RunOnInterfaceThread([&] { done = ClearTypedRecords(navRow); }) && done;
          },
          &CCleanRcd::ClearRecycleBin,
          // FIXME: the logins typed into the login dialog stay with the engine
          // until the browser closes; the engine offers no way to forget them.
          [this] {
              const bool keys = ClearSavedPasswords();
              return ClearEngineData(platform::WebsiteSavedLogins) && keys;
          },
          [this] {
              bool typed = false;
              const bool ran =
                  RunOnInterfaceThread([&] { typed = platform::FormData::user().clear(); });
              const bool keys = ClearProtectedStorage();
              return ran && typed && keys;
          },
      }) {}

CCleanRcd::CCleanRcd(Actions actions)
    : platform::Dialog(*resources::dialog(resources::IDD_CLEAN_RECORDS)),
      m_actions(std::move(actions)) {}

CCleanRcd::~CCleanRcd() {
    if (m_hThread.joinable()) {
        // Only when the window went away under a running clear; the worker
        // may be waiting for this thread, so the loop keeps running.
        m_bStopping = true;
        while (!m_bWorkerDone.load()) {
            platform::run_until([this] { return m_bWorkerDone.load(); }, 1000);
        }
        m_hThread.join();
    }
}

void CCleanRcd::do_data_exchange() {
    bind(resources::IDC_CLEAN_PROGRESS, m_progress);
}

void CCleanRcd::UpdateData() {
    for (const CleanStep& step : kSteps) {
        this->*step.field = is_dlg_button_checked(step.box);
    }
}

// A finished thread stays joinable until it is joined, so the done flag is needed to tell a
// running worker from one that only awaits its join.
bool CCleanRcd::WorkerRunning() const {
    return m_hThread.joinable() && !m_bWorkerDone.load();
}

void CCleanRcd::OnStartClean() {
    // A second worker beside the first would run every step twice and
    // restart the bar under it.
    if (m_hThread.joinable()) {
        return;
    }
    UpdateData();
    int n = 0;
    // The bar counts ticked steps: three ticked boxes give the range 0 to 3. With none ticked the
    // worker ends at once and the timer closes the dialog.
    for (const CleanStep& step : kSteps) {
        n += this->*step.field ? 1 : 0;
    }
    m_progress.show_window(true);
    m_progress.set_range(0, n);
    m_progress.set_pos(0);
    if (Window* start = item(resources::IDC_CLEAN_START)) {
        start->enable_window(false);
    }
    // Reset before the thread starts; done afterwards, it could overwrite the worker's own true,
    // and the dialog would wait for ever.
    m_bWorkerDone = false;
    try {
        m_hThread = std::thread(&CCleanRcd::ClearWorker, this);
    } catch (const std::system_error&) {
        // No worker: nothing is cleared and the dialog closes as if done.
        m_bWorkerDone = true;
    }
    // Set even when no thread could be made, since this timer is what closes the dialog.
    platform::set_timer(this, kPollTimer, kPollPeriodMs);
}

void CCleanRcd::OnTimer() {
    if (WorkerRunning()) {
        return;
    }
    // Stopped before the close is posted, so that later ticks do not post it again.
    platform::kill_timer(this, kPollTimer);
    platform::post_message(this, WM_CLOSE, 0, 0);
}

void CCleanRcd::OnClose() {
    if (WorkerRunning()) {
        // The step under way ends whole; the timer closes the dialog then.
        m_bStopping = true;
        return;
    }
    // The worker has nothing left to send by now, so this join is short. A completed clear also
    // ends with IDCANCEL.
    if (m_hThread.joinable()) {
        m_hThread.join();
    }
    if (is_modal()) {
        end_dialog(IDCANCEL);
    }
}

void CCleanRcd::on_cancel() {
    OnClose();
}

// Goes through the steps in table order and looks at the stop flag before each ticked one. The bar
// follows the number of steps done, not the index: with only the first and fourth boxes ticked, i
// = 0 sends 1 and i = 3 sends 2. What an action returns is not used.
void CCleanRcd::ClearWorker(CCleanRcd* dlg) {
    int done = 0;
    for (int i = 0; i < kStepCount; ++i) {
        if (!(dlg->*kSteps[i].field)) {
            continue;
        }
        if (dlg->m_bStopping.load()) {
            break;
        }
        try {
            if (dlg->m_actions[static_cast<std::size_t>(i)]) {
                dlg->m_actions[static_cast<std::size_t>(i)]();
            }
        } catch (...) {
            // A step that fails is still a step done.
        }
        ++done;
        platform::send_message(&dlg->m_progress, PBM_SETPOS, static_cast<platform::WParam>(done),
                               0);
    }
    // Must stay the last statement: once this is true OnClose may join without handling messages,
    // and a message sent from here afterwards would leave both threads waiting.
    dlg->m_bWorkerDone = true;
}

// Passes the address of fn, which stays valid because the send waits for the answer. The 1 from
// window_proc means that fn was called, not that it succeeded: an exception is swallowed there,
// while on the direct path it reaches the caller.
bool CCleanRcd::RunOnInterfaceThread(const std::function<void()>& fn) {
    if (platform::is_ui_thread()) {
        fn();
        return true;
    }
    return platform::send_message(this, WM_CLEAN_CALL, reinterpret_cast<platform::WParam>(&fn),
                                  0) == 1;
}

// Meant for the worker: on the interface thread the wait would hold up the very answer it waits
// for, until the timeout.
bool CCleanRcd::ClearEngineData(unsigned types) {
    // The engine is only ever called on the interface thread; its answer
    // arrives there too, and is handed to the worker waiting here.
    struct Answer {
        std::mutex mutex;
        std::condition_variable arrived;
        bool done = false;
        bool ok = false;
    };
    // Shared with the callback, because an answer may come after the timeout, when this function
    // has already returned.
    auto answer = std::make_shared<Answer>();
    const bool started = RunOnInterfaceThread([answer, types] {
        platform::WebBrowser::clear_website_data_async(types, [answer](bool ok) {
            std::lock_guard lock(answer->mutex);
            answer->done = true;
            answer->ok = ok;
            answer->arrived.notify_all();
        });
    });
    if (!started) {
        return false;
    }
    std::unique_lock lock(answer->mutex);
    // The predicate also covers an answer that arrived before the wait began. On a timeout done is
    // still false, and the step counts as failed.
    answer->arrived.wait_for(lock, std::chrono::milliseconds(kEngineTimeoutMs),
                             [&] { return answer->done; });
    return answer->done && answer->ok;
}

bool CCleanRcd::ClearHistoryRecords(CLogoList& logos) {
    {
        auto lock = theRecords.Lock();
        theRecords.m_arrHistory.clear();
        ++theRecords.m_nHistoryChanges;
        ++theRecords.m_nHistoryClears;
    }
    const bool store = platform::UrlHistoryStore::user().clear();
    // One icon file per host visited, the encodings chosen for sites, and
    // the last history page written would tell what was just cleared.
    logos.ClearIconFiles();
    platform::SiteChoices::user().clear();
    if (!RecordsPagesFolder().empty()) {
        platform::delete_file(RecordsPagesFolder() + kHistoryPage.file);
        platform::delete_file(RecordsPagesFolder() + kHistorySearchFile);
    }
    // The session file keeps each open page's back and forward list; the
    // frame writes it again without them.
    if (!App().m_strDataFolder.empty()) {
        platform::delete_file(App().m_strDataFolder + platform::kSessionFileName);
        platform::delete_file(App().m_strDataFolder + platform::kSessionFileName + ".old");
    }
    // The downloads that ended tell what was visited as well.
    platform::clear_download_list();
    return store;
}

// Success is judged by the file being gone, whichever branch ran, so a file that never existed
// counts as cleared.
bool CCleanRcd::ClearTypedRecords(CNavRow* navRow) {
    if (navRow) {
        navRow->ClearTypedUrls();
    } else {
        platform::delete_file(App().m_strInputIni);
    }
    return !platform::file_exists(App().m_strInputIni);
}

bool CCleanRcd::ClearRecycleBin() {
    auto lock = theRecords.Lock();
    theRecords.m_arrClosed.clear();
    return true;
}

bool CCleanRcd::ClearSavedPasswords() {
    platform::RegistryStore& store = platform::RegistryStore::user();
    // The result comes from looking for the key afterwards, so a key that was already missing is a
    // success.
    store.delete_key(kIntelliFormsKey);
    return !store.key_exists(kIntelliFormsKey);
}

bool CCleanRcd::ClearProtectedStorage() {
    // The store keeps no access lists, so the keys are deleted as they are.
    platform::RegistryStore& store = platform::RegistryStore::user();
    const std::string user_key =
        std::string(kProtectedStorageHkcu) + platform::user_sid_text() + kFormDataSubkey;
    store.delete_key(user_key);
    bool gone = !store.key_exists(user_key);
    const std::string name = platform::user_name();
    // The name is a level of the path: for "user1" the key is the machine prefix, then user1, then
    // the form data subkey. Without a name that level would be empty, so only the user's own key
    // decides the result.
    if (!name.empty()) {
        const std::string machine_key = std::string(kProtectedStorageHklm) + name + kFormDataSubkey;
        store.delete_key(machine_key);
        gone = gone && !store.key_exists(machine_key);
    }
    return gone;
}

platform::LResult CCleanRcd::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_COMMAND:
            if (static_cast<int>(LOWORD(wp)) == resources::IDC_CLEAN_START) {
                OnStartClean();
                return 0;
            }
            return default_proc(msg, wp, lp);
        case WM_TIMER:
            if (wp == kPollTimer) {
                OnTimer();
            }
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_CLEAN_CALL:
            if (const auto* fn = reinterpret_cast<const std::function<void()>*>(wp)) {
                try {
                    (*fn)();
                } catch (...) {
                }
            }
            return 1;
        default:
            return default_proc(msg, wp, lp);
    }
}
