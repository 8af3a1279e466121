#include "chrome/CPopupRow.h"

#include "chrome/DrawHelpers.h"
#include "common/CAppShared.h"
#include "common/FrameCommands.h"
#include "resources/Dialogs.h"
#include "resources/ImageTable.h"

CPopupRow::CPopupRow() : CSkinRow(*resources::dialog(resources::IDD_POPUP_ROW)) {}

void CPopupRow::do_data_exchange() {
    bind(resources::IDC_POPUP_TEXT, m_stcText);
    bind(resources::IDC_POPUP_ALLOW, m_btnAllow);
    bind(resources::IDC_POPUP_CLOSE, m_btnClose);
}

platform::LResult CPopupRow::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_COMMAND: {
            const int id = static_cast<int>(LOWORD(wp));
            const int command = id == resources::IDC_POPUP_ALLOW   ? ID_ALLOW_POPUPS
                                : id == resources::IDC_POPUP_CLOSE ? ID_CLOSE_POPUP_BAR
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
