// The update dialogs under a real X server and window manager, against a
// loopback update server: the texts and the button the person sees, a stop
// pressed during a download, the frame's guard that keeps one update dialog
// open at a time, and the whole program finding, fetching and starting a
// signed package and then ending.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "common/FrameCommands.h"
#include "common/FrameMessages.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/window/Controls.h"
#include "platform/window/Ui.h"
#include "resources/Dialogs.h"
#include "system/CUpdateDialog.h"
#include "system/ProgramVersion.h"
#include "tests/support/Loop.h"
#include "tests/support/TestWindows.h"
#include "tests/support/UpdateServer.h"
#include "tests/support/XInput.h"
#include "tests/support/core/Unprivileged.h"

extern char** environ;

using test_support::Every;
using test_support::HttpReply;
using test_support::Later;
using test_support::showing_dialog;
using test_support::UpdateServer;
using test_support::xdotool;

namespace {

// Clicks the middle of a control of a dialog with the real pointer, placed
// relative to the dialog as the server shows it.
bool click(platform::Dialog& dlg, platform::Window& w) {
    return test_support::Pointer(dlg).click(w);
}

// An update dialog that keeps every text pair the worker showed.
class WatchedUpdateDialog : public CUpdateDialog {
  public:
    std::vector<std::string> shown;  // "info|button", the first ones first
    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override {
        platform::LResult r = CUpdateDialog::window_proc(msg, wp, lp);
        // The worker changes the texts only through messages this thread
        // answers, so at the end of WM_INITDIALOG they are still the first.
        if (msg == WM_UPDATE_PROGRESS || msg == WM_INITDIALOG) {
            shown.push_back(m_staticInfo.label() + "|" + m_btnStop.text());
        }
        return r;
    }
};

class UpdateDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui_init());
        ASSERT_TRUE(update_.start()) << "the minisign tool is needed";
        update_.arrange();
        program_folder_.emplace(update_.folder + "/program/");
        ASSERT_TRUE(program_folder_->ok());
        ASSERT_TRUE(
            test_support::show_frame(owner_, "tarnel-update-test-owner", {100, 100, 700, 500}));
    }
    UpdateServer update_;
    platform::Window owner_;
    std::optional<test_support::ScopedProgramFolder> program_folder_;
};

// Ends the modal runs that nothing else ended.
using Guard = test_support::ModalGuard;

TEST_F(UpdateDialogTest, UpToDateWaitsForOkAndOkClosesIt) {
    SetInstalledVersion("5");
    update_.publish_version_file("[Update]\nVersion=5\n", 5);
    WatchedUpdateDialog dlg;
    Guard guard;
    bool stayed = false;
    Later watch([&] {
        ASSERT_TRUE(platform::run_until([&] { return dlg.WorkerDone(); }, 10000));
        EXPECT_EQ(dlg.m_staticInfo.label(), "当前已经是最新版本！");
        EXPECT_EQ(dlg.m_btnStop.text(), "确定");
        // A failure would close the dialog after 100 ms; this one waits.
        platform::run_for(500);
        stayed = dlg.is_modal();
        EXPECT_TRUE(click(dlg, dlg.m_btnStop));
    });
    EXPECT_EQ(dlg.do_modal(&owner_), IDOK);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dlg.shown,
              (std::vector<std::string>{"正在检测更新...|停止", "当前已经是最新版本！|确定"}));
}

TEST_F(UpdateDialogTest, FailuresShowTheirTextWithOkThenCloseByThemselves) {
    HttpReply stalled = UpdateServer::bytes(update_.package + std::string(4096, '#'));
    stalled.stall_after = 64;
    struct Case {
        const char* name;
        HttpReply version;
        HttpReply package;
        const char* stop_key;  // pressed once the package download is under way
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"check failed",
         HttpReply::html("", 404),
         stalled,
         nullptr,
         {"正在检测更新...|停止", "检测更新失败！|确定"}},
        {"stop pressed during the download",
         UpdateServer::bytes("[Update]\nVersion=12\n"),
         stalled,
         "click",
         {"正在检测更新...|停止", "服务器有最新版本更新包！|停止", "正在更新......|停止",
          "下载更新包失败！|确定"}},
        {"Esc during the download",
         UpdateServer::bytes("[Update]\nVersion=12\n"),
         stalled,
         "Escape",
         {"正在检测更新...|停止", "服务器有最新版本更新包！|停止", "正在更新......|停止",
          "下载更新包失败！|确定"}},
        {"unsigned package",
         UpdateServer::bytes("[Update]\nVersion=12\n"),
         UpdateServer::bytes(update_.package),
         nullptr,
         {"正在检测更新...|停止", "服务器有最新版本更新包！|停止", "正在更新......|停止",
          "下载更新包失败！|确定"}},
    };
    // Long enough that only the stop can end the stalled download.
    UpdateServer::set(settings::Setting::UpdateDownloadTimeout, "60");
    UpdateServer::set(settings::Setting::UpdateLowSpeedTime, "60");
    update_.server.set(UpdateServer::kSignaturePath, HttpReply::html("", 404));
    // The packages would be started: not as root.
    test_support::Unprivileged user;
    ASSERT_TRUE(user.ok());
    for (const Case& c : cases) {
        update_.server.set(UpdateServer::kVersionPath, c.version);
        update_.server.set(UpdateServer::kPackagePath, c.package);
        WatchedUpdateDialog dlg;
        Guard guard;
        // The bar shows the first bytes before the person gives up; a stop
        // the dialog missed is given again while it still offers 停止.
        std::optional<test_support::AnswerDialog> stop;
        if (c.stop_key) {
            stop.emplace([&]() -> platform::Dialog* { return dlg.is_modal() ? &dlg : nullptr; },
                         [&](platform::Dialog&) { return dlg.m_progress.pos() == 64; },
                         [&](platform::Dialog&) {
                             return std::string(c.stop_key) == "click"
                                        ? click(dlg, dlg.m_btnStop)
                                        : test_support::press(c.stop_key);
                         },
                         [&](platform::Dialog&) { return dlg.m_btnStop.text() == "停止"; });
        }
        EXPECT_EQ(dlg.do_modal(&owner_), IDOK) << c.name;
        EXPECT_FALSE(guard.fired()) << c.name;
        EXPECT_EQ(stop.has_value(), stop && stop->done()) << c.name;
        EXPECT_EQ(dlg.shown, c.shown) << c.name;
        EXPECT_FALSE(platform::file_exists(UpdateFolder() + kUpdatePackageFile)) << c.name;
        EXPECT_TRUE(update_.started_with().empty()) << c.name;
    }
}

// Clicks a control of the modal dialog of this template once it shows;
// `first` runs once before, inside that dialog's loop, and says whether the
// dialog is ready for the click.
class ClickWhenShowing : public test_support::AnswerDialog {
  public:
    ClickWhenShowing(int template_id, std::function<bool(platform::Dialog&)> first, int control)
        : AnswerDialog(
              [template_id] { return showing_dialog(template_id); }, std::move(first),
              [control](platform::Dialog& dlg) { return click(dlg, *dlg.item(control)); }) {}
};

class UpdateFrameTest : public UpdateDialogTest {
  protected:
    void SetUp() override {
        UpdateDialogTest::SetUp();
        theApp.PrepareProfiles();
        update_.arrange();
        // The frame's own check a second after it opens finds nothing newer;
        // its request shows that it ran.
        SetInstalledVersion("12");
        frame_ = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame_->LoadFrame());
        frame_->show_window(true);
        ASSERT_TRUE(platform::run_until(
            [&] { return update_.server.count(UpdateServer::kVersionPath) == 1; }, 10000));
        ASSERT_TRUE(platform::run_until([&] { return !frame_->m_bUpdateBusy; }, 10000));
    }
    void TearDown() override { frame_.reset(); }

    // Version file requests since the frame's own check.
    std::size_t checks() const { return update_.server.count(UpdateServer::kVersionPath) - 1; }

    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(UpdateFrameTest, OneUpdateDialogAtATimeAndTheOfferCanBeDeclined) {
    // Each dialog is answered from its own loop: the next one opens only
    // after the one before has returned.
    std::vector<platform::LResult> second;
    ClickWhenShowing offer(
        resources::kDialogUpdateTip.id,
        [&](platform::Dialog&) {
            // The menu command while the offer is open is dropped.
            EXPECT_TRUE(frame_->m_bUpdateBusy);
            second.push_back(frame_->window_proc(WM_RUN_UPDATE, kUpdateAskedByUser, 0));
            return true;
        },
        IDOK);  // "是"
    ClickWhenShowing done(
        resources::kDialogUpdate.id,
        [&](platform::Dialog& dlg) {
            auto& progress = static_cast<CUpdateDialog&>(dlg);
            if (!progress.WorkerDone()) {
                return false;
            }
            second.push_back(frame_->window_proc(WM_RUN_UPDATE, kUpdateFoundInBackground, 0));
            EXPECT_EQ(progress.m_staticInfo.label(), "当前已经是最新版本！");
            return true;
        },
        IDCANCEL);  // "确定" by now
    Guard guard;
    EXPECT_EQ(frame_->window_proc(WM_RUN_UPDATE, kUpdateFoundInBackground, 0), 0);
    EXPECT_TRUE(offer.done());
    EXPECT_TRUE(done.done());
    EXPECT_FALSE(guard.fired());
    EXPECT_EQ(second, (std::vector<platform::LResult>{1, 1}));
    EXPECT_FALSE(frame_->m_bUpdateBusy);
    // The dialog checked again after "是".
    EXPECT_EQ(checks(), 1u);

    // "否" ends everything: no check is made.
    ClickWhenShowing decline(
        resources::kDialogUpdateTip.id, [](platform::Dialog&) { return true; }, IDCANCEL);
    Guard decline_guard;
    EXPECT_EQ(frame_->window_proc(WM_RUN_UPDATE, kUpdateFoundInBackground, 0), 0);
    EXPECT_TRUE(decline.done());
    EXPECT_FALSE(decline_guard.fired());
    EXPECT_FALSE(frame_->m_bUpdateBusy);
    EXPECT_EQ(checks(), 1u);
}

TEST_F(UpdateFrameTest, MenuCommandGoesStraightToTheUpdateDialog) {
    bool busy_meanwhile = false;
    ClickWhenShowing done(
        resources::kDialogUpdate.id,
        [&](platform::Dialog& dlg) {
            busy_meanwhile = frame_->m_bUpdateBusy;
            return static_cast<CUpdateDialog&>(dlg).WorkerDone();
        },
        IDCANCEL);
    Guard guard;
    frame_->window_proc(WM_COMMAND, ID_CHECK_UPDATE, 0);
    // Posted: the dialog opens from the queue, not inside the command.
    EXPECT_FALSE(frame_->m_bUpdateBusy);
    ASSERT_TRUE(platform::run_until([&] { return done.done() && !frame_->m_bUpdateBusy; }, 20000));
    EXPECT_FALSE(guard.fired());
    EXPECT_TRUE(busy_meanwhile);
    EXPECT_EQ(showing_dialog(resources::kDialogUpdateTip.id), nullptr);
    EXPECT_EQ(checks(), 1u);
}

// The built browser as a user starts it. A superuser's browser names the
// newer version but never fetches or starts the package; the browser stays.
TEST(UpdateProgram, SilentCheckOffersTheUpdateRunsTheSignedPackageAndTheBrowserEnds) {
    ASSERT_TRUE(platform::ui_init());
    UpdateServer update;
    ASSERT_TRUE(update.start()) << "the minisign tool is needed";
    update.arrange();
    ASSERT_TRUE(update.publish_release(ProgramBuildNumber() + 1));
    const bool root = ::geteuid() == 0;
    const std::string browser = std::string(TARNEL_BINARY_DIR) + "/tarnel";
    std::vector<char*> argv{const_cast<char*>(browser.c_str()), const_cast<char*>("about:blank"),
                            nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, browser.c_str(), nullptr, nullptr, argv.data(), environ), 0);

    // Keys sent to a named window arrive as synthetic events, which the
    // toolkit ignores: activate the offer, then type into the focus.
    const std::string offer = test_support::find_window("版本更新", pid, 30000);
    EXPECT_FALSE(offer.empty()) << "the offer never showed";
    // A window just mapped may miss the key, as a press a person repeats:
    // Return again while the same offer stays up. Only once the offer has
    // had time to take the last one, though: a second Return that reached
    // the progress dialog after it would press its "停止".
    int status = -1;
    bool ended = false;
    const auto offer_up = [&] {
        return !offer.empty() && test_support::find_window("版本更新", pid, 100) == offer;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string progress;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        // The progress dialog that stays for the superuser must not get a
        // Return meant for the offer.
        if (root && !(progress = test_support::find_window("正在更新", pid, 100)).empty()) {
            break;
        }
        if (offer_up()) {
            test_support::press_in(offer, "Return");
            platform::run_until([&] { return !offer_up(); }, 5000);
        }
        ended = platform::run_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 1000);
    }
    if (root) {
        // The dialog has checked the server again and says why not; nothing
        // was fetched, and the browser goes on.
        EXPECT_FALSE(progress.empty()) << "the update dialog never showed";
        EXPECT_TRUE(platform::run_until(
            [&] { return update.server.count(UpdateServer::kVersionSignaturePath) >= 2; }, 10000));
        // Time for a package request that must not come.
        platform::run_for(500);
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        EXPECT_FALSE(ended);
        EXPECT_EQ(update.server.count(UpdateServer::kPackagePath), 0u);
        EXPECT_TRUE(update.started_with().empty());
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    if (root) {
        return;
    }
    ASSERT_TRUE(ended) << "the browser did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(platform::run_until([&] { return !update.started_with().empty(); }, 10000));
    EXPECT_EQ(update.started_with(), "1\nfullpath=" + std::string(TARNEL_BINARY_DIR) + "/\n");
}

}  // namespace
