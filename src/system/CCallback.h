#pragma once
// The download callback of the update dialog's worker: it lives on the
// worker's stack while the downloads run, moves the dialog's progress bar
// and tells the download to give up once the user has asked to stop or the
// dialog has gone.
#include <cstdint>

class CUpdateDialog;

class CCallback {
  public:
    using HRESULT = std::int32_t;
    static constexpr HRESULT S_OK = 0;
    static constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);

    // Status codes of a report. Only the two data codes carry counts for the
    // bar; any other report only asks whether to go on.
    enum BindStatus : unsigned long {
        kBindStatusWaiting = 0,
        BINDSTATUS_BEGINDOWNLOADDATA = 5,
        BINDSTATUS_DOWNLOADINGDATA = 6,
    };

    // S_OK to go on, E_ABORT to abandon the download. Runs on the worker.
    HRESULT OnProgress(unsigned long ulProgress, unsigned long ulProgressMax,
                       unsigned long ulStatusCode, const char* szStatusText);

    CUpdateDialog* m_pDlg = nullptr;
};
