/*
 * Offers the preset name selected, ready to be typed over, and on OK stores it with m_strURL,
 * which must be set before then.
 */
#include "records/CAddBookmark.h"

#include "records/BookmarkPage.h"
#include "resources/Dialogs.h"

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
    // Saved before the dialog ends; the former index it returns is not needed.
    AddBookmark(m_strURL, m_strName);
    end_dialog(IDOK);
}
