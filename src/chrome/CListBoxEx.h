#pragma once
// The list inside a drop-down: rows of 20 pixels, each with an icon and a
// text, the highlighted row drawn with the skin's highlight strip.
#include <string>

#include "platform/window/Dc.h"
#include "platform/window/ListBox.h"

class CListBoxEx : public platform::ListBox {
  public:
    enum IconMode {
        kSiteIcons = 0,    // the site icon of the entry, taken as an address
        kEngineIcons = 1,  // the icon of the search engine named by the entry
        kClosedPages = 2,  // the site icon of the closed page of that recency
    };

    CListBoxEx();

    platform::Font m_font;
    int m_nIconMode = kSiteIcons;

    static constexpr int kRowHeight = 20;

  protected:
    void draw_item(const platform::DrawItemInfo& info) override;

  private:
    // The address of the closed page listed in a row (its site icon is drawn).
    std::string ClosedPageAddress(int row) const;
};
