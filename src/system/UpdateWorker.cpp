#include "system/UpdateWorker.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>

#include "common/CAppShared.h"
#include "common/FrameMessages.h"
#include "common/Settings.h"
#include "platform/core/Files.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Process.h"
#include "platform/services/Http.h"
#include "resources/Texts.h"
#include "system/CCallback.h"
#include "system/CUpdateDialog.h"
#include "system/UpdateCheck.h"

namespace {

constexpr const char* kPackageParameter = "fullpath=";

// The bar is moved at most this often: every move is a synchronous message
// to the interface thread, and libcurl reports every few kilobytes.
constexpr auto kBarInterval = std::chrono::milliseconds(50);

void Report(CUpdateDialog* pDlg, const char* text) {
    pDlg->m_strInfo = text;
    platform::send_message(pDlg, WM_UPDATE_PROGRESS, kUpdateInfoOnly, 0);
}

void Finish(CUpdateDialog* pDlg, const char* text) {
    pDlg->m_strInfo = text;
    pDlg->m_strButton = resources::text::kOk;
    platform::send_message(pDlg, WM_UPDATE_PROGRESS, kUpdateInfoAndButton, 0);
}

// Timers belong to the interface thread.
void CloseSoon(CUpdateDialog* pDlg) {
    platform::send_call([pDlg] {
        platform::set_timer(pDlg, CUpdateDialog::kCloseTimer, CUpdateDialog::kCloseDelayMs);
    });
}

unsigned long Clamped(std::int64_t n) {
    return static_cast<unsigned long>(std::clamp<std::int64_t>(n, 0, INT_MAX));
}

// libcurl's progress reports as the callback's. Every report asks whether to
// go on; when `movesBar`, the counts reach the bar, the first one and then
// one per interval and the last.
platform::HttpProgress ReportTo(CCallback& callback, bool movesBar) {
    return [&callback, movesBar, begun = false, last = std::chrono::steady_clock::time_point{}](
               std::int64_t received, std::int64_t total) mutable {
        unsigned long status = CCallback::kBindStatusWaiting;
        const auto now = std::chrono::steady_clock::now();
        if (movesBar && (received > 0 || total > 0) &&
            (!begun || received == total || now - last >= kBarInterval)) {
            status = begun ? CCallback::BINDSTATUS_DOWNLOADINGDATA
                           : CCallback::BINDSTATUS_BEGINDOWNLOADDATA;
            begun = true;
            last = now;
        }
        return callback.OnProgress(Clamped(received), Clamped(total), status, "") ==
               CCallback::S_OK;
    };
}

// Downloads the package and its signature and checks one against the
// other: the key's signature over these bytes, for this product's package
// of the version the signed version file named. A package that fails any
// step is deleted, so nothing unverified stays behind; one that passes is
// made executable for this user alone.
bool DownloadVerifiedPackage(const std::string& url, const std::string& package, int version,
                             CCallback& callback) {
    const std::string signature = package + kUpdateSignatureSuffix;
    bool ok =
        platform::http_download(url, package, UpdateHttpOptions(true), ReportTo(callback, true));
    std::string signatureText;
    // The signature is small: its download can be stopped but leaves the
    // bar where the package put it.
    ok = ok &&
         platform::http_download(url + kUpdateSignatureSuffix, signature, UpdateHttpOptions(false),
                                 ReportTo(callback, false)) &&
         platform::read_file(signature, signatureText);
    platform::delete_file(signature);
    ok = ok && VerifyReleaseFile(package, signatureText, kUpdatePackageFile, version);
    ok = ok && platform::set_file_mode(package, 0700);
    if (!ok) {
        platform::delete_file(package);
    }
    return ok;
}

}  // namespace

unsigned long UpdateWorker(CUpdateDialog* pDlg) {
    CCallback callback;
    callback.m_pDlg = pDlg;

    const UpdateCheckResult found =
        CheckServer(ReportTo(callback, true), ReportTo(callback, false));
    switch (found.finding) {
        case UpdateFinding::NoKey:
        case UpdateFinding::BadKey:
            // Nothing was fetched. Like the answer below, the reason waits
            // for "确定": it is what the person asked to learn.
            Finish(pDlg, found.finding == UpdateFinding::NoKey ? resources::text::kUpdateNoKey
                                                               : resources::text::kUpdateBadKey);
            return 0;
        case UpdateFinding::CheckFailed:
            Finish(pDlg, resources::text::kUpdateCheckFailed);
            CloseSoon(pDlg);
            return 0;
        case UpdateFinding::UpToDate:
            // No timer: the dialog waits for "确定".
            Finish(pDlg, resources::text::kUpToDate);
            return 0;
        case UpdateFinding::Newer:
            break;
    }
    Report(pDlg, resources::text::kNewerVersionFound);
    if (const char* why = WhyNotUpdatedHere(GetInstallKind())) {
        // A newer version exists, but nothing is downloaded or started here.
        Finish(pDlg, why);
        return 0;
    }
    Report(pDlg, resources::text::kUpdating);

    const std::string base = settings::read_setting(settings::Setting::UpdateBaseUrl);
    const std::string package = UpdateFolder() + kUpdatePackageFile;
    platform::delete_file(package);
    if (pDlg->m_bStop) {
        CloseSoon(pDlg);
        return 0;
    }
    if (!DownloadVerifiedPackage(base + kUpdatePackageFile, package, found.version, callback)) {
        Finish(pDlg, resources::text::kUpdateDownloadFailed);
        CloseSoon(pDlg);
        return 0;
    }

    platform::send_call([pDlg] { pDlg->show_window(false); });
    // One argument, the program's folder with its trailing "/", as it is:
    // no shell reads it, so spaces need no quotes.
    platform::spawn_program(package, {package, kPackageParameter + App().m_strProgramFolder});
    // The package replaces the program, so the browser goes whether or not
    // the start succeeded.
    if (App().m_pMainWnd) {
        platform::post_message(App().m_pMainWnd, WM_CLOSE, 1, 0);
    }
    CloseSoon(pDlg);
    return 0;
}
