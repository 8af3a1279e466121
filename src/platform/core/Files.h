#pragma once
// Small file helpers shared by the profile files, the registry store and the
// generated pages.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace platform {

// The whole file, or false when it cannot be read or is not a regular file;
// also false for a file of more than `max_bytes`. errno then says why: the
// open's own error, EISDIR for a folder, EINVAL for anything else that is no
// regular file, EFBIG for a file over the limit.
bool read_file(const std::string& path, std::string& contents,
               std::size_t max_bytes = static_cast<std::size_t>(-1));

// The first `max_bytes` of a regular file, however large it is; `cut` tells
// whether more followed. False as read_file is.
bool read_file_start(const std::string& path, std::size_t max_bytes, std::string& contents,
                     bool& cut);

// Writes all of `data` to `fd`, going on after interrupted and partial
// writes; false when a write fails.
bool write_all(int fd, std::string_view data);
// The same on a socket, without SIGPIPE when the peer has gone.
bool send_all(int fd, std::string_view data);

// Replaces `path` with `contents` atomically: a temporary file beside it is
// written, flushed and renamed over it, and the folder is synced after the
// rename. The folder must exist; on any failure the old file is left whole
// and false is returned, errno saying why. New files get `mode`. A file made
// read-only is not replaced (false, errno EACCES): the write bit that applies
// to this process (owner, group or others) decides, also for the superuser,
// whom the system would let write anything.
bool write_file_atomic(const std::string& path, const std::string& contents, unsigned mode = 0644);

// The file of one of the program's small stores: read at its first use only
// (`loaded` says it was; false and nothing read after that, for a store
// without a file, or a file that cannot be read), and replaced atomically,
// private to the user, in a folder made when missing (true for a store
// without a file, which keeps nothing).
bool read_store_file_once(bool& loaded, const std::string& file, std::size_t max_bytes,
                          std::string& text);
bool write_store_file(const std::string& file, const std::string& text);

// A file as update_file_atomic read it.
struct FileContents {
    bool exists = false;
    std::string bytes;
};

// Replaces `path` with what `edit` makes of its contents, without dropping a
// change another writer makes meanwhile. The file is read, edited and the
// result written beside it as write_file_atomic does; it is renamed over the
// file only if that is still the file that was read, and otherwise `edit`
// runs again on what is there now. Writers of this program in any process
// take turns through a lock on the folder, so between them nothing is lost;
// another program's change is seen unless it lands in the moment between the
// last look and the rename. `edit` returns the new contents, or nothing to
// leave the file as it is. A file larger than `max_bytes`, one that cannot be
// read and a read-only file are never replaced. Returns 0 once the file holds
// the edit (or the edit wanted no change), else the errno value that stopped
// it: EBUSY when other writers kept changing the file.
using FileEdit = std::function<std::optional<std::string>(const FileContents&)>;
int update_file_atomic(const std::string& path, unsigned mode, std::size_t max_bytes,
                       const FileEdit& edit);

// Makes the last change to the names in `folder` (a file renamed or linked
// into it) durable, so that a power cut right after a replacement brings back
// neither the old file nor none. A file system that cannot sync a folder
// keeps its own rules; that is no failure of the write before.
void sync_folder(const std::string& folder);

// Creates `path` holding `contents` unless something already has that name
// (a dangling symbolic link included), so it never replaces a file someone
// put there; the file appears whole or not at all. False when it was not
// created.
bool create_file_exclusive(const std::string& path, const std::string& contents,
                           unsigned mode = 0644);

// Creates a new, empty temporary file beside `path` for writing, named
// "<path>.tmp.<pid>.<n>" so that a later start can tell it from other files
// and whether its writer still runs. Returns the descriptor (write-only,
// close-on-exec) and sets `temp_path`, or returns -1.
int create_temporary_beside(const std::string& path, unsigned mode, std::string& temp_path);

// Deletes the temporary files in `folder` that create_temporary_beside made
// for processes that no longer run (a writer killed before its rename).
// Returns how many were deleted.
int remove_stale_temporaries(const std::string& folder);

// What tells one version of a file from another without reading it. Two
// reads of a path with equal stamps saw the same file, unless it was changed
// within one tick of the clock files are stamped with (see stamp_settled).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t mtime_ns = 0;
    std::int64_t ctime_ns = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` (followed through links), or false.
bool file_stamp(const std::string& path, FileStamp& stamp);

// The clock the kernel stamps files with, in nanoseconds. It moves in ticks
// of a few milliseconds.
std::int64_t file_clock_now();
// True when the stamp's times lie before `now_ns`, a file_clock_now() read
// before the stamp was taken: every later change then gets later times, so
// an equal stamp means an unchanged file. A file changed within the current
// tick may change again without new times.
bool stamp_settled(const FileStamp& stamp, std::int64_t now_ns);

// One entry of a folder listing.
struct FolderEntry {
    enum class Kind {
        File,    // a regular file, also through a symbolic link
        Folder,  // a folder that is not a symbolic link
        Other,   // anything else; a link to a folder too, as following one could loop
    };
    std::string name;
    Kind kind = Kind::Other;
};

// The entries of a folder without "." and "..", in the order the system
// lists them. False when the folder cannot be read.
bool list_folder(const std::string& path, std::vector<FolderEntry>& entries);

bool file_exists(const std::string& path);
bool folder_exists(const std::string& path);
bool delete_file(const std::string& path);
// Gives an existing file these permission bits.
bool set_file_mode(const std::string& path, unsigned mode);

// Whether the write bit that applies to this process (owner, group or others)
// is clear in `st`. Like write_file_atomic, the bit decides also for the
// superuser, whom the system would let write anything.
bool write_bit_clear(const struct stat& st);
// Whether this process may create and replace files in `folder`: it is a
// folder, its write bit is set for us, and its file system takes writes.
bool folder_writable(const std::string& folder);
// Whether only this user can change what `folder` holds: a real folder (not a
// link) that this user owns, which neither group nor others may write to.
bool folder_private(const std::string& folder);

// Creates one folder (the parent must exist). True when it exists afterwards.
bool create_folder(const std::string& path, unsigned mode = 0755);
// Creates a folder with every missing parent.
bool create_folder_path(const std::string& path, unsigned mode = 0755);

// The folder part of a path with its trailing "/", or "" when it has none.
std::string folder_of(const std::string& path);

}  // namespace platform
