#include "records/CAddBookmark.h"

#include "common/CAppShared.h"
#include "common/FileFailure.h"
#include "platform/window/Ui.h"
#include "records/BookmarkPage.h"
#include "resources/Dialogs.h"
#include "resources/Texts.h"

CAddBookmark::CAddBookmark() : platform::Dialog(*resources::dialog(resources::IDD_ADD_BOOKMARK)) {}

CAddBookmark::~CAddBookmark() = default;

void CAddBookmark::do_data_exchange() {
    bind(resources::IDC_BOOKMARK_NAME, m_editName);
}

bool CAddBookmark::on_init_dialog() {
    m_editName.set_text(m_strName);
    m_editName.set_focus();
    m_editName.set_sel(0, -1);
    m_editName.scroll_caret();
    // The focus is placed already.
    return false;
}

void CAddBookmark::on_ok() {
    invalidate(true);
    m_strName = m_editName.text();
    int error = 0;
    AddBookmark(m_strURL, m_strName, theRecords, App().m_strBookmarkIni, &error);
    // The bookmark shows for this run all the same; the person must know it
    // would be gone after a restart unless a later addition saves it.
    if (error != 0) {
        platform::message_box(FileFailureMessage(resources::text::kCannotSaveBookmark, error,
                                                 App().m_strBookmarkIni) +
                                  resources::text::kBookmarkKeptForRetry,
                              resources::text::kProductName);
    }
    end_dialog(IDOK);
}
