/*
 * Finds which application opens a type, and writes the desktop entries and mimeapps.list lines
 * that make a program the default. Lookups walk the lists in order of precedence, turn each id
 * into a desktop file and skip those that cannot be started. Changes to a list go through
 * ListEditor, which works on text lines so that comments, order and line ends outside the edited
 * keys survive. The edited text is separate from the writing, which follows symbolic links to the
 * real file first. XdgFolders carries the folders and desktop names, so lookups need not read
 * those variables again.
 */
#include "platform/services/MimeApps.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <glib.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/Text.h"

namespace platform {

namespace {

constexpr const char* kDefaultGroup = "Default Applications";
constexpr const char* kAddedGroup = "Added Associations";
constexpr const char* kRemovedGroup = "Removed Associations";
constexpr const char* kEntryGroup = "Desktop Entry";

struct KeyFileDeleter {
    void operator()(GKeyFile* k) const { g_key_file_free(k); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// Null for a missing file and for a damaged one alike; default_application then goes on as if the
// list were not there.
KeyFile load_key_file(const std::string& file) {
    KeyFile k(g_key_file_new());
    if (!g_key_file_load_from_file(k.get(), file.c_str(), G_KEY_FILE_NONE, nullptr)) {
        return nullptr;
    }
    return k;
}

// A lone "/" is kept: "/usr/share//" becomes "/usr/share", while "/" stays as it is.
std::string without_trailing_slashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// The absolute entries of a colon-separated list, or the defaults when it
// has none (the base-directory rules ignore relative ones).
std::vector<std::string> folder_list(const char* variable, const char* defaults) {
    const char* value = std::getenv(variable);
    std::vector<std::string> folders;
    // The defaults are a second text for the same loop, reached only when the variable gave no
    // absolute folder. A value of "share:/opt/share" gives just "/opt/share", while "share" alone
    // falls through to the defaults.
    for (const char* text : {value ? value : "", defaults}) {
        std::string_view rest = text;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view part = rest.substr(0, colon);
            if (!part.empty() && part.front() == '/') {
                folders.push_back(without_trailing_slashes(std::string(part)));
            }
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
        if (!folders.empty()) {
            break;
        }
    }
    return folders;
}

std::vector<std::string> application_folders(const XdgFolders& f) {
    // The user's own folder comes first, so an entry there hides one of the same id in the
    // system's folders.
    std::vector<std::string> folders{f.data_home + "/applications"};
    for (const std::string& d : f.data_dirs) {
        folders.push_back(d + "/applications");
    }
    return folders;
}

bool regular_file(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts, and one that leads nowhere
    // does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An id names a file inside an applications folder, never one outside it.
bool plausible_id(const std::string& id) {
    // ".desktop" is 8 characters long, so a longer id has at least one character before it;
    // find_desktop_entry relies on that length when it works out where the stem ends.
    return ends_with(id, ".desktop") && id.size() > 8 && id.front() != '.' &&
           id.find('/') == std::string::npos;
}

// The semicolon-separated names of a list value, empty ones left out.
std::vector<std::string> split_list(std::string_view value) {
    std::vector<std::string> items;
    while (!value.empty()) {
        // Without a semicolon `semi` is npos and substr takes the whole rest, so the last name
        // needs no closing one: "a.desktop; ;b.desktop" gives two names.
        const std::size_t semi = value.find(';');
        std::string item = trim_blanks(value.substr(0, semi));
        if (!item.empty()) {
            items.push_back(std::move(item));
        }
        value = semi == std::string_view::npos ? std::string_view() : value.substr(semi + 1);
    }
    return items;
}

std::string join_list(const std::vector<std::string>& items) {
    std::string value;
    for (const std::string& item : items) {
        value += item;
        // Each name gets its semicolon, the last one too: two names give "a.desktop;b.desktop;".
        value += ';';
    }
    return value;
}

std::string canonical(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// --- The line editor of mimeapps.list ---------------------------------------

struct Line {
    std::string text;  // without its line end
    std::string end;   // "\n", "\r\n" or "" for a last line without one
};

// Loses nothing: joining each text and end again gives the input byte for byte, which
// ListEditor::text() depends on. "a\r\nb" becomes "a" with "\r\n" and "b" with an empty end.
std::vector<Line> split_lines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            lines.push_back({text.substr(pos), ""});
            break;
        }
        std::size_t end = nl;
        // For an empty line `end` equals `pos`, and the character before it belongs to the
        // previous line, so it is not looked at.
        if (end > pos && text[end - 1] == '\r') {
            --end;
        }
        lines.push_back({text.substr(pos, end - pos), text.substr(end, nl + 1 - end)});
        pos = nl + 1;
    }
    return lines;
}

// The group a header line opens, or nothing for other lines.
std::optional<std::string> group_of(const std::string& line) {
    const std::string t = trim_blanks(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        // Only the outer brackets go, so "[Default Applications]" gives "Default Applications"
        // with its inner blank kept.
        return t.substr(1, t.size() - 2);
    }
    return std::nullopt;
}

// The key of a "key=value" line (comments and blank lines have none).
std::optional<std::string> key_of(const std::string& line) {
    const std::string t = trim_blanks(line);
    if (t.empty() || t.front() == '#') {
        return std::nullopt;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) {
        return std::nullopt;
    }
    return trim_blanks(std::string_view(t).substr(0, eq));
}

std::string value_of(const std::string& line) {
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : trim_blanks(line.substr(eq + 1));
}

// Holds a list file as lines and changes single keys in place. Several edits may follow one
// another, each searching the lines afresh, and text() gives the result.
class ListEditor {
  public:
    explicit ListEditor(const std::string& text) : lines_(split_lines(text)) {
        // New lines follow the file's own line ends.
        newline_ = (!lines_.empty() && lines_.front().end == "\r\n") ? "\r\n" : "\n";
    }

    // Gives the key of `type` in the `group` sections the value that
    // `change` makes of the names it holds there now (those of every such
    // section, in file order); an empty value removes the key. The key is
    // left once: where it was first, else added to the first such section
    // (after its last entry), else to a new section at the end.
    template <typename Change>
    void edit(const std::string& group, const std::string& type, Change change,
              bool only_existing) {
        // `hits` are the lines that hold the key, `names` their values joined in file order, and
        // `insert_at` the place for a new line should there be no hit.
        std::vector<std::size_t> hits;
        std::vector<std::string> names;
        std::optional<std::size_t> insert_at;
        bool in_group = false;
        bool in_first = false;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (auto g = group_of(lines_[i].text)) {
                in_group = *g == group;
                // True only for the first section of this name: once `insert_at` is set, a
                // repeated section still gives hits but no longer moves the insertion point.
                in_first = in_group && !insert_at;
                if (in_first) {
                    insert_at = i + 1;
                }
                continue;
            }
            const auto key = in_group ? key_of(lines_[i].text) : std::nullopt;
            if (!key) {
                continue;
            }
            if (in_first) {
                // Moves on only past key lines, so comments and blank lines that trail the section
                // stay below a new entry.
                insert_at = i + 1;
            }
            // Media types do not depend on case, so "Text/HTML" is found for "text/html"; the line
            // is then written anew in the spelling of `type`.
            if (iequals_ascii(*key, type)) {
                hits.push_back(i);
                for (std::string& n : split_list(value_of(lines_[i].text))) {
                    names.push_back(std::move(n));
                }
            }
        }
        // Comes before `change` is called, so a file without the key keeps its text exactly.
        if (hits.empty() && only_existing) {
            return;
        }
        const std::vector<std::string> value = change(names);
        // Later copies go first, so the earlier indexes stay valid.
        for (std::size_t h = hits.size(); h-- > 1;) {
            // With three hits `h` takes the values 2 and 1 here and then the loop stops: hits[0]
            // is left for the replacement below. With none or one, nothing is erased.
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(hits[h]));
        }
        const std::string line = type + "=" + join_list(value);
        if (!hits.empty()) {
            if (value.empty()) {
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(hits[0]));
            } else {
                // Only the text is replaced; the line keeps its own end, even an empty one at the
                // end of the file.
                lines_[hits[0]].text = line;
            }
        } else if (!value.empty() && insert_at) {
            insert(*insert_at, line);
        } else if (!value.empty()) {
            // A blank line parts the new section from what comes before.
            if (!lines_.empty() && !trim_blanks(lines_.back().text).empty()) {
                insert(lines_.size(), "");
            }
            insert(lines_.size(), "[" + group + "]");
            insert(lines_.size(), line);
        }
    }

    std::string text() const {
        std::string out;
        for (const Line& l : lines_) {
            out += l.text;
            out += l.end;
        }
        return out;
    }

  private:
    void insert(std::size_t at, const std::string& line) {
        // The line before may have been the file's last, without a line end.
        if (at > 0 && lines_[at - 1].end.empty()) {
            lines_[at - 1].end = newline_;
        }
        // The new line always gets a line end, so a file that had none after its last line has one
        // once something is added there.
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{line, newline_});
    }

    std::vector<Line> lines_;
    std::string newline_;
};

}  // namespace

XdgFolders XdgFolders::from_environment() {
    XdgFolders f;
    f.config_home = without_trailing_slashes(platform::config_home());
    f.config_dirs = folder_list("XDG_CONFIG_DIRS", "/etc/xdg");
    f.data_home = without_trailing_slashes(platform::data_home());
    f.data_dirs = folder_list("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    std::string_view rest = desktop ? desktop : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        std::string name = ascii_lower(trim_blanks(rest.substr(0, colon)));
        // The name becomes part of a file name in mimeapps_lists, so one with a slash is dropped.
        // "ubuntu:GNOME" gives "ubuntu" and "gnome", in that order.
        if (!name.empty() && name.find('/') == std::string::npos) {
            f.desktops.push_back(std::move(name));
        }
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return f;
}

// The order is the precedence that default_application relies on: configuration folders before
// application folders, the user's before the system's, and in each folder the desktop's own list
// before the general one. For the desktop "gnome" a folder gives "gnome-mimeapps.list", then
// "mimeapps.list".
std::vector<std::string> mimeapps_lists(const XdgFolders& f) {
    std::vector<std::string> folders{f.config_home};
    folders.insert(folders.end(), f.config_dirs.begin(), f.config_dirs.end());
    for (const std::string& apps : application_folders(f)) {
        folders.push_back(apps);
    }
    std::vector<std::string> lists;
    for (const std::string& folder : folders) {
        for (const std::string& desktop : f.desktops) {
            lists.push_back(folder + "/" + desktop + "-mimeapps.list");
        }
        lists.push_back(folder + "/mimeapps.list");
    }
    return lists;
}

std::string find_desktop_entry(const std::string& id, const XdgFolders& f) {
    if (!plausible_id(id)) {
        return {};
    }
    // "vendor-app.desktop" may lie as vendor/app.desktop: try the id as it
    // is, then with its dashes taken as folders from the left.
    std::vector<std::string> relative{id};
    std::string path = id;
    const std::size_t stem_end = id.size() - 8;
    // `path` keeps its earlier changes, so the dashes turn into folders one after another:
    // "a-b-c.desktop" is tried as it is, then as "a/b-c.desktop", then as "a/b/c.desktop".
    for (std::size_t i = 0; i < stem_end; ++i) {
        if (path[i] == '-') {
            path[i] = '/';
            relative.push_back(path);
        }
    }
    // Folders are the outer loop, so any form of the id in an earlier folder wins over the plain
    // form in a later one.
    for (const std::string& apps : application_folders(f)) {
        for (const std::string& r : relative) {
            if (regular_file(apps + "/" + r)) {
                return apps + "/" + r;
            }
        }
    }
    return {};
}

bool desktop_entry_usable(const std::string& file) {
    // GIO's own loader decides, so an entry counts exactly when the desktop's
    // launcher would start it (it checks the program and TryExec).
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
    if (!info) {
        return false;
    }
    // An entry marked Hidden counts as deleted, although its file is there and loads.
    const bool usable = !g_desktop_app_info_get_is_hidden(info);
    g_object_unref(info);
    return usable;
}

// The first id whose entry can be started wins. A list that names only removed applications does
// not end the search; the next list is asked, and "" comes back when none has a usable one.
std::string default_application(const std::string& type, const XdgFolders& f) {
    for (const std::string& list : mimeapps_lists(f)) {
        KeyFile k = load_key_file(list);
        if (!k) {
            continue;
        }
        // Gives the raw value, which is a string of its own to free; split_list copies the names
        // out before that.
        gchar* value = g_key_file_get_value(k.get(), kDefaultGroup, type.c_str(), nullptr);
        if (!value) {
            continue;
        }
        const std::vector<std::string> ids = split_list(value);
        g_free(value);
        for (const std::string& id : ids) {
            const std::string file = find_desktop_entry(id, f);
            if (!file.empty() && desktop_entry_usable(file)) {
                return id;
            }
        }
    }
    return {};
}

std::optional<std::string> default_open_command(const std::string& type, const XdgFolders& f) {
    const std::string id = default_application(type, f);
    if (id.empty()) {
        return std::nullopt;
    }
    KeyFile k = load_key_file(find_desktop_entry(id, f));
    gchar* exec = k ? g_key_file_get_string(k.get(), kEntryGroup, "Exec", nullptr) : nullptr;
    if (!exec) {
        return std::nullopt;
    }
    // The whole Exec line, with its quoting and field codes such as "%u" still in it; the caller
    // has to expand them.
    std::string command = exec;
    g_free(exec);
    return command;
}

// Undoes the layers of an Exec line from the outside in: the key file's escapes, then the shell
// quoting, then the doubled percent sign. Only the first word counts, so an entry that starts its
// program through a wrapper gives the wrapper.
std::string desktop_entry_program(const std::string& file) {
    KeyFile k = load_key_file(file);
    gchar* exec = k ? g_key_file_get_string(k.get(), kEntryGroup, "Exec", nullptr) : nullptr;
    if (!exec) {
        return {};
    }
    gchar** argv = nullptr;
    std::string program;
    if (g_shell_parse_argv(exec, nullptr, &argv, nullptr) && argv[0]) {
        // "%%" is the only field code a program path may hold.
        std::string_view raw = argv[0];
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // Of a "%%" pair the first is kept and the second skipped: "/opt/50%%/app" becomes
            // "/opt/50%/app".
            program += raw[i];
            if (raw[i] == '%' && i + 1 < raw.size() && raw[i + 1] == '%') {
                ++i;
            }
        }
    }
    g_strfreev(argv);
    g_free(exec);
    // A bare name is looked up in PATH as a launcher would do; one not found there gives "".
    if (!program.empty() && program.find('/') == std::string::npos) {
        gchar* found = g_find_program_in_path(program.c_str());
        program = found ? found : "";
        g_free(found);
    }
    return program;
}

bool desktop_entry_runs(const std::string& file, const std::string& program) {
    const std::string started = canonical(desktop_entry_program(file));
    // Both sides have their links resolved, so a link to the program matches the program itself.
    // The test for empty keeps two paths that do not resolve from counting as equal.
    return !started.empty() && started == canonical(program);
}

std::string exec_line_for(const std::string& program) {
    // A path without reserved characters stays bare: openers that take the
    // Exec line's first word as the program (xdg-open on a desktop it does
    // not know) cannot start a quoted one.
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string bare;
    bool needs_quotes = false;
    for (unsigned char c : program) {
        // A control character, a line break among them, makes the whole path unusable: "" is
        // returned and no Exec line can be built from it.
        if (c < 0x20 || c == 0x7f) {
            return {};
        }
        needs_quotes =
            needs_quotes || kReserved.find(static_cast<char>(c)) != std::string_view::npos;
        bare += static_cast<char>(c);
        // A lone percent sign would be read as the start of a field code, so it is doubled here
        // and in the quoted form; desktop_entry_program turns it back.
        if (c == '%') {
            bare += '%';
        }
    }
    if (!needs_quotes) {
        return bare + " %u";
    }
    std::string quoted = "\"";
    for (unsigned char c : program) {
        // These four keep their meaning inside double quotes and need a backslash.
        // desktop_entry_text doubles that backslash again when it stores the value, which is the
        // key file's own layer.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += static_cast<char>(c);
        if (c == '%') {
            quoted += '%';
        }
    }
    // The field code stands outside the quotes, where it is expanded: "/opt/my app/x" gives
    // "\"/opt/my app/x\" %u".
    return quoted + "\" %u";
}

std::string desktop_entry_text(const DesktopEntry& e) {
    // GKeyFile escapes each value as the format wants (backslashes, breaks).
    KeyFile k(g_key_file_new());
    GKeyFile* kf = k.get();
    g_key_file_set_string(kf, kEntryGroup, "Type", "Application");
    g_key_file_set_string(kf, kEntryGroup, "Name", e.name.c_str());
    if (!e.comment.empty()) {
        g_key_file_set_string(kf, kEntryGroup, "Comment", e.comment.c_str());
    }
    g_key_file_set_string(kf, kEntryGroup, "Exec", e.exec.c_str());
    if (!e.icon.empty()) {
        g_key_file_set_string(kf, kEntryGroup, "Icon", e.icon.c_str());
    }
    g_key_file_set_string(kf, kEntryGroup, "Terminal", "false");
    if (!e.categories.empty()) {
        g_key_file_set_string(kf, kEntryGroup, "Categories", e.categories.c_str());
    }
    if (!e.mime_types.empty()) {
        g_key_file_set_string(kf, kEntryGroup, "MimeType", join_list(e.mime_types).c_str());
    }
    gsize length = 0;
    gchar* data = g_key_file_to_data(kf, &length, nullptr);
    std::string text(data ? data : "", data ? length : 0);
    g_free(data);
    return text;
}

// Puts `id` first for each type and keeps the other names behind it as fallbacks, without repeats:
// "a.desktop;b.desktop;" with the id "b.desktop" becomes "b.desktop;a.desktop;". The text is only
// returned, not written.
std::string edit_mimeapps(const std::string& text, const std::vector<std::string>& types,
                          const std::string& id, bool defaults_only) {
    ListEditor editor(text);
    auto first = [&id](const std::vector<std::string>& names) {
        std::vector<std::string> value{id};
        for (const std::string& n : names) {
            if (n != id && std::find(value.begin(), value.end(), n) == value.end()) {
                value.push_back(n);
            }
        }
        return value;
    };
    auto without = [&id](const std::vector<std::string>& names) {
        std::vector<std::string> value;
        for (const std::string& n : names) {
            if (n != id && std::find(value.begin(), value.end(), n) == value.end()) {
                value.push_back(n);
            }
        }
        return value;
    };
    for (const std::string& type : types) {
        // With `defaults_only` a type that has no default line here gets none, so the edit can
        // change existing defaults but not add any.
        editor.edit(kDefaultGroup, type, first, defaults_only);
        if (!defaults_only) {
            editor.edit(kAddedGroup, type, first, false);
            // An id listed as removed would contradict the association just added. A key left
            // without names disappears, and a file without the key gains nothing.
            editor.edit(kRemovedGroup, type, without, true);
        }
    }
    return editor.text();
}

namespace {

// The file a path names once its symbolic links are followed, with its
// missing folders made; "" when a link cannot be read or a folder made.
std::string link_target(const std::string& path) {
    std::string target = path;
    // The limit ends a circle of links. A path that does not exist leaves the loop at once and is
    // returned as it stands, so a new file can be made there.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), buf, sizeof buf - 1);
        if (n <= 0) {
            return std::string();
        }
        // readlink adds no closing zero, so the length it returned bounds the string.
        std::string link(buf, static_cast<std::size_t>(n));
        // A relative link counts from the folder that holds the link, not from the working folder.
        target = link.front() == '/' ? link : folder_of(target) + link;
    }
    const std::string folder = folder_of(target);
    if (!folder.empty() && !folder_exists(folder) && !create_folder_path(folder, 0700)) {
        return std::string();
    }
    return target;
}

}  // namespace

bool write_file_through_links(const std::string& path, const std::string& contents) {
    // Resolved first, because replacing the file under the link's own name would leave a plain
    // file where the user had a link.
    const std::string target = link_target(path);
    return !target.empty() && write_file_atomic(target, contents, 0644);
}

int update_file_through_links(const std::string& path, const FileEdit& edit) {
    const std::string target = link_target(path);
    if (target.empty()) {
        return errno != 0 ? errno : ENOENT;
    }
    // The desktop's lists are small; one a thousand times their size is
    // not one to rewrite.
    constexpr std::size_t kMaxListBytes = 4 << 20;
    return update_file_atomic(target, 0644, kMaxListBytes, edit);
}

std::string mime_type_for_extension(const std::string& extension) {
    gboolean uncertain = FALSE;
    // Only the name is judged, with no content given, so `extension` must bring its dot: ".html"
    // is asked as "file.html".
    gchar* type = g_content_type_guess(("file" + extension).c_str(), nullptr, 0, &uncertain);
    std::string result;
    if (type && !g_content_type_is_unknown(type)) {
        gchar* mime = g_content_type_get_mime_type(type);
        result = mime ? mime : "";
        g_free(mime);
    }
    g_free(type);
    return result;
}

void set_mime_database_folders(const std::vector<std::string>& folders) {
    if (folders.empty()) {
        // Null puts GIO back to its standard folders, which undoes an earlier call.
        g_content_type_set_mime_dirs(nullptr);
        return;
    }
    std::vector<std::string> mime;
    std::vector<const gchar*> dirs;
    for (const std::string& f : folders) {
        mime.push_back(f + "/mime");
    }
    // A second loop, because `dirs` borrows its pointers from `mime`: taking them while that
    // vector still grows could leave them dangling.
    for (const std::string& m : mime) {
        dirs.push_back(m.c_str());
    }
    dirs.push_back(nullptr);
    g_content_type_set_mime_dirs(dirs.data());
}

bool refresh_desktop_database(const std::string& applications_folder) {
    gchar* program = g_find_program_in_path("update-desktop-database");
    if (!program) {
        return false;
    }
    // The arguments go to the program directly, without a shell, so a folder with blanks in its
    // name needs no quoting.
    const gchar* argv[] = {program, "-q", applications_folder.c_str(), nullptr};
    gint status = 0;
    // Waits for the program to end, so the caller is held as long as it runs. Failing to start and
    // a non-zero exit both give false.
    const gboolean ran = g_spawn_sync(
        nullptr, const_cast<gchar**>(argv), nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
        nullptr, nullptr, nullptr, &status, nullptr);
    g_free(program);
    return ran && g_spawn_check_wait_status(status, nullptr);
}

}  // namespace platform
