#include "chrome/CListBoxEx.h"

#include "chrome/CPopWnd.h"
#include "chrome/DrawHelpers.h"
#include "common/SearchEngines.h"
#include "common/SiteIcons.h"
#include "resources/ImageTable.h"

CListBoxEx::CListBoxEx() {
    m_font = platform::Font{"Tahoma", 9, 400};
    set_item_height(kRowHeight);
}

std::string CListBoxEx::ClosedPageAddress(int row) const {
    // The pop-up keeps the address it listed in each row; the bin itself
    // may have changed since.
    const auto* pop = dynamic_cast<const CPopWnd*>(parent());
    if (!pop || row < 0 || row >= static_cast<int>(pop->m_arrAddresses.size())) {
        return {};
    }
    return pop->m_arrAddresses[static_cast<std::size_t>(row)];
}

void CListBoxEx::draw_item(const platform::DrawItemInfo& info) {
    platform::CDC* dc = info.dc;
    if (!dc) {
        return;
    }
    std::string text = this->text(info.item_id);
    dc->select_font(m_font);
    platform::Rect r = info.item_rect;
    if (info.item_state & platform::ODS_SELECTED) {
        DrawBitmapResource(dc, r.left, r.top, resources::IDB_LIST_HIGHLIGHT, true, r.width(),
                           r.height());
        dc->set_text_color(platform::RGB(255, 255, 255));
    } else {
        dc->fill_solid_rect(r, platform::RGB(255, 255, 255));
        dc->set_text_color(platform::RGB(0, 0, 0));
    }
    switch (m_nIconMode) {
        case kSiteIcons:
            r.left += 10;
            DrawSiteIcon(dc, text, r.left, r.top + 2);
            break;
        case kEngineIcons:
            if (int icon = EngineIconForName(text)) {
                DrawIconResource(dc, icon, r.left + 4, r.top + 2);
            }
            break;
        case kClosedPages:
            r.left += 10;
            r.right -= 10;
            DrawSiteIcon(dc, ClosedPageAddress(info.item_id), r.left, r.top + 2);
            break;
        default:
            break;
    }
    r.left += 24;
    dc->draw_text(text, r,
                  platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_WORD_ELLIPSIS);
}
