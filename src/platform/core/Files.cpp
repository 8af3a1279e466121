#include "platform/core/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// Opens a regular file for reading. O_NONBLOCK keeps a pipe put in the
// file's place from holding the open up; it means nothing for a regular file.
int open_regular(const std::string& path, struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Appends up to `max_bytes` of the file to `contents`; -1 when a read
// fails, else 1 when more followed and 0 when the file ended.
int read_up_to(int fd, std::size_t max_bytes, std::string& contents) {
    char buf[65536];
    while (contents.size() <= max_bytes) {
        // One byte past the limit tells a longer file from one that ends there.
        const std::size_t left = max_bytes - contents.size();
        const std::size_t room = left >= sizeof buf ? sizeof buf : left + 1;
        const ssize_t n = ::read(fd, buf, room);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            return 0;
        }
        contents.append(buf, static_cast<std::size_t>(n));
    }
    return 1;
}

}  // namespace

bool read_file(const std::string& path, std::string& contents, std::size_t max_bytes) {
    contents.clear();
    struct stat st {};
    const int fd = open_regular(path, st);
    if (fd < 0) {
        return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
        ::close(fd);
        errno = EFBIG;
        return false;
    }
    // A file that grew past the limit since fstat is refused as well.
    const int result = read_up_to(fd, max_bytes, contents);
    const int error = result < 0 ? errno : EFBIG;
    ::close(fd);
    if (result != 0) {
        contents.clear();
        errno = error;
        return false;
    }
    return true;
}

bool read_file_start(const std::string& path, std::size_t max_bytes, std::string& contents,
                     bool& cut) {
    contents.clear();
    cut = false;
    struct stat st {};
    const int fd = open_regular(path, st);
    if (fd < 0) {
        return false;
    }
    const int result = read_up_to(fd, max_bytes, contents);
    const int error = errno;
    ::close(fd);
    if (result < 0) {
        contents.clear();
        errno = error;
        return false;
    }
    cut = result > 0;
    contents.resize(std::min(contents.size(), max_bytes));
    return true;
}

namespace {

// Hands all of `data` to `put` (a write(2)-like call), resuming after short
// writes and interruptions.
template <typename Put>
bool put_all(std::string_view data, Put put) {
    std::size_t off = 0;
    // If 4 of 10 bytes are taken, the next call gets the remaining 6 from offset 4. Empty data
    // succeeds without a call to `put`.
    while (off < data.size()) {
        const ssize_t n = put(data.data() + off, data.size() - off);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too; going on without progress could loop forever.
        if (n <= 0) {
            return false;
        }
        off += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool write_all(int fd, std::string_view data) {
    return put_all(data, [fd](const char* p, std::size_t n) { return ::write(fd, p, n); });
}

bool send_all(int fd, std::string_view data) {
    // Without MSG_NOSIGNAL, sending to a peer that has closed the connection would raise SIGPIPE,
    // which ends the process by default. With it, the call fails and this returns false.
    return put_all(data,
                   [fd](const char* p, std::size_t n) { return ::send(fd, p, n, MSG_NOSIGNAL); });
}

namespace {

// Names are both built and recognised by this mark, so leftovers written under another mark would
// no longer be cleaned up.
constexpr std::string_view kTemporaryMark = ".tmp.";

bool in_supplementary_groups(gid_t gid) {
    // The first call only asks for the count, the second fills the list. If the groups grew in
    // between, the second fails and the answer is false.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// The decimal number that fills `text` entirely, or -1.
long long whole_number(std::string_view text) {
    // Eighteen digits always fit a long long, so the sum below cannot overflow.
    if (text.empty() || text.size() > 18) {
        return -1;
    }
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

// The writer's process id of a name made by create_temporary_beside, or -1
// for any other name.
long long temporary_writer(std::string_view name) {
    // "page.html.tmp.4321.7" has the tail "4321.7": process 4321, counter 7. The last mark is the
    // one used, since the target's own name may contain ".tmp." as well.
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0) {
        return -1;
    }
    const std::string_view tail = name.substr(mark + kTemporaryMark.size());
    const std::size_t dot = tail.find('.');
    if (dot == std::string_view::npos || whole_number(tail.substr(dot + 1)) < 0) {
        return -1;
    }
    const long long pid = whole_number(tail.substr(0, dot));
    // kill() gives 0 and negative ids a meaning of their own (process groups), and a larger number
    // would not survive the cast to pid_t.
    return pid > 0 && pid <= INT32_MAX ? pid : -1;
}

bool process_runs(pid_t pid) {
    // A process of another user still counts: it may be writing.
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

std::int64_t nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

int create_temporary_beside(const std::string& path, unsigned mode, std::string& temp_path) {
    // Shared by all threads, so two of them writing the same path get different names.
    static std::atomic<unsigned> counter{0};
    const std::string stem = path + std::string(kTemporaryMark) + std::to_string(::getpid()) + ".";
    // A name left by an earlier process that had the same id is skipped.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = stem + std::to_string(++counter);
        // O_EXCL makes the open fail on a name already taken, even by a symbolic link, instead of
        // writing into what is there.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            // The name is handed out only on success; from here the caller has to close the
            // descriptor and remove or rename the file.
            temp_path = std::move(candidate);
            return fd;
        }
        // Another number would not help against a missing folder or a full disk, so other errors
        // end the search at once.
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

namespace {

// Deletes the temporaries in `folder` whose names begin with `prefix` and
// whose writers no longer run.
int remove_stale(const std::string& folder, std::string_view prefix) {
    // An empty folder means the current one; `base` then stays empty and the names are used as
    // relative paths.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    std::string base = folder;
    if (!base.empty() && base.back() != '/') {
        base += '/';
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        // An empty prefix lets every name through, and temporary_writer alone then decides.
        if (!std::string_view(entry->d_name).starts_with(prefix)) {
            continue;
        }
        const long long pid = temporary_writer(entry->d_name);
        if (pid < 0 || process_runs(static_cast<pid_t>(pid))) {
            continue;
        }
        const std::string path = base + entry->d_name;
        struct stat st {};
        // lstat does not follow links, so only a regular file lying in the folder itself is
        // deleted.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

}  // namespace

int remove_stale_temporaries(const std::string& folder) {
    return remove_stale(folder, {});
}

namespace {

// `contents` in a new temporary file beside `path`, synced and closed, its
// name in `tmp`; false with nothing left behind when any step fails, errno
// saying why.
bool write_temporary_beside(const std::string& path, const std::string& contents, unsigned mode,
                            std::string& tmp) {
    // A writer killed before its rename left its temporary; files outside
    // the folders cleaned at start (the desktop's association list, a saved
    // page) would otherwise gather one for every such kill.
    const std::size_t slash = path.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    remove_stale(path.substr(0, name), path.substr(name) + std::string(kTemporaryMark));
    const int fd = create_temporary_beside(path, mode, tmp);
    if (fd < 0) {
        return false;
    }
    int error = 0;
    if (!write_all(fd, contents) || ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(tmp.c_str());
        errno = error;
        return false;
    }
    return true;
}

// The folder a path lies in, as a name that can be opened.
std::string folder_to_open(const std::string& path) {
    const std::string folder = folder_of(path);
    return folder.empty() ? std::string(".") : folder;
}

// Renames the temporary over `path` and makes the rename durable.
bool rename_into_place(const std::string& tmp, const std::string& path) {
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(tmp.c_str());
        errno = error;
        return false;
    }
    sync_folder(folder_to_open(path));
    return true;
}

// Refuses a read-only file (EACCES) and otherwise gives the mode a new
// file in its place keeps: its own when it exists, else `mode`.
bool replaceable(const std::string& path, unsigned& mode) {
    // Keep the permissions of the file being replaced (the registry store is private).
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (write_bit_clear(st)) {
            errno = EACCES;
            return false;
        }
        mode = st.st_mode & 07777;
    }
    return true;
}

// The writers of this program take turns on a folder while they read,
// edit and replace a file in it. The lock is the kernel's, so it ends with
// a process that is killed; a folder that takes no lock (some network file
// systems) or a turn that does not come within a while lets the writer go
// on without one, as the stamps still catch most changes.
class FolderTurn {
  public:
    explicit FolderTurn(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) {
            return;
        }
        constexpr int kWaitMs = 2000;
        for (int waited = 0; ::flock(fd_, LOCK_EX | LOCK_NB) != 0; ++waited) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= kWaitMs) {
                break;
            }
            ::usleep(1000);
        }
    }
    ~FolderTurn() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;

  private:
    int fd_;
};

// Whether the file at `path` is still the one `read` holds, read under
// `stamp`. An equal stamp proves it only once settled; otherwise the
// bytes are compared.
bool still_as_read(const std::string& path, const FileContents& read, const FileStamp& stamp,
                   bool settled) {
    FileStamp now;
    const bool exists = file_stamp(path, now);
    if (exists != read.exists) {
        return false;
    }
    if (!exists) {
        return errno == ENOENT;
    }
    if (!(now == stamp)) {
        return false;
    }
    if (settled) {
        return true;
    }
    std::string bytes;
    return read_file(path, bytes, read.bytes.size()) && bytes == read.bytes;
}

}  // namespace

bool read_store_file_once(bool& loaded, const std::string& file, std::size_t max_bytes,
                          std::string& text) {
    if (loaded) {
        return false;
    }
    loaded = true;
    return !file.empty() && read_file(file, text, max_bytes);
}

bool write_store_file(const std::string& file, const std::string& text) {
    if (file.empty()) {
        return true;
    }
    // The folder is the program's own; a fresh machine may not have it yet.
    create_folder_path(folder_of(file), 0700);
    return write_file_atomic(file, text, 0600);
}

bool write_file_atomic(const std::string& path, const std::string& contents, unsigned mode) {
    std::string tmp;
    return replaceable(path, mode) && write_temporary_beside(path, contents, mode, tmp) &&
           rename_into_place(tmp, path);
}

int update_file_atomic(const std::string& path, unsigned mode, std::size_t max_bytes,
                       const FileEdit& edit) {
    if (path.empty()) {
        return ENOENT;
    }
    FolderTurn turn(folder_to_open(path));
    // Each round is lost only to a writer that replaced the file meanwhile,
    // so this many rounds pass only while others keep writing.
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        // The clock is read before the stamp, so that a change made after
        // the stamp was taken always gets a later time (see stamp_settled).
        const std::int64_t now = file_clock_now();
        FileStamp stamp;
        FileContents current;
        current.exists = file_stamp(path, stamp);
        if (!current.exists && errno != ENOENT) {
            return errno;
        }
        if (current.exists && !read_file(path, current.bytes, max_bytes)) {
            return errno != 0 ? errno : EIO;
        }
        const bool settled = current.exists && stamp_settled(stamp, now);
        const std::optional<std::string> next = edit(current);
        if (!next || (current.exists && *next == current.bytes)) {
            return 0;
        }
        unsigned file_mode = mode;
        std::string tmp;
        if (!replaceable(path, file_mode) || !write_temporary_beside(path, *next, file_mode, tmp)) {
            return errno != 0 ? errno : EIO;
        }
        if (!still_as_read(path, current, stamp, settled)) {
            ::unlink(tmp.c_str());
            continue;
        }
        return rename_into_place(tmp, path) ? 0 : (errno != 0 ? errno : EIO);
    }
    return EBUSY;
}

void sync_folder(const std::string& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool create_file_exclusive(const std::string& path, const std::string& contents, unsigned mode) {
    std::string tmp;
    if (!write_temporary_beside(path, contents, mode, tmp)) {
        return false;
    }
    // link() never replaces what has the name already, whatever it is.
    const bool ok = ::link(tmp.c_str(), path.c_str()) == 0;
    const int error = errno;
    ::unlink(tmp.c_str());
    if (ok) {
        sync_folder(folder_to_open(path));
    }
    errno = ok ? 0 : error;
    return ok;
}

bool list_folder(const std::string& path, std::vector<FolderEntry>& entries) {
    entries.clear();
    DIR* dir = path.empty() ? nullptr : ::opendir(path.c_str());
    if (!dir) {
        return false;
    }
    // Names are looked up relative to the open folder, so a rename of its path meanwhile does no
    // harm. The descriptor belongs to `dir` and is closed with it.
    const int fd = ::dirfd(dir);
    while (const struct dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        FolderEntry entry{std::string(name), FolderEntry::Kind::Other};
        struct stat own {};
        struct stat target {};
        // A link to a regular file counts as a file. A link to a folder, a broken link and an
        // entry that cannot be examined stay in the list as Other.
        if (::fstatat(fd, e->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(own.st_mode)) {
                entry.kind = FolderEntry::Kind::Folder;
            } else if (S_ISREG(own.st_mode) ||
                       (S_ISLNK(own.st_mode) && ::fstatat(fd, e->d_name, &target, 0) == 0 &&
                        S_ISREG(target.st_mode))) {
                entry.kind = FolderEntry::Kind::File;
            }
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return true;
}

bool file_stamp(const std::string& path, FileStamp& stamp) {
    struct stat st {};
    // Links are followed, so the stamp describes the target and not the link.
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtime_ns = nanoseconds(st.st_mtim);
    stamp.ctime_ns = nanoseconds(st.st_ctim);
    return true;
}

std::int64_t file_clock_now() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now);
}

bool stamp_settled(const FileStamp& stamp, std::int64_t now_ns) {
    // A file stamped in the current clock step could change again and keep the same stamp, so
    // equal times are not settled: stamp 100 at time 100 gives false, at 101 true. The change time
    // counts as well, since a program can set the modification time back.
    return std::max(stamp.mtime_ns, stamp.ctime_ns) < now_ns;
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folder_exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool delete_file(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool set_file_mode(const std::string& path, unsigned mode) {
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool write_bit_clear(const struct stat& st) {
    // As in the system's own check, just one class of bits applies, the owner's before the group's
    // before the others'. With mode 0466 the owner is refused although everyone else may write.
    // Only the bits are read, so the answer is the same for root.
    if (st.st_uid == ::geteuid()) {
        return (st.st_mode & S_IWUSR) == 0;
    }
    if (st.st_gid == ::getegid() || in_supplementary_groups(st.st_gid)) {
        return (st.st_mode & S_IWGRP) == 0;
    }
    return (st.st_mode & S_IWOTH) == 0;
}

bool folder_writable(const std::string& folder) {
    struct stat st {};
    // access() also answers for a read-only mount, which the bits do not show.
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !write_bit_clear(st) &&
           ::access(folder.c_str(), W_OK) == 0;
}

bool folder_private(const std::string& folder) {
    struct stat st {};
    // lstat refuses a symbolic link even when it leads to a folder of ours. Mode 0755 passes, 0775
    // does not.
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool create_folder(const std::string& path, unsigned mode) {
    if (path.empty()) {
        return false;
    }
    if (::mkdir(path.c_str(), mode) == 0) {
        return true;
    }
    // Another process may have made the folder first, which is fine; a file of that name is not.
    return errno == EEXIST && folder_exists(path);
}

bool create_folder_path(const std::string& path, unsigned mode) {
    if (path.empty()) {
        return false;
    }
    // Starting at 1 keeps a leading '/' from giving an empty part. "/a/b" is handled as "/a" and
    // then "/a/b", parents before children as mkdir needs. Folders made before a failure stay.
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string part = path.substr(0, pos);
            if (!folder_exists(part) && !create_folder(part, mode)) {
                return false;
            }
        }
    }
    return true;
}

std::string folder_of(const std::string& path) {
    auto slash = path.rfind('/');
    // The slash is kept: "/a/b.txt" gives "/a/" and "/b" gives "/". A name without a slash gives
    // an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace platform
