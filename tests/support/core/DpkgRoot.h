#pragma once
// A throwaway dpkg root, as `dpkg --root` keeps one: a package built here
// with dpkg-deb and installed into it by dpkg itself, so the root's database
// lists its files the way the system's lists an installed package's.
#include <cstdlib>
#include <string>

#include "tests/support/core/TestFiles.h"

namespace test_support {

// Installs a package whose one file is `file` (an absolute path inside the
// root, such as "/usr/bin/tarnel", holding `contents`) into a new dpkg root
// at `root`. False when dpkg-deb or dpkg failed.
inline bool install_into_dpkg_root(const std::string& root, const std::string& file,
                                   const std::string& contents) {
    const std::string work = root + ".package";
    const std::string tree = work + "/tree";
    const std::string folder = file.substr(0, file.rfind('/'));
    const std::string make = "mkdir -p '" + tree + "/DEBIAN' '" + tree + folder + "' '" + root +
                             "/var/lib/dpkg/info' '" + root + "/var/lib/dpkg/updates' && touch '" +
                             root + "/var/lib/dpkg/status'";
    if (std::system(make.c_str()) != 0 ||
        !write_bytes(tree + "/DEBIAN/control",
                     "Package: tarnel-test-owner\nVersion: 1\nArchitecture: all\n"
                     "Maintainer: Tarnel tests <tests@tarnel.example.org>\n"
                     "Description: a file installed by dpkg\n") ||
        !write_bytes(tree + file, contents)) {
        return false;
    }
    // dpkg looks for its helpers (ldconfig) in the system folders, which a
    // user's PATH may lack; --force-not-root lets a developer's run work too.
    const std::string install =
        "dpkg-deb --root-owner-group -b '" + tree + "' '" + work +
        "/test.deb' >/dev/null 2>&1 && " + "env PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg --root='" +
        root + "' --force-not-root --log=/dev/null -i '" + work + "/test.deb' >/dev/null 2>&1";
    return std::system(install.c_str()) == 0;
}

}  // namespace test_support
