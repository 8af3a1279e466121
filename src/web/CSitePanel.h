#pragma once
// The panel of a page's site, opened by a click on the mark at the start of
// the address box: how the page came (with the certificate of an https
// page), what the site was allowed or denied, each changed by a click on
// its answer, and what the engine keeps of the site, with
// "清除此网站的数据".
#include <memory>
#include <string>

#include "platform/core/SitePermissions.h"
#include "platform/engine/BrowserControl.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"
#include "resources/Dialogs.h"

class CSitePanel : public platform::Dialog {
  public:
    // For the page at `address`, shown through `security`.
    CSitePanel(std::string address, platform::SiteSecurity security);
    ~CSitePanel() override;

    // What the panel says of a connection, a certificate's dates (local
    // time, "2026-01-05 至 2027-01-05"), an answer and the site's data.
    static std::string ConnectionText(platform::PageSecurity security);
    static std::string DatesText(std::int64_t from, std::int64_t until);
    static const char* AnswerText(platform::PermissionAnswer answer);
    static std::string DataText(const platform::WebBrowser::SiteData& data);
    // The answer a click on a row's button gives: ask, allow, deny, ask ...
    static platform::PermissionAnswer NextAnswer(platform::PermissionAnswer answer);
    // The kind of each row, in the order shown.
    static platform::SitePermission RowKind(int row);

    std::string m_strOrigin;
    platform::Static m_stcHost;
    platform::Static m_stcConnection;
    platform::Static m_stcSubject;
    platform::Static m_stcIssuer;
    platform::Static m_stcDates;
    platform::Static m_stcData;
    platform::Static m_stcKinds[resources::kSitePanelRows];
    platform::Button m_btnAnswers[resources::kSitePanelRows];
    platform::Button m_btnClear;

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

  protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;

  private:
    void ShowAnswers();
    void OnAnswer(int row);
    void FetchData();
    void OnClearData();

    std::string m_strAddress;
    platform::SiteSecurity m_security;
    // Lets the engine's late answers know whether the panel is still open.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
