#include "chrome/CLoginRow.h"

#include "chrome/DrawHelpers.h"
#include "common/CAppShared.h"
#include "common/FrameCommands.h"
#include "resources/Dialogs.h"
#include "resources/ImageTable.h"

namespace {

struct Command {
    int control;
    int command;
};
constexpr Command kCommands[] = {
    {resources::IDC_LOGIN_SAVE, ID_LOGIN_SAVE},
    {resources::IDC_LOGIN_NEVER, ID_LOGIN_NEVER},
    {resources::IDC_LOGIN_LATER, ID_LOGIN_LATER},
};

}  // namespace

CLoginRow::CLoginRow() : CSkinRow(*resources::dialog(resources::IDD_LOGIN_ROW)) {}

void CLoginRow::do_data_exchange() {
    bind(resources::IDC_LOGIN_TEXT, m_stcText);
    bind(resources::IDC_LOGIN_SAVE, m_btnSave);
    bind(resources::IDC_LOGIN_NEVER, m_btnNever);
    bind(resources::IDC_LOGIN_LATER, m_btnLater);
}

platform::LResult CLoginRow::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_COMMAND: {
            const int id = static_cast<int>(LOWORD(wp));
            for (const Command& c : kCommands) {
                if (c.control == id) {
                    platform::send_message(App().m_pMainWnd, WM_COMMAND,
                                           static_cast<platform::WParam>(c.command), 0);
                }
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
