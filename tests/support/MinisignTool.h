#pragma once
// Key pairs and signatures made with the minisign tool, the way a release is
// signed, so the browser's own check is tried against the real format.
#include <cstdlib>
#include <fstream>
#include <string>

namespace test_support {

struct MinisignKeys {
    std::string public_file;
    std::string secret_file;
    // The public key as one base64 line, as the settings hold it.
    std::string public_key;
};

// A new key pair without a password in `folder` (a path without blanks or
// quotes), named by `stem`; empty keys when the tool failed.
inline MinisignKeys make_minisign_keys(const std::string& folder, const std::string& stem) {
    MinisignKeys keys{folder + "/" + stem + ".pub", folder + "/" + stem + ".key", ""};
    const std::string command = "minisign -G -f -W -p '" + keys.public_file + "' -s '" +
                                keys.secret_file + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    std::ifstream in(keys.public_file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.rfind("untrusted comment:", 0) != 0) {
            keys.public_key = line;
        }
    }
    return keys;
}

// Signs `file` into `signature_file`, prehashed unless `legacy`, with
// `trusted_comment` (no quotes in it) or, when that is empty, the tool's own.
inline bool minisign_sign(const MinisignKeys& keys, const std::string& file,
                          const std::string& signature_file, bool legacy = false,
                          const std::string& trusted_comment = "") {
    const std::string command =
        std::string("minisign -S ") + (legacy ? "-l " : "") + "-s '" + keys.secret_file + "' -m '" +
        file + "' -x '" + signature_file + "'" +
        (trusted_comment.empty() ? "" : " -t '" + trusted_comment + "'") + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace test_support
