// The site-icon table shared by the user-interface thread and its download
// workers: one download per site however many tabs ask at once, and lookups,
// loads and worker results that interleave without a data race.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/CDWordArrayEx.h"
#include "common/SiteIcons.h"
#include "navbar/CLogoList.h"
#include "platform/window/IconHandles.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/core/TestFiles.h"
#include "tests/support/core/Wait.h"

using test_support::HttpReply;
using test_support::LoopbackServer;

namespace {

std::string make_icon_folder() {
    const std::string folder = test_support::make_test_folder("logos");
    if (folder.empty()) {
        throw std::runtime_error("no folder for the test");
    }
    return folder + "/WebsiteLogo/";
}

HttpReply icon_reply(int delay_ms) {
    HttpReply r;
    r.body = test_support::data_file("icons/red16.ico");
    r.headers.emplace_back("Content-Type", "image/x-icon");
    r.delay_ms = delay_ms;
    return r;
}

SiteIconStore make_store(const std::string& folder, CDWordArrayEx* handles) {
    SiteIconStore store{folder, handles, IconHttpOptions()};
    // Loopback answers at once; this only bounds a test that goes wrong.
    store.http.total_timeout_ms = 20'000;
    return store;
}

// The site's value once its worker has ended (bounded wait).
int wait_final(CLogoList& list, const std::string& site) {
    test_support::wait_until([&] { return list.FindSite(site) != -2; }, std::chrono::seconds(30));
    return list.FindSite(site);
}

TEST(CLogoListThreads, TwoTabsOfOneSiteAskingAtOnceStartOneDownload) {
    LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    // A refused status ends each worker after exactly one request, so the
    // server's count is the number of workers.
    HttpReply missing = HttpReply::html("no", 404);
    missing.delay_ms = 50;
    server.set("/favicon.ico", missing);
    const std::string folder = make_icon_folder();
    CDWordArrayEx handles;
    handles.Add(0);

    constexpr int kRounds = 20;
    std::vector<std::unique_ptr<CLogoList>> lists;
    for (int round = 0; round < kRounds; ++round) {
        // A fresh table is a fresh run: the site is new to it.
        lists.push_back(std::make_unique<CLogoList>(make_store(folder, &handles)));
        CLogoList& list = *lists.back();
        std::latch start(2);
        int results[2] = {0, 0};
        auto tab = [&](int i, const std::string& page) {
            start.arrive_and_wait();
            results[i] = list.GetIconIndex(page);
        };
        std::thread first(tab, 0, server.url("/inbox"));
        std::thread second(tab, 1, server.url("/news/today.html"));
        first.join();
        second.join();
        // Exactly one of the two started the worker; the other found the
        // record it left.
        const bool firstStarted = results[0] == -1;
        EXPECT_NE(firstStarted, results[1] == -1) << results[0] << " " << results[1];
        const int other = firstStarted ? results[1] : results[0];
        EXPECT_TRUE(other == -2 || other == -3) << other;
        EXPECT_EQ(wait_final(list, server.url("/")), -3);
        EXPECT_EQ(server.count("/favicon.ico"), static_cast<std::size_t>(round + 1));
    }
}

TEST(CLogoListThreads, StallingHostsHoldNoMoreThanThePoolAndTheRestWaitTheirTurn) {
    // One host more than there are workers. Each takes the request and never
    // answers; the client gives up after a second.
    constexpr int kHosts = static_cast<int>(CLogoList::kMaxDownloads) + 1;
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    for (int i = 0; i < kHosts; ++i) {
        servers.push_back(std::make_unique<LoopbackServer>());
        ASSERT_NE(servers.back()->port(), 0);
        HttpReply stall;
        stall.never = true;
        servers.back()->set("/favicon.ico", stall);
    }
    const std::string folder = make_icon_folder();
    CDWordArrayEx handles;
    SiteIconStore store = make_store(folder, &handles);
    store.http.connect_timeout_ms = 1000;
    store.http.total_timeout_ms = 1000;
    CLogoList list(store);

    for (const auto& server : servers) {
        EXPECT_EQ(list.GetIconIndex(server->url("/page")), -1);
    }
    // Every site waits for its icon, also the one not yet started.
    for (const auto& server : servers) {
        EXPECT_EQ(list.FindSite(server->url("/")), -2);
    }
    for (int i = 0; i + 1 < kHosts; ++i) {
        ASSERT_TRUE(servers[i]->wait_for_request("/favicon.ico", 20'000));
    }
    // The last site is asked for only once a worker is free again, that is
    // after one of the first sites has ended.
    ASSERT_TRUE(servers.back()->wait_for_request("/favicon.ico", 20'000));
    int ended = 0;
    for (int i = 0; i + 1 < kHosts; ++i) {
        ended += list.FindSite(servers[i]->url("/")) == -3;
    }
    EXPECT_GE(ended, 1);

    for (const auto& server : servers) {
        EXPECT_EQ(wait_final(list, server->url("/")), -3);
        EXPECT_EQ(server->count("/favicon.ico"), 1u);
    }
}

TEST(CLogoListThreads, ManyThreadsLookingUpManySitesWhileWorkersFinish) {
    constexpr int kServers = 3;
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    std::vector<std::string> sites;
    for (int i = 0; i < kServers; ++i) {
        servers.push_back(std::make_unique<LoopbackServer>());
        ASSERT_NE(servers.back()->port(), 0);
        servers.back()->set("/favicon.ico", icon_reply(5 * i));
        // Each user name makes a host key and a file of its own; the https
        // root shares the file of the http root with the same key, so two
        // workers may write one file at the same time.
        for (const char* user : {"", "u1@", "u2@"}) {
            for (const char* scheme : {"http://", "https://"}) {
                sites.push_back(std::string(scheme) + user + servers.back()->host() + "/");
            }
        }
    }
    const std::string folder = make_icon_folder();
    CDWordArrayEx handles;
    CLogoList list(make_store(folder, &handles));

    std::atomic<bool> done{false};
    // The tab strip's side: reads the array under its own lock only.
    std::thread painter([&] {
        while (!done.load()) {
            const int size = handles.GetSize();
            for (int i = 0; i < size; ++i) {
                platform::icon_from_handle(handles.GetAt(i));
            }
            std::this_thread::yield();
        }
    });
    constexpr int kLookers = 4;
    std::vector<std::thread> lookers;
    for (int t = 0; t < kLookers; ++t) {
        lookers.emplace_back([&, t] {
            // Each thread walks the sites in its own order until all are
            // final, asking for deeper pages of each site as well.
            for (int pass = 0; pass < 2000; ++pass) {
                bool pending = false;
                for (std::size_t k = 0; k < sites.size(); ++k) {
                    const std::string& site = sites[(k * (t + 1) + pass) % sites.size()];
                    const int r = list.GetIconIndex(site + "page" + std::to_string(pass));
                    pending = pending || r < 0;
                }
                if (!pending) {
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    for (auto& t : lookers) {
        t.join();
    }
    done = true;
    painter.join();

    std::set<int> positions;
    for (const std::string& site : sites) {
        const int r = wait_final(list, site);
        EXPECT_GE(r, 0) << site;
        if (r >= 0) {
            positions.insert(r);
            ASSERT_LT(r, handles.GetSize());
            EXPECT_NE(platform::icon_from_handle(handles.GetAt(r)), nullptr) << site;
        }
    }
    // Every site has a position of its own.
    EXPECT_EQ(positions.size(), sites.size());
    EXPECT_EQ(list.m_arrLogos.size(), sites.size());
}

}  // namespace

// Clearing the icon folder while a download runs: files already there go at
// once, and the download's file goes as soon as the download is done, while
// a table whose folder was not cleared keeps its file.
TEST(CLogoListThreads, ClearingTheFolderAlsoTakesTheFileOfADownloadUnderWay) {
    LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    server.set("/favicon.ico", icon_reply(300));
    CDWordArrayEx handles;
    // Position 0 means no icon.
    handles.Add(0);
    const std::string cleared_folder = make_icon_folder();
    const std::string kept_folder = make_icon_folder();
    CLogoList cleared(make_store(cleared_folder, &handles));
    CLogoList kept(make_store(kept_folder, &handles));
    ASSERT_TRUE(CreateFolderPath(cleared_folder));
    const std::string older = cleared_folder + "OLDER.EXAMPLE.TEST.ico";
    std::ofstream(older) << "icon";
    ASSERT_TRUE(std::filesystem::exists(older));

    const std::string site = server.url("/");
    EXPECT_EQ(cleared.GetIconIndex(server.url("/page")), -1);
    EXPECT_EQ(kept.GetIconIndex(server.url("/page")), -1);
    ASSERT_TRUE(server.wait_for_request("/favicon.ico", 10000));
    cleared.ClearIconFiles();
    EXPECT_FALSE(std::filesystem::exists(older));

    // Both downloads end; the one whose folder was kept loads its icon.
    EXPECT_NE(wait_final(cleared, site), -2);
    EXPECT_GT(wait_final(kept, site), 0);
    std::string icon_url, cleared_file, kept_file;
    ASSERT_TRUE(GetIconFiles(site, cleared_folder, icon_url, cleared_file));
    ASSERT_TRUE(GetIconFiles(site, kept_folder, icon_url, kept_file));
    bool gone = false;
    for (int i = 0; i < 2000 && !gone; ++i) {
        gone = !std::filesystem::exists(cleared_file);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(gone);
    EXPECT_TRUE(std::filesystem::exists(kept_file));
    EXPECT_TRUE(std::filesystem::exists(cleared_folder));
}
