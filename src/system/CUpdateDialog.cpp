#include "system/CUpdateDialog.h"

#include <chrono>
#include <system_error>

#include "common/FrameMessages.h"
#include "platform/services/Http.h"
#include "resources/Dialogs.h"
#include "resources/Texts.h"
#include "system/UpdateWorker.h"

CUpdateDialog::CUpdateDialog() : platform::Dialog(resources::kDialogUpdate) {}

CUpdateDialog::~CUpdateDialog() {
    m_bStop = 1;
    if (!m_hThread.joinable()) {
        return;
    }
    // The worker ends at its next progress report, but it may be waiting in a
    // send that only this thread can answer: keep answering until it is done.
    while (!m_bWorkerDone) {
        platform::pump_messages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_hThread.join();
}

void CUpdateDialog::do_data_exchange() {
    bind(resources::IDC_UPDATE_PROGRESS, m_progress);
    bind(resources::IDC_UPDATE_INFO, m_staticInfo);
    bind(IDCANCEL, m_btnStop);
}

bool CUpdateDialog::on_init_dialog() {
    platform::Dialog::on_init_dialog();
    m_bWindowAlive = true;
    platform::send_message(&m_progress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    platform::send_message(&m_progress, PBM_SETPOS, 0, 0);
    StartWorker();
    return true;
}

void CUpdateDialog::StartWorker() {
    if (m_hThread.joinable()) {
        return;
    }
    platform::prepare_http();
    try {
        m_hThread = std::thread([this] {
            UpdateWorker(this);
            m_bWorkerDone = true;
        });
    } catch (const std::system_error&) {
        // Without a worker nothing would ever end the dialog: say the check
        // failed and close it the way a failed check does.
        m_bWorkerDone = true;
        m_strInfo = resources::text::kUpdateCheckFailed;
        m_strButton = resources::text::kOk;
        OnUpdateInfo(kUpdateInfoAndButton);
        platform::set_timer(this, kCloseTimer, kCloseDelayMs);
    }
}

void CUpdateDialog::OnStopButton() {
    // While the worker runs the button reads "停止": the dialog stays until
    // the worker has finished or has been stopped.
    if (m_btnStop.text() == resources::text::kOk) {
        on_ok();
    } else {
        m_bStop = 1;
    }
}

platform::LResult CUpdateDialog::OnUpdateInfo(platform::WParam wParam) {
    m_staticInfo.set_label(m_strInfo);
    if (wParam == kUpdateInfoAndButton) {
        m_btnStop.set_text(m_strButton);
    }
    return 0;
}

void CUpdateDialog::OnTimer(unsigned id) {
    if (id == kCloseTimer) {
        platform::kill_timer(this, id);
        on_ok();
    }
}

platform::LResult CUpdateDialog::window_proc(unsigned msg, platform::WParam wp,
                                             platform::LParam lp) {
    switch (msg) {
        case WM_COMMAND:
            switch (static_cast<int>(LOWORD(wp))) {
                case IDCANCEL:
                    // The button, Esc and the close box.
                    OnStopButton();
                    return 0;
                case IDOK:
                    // Enter with no button focused: it must not close the
                    // dialog under a running worker.
                    if (m_btnStop.text() == resources::text::kOk) {
                        on_ok();
                    }
                    return 0;
                default:
                    break;
            }
            break;
        case WM_UPDATE_PROGRESS:
            return OnUpdateInfo(wp);
        case WM_TIMER:
            if (wp == kCloseTimer) {
                OnTimer(static_cast<unsigned>(wp));
                return 0;
            }
            break;
        case WM_DESTROY:
            m_bWindowAlive = false;
            break;
        default:
            break;
    }
    return default_proc(msg, wp, lp);
}
