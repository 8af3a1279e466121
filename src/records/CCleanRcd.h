#pragma once
// The dialog "清除历史记录": up to seven kinds of browsing records, erased by a
// worker thread in a fixed order while the progress bar fills, one unit per
// kind; the dialog closes itself when the worker is done.
#include <array>
#include <atomic>
#include <functional>
#include <thread>

#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"

class CLogoList;
class CNavRow;

class CCleanRcd : public platform::Dialog {
  public:
    static constexpr unsigned kPollTimer = 1;
    static constexpr unsigned kPollPeriodMs = 50;
    static constexpr int kStepCount = 7;
    // How long the worker waits for the engine to report a clear.
    static constexpr int kEngineTimeoutMs = 60000;

    // One kind of record erased; false when it failed (the step still counts).
    using Action = std::function<bool()>;
    // The actions in the order the worker runs them: history, temporary
    // files, cookies, typed addresses, recycle bin, saved passwords, form data.
    using Actions = std::array<Action, kStepCount>;

    // The real clearing: `logos` is the site-icon table whose files go with
    // the history; `navRow`, when there is a frame, holds the typed list.
    CCleanRcd(CLogoList& logos, CNavRow* navRow);
    // A dialog whose steps run `actions` in place of the real clearing.
    explicit CCleanRcd(Actions actions);
    // Runs the main loop until a worker still running has ended: it may be
    // waiting for the interface thread.
    ~CCleanRcd() override;

    // The check boxes as OnStartClean read them, in the template's order.
    bool m_bHistory = false;
    bool m_bRecycle = false;
    bool m_bCookies = false;
    bool m_bTyped = false;
    bool m_bTempFiles = false;
    bool m_bFormData = false;
    bool m_bPasswords = false;
    platform::ProgressBar m_progress;

    // Runs `fn` on the interface thread and waits for it; from the worker,
    // through the dialog's window. False when the dialog could not be reached.
    bool RunOnInterfaceThread(const std::function<void()>& fn);

    // The clearing operations of the real steps.
    static bool ClearHistoryRecords(CLogoList& logos);
    static bool ClearTypedRecords(CNavRow* navRow);
    static bool ClearRecycleBin();
    static bool ClearSavedPasswords();
    static bool ClearProtectedStorage();
    // Asks the interface thread to start the engine's clear of `types`
    // (platform::WebsiteData bits) and waits for the engine's answer.
    bool ClearEngineData(unsigned types);

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

  protected:
    void do_data_exchange() override;
    void on_cancel() override;

  private:
    void OnStartClean();
    void OnTimer();
    void OnClose();
    void UpdateData();
    bool WorkerRunning() const;
    static void ClearWorker(CCleanRcd* dlg);

    Actions m_actions;
    std::thread m_hThread;
    // Set by the worker as its last act.
    std::atomic<bool> m_bWorkerDone{false};
    // Set when the dialog is closed during a clear: the step under way ends
    // whole and the rest are skipped.
    std::atomic<bool> m_bStopping{false};
};
