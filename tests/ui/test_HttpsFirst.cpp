// HTTPS first with the real engine: typed addresses without a scheme go to a
// loopback TLS server with a test certificate, fall back to HTTP on a plain
// server, on one whose TLS never answers (bounded in time) and on a
// certificate the engine does not trust; an http:// typed as such and
// loopback hosts go straight to HTTP. 127.0.0.1 stands in for a public host.
#include "platform/engine/HttpsFirst.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/Ui.h"
#include "tests/support/TlsServer.h"
#include "tests/support/WebBrowserTest.h"

using platform::HttpsFirst;
using test_support::page;

namespace {

const std::string kCert = std::string(TARNEL_TEST_DATA) + "/tls/self-signed.crt";
const std::string kKey = std::string(TARNEL_TEST_DATA) + "/tls/self-signed.key";

// Serves a page over HTTP and holds every TLS handshake for ever: a site
// whose HTTPS hangs.
class HangingTls {
  public:
    HangingTls() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            return;
        }
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~HangingTls() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
        for (int c : held_) {
            ::close(c);
        }
    }
    int port() const { return port_; }
    int tls_tries() const { return tls_; }

  private:
    void serve() {
        while (!stop_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) {
                return;
            }
            unsigned char first = 0;
            if (::recv(c, &first, 1, MSG_PEEK) == 1 && first == 0x16) {
                ++tls_;
                held_.push_back(c);
                continue;
            }
            char buffer[4096];
            (void)!::recv(c, buffer, sizeof buffer, 0);
            const std::string body = page("plain");
            const std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            (void)!::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> tls_{0};
    std::vector<int> held_;
    std::thread thread_;
};

class HttpsFirstTest : public test_support::WebBrowserTest {
  protected:
    void SetUp() override {
        WebBrowserTest::SetUp();
        HttpsFirst::treat_as_public("127.0.0.1");
    }
};

TEST_F(HttpsFirstTest, ATypedAddressGoesOverHttpsWhenTheSiteHasIt) {
    test_support::TlsServer tls(kCert, kKey, page("secure"));
    ASSERT_NE(tls.port(), 0);
    ASSERT_TRUE(HttpsFirst::trust_certificate(kCert, "127.0.0.1"));
    browser().navigate("127.0.0.1:" + std::to_string(tls.port()) + "/page");
    ASSERT_TRUE(wait_title(browser(), "secure")) << browser().title();
    EXPECT_EQ(browser().location_url(), tls.url("/page"));
    EXPECT_FALSE(HttpsFirst::has_fallen_back("127.0.0.1"));
}

TEST_F(HttpsFirstTest, APlainServerGetsHttpAndTheFallbackIsRemembered) {
    server_.set_html("/page", page("plain"));
    browser().navigate(server_.host() + "/page");
    ASSERT_TRUE(wait_title(browser(), "plain")) << browser().title();
    EXPECT_EQ(browser().location_url(), server_.url("/page"));
    EXPECT_TRUE(HttpsFirst::has_fallen_back("127.0.0.1"));
    EXPECT_EQ(HttpsFirst::first_try_for_typed(server_.url("/other")), "");
}

TEST_F(HttpsFirstTest, AnHttpsThatHangsFallsBackWithinTheTry) {
    HangingTls site;
    ASSERT_NE(site.port(), 0);
    const auto start = std::chrono::steady_clock::now();
    browser().navigate("127.0.0.1:" + std::to_string(site.port()) + "/");
    ASSERT_TRUE(wait_title(browser(), "plain")) << browser().title();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(site.tls_tries(), 1);
    EXPECT_GE(took, std::chrono::milliseconds(HttpsFirst::kTryMs - 100));
    EXPECT_EQ(browser().location_url(), "http://127.0.0.1:" + std::to_string(site.port()) + "/");
}

TEST_F(HttpsFirstTest, ACertificateTheEngineDoesNotTrustFallsBackInsteadOfWarning) {
    // The TLS server answers HTTP with nothing, so only the fallback to a
    // server of its own would show a page: what is checked is that no
    // warning stands in for the try.
    test_support::TlsServer tls(kCert, kKey, page("secure"));
    browser().navigate("127.0.0.1:" + std::to_string(tls.port()) + "/x");
    ASSERT_TRUE(platform::run_until([] { return HttpsFirst::has_fallen_back("127.0.0.1"); },
                                    test_support::kWait));
    platform::run_for(300);
    EXPECT_NE(browser().notice(), platform::WebBrowser::PageNotice::Certificate);
}

TEST_F(HttpsFirstTest, AnExplicitHttpAndALoopbackHostGoStraightToHttp) {
    server_.set_html("/page", page("plain"));
    browser().navigate(server_.url("/page"));
    ASSERT_TRUE(wait_title(browser(), "plain"));
    EXPECT_FALSE(HttpsFirst::has_fallen_back("127.0.0.1"));

    struct Case {
        const char* address;
        bool tried;
    } cases[] = {
        {"http://example.com/", true},  {"http://localhost:8080/", false},
        {"http://127.0.0.2/", false},   {"http://10.1.2.3/", false},
        {"http://192.168.1.1/", false}, {"http://172.20.0.1/", false},
        {"http://[::1]/", false},       {"http://[fd00::1]/", false},
        {"http://router/", false},      {"http://printer.local/", false},
        {"http://8.8.8.8/x?y", true},   {"https://example.com/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!HttpsFirst::first_try_for_typed(c.address).empty(), c.tried) << c.address;
    }
    // A link to http: is upgraded only on a host that answered over HTTPS.
    EXPECT_EQ(HttpsFirst::first_try_for_link("http://example.org/a"), "");
    HttpsFirst::answered_over_https("example.org");
    EXPECT_EQ(HttpsFirst::first_try_for_link("http://example.org/a"), "https://example.org/a");
}

}  // namespace
