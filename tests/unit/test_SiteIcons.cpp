// The site icon cache: how a page address becomes a site root, a host key and
// an icon file; the HTTP layer under it; and the states a site goes through
// when its icon is looked up, downloaded from a loopback server and loaded.
#include <gtest/gtest.h>

#include <cairo/cairo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/CCorvaneApp.h"
#include "common/CDWordArrayEx.h"
#include "common/SiteIcons.h"
#include "navbar/CLogoList.h"
#include "platform/services/Http.h"
#include "platform/window/Dc.h"
#include "platform/window/IconHandles.h"
#include "resources/ImageTable.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/core/TestFiles.h"
#include "tests/support/core/Wait.h"

namespace fs = std::filesystem;
using test_support::folder_entries;
using test_support::HttpReply;
using test_support::LoopbackServer;
using test_support::read_bytes;
using test_support::write_bytes;

namespace {

std::string fixture(const std::string& name) {
    return test_support::data_file("icons/" + name);
}

// A fresh folder inside the test's private root, with a trailing "/".
std::string make_temp_folder() {
    // An empty name is turned into an exception because adding "/" to it would give the root of
    // the file system, and the tests would then write there.
    const std::string folder = test_support::make_test_folder("icons");
    if (folder.empty()) {
        throw std::runtime_error("no folder for the test");
    }
    return folder + "/";
}

// The type can be overridden so that a test can serve bytes under a label that does not match
// them, as the "not an image" row does with "text/html".
HttpReply icon_reply(const std::string& bytes, const std::string& type = "image/x-icon") {
    HttpReply r;
    r.body = bytes;
    r.headers.emplace_back("Content-Type", type);
    return r;
}

// A server that takes the request and never answers.
HttpReply never_reply() {
    HttpReply r;
    r.never = true;
    return r;
}

// A body of `chunks` chunks of `chunk_size` bytes in chunked transfer coding,
// so that the client learns no length in advance and must count for itself.
HttpReply chunked_reply(std::size_t chunks, std::size_t chunk_size) {
    HttpReply r;
    r.headers.emplace_back("Content-Type", "image/x-icon");
    r.headers.emplace_back("Transfer-Encoding", "chunked");
    std::ostringstream size;
    // Chunked coding writes each chunk's length in hexadecimal. For a chunk_size of 501 one chunk
    // is "1f5", CR LF, 501 bytes of 'x' and another CR LF.
    size << std::hex << chunk_size;
    const std::string chunk = size.str() + "\r\n" + std::string(chunk_size, 'x') + "\r\n";
    // The 5 extra bytes are for the closing "0\r\n\r\n". Reserving matters for the 100 MiB bodies,
    // which would otherwise be copied again and again while they grow.
    r.body.reserve(chunks * chunk.size() + 5);
    for (std::size_t i = 0; i < chunks; ++i) {
        r.body += chunk;
    }
    r.body += "0\r\n\r\n";
    return r;
}

// The icon options, with the total time-out shortened for requests to a
// server that is told never to answer. Other requests keep a generous limit,
// so that a slow machine cannot make them fail for the wrong reason.
constexpr long kShort = 1000;
platform::HttpOptions quick_options(long total_ms = 30'000) {
    // Starting from the application's own options keeps its size cap and connect time-out in
    // force, so the tests run under the real limits and only the total time differs.
    platform::HttpOptions o = IconHttpOptions();
    o.total_timeout_ms = total_ms;
    return o;
}

// ---------------------------------------------------------------------------
// Address rules

TEST(SiteIconNames, SiteRootIsSchemeHostAndSlashOfWebAddressesOnly) {
    struct Case {
        const char* url;
        const char* root;
    } cases[] = {
        {"http://www.a.com/x/y.html", "http://www.a.com/"},
        {"https://a.com", "https://a.com/"},
        {"http://a.com:8080/p?q=1", "http://a.com:8080/"},
        {"http://user:pw@a.com/p", "http://user:pw@a.com/"},
        {"http://a.com?q=1", "http://a.com?q=1/"},
        {"http://", "http:///"},
        {"HTTP://A.COM/", ""},
        {"Https://a.com/", ""},
        {" http://a.com/", ""},
        {"ftp://a.com/", ""},
        {"about:blank", ""},
        {"file:///x", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetSiteRoot(c.url), c.root) << c.url;
    }
}

TEST(SiteIconNames, HostKeyIsEverythingBetweenSlashesWithTheStarRule) {
    // The star rule looks at the first "." only. In "EXAMPLE." it is at index 7 of 8 characters,
    // the last one, so "*." is added. In "A.B." the first is at index 1, so the key stays as it
    // is, although that key ends in a dot too. Leading white space is skipped before the scheme is
    // looked for.
    struct Case {
        const char* url;
        const char* key;
    } cases[] = {
        {"HTTP://WWW.A.COM/X/Y", "WWW.A.COM"},
        {"HTTPS://A.COM:8443/", "A.COM:8443"},
        {"HTTP://USER:PW@A.COM/", "USER:PW@A.COM"},
        {"HTTP://127.0.0.1:8080/", "127.0.0.1:8080"},
        {"HTTP://A.COM", "A.COM"},
        {" \t\r\nHTTP://A.COM/", "A.COM"},
        {"WWW.A.COM/X", "WWW.A.COM"},
        {"HTTP://LOCALHOST/", "LOCALHOST"},
        // A key whose first "." is its last character gets "*." in front.
        {"HTTP://EXAMPLE./", "*.EXAMPLE."},
        {"EXAMPLE.", "*.EXAMPLE."},
        {".", "*.."},
        {"HTTP://A.B./", "A.B."},
        {"HTTP://.A/", ".A"},
        // Lower-case schemes are exempt from the star rule.
        {"http://example./", "example."},
        {"https://example.", "example."},
        {"HTTP:///X", ""},
        {"FILE:///X", ""},
        {"ABOUT:BLANK", "ABOUT:BLANK"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetHostKey(c.url), c.key) << c.url;
    }
}

TEST(SiteIconNames, IconFilesComeFromTheUpperCasedHostOverPlainHttp) {
    struct Case {
        const char* url;
        bool ok;
        const char* iconUrl;
        const char* file;
    } cases[] = {
        {"http://www.a.com/x", true, "http://WWW.A.COM/favicon.ico", "/f/WWW.A.COM.ico"},
        {"https://a.com:8443/x", true, "http://A.COM:8443/favicon.ico", "/f/A.COM:8443.ico"},
        {"http://user@a.com/", true, "http://USER@A.COM/favicon.ico", "/f/USER@A.COM.ico"},
        {"http://127.0.0.1:5000/p", true, "http://127.0.0.1:5000/favicon.ico",
         "/f/127.0.0.1:5000.ico"},
        {"  http://a.com/", true, "http://A.COM/favicon.ico", "/f/A.COM.ico"},
        {"a.com/x", true, "http://A.COM/favicon.ico", "/f/A.COM.ico"},
        {"http://example./", true, "http://*.EXAMPLE./favicon.ico", "/f/*.EXAMPLE..ico"},
        {"http://localhost:8080/", false, "", ""},
        {"http://intranet/", false, "", ""},
        {"about:blank", false, "", ""},
        {"file:///x", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        // The marker text proves that a refused address leaves both outputs alone. Callers must
        // therefore look at the return value before using either string.
        std::string iconUrl = "untouched", file = "untouched";
        EXPECT_EQ(GetIconFiles(c.url, "/f/", iconUrl, file), c.ok) << c.url;
        EXPECT_EQ(iconUrl, c.ok ? c.iconUrl : "untouched") << c.url;
        EXPECT_EQ(file, c.ok ? c.file : "untouched") << c.url;
    }
}

TEST(SiteIconNames, ApplicationFormsUseTheApplicationsIconFolder) {
    std::string iconUrl, file;
    ASSERT_TRUE(GetIconFiles("http://a.com/", iconUrl, file));
    EXPECT_EQ(file, theApp.m_strIconFolder + "A.COM.ico");
    EXPECT_EQ(AppIconStore().strIconFolder, theApp.m_strIconFolder);
    // The store points at the application's array and does not have one of its own, so the
    // positions a list hands out are valid in theApp.m_arrIconHandles.
    EXPECT_EQ(AppIconStore().pIconHandles, &theApp.m_arrIconHandles);
    // The cap is 1 MiB, 1048576 bytes. The oversized bodies further down are built to be about a
    // hundred times that.
    EXPECT_EQ(IconHttpOptions().max_bytes, 1 << 20);
    EXPECT_EQ(IconHttpOptions().connect_timeout_ms, 10'000);
    EXPECT_EQ(IconHttpOptions().total_timeout_ms, 30'000);
}

TEST(SiteIconFolders, CreateFolderPathMakesEveryMissingParent) {
    const std::string base = make_temp_folder();
    EXPECT_TRUE(CreateFolderPath(base + "a/b/c/"));
    EXPECT_TRUE(fs::is_directory(base + "a/b/c"));
    // A folder that already exists counts as success, so callers can ask for it each time without
    // checking first. A plain file in the place of a parent is a failure.
    EXPECT_TRUE(CreateFolderPath(base + "a/b/c/"));
    write_bytes(base + "file", "x");
    EXPECT_FALSE(CreateFolderPath(base + "file/sub/"));
}

// ---------------------------------------------------------------------------
// The handle array and the icon handles

TEST(SiteIconArray, AddReturnsPositionsAndGetAtRefusesOutsideTheSize) {
    CDWordArrayEx array;
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_THROW(array.GetAt(0), std::out_of_range);
    EXPECT_EQ(array.Add(70), 0);
    EXPECT_EQ(array.Add(71), 1);
    EXPECT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array.GetAt(0), 70u);
    EXPECT_EQ(array.GetAt(1), 71u);
    // The three values are a negative index, the first one past the end and one far beyond it.
    // With two elements only 0 and 1 are valid.
    for (int bad : {-1, 2, 1 << 30}) {
        EXPECT_THROW(array.GetAt(bad), std::out_of_range) << bad;
    }
    // The lock is released on the way out of a throw: another thread can
    // still take it.
    std::thread other([&] { EXPECT_EQ(array.Add(72), 2); });
    // If GetAt had kept the lock when it threw, Add in the other thread would block and this join
    // would never return, so that mistake shows as a hang and not as a failed check. The join also
    // has to come before the end of the scope, because the thread uses the local array.
    other.join();
}

TEST(SiteIconHandles, ImagesLoadIntoDistinctHandlesAndOthersGiveZero) {
    const std::string folder = make_temp_folder();
    write_bytes(folder + "red.ico", fixture("red16.ico"));
    write_bytes(folder + "blue.png", fixture("blue16.png"));
    write_bytes(folder + "text.ico", fixture("not-an-image.ico"));
    const std::uint32_t red = platform::load_icon_handle(folder + "red.ico", 16);
    const std::uint32_t blue = platform::load_icon_handle(folder + "blue.png", 16);
    EXPECT_NE(red, 0u);
    EXPECT_NE(blue, 0u);
    EXPECT_NE(red, blue);
    // This is an ASSERT because the next line dereferences the pointer. A mere EXPECT would go on
    // and crash the whole test program.
    ASSERT_NE(platform::icon_from_handle(red), nullptr);
    EXPECT_EQ(platform::icon_from_handle(red)->width(), 16);
    EXPECT_EQ(platform::load_icon_handle(folder + "text.ico", 16), 0u);
    EXPECT_EQ(platform::load_icon_handle(folder + "missing.ico", 16), 0u);
    // The path here is the folder itself. It exists but cannot be read as an image, so it has to
    // give 0 just as a missing file does.
    EXPECT_EQ(platform::load_icon_handle(folder, 16), 0u);
    EXPECT_EQ(platform::icon_from_handle(0), nullptr);
    EXPECT_EQ(platform::icon_from_handle(0xFFFFFFFFu), nullptr);
}

// ---------------------------------------------------------------------------
// The HTTP layer

class SiteIconHttp : public ::testing::Test {
  protected:
    void SetUp() override {
        // Port 0 means that the server is not listening. A fatal failure in SetUp makes the
        // framework skip the test body, so no test reports misleading HTTP errors in that case.
        ASSERT_NE(server_.port(), 0);
        folder_ = make_temp_folder();
    }
    LoopbackServer server_;
    std::string folder_;
};

TEST_F(SiteIconHttp, StatusComesFromTheFirstAnswerWithoutFollowingRedirects) {
    server_.set("/ok", icon_reply("body"));
    server_.set("/moved", HttpReply::redirect("/ok"));
    server_.set("/gone", HttpReply::html("gone", 410));
    // The body is far over the size cap, yet the row below expects 200: the status check reports
    // the code of the answer and does not turn an oversized body into a failure.
    server_.set("/huge", icon_reply(std::string(100u << 20, 'x')));
    server_.set("/never", never_reply());
    struct Case {
        std::string url;
        int status;
    } cases[] = {
        {server_.url("/ok"), 200},
        {server_.url("/moved"), 302},
        {server_.url("/gone"), 410},
        {server_.url("/unknown"), 404},
        {server_.url("/huge"), 200},
        {server_.url("/never"), -1},
        {"file:///etc/hostname", -1},
        {"ftp://" + server_.host() + "/", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        // Rows that expect -1 get the one-second limit. Only "/never" really uses it up; the
        // generous limit would make that row last 30 seconds.
        const long limit = c.status == -1 ? kShort : 30'000;
        EXPECT_EQ(platform::http_status(c.url, quick_options(limit)), c.status) << c.url;
    }
    // The single request is the one made by the "/ok" row itself. Had "/moved" been followed, its
    // target would have been asked for a second time.
    EXPECT_EQ(server_.count("/ok"), 1u) << "the redirect must not be followed";
    for (const auto& r : server_.requests()) {
        EXPECT_EQ(r.method, "GET") << r.path;
        EXPECT_EQ(r.header("Cache-Control"), "no-cache") << r.path;
        EXPECT_EQ(r.header("Pragma"), "no-cache") << r.path;
    }
}

TEST_F(SiteIconHttp, StatusIsMinusOneWhenNothingListens) {
    // The address is built while the server runs and used after it has stopped, so it names a port
    // that was open a moment ago and now has no listener.
    const std::string url = server_.url("/favicon.ico");
    server_.stop();
    EXPECT_EQ(platform::http_status(url, quick_options()), -1);
}

TEST_F(SiteIconHttp, DownloadFollowsRedirectsAndReplacesTheFileWhole) {
    const std::string icon = fixture("red16.ico");
    server_.set("/icon", icon_reply(icon));
    // The chain has two hops: a relative 301 to "/b", then an absolute 307 to "/icon". Both forms
    // of Location have to be resolved.
    server_.set("/a", HttpReply::redirect("/b", 301));
    server_.set("/b", HttpReply::redirect(server_.url("/icon"), 307));
    const std::string file = folder_ + "X.ico";
    write_bytes(file, "older contents that are longer than nothing");
    platform::HttpOptions options = quick_options();
    options.user_agent = "tarnel-test";
    EXPECT_TRUE(platform::http_download(server_.url("/a"), file, options));
    EXPECT_EQ(read_bytes(file), icon);
    // Listing the folder, and not just reading the file, shows that no temporary file is left next
    // to the finished one.
    EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"X.ico"});
    ASSERT_EQ(server_.count("/icon"), 1u);
    // The loop covers "/a" and "/b" as well as "/icon", so the user agent must be sent again on
    // each hop.
    for (const auto& r : server_.requests()) {
        EXPECT_EQ(r.header("User-Agent"), "tarnel-test") << r.path;
    }
}

TEST_F(SiteIconHttp, FailedDownloadsLeaveNoFileBehind) {
    server_.set("/missing", HttpReply::html("no", 404));
    server_.set("/error", HttpReply::html("no", 500));
    server_.set("/loop", HttpReply::redirect("/loop"));
    server_.set("/to-file", HttpReply::redirect("file:///etc/hostname"));
    server_.set("/huge", icon_reply(std::string(100u << 20, 'x')));
    // Each chunk is exactly as large as the cap. The first one just fits and the second goes over
    // it, so the refusal has to come from counting received bytes, as no length was announced.
    server_.set("/stream", chunked_reply(100, 1 << 20));
    server_.set("/never", never_reply());
    const std::string paths[] = {"/missing", "/error",  "/loop", "/to-file",
                                 "/huge",    "/stream", "/never"};
    for (const std::string& path : paths) {
        std::int64_t most = 0;
        // The callback always returns true, so it never causes the failure itself. It only records
        // the highest byte count, which is compared with 4 MiB below to show that a 100 MiB body
        // was cut off early.
        auto progress = [&](std::int64_t received, std::int64_t) {
            most = std::max(most, received);
            return true;
        };
        EXPECT_FALSE(platform::http_download(server_.url(path), folder_ + "X.ico",
                                             quick_options(path == "/never" ? kShort : 30'000),
                                             progress))
            << path;
        EXPECT_TRUE(folder_entries(folder_).empty()) << path;
        // The transfer stops near the cap instead of taking the whole body.
        EXPECT_LT(most, 4 << 20) << path;
    }
    // Eleven requests are the first one plus at most ten followed redirects. Without a bound the
    // loop would run until the total time-out.
    EXPECT_LE(server_.count("/loop"), 11u);
}

TEST_F(SiteIconHttp, BodyWithinTheCapIsKeptAndOneByteMoreIsRefused) {
    platform::HttpOptions options = quick_options();
    options.max_bytes = 1000;
    server_.set("/exact", icon_reply(std::string(1000, 'a')));
    server_.set("/over", icon_reply(std::string(1001, 'a')));
    // Two chunks of 501 bytes make 1002. Each is well below the cap of 1000, so only a running
    // total can refuse this body.
    server_.set("/over-stream", chunked_reply(2, 501));
    EXPECT_TRUE(platform::http_download(server_.url("/exact"), folder_ + "exact", options));
    EXPECT_EQ(read_bytes(folder_ + "exact").size(), 1000u);
    EXPECT_FALSE(platform::http_download(server_.url("/over"), folder_ + "over", options));
    EXPECT_FALSE(platform::http_download(server_.url("/over-stream"), folder_ + "over", options));
    EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"exact"});
}

TEST_F(SiteIconHttp, ProgressCallbackCanAbort) {
    server_.set("/icon", icon_reply(std::string(200000, 'a')));
    int calls = 0;
    // The first call returns true (1 < 2) and the second false (2 < 2), so the transfer has
    // already begun when it is stopped. That makes the empty folder below a check of the cleanup
    // too.
    auto stop = [&](std::int64_t, std::int64_t) { return ++calls < 2; };
    EXPECT_FALSE(
        platform::http_download(server_.url("/icon"), folder_ + "X.ico", quick_options(), stop));
    EXPECT_TRUE(folder_entries(folder_).empty());
    // An exception from the callback must end as a plain false for the caller, with the same
    // cleanup as an abort.
    auto throws = [](std::int64_t, std::int64_t) -> bool { throw std::runtime_error("x"); };
    EXPECT_FALSE(
        platform::http_download(server_.url("/icon"), folder_ + "X.ico", quick_options(), throws));
    EXPECT_TRUE(folder_entries(folder_).empty());
}

TEST_F(SiteIconHttp, DownloadIntoAMissingFolderFails) {
    server_.set("/icon", icon_reply("x"));
    // The download does not create folders. Whoever calls it has to make the folder first, as
    // happens on the path through CLogoList, where the tests start with no icon folder at all.
    EXPECT_FALSE(
        platform::http_download(server_.url("/icon"), folder_ + "none/X.ico", quick_options()));
}

TEST_F(SiteIconHttp, FetchIconFileMapsTheStatusCheck) {
    server_.set("/icon", icon_reply(fixture("red16.ico")));
    server_.set("/moved", HttpReply::redirect("/icon"));
    server_.set("/gone", HttpReply::html("no", 404));
    server_.set("/broken", HttpReply::html("no", 503));
    server_.set("/loop", HttpReply::redirect("/loop"));
    server_.set("/never", never_reply());
    // The result is 1 when the file was written, -2 when the status check met an error status such
    // as 404 or 503, and 0 when there was no usable answer or the download failed. A redirect
    // passes the check: "/moved" goes on to download its target, while "/loop" passes with its 302
    // and then fails in the download, giving 0 and not -2.
    struct Case {
        const char* path;
        int result;
        bool file;
    } cases[] = {
        {"/icon", 1, true},     {"/moved", 1, true}, {"/gone", -2, false},
        {"/broken", -2, false}, {"/loop", 0, false}, {"/never", 0, false},
    };
    for (const auto& c : cases) {
        const std::string file = folder_ + "F.ico";
        const long limit = std::string(c.path) == "/never" ? kShort : 30'000;
        EXPECT_EQ(FetchIconFile(server_.url(c.path), file, quick_options(limit)), c.result)
            << c.path;
        EXPECT_EQ(fs::exists(file), c.file) << c.path;
        // All rows share one file name, so it is removed here. Otherwise a file from an earlier
        // row would satisfy or spoil the exists check of the next.
        fs::remove(file);
    }
    // A refused status downloads nothing: one request only.
    EXPECT_EQ(server_.count("/gone"), 1u);
}

// ---------------------------------------------------------------------------
// Drawing from the file

std::uint32_t pixel_at(cairo_surface_t* s, int x, int y) {
    // Cairo requires a flush before the pixels are read directly, since drawing may still be
    // pending.
    cairo_surface_flush(s);
    // The stride counts bytes and may include padding, so the row is found with a byte pointer and
    // cast to 32-bit pixels only afterwards. In ARGB32 such a value reads as 0xAARRGGBB. The
    // function does no bounds check; x and y must lie inside the surface.
    const unsigned char* row =
        cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

struct Canvas {
    Canvas() {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
        cr = cairo_create(surface);
        dc = std::make_unique<platform::CDC>(cr);
    }
    ~Canvas() {
        // The CDC was built on cr, so it has to go before cr does. Left to the member's own
        // destructor, it would be destroyed after this body, when cr is already gone.
        dc.reset();
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
    std::unique_ptr<platform::CDC> dc;
};

TEST(SiteIconDraw, DrawsTheIconFileOrTheDefaultPageIcon) {
    const std::string folder = make_temp_folder();
    write_bytes(folder + "RED.COM.ico", fixture("red16.ico"));
    write_bytes(folder + "TEXT.COM.ico", fixture("not-an-image.ico"));

    Canvas red;
    DrawSiteIcon(red.dc.get(), "http://red.com/page", 10, 10, folder);
    // The icon is 16 pixels wide and drawn at 10, so it covers 10 to 25 in both directions. 18
    // lies inside; 9 and 26 are the nearest pixels outside and must still hold the transparent 0
    // of a new surface.
    EXPECT_EQ(pixel_at(red.surface, 18, 18), 0xFFFF0000u);
    EXPECT_EQ(pixel_at(red.surface, 9, 9), 0u);
    EXPECT_EQ(pixel_at(red.surface, 26, 26), 0u);

    Canvas expected;
    ASSERT_TRUE(expected.dc->draw_icon(resources::IDI_PAGE, 10, 10, 16));
    // Each address reaches the default icon in its own way: a file that is no image, no file at
    // all, a host without a dot, and an address that is no web address.
    const std::string fallbacks[] = {"http://text.com/", "http://missing.com/", "http://intranet/",
                                     "about:blank"};
    for (const std::string& url : fallbacks) {
        Canvas c;
        DrawSiteIcon(c.dc.get(), url, 10, 10, folder);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                ASSERT_EQ(pixel_at(c.surface, x, y), pixel_at(expected.surface, x, y))
                    << url << " at " << x << "," << y;
            }
        }
    }
    // There is nothing to compare here: the test is that a null device is tolerated and the call
    // returns.
    DrawSiteIcon(nullptr, "http://red.com/", 0, 0, folder);
}

// ---------------------------------------------------------------------------
// The states of a site in the table

class SiteIconStates : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(server_.port(), 0);
        // The "WebsiteLogo/" part is only named, not created. Tests can thus see whether a lookup
        // makes the folder, and those that need a cached file create it themselves.
        folder_ = make_temp_folder() + "WebsiteLogo/";
        // The application's array starts empty; position 0 is covered by its
        // own test, the others start with it taken.
        handles_ = std::make_unique<CDWordArrayEx>();
        handles_->Add(0);
        MakeList();
    }
    void TearDown() override {
        // Workers hold the list and the array: let every one of them finish.
        auto lock = list_->ScopedLock();
        // The names are copied under the lock and waited for after it is released, so that the
        // list is not locked during a wait that can take seconds.
        std::vector<std::string> sites;
        for (const auto& logo : list_->m_arrLogos) {
            sites.push_back(logo.m_strSite);
        }
        lock.unlock();
        for (const auto& site : sites) {
            WaitFinal(site);
        }
    }

    void MakeList(long total_ms = 30'000) {
        // The store keeps a raw pointer to the array, so handles_ must be set before this call and
        // outlive the list. A second call destroys the previous list, so it may only come once the
        // downloads of that list have ended.
        SiteIconStore store{folder_, handles_.get(), quick_options(total_ms)};
        list_ = std::make_unique<CLogoList>(store);
    }
    std::string Site() const { return server_.url("/"); }
    std::string IconFile() const { return folder_ + server_.host() + ".ico"; }

    // The site's value once its worker has ended (bounded wait).
    int WaitFinal(const std::string& site) {
        // -2 is the value of a site whose download is running. A site that was never looked up
        // gives -1 and returns at once, so the lookup has to come first. After 30 seconds the wait
        // gives up and -2 is returned, which then fails the caller's check.
        test_support::wait_until([&] { return list_->FindSite(site) != -2; },
                                 std::chrono::seconds(30));
        return list_->FindSite(site);
    }

    LoopbackServer server_;
    std::string folder_;
    std::unique_ptr<CDWordArrayEx> handles_;
    // This is declared last so that it is destroyed first, while the array it points to still
    // exists.
    std::unique_ptr<CLogoList> list_;
};

TEST_F(SiteIconStates, FirstVisitStartsOneDownloadAndEndsAtAPosition) {
    HttpReply slow = icon_reply(fixture("red16.ico"));
    // The delay holds the download open long enough for the two lookups below to see -2. Without
    // it the site could already have its position by then.
    slow.delay_ms = 500;
    server_.set("/favicon.ico", slow);
    const std::string page = server_.url("/news/today.html");

    EXPECT_EQ(list_->GetIconIndex(page), -1);
    ASSERT_TRUE(server_.wait_for_request("/favicon.ico", 10000));
    EXPECT_EQ(list_->GetIconIndex(page), -2);
    EXPECT_EQ(list_->GetIconIndex(Site()), -2);

    const int position = WaitFinal(Site());
    EXPECT_GE(position, 1);
    EXPECT_LT(position, handles_->GetSize());
    EXPECT_NE(platform::icon_from_handle(handles_->GetAt(position)), nullptr);
    EXPECT_EQ(list_->GetIconIndex(page), position);
    EXPECT_EQ(read_bytes(IconFile()), fixture("red16.ico"));
    // One status check and one download, both of the upper-cased host.
    EXPECT_EQ(server_.count("/favicon.ico"), 2u);
    for (const auto& r : server_.requests()) {
        EXPECT_EQ(r.header("Host"), server_.host());
        EXPECT_EQ(r.header("Cache-Control"), "no-cache");
    }
    // The https root of the host is another record; it finds the file.
    const int secure = list_->GetIconIndex("https://" + server_.host() + "/login");
    EXPECT_GE(secure, 1);
    EXPECT_NE(secure, position);
    EXPECT_EQ(server_.count("/favicon.ico"), 2u);
    EXPECT_EQ(list_->m_arrLogos.size(), 2u);
}

TEST_F(SiteIconStates, CachedFileGivesAPositionAtOnceWithoutARequest) {
    fs::create_directories(folder_);
    write_bytes(IconFile(), fixture("blue16.png"));
    const int position = list_->GetIconIndex(server_.url("/a"));
    EXPECT_GE(position, 1);
    EXPECT_EQ(list_->FindSite(Site()), position);
    EXPECT_EQ(list_->GetIconIndex(server_.url("/b/c")), position);
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(SiteIconStates, CachedIconAtPositionZeroIsDownloadedAgain) {
    // With an empty array the cached red icon lands at position 0, which is not accepted as a
    // result, so the lookup goes on to a download. The blue icon then gets position 1 and replaces
    // the file. The array is exchanged before MakeList, because the list takes its address there.
    handles_ = std::make_unique<CDWordArrayEx>();
    MakeList();
    fs::create_directories(folder_);
    write_bytes(IconFile(), fixture("red16.ico"));
    server_.set("/favicon.ico", icon_reply(fixture("blue16.png")));

    EXPECT_EQ(list_->GetIconIndex(server_.url("/")), -1);
    EXPECT_EQ(WaitFinal(Site()), 1);
    EXPECT_EQ(server_.count("/favicon.ico"), 2u);
    EXPECT_EQ(read_bytes(IconFile()), fixture("blue16.png"));
}

TEST_F(SiteIconStates, FailedDownloadsEndAtMinusThree) {
    // file_kept is true in one row only: that transfer succeeds with status 200 and stays on disk,
    // and the failure comes later, when the bytes cannot be loaded as an icon.
    struct Case {
        const char* name;
        HttpReply reply;
        bool file_kept;
    };
    std::vector<Case> cases = {
        {"not found", HttpReply::html("no", 404), false},
        {"not an image", icon_reply(fixture("not-an-image.ico"), "text/html"), true},
        {"redirect loop", HttpReply::redirect("/favicon.ico"), false},
        {"redirect to a file", HttpReply::redirect("file:///etc/hostname"), false},
        {"100 MB", icon_reply(std::string(100u << 20, 'x')), false},
        {"100 MB streamed", chunked_reply(100, 1 << 20), false},
        {"never answers", never_reply(), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        ASSERT_NE(server.port(), 0);
        server.set("/favicon.ico", c.reply);
        MakeList(c.reply.never ? kShort : 30'000);
        const std::string site = server.url("/");
        EXPECT_EQ(list_->GetIconIndex(server.url("/page")), -1);
        EXPECT_EQ(WaitFinal(site), -3);
        // The failure is remembered. A second lookup reads -3 from the record and does not return
        // -1 and start over.
        EXPECT_EQ(list_->GetIconIndex(site), -3);
        const std::string file = folder_ + server.host() + ".ico";
        EXPECT_EQ(fs::exists(file), c.file_kept);
        // No temporary file survives either.
        EXPECT_EQ(folder_entries(folder_).size(), c.file_kept ? 1u : 0u);
        fs::remove(file);
    }
}

TEST_F(SiteIconStates, HostWithoutADotIsRecordedWithoutARequest) {
    server_.set("/favicon.ico", icon_reply(fixture("red16.ico")));
    const std::string page = "http://localhost:" + std::to_string(server_.port()) + "/x";
    const std::string site = GetSiteRoot(page);
    EXPECT_EQ(list_->GetIconIndex(page), -1);
    // The worker has nothing to fetch and may end before this line runs, so both the running and
    // the final value are correct here.
    const int during = list_->FindSite(site);
    EXPECT_TRUE(during == -2 || during == -3) << during;
    EXPECT_EQ(WaitFinal(site), -3);
    EXPECT_EQ(list_->GetIconIndex(page), -3);
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_TRUE(folder_entries(folder_).empty());
}

TEST_F(SiteIconStates, OtherSchemesGetMinusOneAndStartNothing) {
    const char* urls[] = {"about:blank",  "file:///x", "HTTP://A.COM/",
                          "ftp://a.com/", "",          " http://a.com/"};
    for (const char* url : urls) {
        EXPECT_EQ(list_->GetIconIndex(url), -1) << url;
    }
    EXPECT_TRUE(list_->m_arrLogos.empty());
    EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(SiteIconStates, FindAndSetSiteCompareExactly) {
    EXPECT_EQ(list_->FindSite("http://a.com/"), -1);
    // No worker stands behind these records. The -2 has to be overwritten before the test ends, or
    // TearDown would wait its full 30 seconds for it.
    list_->SetSite("http://a.com/", -2);
    list_->SetSite("http://A.com/", 5);
    list_->SetSite("http://a.com/", 3);
    EXPECT_EQ(list_->FindSite("http://a.com/"), 3);
    EXPECT_EQ(list_->FindSite("http://A.com/"), 5);
    EXPECT_EQ(list_->FindSite("http://a.com"), -1);
    // Three calls leave two records: the third has the exact text of the first and replaces its
    // value in place, while the capital "A" makes a separate site.
    ASSERT_EQ(list_->m_arrLogos.size(), 2u);
    EXPECT_EQ(list_->m_arrLogos[0].m_strSite, "http://a.com/");
    EXPECT_EQ(list_->GetIconIndex("http://a.com/deep/page"), 3);
}

}  // namespace
