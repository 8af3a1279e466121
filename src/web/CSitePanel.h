#pragma once
// The panel of a page's site, opened by a click on the mark at the start of
// the address box: how the page came (with the certificate of an https
// page), what the site was allowed or denied, each changed by a click on
// its answer, whether ads and trackers are blocked on it, with the button
// that makes or lifts its exception, and what the engine keeps of the site,
// with "清除此网站的数据".
#include <functional>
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
    // For the page at `address`, shown through `security`; `reload` loads
    // that page again after its site's exception changed.
    CSitePanel(std::string address, platform::SiteSecurity security,
               std::function<void()> reload = {});
    ~CSitePanel() override;

    // What the panel says of a connection, a certificate's dates (local
    // time, "2026-01-05 至 2027-01-05"), an answer and the site's data.
    static std::string ConnectionText(platform::PageSecurity security);
    static std::string DatesText(std::int64_t from, std::int64_t until);
    static const char* AnswerText(platform::PermissionAnswer answer);
    static std::string DataText(const platform::WebBrowser::SiteData& data);
    // What the row of content blocking says: the switch in the settings is
    // off, or the site is blocked or excepted.
    static const char* BlockingText(bool enabled, bool excepted);
    // The answer a click on a row's button gives: ask, allow, deny, ask ...
    static platform::PermissionAnswer NextAnswer(platform::PermissionAnswer answer);
    // The kind of each row, in the order shown.
    static platform::SitePermission RowKind(int row);

    std::string m_strOrigin;
    // The host whose exception the panel shows, "" for a page of no site.
    std::string m_strHost;
    platform::Static m_stcHost;
    platform::Static m_stcConnection;
    platform::Static m_stcSubject;
    platform::Static m_stcIssuer;
    platform::Static m_stcDates;
    platform::Static m_stcData;
    platform::Static m_stcKinds[resources::kSitePanelRows];
    platform::Button m_btnAnswers[resources::kSitePanelRows];
    platform::Button m_btnClear;
    platform::Static m_stcBlocking;
    platform::Button m_btnBlocking;

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override;

  protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;

  private:
    void ShowAnswers();
    void OnAnswer(int row);
    void ShowBlocking();
    void OnSwitchBlocking();
    void FetchData();
    void OnClearData();

    std::string m_strAddress;
    platform::SiteSecurity m_security;
    std::function<void()> m_fnReload;
    // Lets the engine's late answers know whether the panel is still open.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
