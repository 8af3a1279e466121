/*
 * Answers each download report with go on or give up, and passes the counts of the two data
 * reports to the dialog's bar.
 */
#include "system/CCallback.h"

#include "platform/core/MessageQueue.h"
#include "system/CUpdateDialog.h"

CCallback::HRESULT CCallback::OnProgress(unsigned long ulProgress, unsigned long ulProgressMax,
                                         unsigned long ulStatusCode, const char*) {
    if (!m_pDlg || m_pDlg->m_bStop) {
        return E_ABORT;
    }
    if (!m_pDlg->IsWindowAlive()) {
        return E_ABORT;
    }
    if (ulStatusCode == BINDSTATUS_BEGINDOWNLOADDATA ||
        ulStatusCode == BINDSTATUS_DOWNLOADINGDATA) {
        // The range goes first, replacing the dialog's initial 0 to 100: a report of 300 out of
        // 1200 sets 0 to 1200, then position 300.
        platform::send_message(&m_pDlg->m_progress, PBM_SETRANGE32, 0,
                               static_cast<platform::LParam>(ulProgressMax));
        platform::send_message(&m_pDlg->m_progress, PBM_SETPOS,
                               static_cast<platform::WParam>(ulProgress), 0);
    }
    return S_OK;
}
