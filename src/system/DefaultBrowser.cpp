#include "system/DefaultBrowser.h"

#include <algorithm>
#include <optional>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/Text.h"
#include "platform/services/MimeApps.h"
#include "resources/Texts.h"

namespace {

struct ClassMapping {
    std::string_view cls;
    std::vector<std::string> types;
};

const std::vector<ClassMapping>& class_mappings() {
    static const std::vector<ClassMapping> mappings = {
        {"htmlfile", {"text/html", "application/xhtml+xml"}},
        {"mhtmlfile", {"multipart/related", "application/x-mimearchive"}},
        {"InternetShortcut", {"application/x-mswinurl"}},
        {"http", {"x-scheme-handler/http"}},
        {"https", {"x-scheme-handler/https"}},
        {"file", {"x-scheme-handler/file"}},
        {"ftp", {"x-scheme-handler/ftp"}},
    };
    return mappings;
}

constexpr std::string_view kShell = "\\shell";
constexpr std::string_view kServerSuffix = "\\LocalServer32";
constexpr std::string_view kServerClass = "CLSID\\{0002DF01-0000-0000-C000-000000000046}";
constexpr const char* kPlatformBrowser = "iexplore.exe";
// The folder programs of other vendors are installed in.
constexpr const char* kProgramFilesFolder = "/opt";

void add_type(std::vector<std::string>& types, const std::string& type) {
    if (!type.empty() && std::find(types.begin(), types.end(), type) == types.end()) {
        types.push_back(type);
    }
}

// An extension key exists when the desktop's database knows the extension's
// type; the registration then covers that type. Nothing is made up for an
// extension the database does not know.
void RegisterExtension(std::string_view extension, std::vector<std::string>& types) {
    add_type(types, platform::mime_type_for_extension(std::string(extension)));
}

// A class ("htmlfile\shell") opens with the browser once its types do.
void RegisterOpenCommand(std::string_view clsShell, std::vector<std::string>& types) {
    std::string_view cls = clsShell.substr(0, clsShell.size() - kShell.size());
    for (const std::string& type : ClassTypes(cls)) {
        add_type(types, type);
    }
}

// Every type the browser takes, in the order of the registration's steps.
std::vector<std::string> RegisteredTypes() {
    std::vector<std::string> types;
    RegisterExtension(".htm", types);
    RegisterExtension(".html", types);
    RegisterOpenCommand("htmlfile\\shell", types);
    RegisterExtension(".url", types);
    RegisterOpenCommand("InternetShortcut\\shell", types);
    RegisterExtension(".mht", types);
    RegisterExtension(".mhtml", types);
    for (std::string_view cls :
         {"mhtmlfile\\shell", "http\\shell", "https\\shell", "file\\shell", "ftp\\shell"}) {
        RegisterOpenCommand(cls, types);
    }
    RegisterExtension(".shtm", types);
    RegisterExtension(".shtml", types);
    return types;
}

platform::DesktopEntry BrowserEntry(const std::string& exe, const std::vector<std::string>& types) {
    platform::DesktopEntry entry;
    entry.name = resources::text::kProductName;
    entry.comment = resources::text::kProductComment;
    entry.exec = platform::exec_line_for(exe);
    entry.icon = "tarnel";
    entry.categories = "Network;WebBrowser;";
    entry.mime_types = types;
    return entry;
}

// The desktop entry that starts this executable: an installed one when it
// does, else one of the user's own, written now. "" when none could be had.
std::string EntryForExecutable(const std::string& exe, const std::vector<std::string>& types,
                               const platform::XdgFolders& folders, bool& wrote) {
    wrote = false;
    const std::string installed = platform::find_desktop_entry(kDesktopEntryId, folders);
    if (!installed.empty() && platform::desktop_entry_usable(installed) &&
        platform::desktop_entry_runs(installed, exe)) {
        return kDesktopEntryId;
    }
    const platform::DesktopEntry entry = BrowserEntry(exe, types);
    if (entry.exec.empty()) {
        return {};
    }
    const std::string file = folders.data_home + "/applications/" + kDesktopEntryId;
    // An entry the desktop would refuse to start (it cannot take every
    // path, "%" for one) is no registration.
    if (!platform::write_file_through_links(file, platform::desktop_entry_text(entry)) ||
        !platform::desktop_entry_usable(file)) {
        return {};
    }
    wrote = true;
    return kDesktopEntryId;
}

// Makes the entry the default of every type in one list file. A missing
// file is created, except a desktop's own list (`defaults_only`), which only
// matters where it exists; a file that cannot be read is left alone.
bool SetDefaultsIn(const std::string& list, const std::vector<std::string>& types,
                   bool defaults_only) {
    // The list is edited as it is at the moment of the write, so a change the
    // desktop's tools make meanwhile stays.
    return platform::update_file_through_links(
               list, [&](const platform::FileContents& now) -> std::optional<std::string> {
                   if (!now.exists && defaults_only) {
                       return std::nullopt;
                   }
                   return platform::edit_mimeapps(now.bytes, types, kDesktopEntryId, defaults_only);
               }) == 0;
}

}  // namespace

std::vector<std::string> ClassTypes(std::string_view cls) {
    for (const ClassMapping& m : class_mappings()) {
        if (platform::iequals_ascii(m.cls, cls)) {
            return m.types;
        }
    }
    return {};
}

bool CommandMentions(std::string_view key, std::string_view suffix,
                     const std::string& programName) {
    if (!suffix.empty()) {
        const std::string path = "HKEY_CLASSES_ROOT\\" + std::string(key) + std::string(suffix);
        const auto value = platform::RegistryStore::user().get_value(path, "@");
        return value && platform::ifind_ascii(*value, kPlatformBrowser) != std::string::npos;
    }
    // A program without a name would be found in every command.
    if (programName.empty() || !platform::ends_with(key, kShell)) {
        return false;
    }
    const std::vector<std::string> types = ClassTypes(key.substr(0, key.size() - kShell.size()));
    if (types.empty()) {
        return false;
    }
    const platform::XdgFolders folders = platform::XdgFolders::from_environment();
    for (const std::string& type : types) {
        const auto command = platform::default_open_command(type, folders);
        if (!command || platform::ifind_ascii(*command, programName) == std::string::npos) {
            return false;
        }
    }
    return true;
}

bool IsDefaultBrowser(const std::string& programName) {
    return CommandMentions("htmlfile\\shell", "", programName) &&
           CommandMentions("mhtmlfile\\shell", "", programName) &&
           CommandMentions("http\\shell", "", programName) &&
           CommandMentions("https\\shell", "", programName) &&
           CommandMentions("ftp\\shell", "", programName) &&
           CommandMentions(kServerClass, kServerSuffix, programName);
}

std::string DesktopEntryText(const std::string& program) {
    const platform::DesktopEntry entry = BrowserEntry(program, RegisteredTypes());
    return entry.exec.empty() ? std::string() : platform::desktop_entry_text(entry);
}

bool SetAsDefaultBrowser() {
    const std::string exe = platform::executable_path();
    if (exe.empty()) {
        return false;
    }
    const platform::XdgFolders folders = platform::XdgFolders::from_environment();
    const std::vector<std::string> types = RegisteredTypes();
    bool wrote_entry = false;
    bool ok = !EntryForExecutable(exe, types, folders, wrote_entry).empty();
    if (ok) {
        // The user's list, and the desktop's own lists of the user where they
        // name one of the types, since those come first in the lookup.
        ok = SetDefaultsIn(folders.config_home + "/mimeapps.list", types, false);
        for (const std::string& desktop : folders.desktops) {
            ok = SetDefaultsIn(folders.config_home + "/" + desktop + "-mimeapps.list", types,
                               true) &&
                 ok;
        }
    }
    if (wrote_entry) {
        // Only a cache of the desktop's: without the tool nothing is lost.
        platform::refresh_desktop_database(folders.data_home + "/applications");
    }
    // The platform browser keeps its local server, whatever became of the
    // associations.
    const std::string server =
        std::string(kProgramFilesFolder) + "/Internet Explorer/" + kPlatformBrowser;
    const bool server_ok = platform::RegistryStore::user().set_value(
        "HKEY_CLASSES_ROOT\\" + std::string(kServerClass) + std::string(kServerSuffix), "@",
        server);
    return ok && server_ok;
}
