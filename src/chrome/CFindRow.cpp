#include "chrome/CFindRow.h"

#include "chrome/DrawHelpers.h"
#include "common/CAppShared.h"
#include "common/FrameMessages.h"
#include "resources/Dialogs.h"
#include "resources/ImageTable.h"

void CFindPosition::NewSearch() {
    m_nCurrent = 0;
    m_nCount = 0;
    m_bCounted = false;
}

void CFindPosition::Counted(unsigned matches) {
    m_nCount = matches;
    // A later count of the same search keeps the position while it still fits: at 3 of 5, a new
    // total of 4 leaves 3, and a total of 2 goes back to 1.
    if (!m_bCounted) {
        // The search itself selected the first match.
        m_nCurrent = matches ? 1 : 0;
        m_bCounted = true;
    } else if (m_nCurrent > matches || (m_nCurrent == 0 && matches)) {
        // The page changed under the search; its count is what holds now.
        m_nCurrent = matches ? 1 : 0;
    }
}

void CFindPosition::Step(bool forward) {
    if (m_nCount == 0 || m_nCurrent == 0) {
        return;
    }
    // Positions run from 1. With 5 matches, forward from 5 gives 5 % 5 + 1 = 1, and back from 1
    // gives (1 + 5 - 2) % 5 + 1 = 5; adding the count first keeps the unsigned value from dropping
    // below zero.
    m_nCurrent = forward ? m_nCurrent % m_nCount + 1 : (m_nCurrent + m_nCount - 2) % m_nCount + 1;
}

std::string CFindPosition::Text() const {
    if (!m_bCounted) {
        return {};
    }
    // A counted search without matches reads "0/0", unlike one still waiting for its count.
    return std::to_string(m_nCurrent) + "/" + std::to_string(m_nCount) +
           (m_nCount >= kMaxCount ? "+" : "");
}

CFindRow::CFindRow() : CSkinRow(*resources::dialog(resources::IDD_FIND_ROW)) {}

void CFindRow::do_data_exchange() {
    bind(resources::IDC_FIND_TEXT, m_editText);
    bind(resources::IDC_FIND_PREV, m_btnPrev);
    bind(resources::IDC_FIND_NEXT, m_btnNext);
    bind(resources::IDC_FIND_CLOSE, m_btnClose);
    bind(resources::IDC_FIND_COUNT, m_stcCount);
}

bool CFindRow::on_init_dialog() {
    // The search follows the typing, once it pauses.
    m_editText.set_change_handler([] { Ask(kFindTyped); });
    return true;
}

void CFindRow::Ask(int code) {
    platform::send_message(App().m_pMainWnd, WM_FIND_COMMAND, static_cast<platform::WParam>(code),
                           0);
}

void CFindRow::ShowCount() {
    m_stcCount.set_label(m_pos.Text());
}

void CFindRow::NewSearch() {
    m_pos.NewSearch();
    ShowCount();
}

void CFindRow::ShowCounted(unsigned matches) {
    m_pos.Counted(matches);
    ShowCount();
}

void CFindRow::StepMatch(bool forward) {
    m_pos.Step(forward);
    ShowCount();
}

std::string CFindRow::Text() const {
    return m_editText.text();
}

void CFindRow::FocusText() {
    m_editText.set_focus();
    m_editText.set_sel(0, -1);
}

bool CFindRow::CopyOrPasteInBox(bool copy) {
    if (platform::Window::focus_window() != &m_editText) {
        return false;
    }
    platform::send_message(&m_editText, copy ? WM_COPY : WM_PASTE, 0, 0);
    return true;
}

bool CFindRow::pre_translate_message(unsigned msg, platform::WParam wp, platform::LParam lp) {
    // Taken before the base class sees them, so Return and Esc act on the search and not on the
    // dialog.
    if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE)) {
        if (wp == VK_ESCAPE) {
            Ask(kFindClose);
        } else {
            Ask((lp & kModShift) ? kFindPrevious : kFindNext);
        }
        return true;
    }
    return CSkinRow::pre_translate_message(msg, wp, lp);
}

platform::LResult CFindRow::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    switch (msg) {
        case WM_COMMAND:
            switch (static_cast<int>(LOWORD(wp))) {
                case resources::IDC_FIND_PREV:
                    Ask(kFindPrevious);
                    break;
                case resources::IDC_FIND_NEXT:
                    Ask(kFindNext);
                    break;
                case resources::IDC_FIND_CLOSE:
                    Ask(kFindClose);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_ERASEBKGND:
            DrawBarBackground(reinterpret_cast<platform::CDC*>(wp));
            return 1;
        default:
            return CSkinRow::window_proc(msg, wp, lp);
    }
}
