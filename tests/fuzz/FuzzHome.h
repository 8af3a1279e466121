#pragma once
// A private home for a fuzz target: a fresh folder with the HOME, XDG and
// TMPDIR variables pointing into it, made before the first input and removed
// at exit, so that no target reads or writes the user's own files.
#include <string>
#include <string_view>

namespace fuzz {

// The folder (no trailing "/"); made on the first call.
const std::string& home();

// Replaces `path` with `bytes` in one rename, so that a file's new contents
// always come with a new inode and the profile cache never sees the old
// document under the new stamp.
void put_file(const std::string& path, std::string_view bytes);

// Stops the target with a message when an invariant fails; libFuzzer
// reports the input that did it.
[[noreturn]] void fail(const char* what, std::string_view detail = {});

inline void check(bool ok, const char* what, std::string_view detail = {}) {
    if (!ok) {
        fail(what, detail);
    }
}

}  // namespace fuzz
