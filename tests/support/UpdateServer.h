#pragma once
// A loopback update server for the update tests: a newer version file, a
// package that writes the arguments it was started with into a file, and
// its signature by a release key made here with the minisign tool. The
// registry store's settings point the browser at it, trust that key and
// give every download a time-out of one second.
#include <string>

#include "app/CCorvaneApp.h"
#include "common/Settings.h"
#include "platform/core/Files.h"
#include "platform/core/RegistryStore.h"
#include "system/UpdateCheck.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MinisignTool.h"
#include "tests/support/core/TestFiles.h"

namespace test_support {

class UpdateServer {
  public:
    static constexpr const char* kVersionPath = "/update/setting.inf";
    static constexpr const char* kPackagePath = "/update/TarnelUpdate.exe";
    static constexpr const char* kSignaturePath = "/update/TarnelUpdate.exe.minisig";

    // Makes the keys, the package and its signatures: the package's own
    // ("good"), one over other bytes ("tampered") and one by another key
    // ("other"). False when something is missing (the minisign tool).
    bool start() {
        folder = make_test_folder("update-server");
        if (server.port() == 0 || folder.empty()) {
            return false;
        }
        keys = make_minisign_keys(folder, "release");
        MinisignKeys other = make_minisign_keys(folder, "other");
        args_file = folder + "/args";
        package = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + args_file + "'\n";
        write_bytes(folder + "/good", package);
        write_bytes(folder + "/tampered", package + "rm -rf \"$HOME\"\n");
        return !keys.public_key.empty() && !other.public_key.empty() &&
               minisign_sign(keys, folder + "/good", folder + "/good.sig") &&
               minisign_sign(keys, folder + "/tampered", folder + "/tampered.sig") &&
               minisign_sign(other, folder + "/good", folder + "/other.sig");
    }

    // The newer signed package, installed version 9, and settings that
    // trust the release key; the package has not run.
    void arrange() {
        platform::delete_file(args_file);
        set(settings::Setting::UpdateBaseUrl, server.url("/update/"));
        set(settings::Setting::UpdatePublicKey, keys.public_key);
        set(settings::Setting::UpdateConnectTimeout, "1");
        set(settings::Setting::UpdateCheckTimeout, "1");
        set(settings::Setting::UpdateDownloadTimeout, "1");
        SetInstalledVersion("9");
        server.set(kVersionPath, bytes("[Update]\nVersion=12\n"));
        server.set(kPackagePath, bytes(package));
        server.set(kSignaturePath, bytes(signature("good")));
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

    std::string signature(const std::string& name) const {
        return read_bytes(folder + "/" + name + ".sig");
    }
    // What the package wrote: the number of its arguments, then each on a
    // line; "" while it has not run.
    std::string started_with() const { return read_bytes(args_file); }

    LoopbackServer server;
    std::string folder;
    std::string args_file;
    std::string package;
    MinisignKeys keys;
};

// Makes `folder` the program's folder, the one the package is told about
// and whose write bit decides whether updates are offered, while alive.
class ScopedProgramFolder {
  public:
    explicit ScopedProgramFolder(const std::string& folder)
        : saved_(theApp.m_strProgramFolder), ok_(platform::create_folder(folder)) {
        theApp.m_strProgramFolder = folder;
    }
    ~ScopedProgramFolder() { theApp.m_strProgramFolder = saved_; }
    ScopedProgramFolder(const ScopedProgramFolder&) = delete;
    ScopedProgramFolder& operator=(const ScopedProgramFolder&) = delete;
    bool ok() const { return ok_; }

  private:
    std::string saved_;
    bool ok_;
};

}  // namespace test_support
