#pragma once
// The desktop's file and protocol associations: desktop entries and the
// [Default Applications] of the mimeapps.list files, looked up the way the
// freedesktop rules say and changed in the user's own file only. Every
// lookup reads the files at the moment of use, so a change made a moment
// ago, by this process or another, is seen at once.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Files.h"

namespace platform {

// The freedesktop base folders, as the environment gives them now (with the
// standard defaults for unset or relative values).
struct XdgFolders {
    std::string config_home;
    std::vector<std::string> config_dirs;
    std::string data_home;
    std::vector<std::string> data_dirs;
    // The names of the current desktop, lower case, most specific first.
    std::vector<std::string> desktops;

    static XdgFolders from_environment();
};

// The mimeapps.list files in lookup order: for each folder (config home,
// config dirs, data home's and data dirs' "applications"), the desktop's
// own "<desktop>-mimeapps.list" files first, then "mimeapps.list".
std::vector<std::string> mimeapps_lists(const XdgFolders& folders);

// The file of the desktop entry with this id ("tarnel.desktop"; a "-" may
// stand for a subfolder), from the first applications folder that has one;
// "" when none has.
std::string find_desktop_entry(const std::string& id, const XdgFolders& folders);

// Whether the entry's file describes an application the desktop can start:
// a valid entry, not hidden, whose program exists.
bool desktop_entry_usable(const std::string& file);

// The id of the default application of a MIME type: the first usable entry
// of the first mimeapps.list whose [Default Applications] names one. "" when
// none is named; what the desktop might guess from installed entries then
// does not count.
std::string default_application(const std::string& type, const XdgFolders& folders);

// The Exec line of the type's default application, or nothing.
std::optional<std::string> default_open_command(const std::string& type, const XdgFolders& folders);

// The program an entry's Exec line starts (its first word, unquoted and
// looked up in PATH when it names no folder), or "".
std::string desktop_entry_program(const std::string& file);
// Whether the entry starts this program file (links followed on both sides).
bool desktop_entry_runs(const std::string& file, const std::string& program);

// An Exec value that starts `program` with one address ("%u"): the path as
// it is when it holds no reserved character, else quoted and escaped as
// desktop entries require, so any path (spaces, quotes, "$", "%",
// backslashes) comes back whole. "" for a path no entry can hold (a line
// break or another control character).
std::string exec_line_for(const std::string& program);

struct DesktopEntry {
    std::string name;
    std::string comment;
    std::string exec;  // as exec_line_for gives it
    std::string icon;
    std::string categories;               // "Network;WebBrowser;"
    std::vector<std::string> mime_types;  // written as "a;b;"
};
// The text of an application entry.
std::string desktop_entry_text(const DesktopEntry& entry);

// Sets `id` as the default application of each type in the mimeapps.list
// text: first in [Default Applications] and [Added Associations], and out of
// [Removed Associations]. Earlier names stay behind it. Every other line,
// section and comment is kept byte for byte; each type's key ends up once per
// group, also when a group appears twice. With `defaults_only` (a desktop's
// own list, which may not add associations) only keys already present in
// [Default Applications] change.
std::string edit_mimeapps(const std::string& text, const std::vector<std::string>& types,
                          const std::string& id, bool defaults_only = false);

// Writes a file in place of `path` atomically; when `path` is a symbolic
// link the link stays and its target is replaced. Missing folders of a file
// that does not exist yet are created (mode 0700, as the base folders want).
bool write_file_through_links(const std::string& path, const std::string& contents);
// The same for an edit of the file as it is at the moment of the write (see
// update_file_atomic), so that a change the desktop's own tools make
// meanwhile is kept. 0, or the errno value that stopped the write.
int update_file_through_links(const std::string& path, const FileEdit& edit);

// The MIME type the desktop's database gives files with this extension
// (".htm"), or "" when the database does not know the extension.
std::string mime_type_for_extension(const std::string& extension);
// Reads the database from these folders (each holding a "mime" folder)
// instead of the desktop's own, which an empty list brings back. For tests.
void set_mime_database_folders(const std::vector<std::string>& folders);

// Updates the cache of the applications folder with update-desktop-database
// when that program is installed; false when it is not there or failed.
bool refresh_desktop_database(const std::string& applications_folder);

}  // namespace platform
