#pragma once
// A loopback update server for the update tests, over TLS with a test
// certificate and its CA (or plain http, which loopback may use): a newer
// version file, a package that writes the arguments it was started with into
// a file, and their signatures by a release key made here with the minisign
// tool, signed the way a release is, by scripts/sign-release.sh. The
// registry store's settings point the browser at it, trust that key and CA
// and give every download a time-out of one second.
#include <memory>
#include <string>

#include "app/CCorvaneApp.h"
#include "common/Settings.h"
#include "platform/core/Files.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/Text.h"
#include "system/UpdateCheck.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MinisignTool.h"
#include "tests/support/TlsServer.h"
#include "tests/support/core/TestFiles.h"

namespace test_support {

class UpdateServer {
  public:
    static constexpr const char* kVersionPath = "/update/setting.inf";
    static constexpr const char* kVersionSignaturePath = "/update/setting.inf.minisig";
    static constexpr const char* kPackagePath = "/update/TarnelUpdate.exe";
    static constexpr const char* kSignaturePath = "/update/TarnelUpdate.exe.minisig";
    // The release arrange() publishes, newer than the installed 9.
    static constexpr int kVersion = 12;
    // GIO's TLS hands each handshake to a thread of GLib's own pool, whose
    // locks are futexes ThreadSanitizer cannot see, so under it everything
    // about the connection reads as a race of GLib's. There the server
    // speaks plain http on loopback, which the update also accepts; the
    // other builds run the same tests over TLS.
#if defined(__SANITIZE_THREAD__)
    static constexpr bool kTls = false;
#else
    static constexpr bool kTls = true;
#endif

    // Makes the keys, the package and its signatures: the release's
    // ("good"), one over other bytes ("tampered") and one by another key
    // ("other"), each with the release's trusted comment. With `tls` the
    // server speaks https only. False when something is missing (the
    // minisign tool, the certificate).
    bool start(bool tls = kTls) {
        folder = make_test_folder("update-server");
        if (server.port() == 0 || folder.empty()) {
            return false;
        }
        // Copies of what the tests read later, in the test's own root: a
        // test that runs as an ordinary user may not reach the source tree.
        ca_file = folder + "/test-ca.crt";
        script = folder + "/sign-release.sh";
        if (!write_bytes(ca_file, data_file("tls/test-ca.crt")) ||
            !write_bytes(script,
                         read_bytes(std::string(TARNEL_SOURCE_DIR) + "/scripts/sign-release.sh"))) {
            return false;
        }
        if (tls) {
            https = std::make_unique<TlsServer>(std::string(TARNEL_TEST_DATA) + "/tls/loopback.crt",
                                                std::string(TARNEL_TEST_DATA) + "/tls/loopback.key",
                                                server.port());
            if (https->port() == 0) {
                return false;
            }
        }
        keys = make_minisign_keys(folder, "release");
        other_keys = make_minisign_keys(folder, "other");
        args_file = folder + "/args";
        package = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + args_file + "'\n";
        const std::string comment = release_comment(kVersion, kUpdatePackageFile);
        return !keys.public_key.empty() && !other_keys.public_key.empty() &&
               !(good = sign(package, comment)).empty() &&
               !(tampered = sign(package + "rm -rf \"$HOME\"\n", comment)).empty() &&
               !(other = sign(package, comment, true)).empty();
    }

    // The newer signed release, installed version 9, and settings that
    // trust the release key and the test CA; the package has not run.
    void arrange() {
        platform::delete_file(args_file);
        set(settings::Setting::UpdateBaseUrl, url("/update/"));
        set(settings::Setting::UpdatePublicKey, keys.public_key);
        set(settings::Setting::UpdateCaFile, ca_file);
        set(settings::Setting::UpdateConnectTimeout, "1");
        set(settings::Setting::UpdateCheckTimeout, "1");
        set(settings::Setting::UpdateDownloadTimeout, "1");
        SetInstalledVersion("9");
        publish_release(kVersion);
    }

    // A whole release of `version`, signed by the release script: the
    // version file, the package and both signatures. False when the script
    // failed.
    bool publish_release(int version) {
        const std::string release = folder + "/release-" + platform::format_int(version);
        platform::create_folder(release);
        write_bytes(release + "/" + kUpdatePackageFile, package);
        const std::string command = "bash '" + script + "' '" + keys.secret_file + "' " +
                                    platform::format_int(version) + " '" + release +
                                    "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            return false;
        }
        server.set(kVersionPath, bytes(read_bytes(release + "/setting.inf")));
        server.set(kVersionSignaturePath, bytes(read_bytes(release + "/setting.inf.minisig")));
        server.set(kPackagePath, bytes(package));
        server.set(kSignaturePath,
                   bytes(read_bytes(release + "/" + kUpdatePackageFile + ".minisig")));
        return true;
    }

    // Serves `text` as the version file, signed by the release key with
    // `comment` (by default the comment a release gives a version file of
    // `version`).
    void publish_version_file(const std::string& text, int version) {
        server.set(kVersionPath, bytes(text));
        server.set(kVersionSignaturePath,
                   bytes(sign(text, release_comment(version, kUpdateVersionFile))));
    }

    // "tarnel update version=N file=NAME", as a release signs its files.
    static std::string release_comment(int version, const std::string& file) {
        return std::string(kReleaseProduct) + " update version=" + platform::format_int(version) +
               " file=" + file;
    }

    // A signature of `bytes` by the release key (or the other key), with
    // `comment` as its trusted comment (the tool's own when empty); "" when
    // the tool failed.
    std::string sign(const std::string& bytes, const std::string& comment, bool other_key = false) {
        const std::string file = folder + "/signed-" + platform::format_int(++signed_);
        if (!write_bytes(file, bytes) ||
            !minisign_sign(other_key ? other_keys : keys, file, file + ".sig", false, comment)) {
            return std::string();
        }
        return read_bytes(file + ".sig");
    }

    static void set(settings::Setting s, const std::string& value) {
        platform::RegistryStore::user().set_value(settings::kSettingsKey, settings::setting_name(s),
                                                  value);
    }

    static HttpReply bytes(const std::string& body) {
        HttpReply r;
        r.headers.emplace_back("Content-Type", "application/octet-stream");
        r.body = body;
        return r;
    }

    // The package's signatures made at the start: "good", "tampered",
    // "other".
    std::string signature(const std::string& name) const {
        return name == "good" ? good : name == "tampered" ? tampered : other;
    }
    // What the package wrote: the number of its arguments, then each on a
    // line; "" while it has not run.
    std::string started_with() const {
        return read_bytes(args_file);
    }

    // The server's address of `path`: https when it speaks TLS.
    std::string url(const std::string& path) const {
        return https ? https->url(path) : server.url(path);
    }
    // The same server under another name of this machine: another host.
    std::string url_on(const std::string& host, const std::string& path) const {
        return std::string(https ? "https://" : "http://") + host + ":" +
               platform::format_int(https ? https->port() : server.port()) + path;
    }

    // The plain server first: the TLS relay in front of it must end before it.
    LoopbackServer server;
    std::unique_ptr<TlsServer> https;
    std::string folder;
    std::string ca_file;
    std::string script;
    std::string args_file;
    std::string package;
    MinisignKeys keys;
    MinisignKeys other_keys;
    std::string good, tampered, other;

  private:
    int signed_ = 0;
};

// Makes `folder` the program's folder, the one the package is told about
// and whose write bit decides whether updates are started, while alive;
// with `name`, that is the program's name in it too.
class ScopedProgramFolder {
  public:
    explicit ScopedProgramFolder(const std::string& folder, const std::string& name = "")
        : saved_(theApp.m_strProgramFolder),
          saved_name_(theApp.m_strProgramName),
          ok_(platform::create_folder(folder) || platform::folder_exists(folder)) {
        theApp.m_strProgramFolder = folder;
        if (!name.empty()) {
            theApp.m_strProgramName = name;
        }
    }
    ~ScopedProgramFolder() {
        theApp.m_strProgramFolder = saved_;
        theApp.m_strProgramName = saved_name_;
    }
    ScopedProgramFolder(const ScopedProgramFolder&) = delete;
    ScopedProgramFolder& operator=(const ScopedProgramFolder&) = delete;
    bool ok() const { return ok_; }

  private:
    std::string saved_;
    std::string saved_name_;
    bool ok_;
};

}  // namespace test_support
