#pragma once
// The update dialog ("正在更新"): its worker checks the server again,
// downloads and verifies the package and starts it, and reports here by
// synchronous WM_UPDATE_PROGRESS messages; the bar follows the downloads.
// "停止" asks the worker to stop; once the worker is done the button reads
// "确定" and closes the dialog, or the dialog closes by itself.
#include <atomic>
#include <string>
#include <thread>

#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"

class CUpdateDialog : public platform::Dialog {
  public:
    // The timer that closes the dialog once the worker is done.
    static constexpr unsigned kCloseTimer = 1;
    static constexpr unsigned kCloseDelayMs = 100;

    CUpdateDialog();
    // Stops the worker and waits for it; the messages it sends meanwhile are
    // answered, so it cannot hang on this dialog.
    ~CUpdateDialog() override;

    // Whether the dialog's window exists, for the worker, which cannot ask
    // the window itself.
    bool IsWindowAlive() const { return m_bWindowAlive; }
    // Starts the worker on this dialog; on_init_dialog does this.
    void StartWorker();
    bool WorkerDone() const { return m_bWorkerDone; }

    platform::ProgressBar m_progress;
    // Set to 1 by the interface thread when the user asks to stop; read by
    // the worker and its callback. It never goes back to 0.
    std::atomic<int> m_bStop{0};
    // The next texts for the information line and the button: written by the
    // worker, read while it waits in its WM_UPDATE_PROGRESS send.
    std::string m_strInfo;
    std::string m_strButton;
    std::thread m_hThread;
    platform::Static m_staticInfo;
    platform::Button m_btnStop;

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

  protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;

  private:
    void OnStopButton();
    platform::LResult OnUpdateInfo(platform::WParam wParam);
    void OnTimer(unsigned id);

    std::atomic<bool> m_bWindowAlive{false};
    std::atomic<bool> m_bWorkerDone{false};
};
