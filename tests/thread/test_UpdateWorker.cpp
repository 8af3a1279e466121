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
#include "tests/support/core/DpkgRoot.h"
#include "tests/support/core/Unprivileged.h"

using test_support::HttpReply;
using test_support::UpdateServer;

namespace {

// Answers messages until `done` or a generous deadline.
bool pump_until(const std::function<bool()>& done, int seconds = 20) {
    // The steady clock keeps the wait right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // The iteration does not block and the sleep is short, because done() may depend on a file
        // or on a flag set by another thread, and neither wakes the GLib context.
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
            // The text is copied before the base class handles the message, so infos keeps each
            // text even when a later one replaces it on the label.
            infos.push_back(m_strInfo);
            if (on_info) {
                // The hook also runs before the base class answers, so a test can act, for
                // instance press Stop, while the message is still being handled.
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
        // start() comes first: the program folder below lies inside update_.folder.
        ASSERT_TRUE(update_.start()) << "the minisign tool is needed";
        update_.arrange();
        // The blank in the name is deliberate. It would show a path that was split or quoted on
        // its way to the package.
        program_ = update_.folder + "/program folder/";
        // An optional, because its path is known only here and not when the fixture is
        // constructed.
        program_folder_.emplace(program_);
        ASSERT_TRUE(program_folder_->ok());
        // No package runs as root: the worker runs as an ordinary user.
        user_.emplace();
        ASSERT_TRUE(user_->ok());
    }

    // Runs the dialog's start as its window would, then answers the worker
    // until it has ended.
    static void run(CUpdateDialog& dlg) {
        // WM_INITDIALOG starts the worker. The ASSERT below returns from this helper and not from
        // the test that called it, so the caller's own checks still run.
        dlg.window_proc(WM_INITDIALOG, 0, 0);
        ASSERT_TRUE(pump_until([&] { return dlg.WorkerDone(); }));
    }

    // Nothing of a refused package may stay behind, and it never ran.
    void expect_no_package_left(const char* name) {
        for (const auto& entry : std::filesystem::directory_iterator(UpdateFolder())) {
            // rfind with position 0 tests for a prefix: it gives 0 when the name begins with the
            // package's name. That also catches leftovers with something appended to it.
            EXPECT_NE(entry.path().filename().string().rfind(kUpdatePackageFile, 0), 0u)
                << name << ": " << entry.path();
        }
        // The package writes this file when it runs, so its absence shows that nothing was
        // started.
        EXPECT_FALSE(platform::file_exists(update_.args_file)) << name << ": the package ran";
    }

    UpdateServer update_;
    // Refers to a member of update_ and so has to be declared after it.
    test_support::LoopbackServer& server_{update_.server};
    std::string program_;
    std::optional<test_support::ScopedProgramFolder> program_folder_;
    // Declared last, hence destroyed first: the ordinary user is given up before the program
    // folder and the server are taken down. Tests that need root reset it themselves.
    std::optional<test_support::Unprivileged> user_;
};

TEST_F(UpdateWorkerTest, SignedNewerPackageRunsWithTheProgramFolderAsItsOneArgument) {
    RecordingDialog dlg;
    run(dlg);
    // The worker's end does not mean the package has already run. The file can also exist before
    // anything is in it, so both conditions are waited for.
    ASSERT_TRUE(pump_until([&] {
        return platform::file_exists(update_.args_file) && !update_.started_with().empty();
    }));
    // One argument, unquoted although the folder holds a blank.
    EXPECT_EQ(update_.started_with(), "1\nfullpath=" + program_ + "\n");
    EXPECT_EQ(dlg.infos, (std::vector<std::string>{"服务器有最新版本更新包！", "正在更新......"}));
    // Position and upper end both equal the package's size: the bar ended full and counted in
    // bytes.
    EXPECT_EQ(dlg.m_progress.pos(), static_cast<int>(update_.package.size()));
    EXPECT_EQ(dlg.m_progress.upper(), static_cast<int>(update_.package.size()));
    // Started from the private folder, for this user alone.
    struct stat st {};
    // After a successful start the package is still in its folder, unlike in the refused cases, so
    // its mode can be read.
    ASSERT_EQ(::stat((UpdateFolder() + kUpdatePackageFile).c_str(), &st), 0);
    // The mask drops the file type bits. 0700 is read, write and execute for the owner and nothing
    // for others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(platform::folder_private(UpdateFolder()));
    EXPECT_EQ(server_.count(UpdateServer::kVersionPath), 1u);
    EXPECT_EQ(server_.count(UpdateServer::kVersionSignaturePath), 1u);
    EXPECT_EQ(server_.count(UpdateServer::kSignaturePath), 1u);
}

TEST_F(UpdateWorkerTest, EveryOtherOutcomeEndsWithItsTextAndStartsNothing) {
    HttpReply cut = UpdateServer::bytes(update_.package);
    // The reply stops after ten bytes, so the package arrives incomplete.
    cut.cut_after = 10;
    struct Case {
        const char* name;
        // Changes one thing on top of the standard arrangement, so the text can be traced to that
        // one change.
        std::function<void()> arrange;
        const char* text;
    };
    const Case cases[] = {
        {"up to date (5 vs 5)",
         [&] {
             // Installed and published version are both 5, the boundary: an equal version does not
             // count as newer.
             SetInstalledVersion("5");
             update_.publish_version_file("[Update]\nVersion=5\n", 5);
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
         "没有设置升级公钥，不能升级！"},
        {"a key that cannot be read",
         [&] { UpdateServer::set(settings::Setting::UpdatePublicKey, "RWQ"); },
         "升级公钥无效，不能升级！"},
        {"package cut short", [&] { server_.set(UpdateServer::kPackagePath, cut); },
         "下载更新包失败！"},
        {"package missing",
         [&] { server_.set(UpdateServer::kPackagePath, HttpReply::html("", 500)); },
         "下载更新包失败！"},
        {"package redirect loop",
         [&] {
             // The path redirects to itself, so following it never reaches a body. The download
             // has to give up by itself and end in the ordinary failure text.
             server_.set(UpdateServer::kPackagePath,
                         HttpReply::redirect(UpdateServer::kPackagePath));
         },
         "下载更新包失败！"},
    };
    for (const Case& c : cases) {
        // Run before each case to put back what the previous one changed. After c.arrange() it
        // could undo the case's own change.
        update_.arrange();
        c.arrange();
        CUpdateDialog dlg;
        run(dlg);
        EXPECT_EQ(dlg.m_staticInfo.label(), c.text) << c.name;
        // Each of these endings leaves the same button text, whichever step failed.
        EXPECT_EQ(dlg.m_strButton, "确定") << c.name;
        expect_no_package_left(c.name);
    }
}

TEST_F(UpdateWorkerTest, ReleasesNotVouchedForOrFetchedOffTheirPathStartNothing) {
    const std::string file = "[Update]\nVersion=12\n";
    const std::string versionComment = UpdateServer::release_comment(12, kUpdateVersionFile);
    // One valid signature serves three uses below: as it is for the version file, cut short, and
    // offered for the package, whose bytes it does not cover.
    const std::string versionSignature = update_.sign(file, versionComment);
    // The last line cut in half: still four lines, no longer a signature.
    const std::string truncated = versionSignature.substr(0, versionSignature.size() - 40) + "\n";
    // The extra line makes its bytes differ from the current package, so it needs a signature of
    // its own.
    const std::string oldPackage = update_.package + "# release 5\n";
    HttpReply huge = UpdateServer::bytes("");
    // LL is needed: the product is 2147483648, one more than a 32-bit int holds.
    huge.generated_bytes = 2LL * 1024 * 1024 * 1024;
    struct Case {
        const char* name;
        const char* path;  // what is served differently
        HttpReply reply;
        const char* text;
    };
    // A vector, because two more cases are added below when the server speaks https.
    std::vector<Case> cases = {
        {"version file signed for another product", UpdateServer::kVersionSignaturePath,
         UpdateServer::bytes(update_.sign(file, "otherbrowser update version=12 file=setting.inf")),
         "检测更新失败！"},
        {"version file signed without the release's comment", UpdateServer::kVersionSignaturePath,
         UpdateServer::bytes(update_.sign(file, "")), "检测更新失败！"},
        {"version file's comment malformed", UpdateServer::kVersionSignaturePath,
         UpdateServer::bytes(update_.sign(file, "tarnel update version=12file=setting.inf")),
         "检测更新失败！"},
        {"version file's comment names the package", UpdateServer::kVersionSignaturePath,
         UpdateServer::bytes(update_.sign(file, "tarnel update version=12 file=TarnelUpdate.exe")),
         "检测更新失败！"},
        {"version file's signature truncated", UpdateServer::kVersionSignaturePath,
         UpdateServer::bytes(truncated), "检测更新失败！"},
        {"version file unsigned", UpdateServer::kVersionSignaturePath, HttpReply::html("", 404),
         "检测更新失败！"},
        {"version file sent to another host", UpdateServer::kVersionPath,
         HttpReply::redirect(update_.url_on("localhost", "/update/elsewhere")), "检测更新失败！"},
        // The replay: an old release's package, signed by the key for its own
        // version, under a newer signed version file.
        {"an old signed package", UpdateServer::kSignaturePath,
         UpdateServer::bytes(
             update_.sign(update_.package, UpdateServer::release_comment(5, kUpdatePackageFile))),
         "下载更新包失败！"},
        {"package signed for another product", UpdateServer::kSignaturePath,
         UpdateServer::bytes(
             update_.sign(update_.package, "otherbrowser update version=12 file=TarnelUpdate.exe")),
         "下载更新包失败！"},
        {"package's comment names the version file", UpdateServer::kSignaturePath,
         UpdateServer::bytes(update_.sign(update_.package, versionComment)), "下载更新包失败！"},
        {"package signed without the release's comment", UpdateServer::kSignaturePath,
         UpdateServer::bytes(update_.sign(update_.package, "")), "下载更新包失败！"},
        {"the version file's signature for the package", UpdateServer::kSignaturePath,
         UpdateServer::bytes(versionSignature), "下载更新包失败！"},
        {"package sent to another host", UpdateServer::kPackagePath,
         HttpReply::redirect(update_.url_on("localhost", "/update/elsewhere")), "下载更新包失败！"},
        {"package of 2 GB", UpdateServer::kPackagePath, huge, "下载更新包失败！"},
    };
    // Falling back from https to http can be tried only when the update server itself uses https.
    if (update_.https) {
        // The plain server behind the TLS one is the same machine's, over
        // plain http.
        cases.push_back({"version file sent from https to http", UpdateServer::kVersionPath,
                         HttpReply::redirect(server_.url("/update/elsewhere")), "检测更新失败！"});
        cases.push_back({"package sent from https to http", UpdateServer::kPackagePath,
                         HttpReply::redirect(server_.url("/update/elsewhere")),
                         "下载更新包失败！"});
    }
    // The real package waits at the forbidden address. A redirect that was followed would raise
    // this path's count, which is checked after the loop.
    server_.set("/update/elsewhere", UpdateServer::bytes(update_.package));
    for (const Case& c : cases) {
        update_.arrange();
        // Set after arrange() and before the case's own reply, so that a case about the version
        // signature can still replace it.
        server_.set(UpdateServer::kVersionSignaturePath, UpdateServer::bytes(versionSignature));
        // The replay needs two replies changed, package and signature, which the table cannot
        // express. Both belong together and the signature is valid for these bytes; what gives it
        // away is the 5 in its comment where the version file says 12.
        if (std::string(c.name) == "an old signed package") {
            server_.set(UpdateServer::kPackagePath, UpdateServer::bytes(oldPackage));
            server_.set(UpdateServer::kSignaturePath,
                        UpdateServer::bytes(update_.sign(
                            oldPackage, UpdateServer::release_comment(5, kUpdatePackageFile))));
        } else {
            server_.set(c.path, c.reply);
        }
        // The server's count runs on from case to case, so it is compared with its value before
        // this run.
        const std::size_t packages = server_.count(UpdateServer::kPackagePath);
        CUpdateDialog dlg;
        run(dlg);
        EXPECT_EQ(dlg.m_staticInfo.label(), c.text) << c.name;
        EXPECT_EQ(dlg.m_strButton, "确定") << c.name;
        expect_no_package_left(c.name);
        // c.text is a const char*, so it is wrapped in a string to compare the characters and not
        // the pointers. A failed check must end the worker before it asks for the package, leaving
        // the count as it was.
        if (std::string(c.text) == "检测更新失败！") {
            EXPECT_EQ(server_.count(UpdateServer::kPackagePath), packages) << c.name;
        }
    }
    // Nothing was fetched from an address refused.
    EXPECT_EQ(server_.count("/update/elsewhere"), 0u);
}

TEST_F(UpdateWorkerTest, TricklingPackageEndsInItsFailureText) {
    // Time enough for the whole package at a byte a second: only the speed
    // limit ends it early.
    UpdateServer::set(settings::Setting::UpdateDownloadTimeout, "600");
    UpdateServer::set(settings::Setting::UpdateLowSpeedTime, "1");
    HttpReply trickle = UpdateServer::bytes(update_.package);
    trickle.trickle_ms = 1000;
    server_.set(UpdateServer::kPackagePath, trickle);
    CUpdateDialog dlg;
    run(dlg);
    EXPECT_EQ(dlg.m_staticInfo.label(), "下载更新包失败！");
    expect_no_package_left("trickle");
}

TEST_F(UpdateWorkerTest, InstalledByDpkgIsToldToUseThePackageManager) {
    const std::string root = update_.folder + "/dpkg-root";
    ASSERT_TRUE(test_support::install_into_dpkg_root(root, "/usr/bin/tarnel", "#!/bin/sh\n"));
    // Takes the place of the fixture's program folder for this test, now one that dpkg knows as
    // installed.
    test_support::ScopedProgramFolder installed(root + "/usr/bin/", "tarnel");
    // As root too: the package manager is the way, for anyone.
    for (bool asRoot : {false, true}) {
        if (asRoot) {
            user_.reset();
            // Started by an ordinary user, the test has no root to go back to and the second pass
            // is left out.
            if (::geteuid() != 0) {
                break;
            }
        }
        RecordingDialog dlg;
        run(dlg);
        // The version check still runs and names the newer version; the refusal comes after it and
        // before any download.
        EXPECT_EQ(dlg.infos, (std::vector<std::string>{"服务器有最新版本更新包！",
                                                       "请用系统的软件包管理器升级！"}))
            << asRoot;
        EXPECT_EQ(dlg.m_strButton, "确定");
        // Nothing resets the count in between, so on the second pass this covers both.
        EXPECT_EQ(server_.count(UpdateServer::kPackagePath), 0u);
        expect_no_package_left("dpkg");
    }
}

TEST_F(UpdateWorkerTest, AsRootTheNewerVersionIsNamedAndNothingIsFetchedOrStarted) {
    user_.reset();
    // Asked after the reset: before it, the process would look like an ordinary user even in a
    // test started as root.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the test runs as an ordinary user";
    }
    RecordingDialog dlg;
    run(dlg);
    // The order matters: the user first learns that a newer version exists, then why it is not
    // installed.
    EXPECT_EQ(dlg.infos,
              (std::vector<std::string>{"服务器有最新版本更新包！", "不能以root身份升级！"}));
    EXPECT_EQ(dlg.m_strButton, "确定");
    EXPECT_EQ(server_.count(UpdateServer::kPackagePath), 0u);
    expect_no_package_left("root");
}

TEST_F(UpdateWorkerTest, StopOrAVanishedDialogEndsEachDownloadAtItsNextReport) {
    // Long enough that only the abort can end a stalled download.
    UpdateServer::set(settings::Setting::UpdateDownloadTimeout, "60");
    UpdateServer::set(settings::Setting::UpdateCheckTimeout, "60");
    auto stalled = [](const std::string& body) {
        // The padding leaves more than 4096 bytes unsent after the stall, so the download cannot
        // pass for a complete one.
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
    // The window is gone but the object lives on, so its label and button can still be read
    // afterwards.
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
        // Each path stalls on the body it would normally serve, so the interruption is what makes
        // the case fail and not the content.
        if (path == UpdateServer::kVersionPath) {
            server_.set(c.path, stalled("[Update]\nVersion=12\n"));
        } else if (path == UpdateServer::kPackagePath) {
            server_.set(c.path, stalled(update_.package));
        } else {
            server_.set(c.path, stalled(update_.signature("good")));
        }
        const std::size_t before = server_.count(c.path);
        CUpdateDialog dlg;
        // The start is sent directly and not through run(), which would wait for the worker's end
        // and leave no moment to interrupt it.
        dlg.window_proc(WM_INITDIALOG, 0, 0);
        // The stalling download is under way before the interruption.
        ASSERT_TRUE(pump_until([&] { return server_.count(c.path) > before; })) << c.name;
        c.interrupt(dlg);
        // Ten seconds against the 60 of both timeouts: a worker that waited for its timeout would
        // fail here.
        ASSERT_TRUE(pump_until([&] { return dlg.WorkerDone(); }, 10)) << c.name;
        EXPECT_EQ(dlg.m_staticInfo.label(), c.text) << c.name;
        EXPECT_EQ(dlg.m_strButton, "确定") << c.name;
        expect_no_package_left(c.name);
    }
}

TEST_F(UpdateWorkerTest, StopBetweenTheDownloadsNeverAsksForThePackage) {
    RecordingDialog dlg;
    // This text comes after the version check and before the package is asked for, which is the
    // gap the test aims at. Stop is pressed inside the handler, while the worker's message is
    // still being answered.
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
    // The failure endings set this to a text; a stop between the downloads leaves it empty.
    EXPECT_TRUE(dlg.m_strButton.empty());
    expect_no_package_left("stopped");
}

TEST_F(UpdateWorkerTest, CallbackGoesOnOnlyForALiveDialogThatWasNotStopped) {
    // With no dialog set there is nothing to report to, and the download is told to abort.
    CCallback none;
    EXPECT_EQ(none.OnProgress(1, 2, CCallback::BINDSTATUS_DOWNLOADINGDATA, ""), CCallback::E_ABORT);

    CUpdateDialog dlg;
    CCallback callback;
    callback.m_pDlg = &dlg;
    // Before its window exists the dialog cannot be reported to.
    EXPECT_EQ(callback.OnProgress(1, 2, CCallback::kBindStatusWaiting, ""), CCallback::E_ABORT);

    // A missing version file ends the worker early but leaves the dialog alive, so from here on
    // the reports below are what moves the bar.
    server_.set(UpdateServer::kVersionPath, HttpReply::html("", 404));
    dlg.window_proc(WM_INITDIALOG, 0, 0);
    ASSERT_TRUE(pump_until([&] { return dlg.WorkerDone(); }));
    // From another thread, as the download reports: only data moves the bar.
    auto report = [&](unsigned long now, unsigned long max, unsigned long status) {
        // Atomic, because it is polled while the thread runs. result can be plain: it is read
        // after the join.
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
    // The waiting status goes on without touching the bar: the upper end stays 100 although 120
    // was reported.
    EXPECT_EQ(dlg.m_progress.upper(), 100);
    EXPECT_EQ(report(30, 120, CCallback::BINDSTATUS_BEGINDOWNLOADDATA), CCallback::S_OK);
    // The first data status sets the range to 120 and the position to 30, both taken straight from
    // the report and not turned into a percentage.
    EXPECT_EQ(dlg.m_progress.upper(), 120);
    EXPECT_EQ(dlg.m_progress.pos(), 30);
    EXPECT_EQ(report(90, 120, CCallback::BINDSTATUS_DOWNLOADINGDATA), CCallback::S_OK);
    EXPECT_EQ(dlg.m_progress.pos(), 90);
    dlg.window_proc(WM_COMMAND, IDCANCEL, 0);
    // After Stop the callback refuses at once. It can be called from this thread, with nobody
    // answering messages meanwhile.
    EXPECT_EQ(callback.OnProgress(100, 120, CCallback::BINDSTATUS_DOWNLOADINGDATA, ""),
              CCallback::E_ABORT);
}

}  // namespace
