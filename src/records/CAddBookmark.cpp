#include "records/CAddBookmark.h"

#include "common/CAppShared.h"
#include "common/FileFailure.h"
#include "common/FrameMessages.h"
#include "platform/window/Ui.h"
#include "records/BookmarkPage.h"
#include "resources/Dialogs.h"
#include "resources/Texts.h"

CAddBookmark::CAddBookmark(Mode mode)
    : platform::Dialog(*resources::dialog(mode == Mode::Add ? resources::IDD_ADD_BOOKMARK
                                                            : resources::IDD_EDIT_BOOKMARK)),
      m_mode(mode) {}

CAddBookmark::~CAddBookmark() = default;

void CAddBookmark::do_data_exchange() {
    bind(resources::IDC_BOOKMARK_NAME, m_editName);
}

bool CAddBookmark::on_init_dialog() {
    m_editName.set_text(m_strName);
    m_editName.set_focus();
    m_editName.set_sel(0, -1);
    m_editName.scroll_caret();
    // A favourite is read from its shortcut file at every start: removing it
    // here would not last, so the button is not offered.
    if (platform::Window* remove = item(resources::IDC_BOOKMARK_DELETE)) {
        remove->enable_window(IsStoredBookmark(m_strURL));
    }
    // The focus is placed already.
    return false;
}

void CAddBookmark::on_ok() {
    invalidate(true);
    const std::string typed = m_editName.text();
    if (m_mode == Mode::Add) {
        m_strName = typed;
        int error = 0;
        AddBookmark(m_strURL, m_strName, theRecords, App().m_strBookmarkIni, &error);
        // The bookmark shows for this run all the same; the person must know
        // it would be gone after a restart unless a later change saves it.
        if (error != 0) {
            TellNotSaved(error, resources::text::kBookmarkKeptForRetry);
        }
        end_dialog(IDOK);
        return;
    }
    // A bookmark without a name is not read back at the next start: the
    // dialog stays open for one.
    const std::string name = CleanBookmarkName(typed);
    if (name.empty()) {
        platform::message_box(resources::text::kBookmarkNeedsName, resources::text::kProductName);
        m_editName.set_focus();
        return;
    }
    m_strName = name;
    int error = 0;
    if (m_mode == Mode::Bookmarked || !IsStoredBookmark(m_strURL)) {
        AddBookmark(m_strURL, m_strName, theRecords, App().m_strBookmarkIni, &error);
    } else {
        RenameBookmark(m_strURL, m_strName, &error);
    }
    if (error != 0) {
        TellNotSaved(error, resources::text::kBookmarkChangeKeptForRetry);
    }
    end_dialog(IDOK);
}

void CAddBookmark::OnDelete() {
    int error = 0;
    if (!RemoveBookmark(m_strURL, &error)) {
        return;
    }
    if (error != 0) {
        TellNotSaved(error, resources::text::kBookmarkChangeKeptForRetry);
    }
    end_dialog(kRemoved);
}

void CAddBookmark::TellNotSaved(int error, const char* kept) {
    platform::message_box(
        FileFailureMessage(resources::text::kCannotSaveBookmark, error, App().m_strBookmarkIni) +
            kept,
        resources::text::kProductName);
}

platform::LResult CAddBookmark::window_proc(unsigned msg, platform::WParam wp,
                                            platform::LParam lp) {
    if (msg == WM_COMMAND && static_cast<int>(LOWORD(wp)) == resources::IDC_BOOKMARK_DELETE) {
        OnDelete();
        return 0;
    }
    return default_proc(msg, wp, lp);
}
