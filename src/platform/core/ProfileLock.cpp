#include "platform/core/ProfileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>

#include "platform/core/Files.h"

namespace platform {

namespace {

// The first line of every lock file, so that no other text is taken for a
// holder.
constexpr std::string_view kMagic = "tarnel-profile-lock-1";
// A lock file is a few lines; one larger is not ours.
constexpr std::size_t kMaxText = 8192;

// The value of the line "name=value" at `pos`, which must end in a line
// feed; false otherwise. `pos` moves past the line.
bool take_line(const std::string& text, std::size_t& pos, std::string_view name,
               std::string& value) {
    const std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) {
        return false;
    }
    const std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    // A NUL would end the name where the system reads it.
    if (line.size() <= name.size() || !line.starts_with(name) || line[name.size()] != '=' ||
        line.find('\0') != std::string_view::npos) {
        return false;
    }
    value = std::string(line.substr(name.size() + 1));
    return true;
}

// One line can hold only a text without a line break.
std::string one_line_or_empty(const std::string& text) {
    return text.find_first_of(std::string_view("\n\0", 2)) == std::string::npos ? text
                                                                                : std::string();
}

std::string read_text(int fd) {
    std::string text;
    char buf[1024];
    for (off_t at = 0; text.size() < kMaxText;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

// The folder's lock file, opened; -1 when it cannot be made. A link in its
// place is not followed, so the lock is always the file in the folder.
int open_lock_file(const std::string& folder) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += ProfileLock::kFileName;
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
}

}  // namespace

std::string encode_profile_holder(const ProfileHolder& holder) {
    std::string text(kMagic);
    text += "\nhost=" + one_line_or_empty(holder.host);
    text += "\npid=" + std::to_string(holder.pid);
    text += "\nsocket=" + one_line_or_empty(holder.socket) + "\n";
    return text;
}

bool decode_profile_holder(const std::string& text, ProfileHolder& holder) {
    holder = ProfileHolder();
    if (text.size() > kMaxText || !text.starts_with(std::string(kMagic) + "\n")) {
        return false;
    }
    std::size_t pos = kMagic.size() + 1;
    ProfileHolder read;
    std::string pid;
    if (!take_line(text, pos, "host", read.host) || !take_line(text, pos, "pid", pid) ||
        !take_line(text, pos, "socket", read.socket) || pos != text.size()) {
        return false;
    }
    // Written without a sign or leading zeros.
    if (pid.empty() || pid.size() > 18 || pid[0] == '0' ||
        !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    read.pid = std::stoll(pid);
    if (read.pid <= 0 || read.pid > INT_MAX) {
        return false;
    }
    holder = std::move(read);
    return true;
}

std::string this_host() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return std::string();
    }
    return one_line_or_empty(name);
}

ProfileLock::ProfileLock(std::vector<std::string> folders) {
    // One order for every start, so that two starts that each hold one
    // folder's lock cannot both give up for ever: the one holding the first
    // folder always wins.
    for (std::string& folder : folders) {
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
    }
    folders.erase(std::remove(folders.begin(), folders.end(), std::string()), folders.end());
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    folders_ = std::move(folders);
}

ProfileLock::~ProfileLock() {
    release();
}

ProfileLock::State ProfileLock::acquire(const std::string& socket) {
    release();
    holder_ = ProfileHolder();
    held_folder_.clear();
    // Two names of one folder (a link) must not lock it twice: the second
    // lock would wait for the first.
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (const std::string& folder : folders_) {
        const int fd = open_lock_file(folder);
        if (fd < 0) {
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 ||
            std::find(seen.begin(), seen.end(), std::make_pair(st.st_dev, st.st_ino)) !=
                seen.end()) {
            ::close(fd);
            continue;
        }
        seen.emplace_back(st.st_dev, st.st_ino);
        int result;
        do {
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0 && errno == EWOULDBLOCK) {
            decode_profile_holder(read_text(fd), holder_);
            held_folder_ = folder;
            ::close(fd);
            release();
            return State::kElsewhere;
        }
        if (result != 0) {
            // A file system without locks (a share mounted without them)
            // cannot take part.
            ::close(fd);
            continue;
        }
        fds_.push_back(fd);
    }
    if (fds_.empty()) {
        return State::kNone;
    }
    const std::string text =
        encode_profile_holder({this_host(), static_cast<long long>(::getpid()), socket});
    for (int fd : fds_) {
        // The file keeps its inode: the lock belongs to it, so it is
        // rewritten in place, never replaced. A start that reads it in
        // between finds no holder yet and looks again.
        if (::ftruncate(fd, 0) == 0) {
            write_all(fd, text);
        }
    }
    return State::kHeld;
}

void ProfileLock::release() {
    for (int fd : fds_) {
        ::close(fd);
    }
    fds_.clear();
}

}  // namespace platform
