#include "chrome/CRestoreRow.h"

#include "chrome/DrawHelpers.h"
#include "common/CAppShared.h"
#include "common/FrameCommands.h"
#include "resources/Dialogs.h"
#include "resources/ImageTable.h"

CRestoreRow::CRestoreRow() : CSkinRow(*resources::dialog(resources::IDD_RESTORE_ROW)) {}

void CRestoreRow::do_data_exchange() {
    bind(resources::IDC_RESTORE_TEXT, m_stcText);
    bind(resources::IDC_RESTORE_KEEP, m_btnKeep);
    bind(resources::IDC_RESTORE_DISCARD, m_btnDiscard);
}

platform::LResult CRestoreRow::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_COMMAND: {
            const int id = static_cast<int>(LOWORD(wp));
            const int command = id == resources::IDC_RESTORE_KEEP      ? ID_KEEP_RESTORED
                                : id == resources::IDC_RESTORE_DISCARD ? ID_DISCARD_RESTORED
                                                                       : 0;
            if (command) {
                platform::send_message(App().m_pMainWnd, WM_COMMAND,
                                       static_cast<platform::WParam>(command), 0);
            }
            return 0;
        }
        case WM_ERASEBKGND:
            if (auto* dc = reinterpret_cast<platform::CDC*>(wp)) {
                const platform::Rect r = client_rect();
                DrawBitmapResource(dc, 0, 0, resources::IDB_NAV_ROW, true, r.width(), r.height());
                DrawBorders(dc, 0, resources::IDB_EDGE_RIGHT, resources::kWindowBorder);
            }
            return 1;
        default:
            return CSkinRow::window_proc(msg, wp, lp);
    }
}
