#include "chrome/CBarRow.h"

#include "common/CAppShared.h"

CBarRow::CBarRow(const platform::DialogTemplate& t, std::span<const Command> commands)
    : CSkinRow(t), m_commands(commands) {}

platform::LResult CBarRow::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_COMMAND: {
            const int id = static_cast<int>(LOWORD(wp));
            for (const Command& c : m_commands) {
                if (c.control == id) {
                    platform::send_message(App().m_pMainWnd, WM_COMMAND,
                                           static_cast<platform::WParam>(c.command), 0);
                }
            }
            return 0;
        }
        case WM_ERASEBKGND:
            DrawBarBackground(reinterpret_cast<platform::CDC*>(wp));
            return 1;
        default:
            return CSkinRow::window_proc(msg, wp, lp);
    }
}
