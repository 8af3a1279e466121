// The texts of the pages shown for failed loads and certificate problems,
// and the login dialog's sentence.
#include "platform/core/ErrorPages.h"

#include <gtest/gtest.h>

#include "platform/engine/LoginDialog.h"

using platform::LoadFailure;

// A code has meaning only together with its domain: 39 is CannotConnect under g-io-error-quark but
// Other under some-other-quark. Pairs that are not recognised fall to Other, so the person still
// gets a page.
TEST(ErrorPages, EngineErrorsMapToWhatThePersonIsTold) {
    struct Case {
        const char* domain;
        int code;
        // With nothing else to go by, 20 redirects give TooManyRedirects and 3 give Other. The
        // last case has 25 and still expects no page, so a stopped load or a download is
        // recognised before redirects are counted.
        int redirects;
        // nullopt means that no error page is shown, which is different from Other.
        std::optional<LoadFailure> expected;
    } cases[] = {
        {"g-io-error-quark", 39, 0, LoadFailure::CannotConnect},
        {"g-io-error-quark", 37, 0, LoadFailure::CannotConnect},
        {"g-resolver-error-quark", 0, 0, LoadFailure::HostNotFound},
        {"g-resolver-error-quark", 1, 0, LoadFailure::HostNotFound},
        {"g-io-error-quark", 24, 0, LoadFailure::TimedOut},
        {"", 0, 20, LoadFailure::TooManyRedirects},
        {"", 0, 3, LoadFailure::Other},
        {"WebKitPolicyError", 100, 0, LoadFailure::CannotShow},
        {"WebKitPolicyError", 101, 0, LoadFailure::CannotShow},
        {"WebKitNetworkError", 301, 0, LoadFailure::CannotShow},
        {"g-io-error-quark", 1, 0, LoadFailure::FileNotFound},
        {"WebKitNetworkError", 399, 0, LoadFailure::Other},
        {"some-other-quark", 39, 0, LoadFailure::Other},
        // Stopped, or handed to a download: no page at all.
        {"WebKitNetworkError", 302, 0, std::nullopt},
        {"g-io-error-quark", 19, 0, std::nullopt},
        {"WebKitPolicyError", 102, 25, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::classify_load_error(c.domain, c.code, c.redirects), c.expected)
            << c.domain << " " << c.code;
    }
}

// Every kind of failure goes through the same checks; a new one needs a row here with its heading.
TEST(ErrorPages, EachFailureExplainsItselfInChineseWithTheAddressAndAReload) {
    struct Case {
        LoadFailure failure;
        const char* heading;
    } cases[] = {
        {LoadFailure::CannotConnect, "无法连接到网站"},
        {LoadFailure::HostNotFound, "找不到服务器"},
        {LoadFailure::TimedOut, "连接超时"},
        {LoadFailure::TooManyRedirects, "重定向次数过多"},
        {LoadFailure::CannotShow, "无法显示此内容"},
        {LoadFailure::FileNotFound, "找不到文件"},
        {LoadFailure::PortBlocked, "此端口不能访问"},
        {LoadFailure::Other, "无法打开此网页"},
    };
    // The address holds &, < and >, which must be escaped both in the visible text and in the
    // link.
    const std::string address = "http://a.test/x?q=1&r=<2>";
    for (const Case& c : cases) {
        const std::string html = platform::error_page_html(c.failure, address);
        EXPECT_NE(html.find(std::string("<h1>") + c.heading + "</h1>"), std::string::npos) << html;
        EXPECT_NE(html.find("http://a.test/x?q=1&amp;r=&lt;2&gt;"), std::string::npos);
        // A refused port stays refused: its page offers no reload.
        const bool reload = c.failure != LoadFailure::PortBlocked;
        // Comparing two truth values checks both directions: the reload must be there for the
        // other failures and absent for a blocked port.
        EXPECT_EQ(html.find("重新加载") != std::string::npos, reload) << c.heading;
        // The address appears as text on each page, but as a link only where a reload is offered.
        EXPECT_EQ(html.find("href=\"http://a.test/x?q=1&amp;r=&lt;2&gt;\"") != std::string::npos,
                  reload);
        EXPECT_EQ(html.find("<2>"), std::string::npos) << "address not escaped";
        // Only the presence of an explanation is checked, so its wording can change freely.
        EXPECT_STRNE(platform::error_page_text(c.failure).explanation, "");
    }
}

TEST(ErrorPages, WebAddressesOnOtherServicesPortsAreRefusedByTheBrowser) {
    const struct {
        const char* uri;
        // False also covers a port that is missing, empty, not a number (0009x) or above 65535
        // (999999), and schemes other than http and https, even on a low port such as 21.
        bool blocked;
    } cases[] = {
        {"http://127.0.0.1:9/", true},
        {"HTTPS://mail.test:25/x", true},
        {"http://user:pw@a.test:6000?q", true},
        {"http://[::1]:22/", true},
        {"http://a.test/", false},
        {"http://a.test:8080/", false},
        {"http://a.test:80/path:25", false},
        {"http://[::1]/", false},
        {"http://a.test:/", false},
        {"http://a.test:0009x/", false},
        {"http://a.test:999999/", false},
        {"ftp://a.test:21/", false},
        {"file:///tmp/a:25", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::is_blocked_port_address(c.uri), c.blocked) << c.uri;
    }
}

TEST(ErrorPages, TheCertificateWarningNamesHostAndEveryProblem) {
    // Problems are flags joined with |, and each one set adds its own sentence. The last argument
    // becomes the target of the link for going on.
    const std::string html = platform::certificate_page_html(
        "bank.test", platform::CertUnknownCa | platform::CertExpired, "tarnel-proceed:abc");
    EXPECT_NE(html.find("bank.test"), std::string::npos);
    EXPECT_NE(html.find("证书不是由受信任的机构颁发的。"), std::string::npos);
    EXPECT_NE(html.find("证书已过期。"), std::string::npos);
    // A problem whose flag is not set must not be named.
    EXPECT_EQ(html.find("证书已被吊销。"), std::string::npos);
    EXPECT_NE(html.find("href=\"tarnel-proceed:abc\""), std::string::npos);

    // No flags still give one general sentence, so the warning is not left without a reason.
    EXPECT_EQ(platform::certificate_problem_texts(0), std::vector<std::string>{"证书无法验证。"});
    EXPECT_EQ(platform::certificate_problem_texts(platform::CertBadIdentity |
                                                  platform::CertRevoked | platform::CertInsecure)
                  .size(),
              3u);
    // The host is put into the page's HTML, so markup in it must come out as text and not as a
    // tag.
    const std::string hostile = platform::certificate_page_html("<script>x</script>", 0, "p:");
    EXPECT_EQ(hostile.find("<script>"), std::string::npos);
}

// An empty realm drops its whole line, not just the quoted name. The last case sets both flags and
// gets both additions: the proxy wording in front and, on a line of its own at the end, the notice
// that the last attempt was refused.
TEST(ErrorPages, TheLoginSentenceNamesHostRealmAndARefusal) {
    struct Case {
        platform::LoginPrompt prompt;
        const char* expected;
    } cases[] = {
        {{"a.test", "Staff", false, false}, "a.test 要求输入用户名和密码。\n该网站说：“Staff”"},
        {{"a.test:8080", "", false, false}, "a.test:8080 要求输入用户名和密码。"},
        {{"proxy.test:3128", "P", true, true},
         "代理服务器 proxy.test:3128 要求输入用户名和密码。\n该网站说：“P”\n"
         "用户名或密码不正确，请重新输入。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::login_prompt_text(c.prompt), c.expected);
    }
}
