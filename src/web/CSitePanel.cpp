/*
 * Fills a site's dialog from three sources: the security details handed to the constructor, the
 * user's stored permission answers and the engine's count of site data. The origin derived from
 * the address steers it: when empty, the answer and clear buttons are disabled and no data is
 * requested. Clicks arrive as WM_COMMAND in window_proc, which turns the control id into a row or
 * a clear request. Answers are written to the store at once and the rows redrawn from it, while
 * counting and clearing finish later in callbacks that update the labels.
 */
#include "web/CSitePanel.h"

#include <ctime>
#include <utility>

#include "resources/Texts.h"

namespace {

namespace text = resources::text;

// The index into this table is also the index into m_stcKinds and m_btnAnswers and the offset from
// the first control id of each column, so reordering the entries moves name, kind and button
// together.
struct Row {
    platform::SitePermission kind;
    const char* name;
};
// A row for every kind a site may ask for. FIXME: the site's content-blocking
// exception is to get a row of its own below these, once content blocking is
// there.
constexpr Row kRows[resources::kSitePanelRows] = {
    {platform::PermissionLocation, text::kKindLocation},
    {platform::PermissionNotifications, text::kKindNotifications},
    {platform::PermissionCamera, text::kKindCamera},
    {platform::PermissionMicrophone, text::kKindMicrophone},
    {platform::PermissionScreen, text::kKindScreen},
    {platform::PermissionClipboardRead, text::kKindClipboard},
    {platform::PermissionDeviceInfo, text::kKindDeviceInfo},
    {platform::PermissionStorageAccess, text::kKindStorageAccess},
    {platform::PermissionPointerLock, text::kKindPointerLock},
    {platform::PermissionMediaKeys, text::kKindMediaKeys},
};

// The day depends on the local time zone: 86400 gives 1970-01-02 in UTC but 1970-01-01 west of it.
// A time that cannot be converted gives an empty string.
std::string day_of(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) {
        return std::string();
    }
    char day[32];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    return day;
}

}  // namespace

// Members are initialized in the order the class declares them, so m_strOrigin reads `address`
// before m_strAddress moves it away. Declaring m_strAddress first would derive the origin from a
// moved-from string.
CSitePanel::CSitePanel(std::string address, platform::SiteSecurity security)
    : platform::Dialog(*resources::dialog(resources::IDD_SITE_PANEL)),
      m_strOrigin(platform::WebBrowser::origin_of(address)),
      m_strAddress(std::move(address)),
      m_security(std::move(security)) {}

CSitePanel::~CSitePanel() = default;

// `row` is not checked here; it must lie in 0 to kSitePanelRows - 1.
platform::SitePermission CSitePanel::RowKind(int row) {
    return kRows[row].kind;
}

std::string CSitePanel::ConnectionText(platform::PageSecurity security) {
    switch (security) {
        case platform::PageSecurity::Secure:
            return text::kSecureConnection;
        case platform::PageSecurity::Plain:
            return text::kPlainConnection;
        case platform::PageSecurity::CertificatePassed:
            return text::kCertificatePassed;
        case platform::PageSecurity::None:
            break;
    }
    return text::kLocalPage;
}

std::string CSitePanel::DatesText(std::int64_t from, std::int64_t until) {
    // Zero stands for an unknown date, and one unknown end drops the whole range rather than
    // showing half of it.
    if (!from || !until) {
        return std::string();
    }
    return day_of(from) + text::kCertValidTo + day_of(until);
}

const char* CSitePanel::AnswerText(platform::PermissionAnswer answer) {
    switch (answer) {
        case platform::PermissionAnswer::Allow:
            return text::kAnswerAllow;
        case platform::PermissionAnswer::Deny:
            return text::kAnswerDeny;
        case platform::PermissionAnswer::Ask:
            break;
    }
    return text::kAnswerAsk;
}

platform::PermissionAnswer CSitePanel::NextAnswer(platform::PermissionAnswer answer) {
    switch (answer) {
        case platform::PermissionAnswer::Ask:
            return platform::PermissionAnswer::Allow;
        case platform::PermissionAnswer::Allow:
            return platform::PermissionAnswer::Deny;
        case platform::PermissionAnswer::Deny:
            break;
    }
    return platform::PermissionAnswer::Ask;
}

std::string CSitePanel::DataText(const platform::WebBrowser::SiteData& data) {
    // The "no data" text needs both to be missing. With 0 cookies but other data, the line still
    // gives the count 0 and then the other-data text.
    if (!data.cookies && !data.other) {
        return text::kSiteNoData;
    }
    std::string line =
        std::string(text::kSiteCookies) + std::to_string(data.cookies) + text::kSiteCookiesUnit;
    if (data.other) {
        line += text::kSiteOtherData;
    }
    return line;
}

void CSitePanel::do_data_exchange() {
    bind(resources::IDC_SITE_HOST, m_stcHost);
    bind(resources::IDC_SITE_CONNECTION, m_stcConnection);
    bind(resources::IDC_SITE_SUBJECT, m_stcSubject);
    bind(resources::IDC_SITE_ISSUER, m_stcIssuer);
    bind(resources::IDC_SITE_DATES, m_stcDates);
    bind(resources::IDC_SITE_DATA, m_stcData);
    bind(resources::IDC_SITE_CLEAR, m_btnClear);
    // Relies on the ids of each column being consecutive, kSitePanelRows of them from its first.
    for (int i = 0; i < resources::kSitePanelRows; ++i) {
        bind(resources::IDC_SITE_KIND_FIRST + i, m_stcKinds[i]);
        bind(resources::IDC_SITE_ANSWER_FIRST + i, m_btnAnswers[i]);
    }
}

bool CSitePanel::on_init_dialog() {
    m_stcHost.set_label(m_strOrigin.empty() ? m_strAddress : m_strOrigin);
    m_stcConnection.set_label(ConnectionText(m_security.security));
    // The subject decides for the whole certificate block: without it the issuer and dates are not
    // set either.
    if (!m_security.subject.empty()) {
        m_stcSubject.set_label(text::kCertSubject + m_security.subject);
        m_stcIssuer.set_label(text::kCertIssuer + m_security.issuer);
        const std::string dates = DatesText(m_security.valid_from, m_security.valid_until);
        if (!dates.empty()) {
            m_stcDates.set_label(text::kCertValid + dates);
        }
    }
    for (int i = 0; i < resources::kSitePanelRows; ++i) {
        m_stcKinds[i].set_label(kRows[i].name);
    }
    ShowAnswers();
    FetchData();
    return true;
}

void CSitePanel::ShowAnswers() {
    // A page without a site (a local file, a page of ours) has nothing to
    // allow.
    const bool site = !m_strOrigin.empty();
    for (int i = 0; i < resources::kSitePanelRows; ++i) {
        // The store is not asked about an empty origin; such a page shows Ask on disabled buttons.
        const platform::PermissionAnswer answer =
            site ? platform::SitePermissions::user().answer(m_strOrigin, kRows[i].kind)
                 : platform::PermissionAnswer::Ask;
        m_btnAnswers[i].set_text(AnswerText(answer));
        m_btnAnswers[i].enable_window(site);
    }
    m_btnClear.enable_window(site);
}

// Steps the stored answer, not the button's text, so a row at Deny is written back as Ask.
// Redrawing from the store then shows what it really holds.
void CSitePanel::OnAnswer(int row) {
    if (m_strOrigin.empty() || row < 0 || row >= resources::kSitePanelRows) {
        return;
    }
    platform::SitePermissions& kept = platform::SitePermissions::user();
    kept.set(m_strOrigin, kRows[row].kind, NextAnswer(kept.answer(m_strOrigin, kRows[row].kind)));
    ShowAnswers();
}

void CSitePanel::FetchData() {
    if (m_strOrigin.empty()) {
        m_stcData.set_label(text::kSiteNoData);
        return;
    }
    m_stcData.set_label(text::kSiteDataCounting);
    // The callback uses `this` after this method has returned, hence m_alive goes along with the
    // request.
    platform::WebBrowser::fetch_site_data(
        m_strAddress, m_alive,
        [this](platform::WebBrowser::SiteData data) { m_stcData.set_label(DataText(data)); });
}

void CSitePanel::OnClearData() {
    m_btnClear.enable_window(false);
    platform::WebBrowser::clear_site_data(m_strAddress, m_alive, [this](bool cleared) {
        m_btnClear.enable_window(true);
        // After a successful clear the data is counted again, so the label shows what the engine
        // reports rather than an assumed zero.
        if (cleared) {
            FetchData();
        } else {
            m_stcData.set_label(text::kSiteDataNotCleared);
        }
    });
}

platform::LResult CSitePanel::window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) {
    if (msg == WM_COMMAND) {
        const int id = static_cast<int>(LOWORD(wp));
        // Maps the id range back to a row: the first id plus 3 is row 3, the microphone. Commands
        // outside this range and the clear button go on to the base dialog.
        if (id >= resources::IDC_SITE_ANSWER_FIRST &&
            id < resources::IDC_SITE_ANSWER_FIRST + resources::kSitePanelRows) {
            OnAnswer(id - resources::IDC_SITE_ANSWER_FIRST);
            return 0;
        }
        if (id == resources::IDC_SITE_CLEAR) {
            OnClearData();
            return 0;
        }
    }
    return platform::Dialog::window_proc(msg, wp, lp);
}
