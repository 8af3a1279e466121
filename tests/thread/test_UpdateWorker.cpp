// The update dialog's worker and its download callback on their own thread,
// without a display: the dialog's state is driven through its messages while
// this thread answers them, against a loopback update server with a package
// signed here by the minisign tool.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/CCorvaneApp.h"
#include "common/FrameMessages.h"
#include "common/Settings.h"
#include "platform/core/Files.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/RegistryStore.h"
#include "system/CCallback.h"
#include "system/CUpdateDialog.h"
#include "system/UpdateCheck.h"
#include "tests/support/UpdateServer.h"

using test_support::HttpReply;
using test_support::UpdateServer;

namespace {

// Answers messages until `done` or a generous deadline.
bool pump_until(const std::function<bool()>& done, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A dialog whose test sees every text the worker shows, in order.
class RecordingDialog : public CUpdateDialog {
  public:
    std::vector<std::string> infos;
    std::function<void()> on_info;
    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override {
        if (msg == WM_UPDATE_PROGRESS) {
            infos.push_back(m_strInfo);
            if (on_info) {
                on_info();
            }
        }
        return CUpdateDialog::window_proc(msg, wp, lp);
    }
};

class UpdateWorkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::attach_message_queue();
        ASSERT_TRUE(update_.start()) << "the minisign tool is needed";
        update_.arrange();
        program_ = update_.folder + "/program folder/";
        program_folder_.emplace(program_);
        ASSERT_TRUE(program_folder_->ok());
    }

    // Runs the dialog's start as its window would, then answers the worker
    // until it has ended.
    static void run(CUpdateDialog& dlg) {
        dlg.window_proc(WM_INITDIALOG, 0, 0);
        ASSERT_TRUE(pump_until([&] { return dlg.WorkerDone(); }));
    }

    // Nothing of a refused package may stay behind, and it never ran.
    void expect_no_package_left(const char* name) {
        for (const auto& entry : std::filesystem::directory_iterator(UpdateFolder())) {
            EXPECT_NE(entry.path().filename().string().rfind(kUpdatePackageFile, 0), 0u)
                << name << ": " << entry.path();
        }
        EXPECT_FALSE(platform::file_exists(update_.args_file)) << name << ": the package ran";
    }

    UpdateServer update_;
    test_support::LoopbackServer& server_{update_.server};
    std::string program_;
    std::optional<test_support::ScopedProgramFolder> program_folder_;
};

TEST_F(UpdateWorkerTest, SignedNewerPackageRunsWithTheProgramFolderAsItsOneArgument) {
    RecordingDialog dlg;
    run(dlg);
    ASSERT_TRUE(pump_until([&] {
        return platform::file_exists(update_.args_file) && !update_.started_with().empty();
    }));
    // One argument, unquoted although the folder holds a blank.
    EXPECT_EQ(update_.started_with(), "1\nfullpath=" + program_ + "\n");
    EXPECT_EQ(dlg.infos, (std::vector<std::string>{"服务器有最新版本更新包！", "正在更新......"}));
    EXPECT_EQ(dlg.m_progress.pos(), static_cast<int>(update_.package.size()));
    EXPECT_EQ(dlg.m_progress.upper(), static_cast<int>(update_.package.size()));
    // Started from the private folder, for this user alone.
    struct stat st {};
    ASSERT_EQ(::stat((UpdateFolder() + kUpdatePackageFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(platform::folder_private(UpdateFolder()));
    EXPECT_EQ(server_.count(UpdateServer::kVersionPath), 1u);
    EXPECT_EQ(server_.count(UpdateServer::kSignaturePath), 1u);
}

TEST_F(UpdateWorkerTest, EveryOtherOutcomeEndsWithItsTextAndStartsNothing) {
    HttpReply cut = UpdateServer::bytes(update_.package);
    cut.cut_after = 10;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* text;
    };
    const Case cases[] = {
        {"up to date (5 vs 5)",
         [&] {
             SetInstalledVersion("5");
             server_.set(UpdateServer::kVersionPath, UpdateServer::bytes("[Update]\nVersion=5\n"));
         },
         "当前已经是最新版本！"},
        {"version file missing",
         [&] { server_.set(UpdateServer::kVersionPath, HttpReply::html("", 404)); },
         "检测更新失败！"},
        {"unsigned package",
         [&] { server_.set(UpdateServer::kSignaturePath, HttpReply::html("", 404)); },
         "下载更新包失败！"},
        {"signature for other bytes",
         [&] {
             server_.set(UpdateServer::kSignaturePath,
                         UpdateServer::bytes(update_.signature("tampered")));
         },
         "下载更新包失败！"},
        {"signed by another key",
         [&] {
             server_.set(UpdateServer::kSignaturePath,
                         UpdateServer::bytes(update_.signature("other")));
         },
         "下载更新包失败！"},
        {"malformed signature",
         [&] {
             server_.set(UpdateServer::kSignaturePath, UpdateServer::bytes("untrusted comment:\n"));
         },
         "下载更新包失败！"},
        {"no key configured", [&] { UpdateServer::set(settings::Setting::UpdatePublicKey, ""); },
         "下载更新包失败！"},
        {"package cut short", [&] { server_.set(UpdateServer::kPackagePath, cut); },
         "下载更新包失败！"},
        {"package missing",
         [&] { server_.set(UpdateServer::kPackagePath, HttpReply::html("", 500)); },
         "下载更新包失败！"},
        {"package redirect loop",
         [&] {
             server_.set(UpdateServer::kPackagePath,
                         HttpReply::redirect(UpdateServer::kPackagePath));
         },
         "下载更新包失败！"},
    };
    for (const Case& c : cases) {
        update_.arrange();
        c.arrange();
        CUpdateDialog dlg;
        run(dlg);
        EXPECT_EQ(dlg.m_staticInfo.label(), c.text) << c.name;
        EXPECT_EQ(dlg.m_strButton, "确定") << c.name;
        expect_no_package_left(c.name);
    }
}

TEST_F(UpdateWorkerTest, StopOrAVanishedDialogEndsEachDownloadAtItsNextReport) {
    // Long enough that only the abort can end a stalled download.
    UpdateServer::set(settings::Setting::UpdateDownloadTimeout, "60");
    UpdateServer::set(settings::Setting::UpdateCheckTimeout, "60");
    auto stalled = [](const std::string& body) {
        HttpReply r = UpdateServer::bytes(body + std::string(4096, '#'));
        r.stall_after = 10;
        return r;
    };
    struct Case {
        const char* name;
        const char* path;  // whose body stalls after 10 bytes
        std::function<void(CUpdateDialog&)> interrupt;
        const char* text;
    };
    auto stop = [](CUpdateDialog& d) { d.window_proc(WM_COMMAND, IDCANCEL, 0); };
    auto gone = [](CUpdateDialog& d) { d.window_proc(WM_DESTROY, 0, 0); };
    const Case cases[] = {
        {"stop during the check", UpdateServer::kVersionPath, stop, "检测更新失败！"},
        {"stop during the package", UpdateServer::kPackagePath, stop, "下载更新包失败！"},
        {"dialog gone during the package", UpdateServer::kPackagePath, gone, "下载更新包失败！"},
        {"stop during the signature", UpdateServer::kSignaturePath, stop, "下载更新包失败！"},
    };
    for (const Case& c : cases) {
        update_.arrange();
        const std::string path = c.path;
        if (path == UpdateServer::kVersionPath) {
            server_.set(c.path, stalled("[Update]\nVersion=12\n"));
        } else if (path == UpdateServer::kPackagePath) {
            server_.set(c.path, stalled(update_.package));
        } else {
            server_.set(c.path, stalled(update_.signature("good")));
        }
        const std::size_t before = server_.count(c.path);
        CUpdateDialog dlg;
        dlg.window_proc(WM_INITDIALOG, 0, 0);
        // The stalling download is under way before the interruption.
        ASSERT_TRUE(pump_until([&] { return server_.count(c.path) > before; })) << c.name;
        c.interrupt(dlg);
        ASSERT_TRUE(pump_until([&] { return dlg.WorkerDone(); }, 10)) << c.name;
        EXPECT_EQ(dlg.m_staticInfo.label(), c.text) << c.name;
        EXPECT_EQ(dlg.m_strButton, "确定") << c.name;
        expect_no_package_left(c.name);
    }
}

TEST_F(UpdateWorkerTest, StopBetweenTheDownloadsNeverAsksForThePackage) {
    RecordingDialog dlg;
    dlg.on_info = [&] {
        if (dlg.m_strInfo == "正在更新......") {
            dlg.window_proc(WM_COMMAND, IDCANCEL, 0);
        }
    };
    run(dlg);
    EXPECT_EQ(server_.count(UpdateServer::kVersionPath), 1u);
    EXPECT_EQ(server_.count(UpdateServer::kPackagePath), 0u);
    // No failure text: the dialog just closes.
    EXPECT_EQ(dlg.m_staticInfo.label(), "正在更新......");
    EXPECT_TRUE(dlg.m_strButton.empty());
    expect_no_package_left("stopped");
}

TEST_F(UpdateWorkerTest, CallbackGoesOnOnlyForALiveDialogThatWasNotStopped) {
    CCallback none;
    EXPECT_EQ(none.OnProgress(1, 2, CCallback::BINDSTATUS_DOWNLOADINGDATA, ""), CCallback::E_ABORT);

    CUpdateDialog dlg;
    CCallback callback;
    callback.m_pDlg = &dlg;
    // Before its window exists the dialog cannot be reported to.
    EXPECT_EQ(callback.OnProgress(1, 2, CCallback::kBindStatusWaiting, ""), CCallback::E_ABORT);

    server_.set(UpdateServer::kVersionPath, HttpReply::html("", 404));
    dlg.window_proc(WM_INITDIALOG, 0, 0);
    ASSERT_TRUE(pump_until([&] { return dlg.WorkerDone(); }));
    // From another thread, as the download reports: only data moves the bar.
    auto report = [&](unsigned long now, unsigned long max, unsigned long status) {
        std::atomic<bool> done{false};
        CCallback::HRESULT result = 0;
        std::thread t([&] {
            result = callback.OnProgress(now, max, status, "");
            done = true;
        });
        EXPECT_TRUE(pump_until([&] { return done.load(); }));
        t.join();
        return result;
    };
    EXPECT_EQ(report(30, 120, CCallback::kBindStatusWaiting), CCallback::S_OK);
    EXPECT_EQ(dlg.m_progress.upper(), 100);
    EXPECT_EQ(report(30, 120, CCallback::BINDSTATUS_BEGINDOWNLOADDATA), CCallback::S_OK);
    EXPECT_EQ(dlg.m_progress.upper(), 120);
    EXPECT_EQ(dlg.m_progress.pos(), 30);
    EXPECT_EQ(report(90, 120, CCallback::BINDSTATUS_DOWNLOADINGDATA), CCallback::S_OK);
    EXPECT_EQ(dlg.m_progress.pos(), 90);
    dlg.window_proc(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(callback.OnProgress(100, 120, CCallback::BINDSTATUS_DOWNLOADINGDATA, ""),
              CCallback::E_ABORT);
}

}  // namespace
