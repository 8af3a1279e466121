// Whether the browser is the default browser, and making it so, in the
// test's private XDG folders; the desktop's own tools (xdg-mime,
// xdg-settings, gio) must then give the same answer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/RegistryStore.h"
#include "platform/services/MimeApps.h"
#include "system/DefaultBrowser.h"

#include "tests/support/core/ScopedEnv.h"
#include "tests/support/core/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// The result of read_file() is not looked at. associate() counts on getting an empty string when
// there is no list yet.
std::string slurp(const std::string& path) {
    std::string text;
    platform::read_file(path, text);
    return text;
}

// The parent folders have to be made first, as ofstream does not create them. The stream is a
// temporary, so the text is flushed and the file closed before the next statement reads it.
// Existing content is replaced, and a link at `path` is written through to its target.
void put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string list_file() {
    return platform::config_home() + "/mimeapps.list";
}
std::string applications() {
    return platform::data_home() + "/applications";
}

// The name of the running test binary. The entries meant to count as ours carry this name in their
// command, so it is worked out at run time, not spelled out.
std::string program_name() {
    return fs::path(platform::executable_path()).filename().string();
}

// The first line a command prints, without the desktop's session around it.
std::string first_line_of(const std::string& command) {
    // These variables steer the desktop tools towards desktop-specific settings or another
    // browser. With them unset, the answer comes from the files the test wrote. The command goes
    // to the shell as it is, so it has to be plain words.
    const std::string full =
        "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u BROWSER " + command + " 2>/dev/null";
    FILE* p = ::popen(full.c_str(), "r");
    if (!p) {
        return {};
    }
    std::array<char, 512> buf{};
    // fgets gives null when the command prints nothing, and that becomes an empty string. A line
    // over 511 characters would be cut.
    std::string line = std::fgets(buf.data(), buf.size(), p) ? buf.data() : "";
    ::pclose(p);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

// What gio says the default application of a type is.
std::string gio_default(const std::string& type) {
    const std::string line = first_line_of("gio mime " + type);
    // The id follows the last ": " of the line, so for "a: b: x.desktop" the result is
    // "x.desktop". A line without that separator is returned whole and then shows up in the failed
    // comparison.
    const auto colon = line.rfind(": ");
    return colon == std::string::npos ? line : line.substr(colon + 2);
}

// Makes `id` (an entry starting `exec`) the default of the types.
void associate(const std::string& id, const std::string& exec,
               const std::vector<std::string>& types) {
    // The lines are added at the end of the list, so its last section must be [Default
    // Applications]. That holds when the calls follow forget_associations(): the first one writes
    // the header and later ones add to the same section. A type given twice would get two lines,
    // so callers that combine entries split the types between them.
    put(applications() + "/" + id,
        "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + exec + "\n");
    std::string list = slurp(list_file());
    if (list.empty()) {
        list = "[Default Applications]\n";
    }
    for (const std::string& t : types) {
        list += t + "=" + id + "\n";
    }
    put(list_file(), list);
}

// An empty optional deletes the whole key, not just its "@" value.
void set_server(const std::optional<std::string>& value) {
    auto& store = platform::RegistryStore::user();
    if (value) {
        store.set_value(kBrowserServerKey, "@", *value);
    } else {
        store.delete_key(kBrowserServerKey);
    }
}

// Run before each setup, as the list, the entries and the registry value outlast a case. When the
// list is a link, only the link is removed, so nothing is later written into an old target.
// Missing files are no error here.
void forget_associations() {
    fs::remove(list_file());
    fs::remove_all(applications());
    set_server(std::nullopt);
}

// Every type a class maps to.
const std::vector<std::string> kMapped = {"text/html",
                                          "application/xhtml+xml",
                                          "multipart/related",
                                          "application/x-mimearchive",
                                          "application/x-mswinurl",
                                          "x-scheme-handler/http",
                                          "x-scheme-handler/https",
                                          "x-scheme-handler/file",
                                          "x-scheme-handler/ftp"};

// kMapped without application/x-mswinurl and x-scheme-handler/file. The ftp type has to stay last,
// because one case drops it by leaving out the final element.
const std::vector<std::string> kTested = {"text/html",
                                          "application/xhtml+xml",
                                          "multipart/related",
                                          "application/x-mimearchive",
                                          "x-scheme-handler/http",
                                          "x-scheme-handler/https",
                                          "x-scheme-handler/ftp"};

// The lines of `text` that are not keys of the given types, in order.
std::vector<std::string> other_lines(const std::string& text,
                                     const std::vector<std::string>& types) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The "=" is part of the prefix, so x-scheme-handler/http does not also match a line for
        // x-scheme-handler/https. Headers, comments and blank lines count as other lines.
        const bool ours = std::any_of(types.begin(), types.end(), [&line](const std::string& t) {
            return line.rfind(t + "=", 0) == 0;
        });
        if (!ours) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace

TEST(DefaultBrowserCheck, OnlyEveryTestedClassAndTheServerMakeUsTheDefault) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        bool expected;
    };
    // The program's name is only an argument of /bin/true here, and the check still has to accept
    // it: what counts is that the command mentions the name.
    const std::string ours = "/bin/true --" + program_name() + " %u";
    const std::string platform_browser = "/opt/Internet Explorer/iexplore.exe";
    const std::vector<Case> cases = {
        {"every tested class opens with us",
         [&] {
             associate("tarnel.desktop", ours, kTested);
             set_server(platform_browser);
         },
         true},
        {"the program's name and the server in capitals count",
         [&] {
             std::string upper = program_name();
             std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
             associate("tarnel.desktop", "/bin/true /OPT/" + upper + " %u", kTested);
             set_server("C:\\PROGRAM FILES\\INTERNET EXPLORER\\IEXPLORE.EXE");
         },
         true},
        {"the untested classes (shortcuts, file:) do not matter",
         [&] {
             associate("tarnel.desktop", ours, kTested);
             // This adds to the list the first call wrote, so both entries are defaults at once,
             // each for its own types.
             associate("other.desktop", "/bin/true %u",
                       {"application/x-mswinurl", "x-scheme-handler/file"});
             set_server(platform_browser);
         },
         true},
        {"another browser opens https",
         [&] {
             std::vector<std::string> types = kTested;
             std::erase(types, "x-scheme-handler/https");
             associate("tarnel.desktop", ours, types);
             associate("other.desktop", "/bin/true --other %u", {"x-scheme-handler/https"});
             set_server(platform_browser);
         },
         false},
        {"no default for ftp counts as not ours",
         [&] {
             // Stopping one before the end leaves out ftp, the last of kTested.
             associate("tarnel.desktop", ours, {kTested.begin(), kTested.end() - 1});
             set_server(platform_browser);
         },
         false},
        {"a default whose entry is gone counts as not ours",
         [&] {
             associate("tarnel.desktop", ours, kTested);
             // The list goes on naming tarnel.desktop, but there is no command left to find behind
             // it.
             fs::remove(applications() + "/tarnel.desktop");
             set_server(platform_browser);
         },
         false},
        {"no local server value", [&] { associate("tarnel.desktop", ours, kTested); }, false},
        {"the local server is something else",
         [&] {
             associate("tarnel.desktop", ours, kTested);
             set_server("/opt/other/server");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget_associations();
        c.setup();
        EXPECT_EQ(IsDefaultBrowser(program_name()), c.expected);
    }
    // A program without a name is in no command.
    EXPECT_FALSE(CommandMentions("http\\shell", "", ""));
    // The last case's associations are still in place, so the http class above does have a
    // command, and an empty name must still not be found in it. This class has no command at all,
    // so even the real name gives false.
    EXPECT_FALSE(CommandMentions("nosuchclass\\shell", "", program_name()));
}

TEST(DefaultBrowserSet, TheDesktopsToolsAgreeAndForeignContentStays) {
    forget_associations();
    associate("other.desktop", "/bin/true %u",
              {"x-scheme-handler/http", "x-scheme-handler/https", "text/html"});
    // The user keeps the list elsewhere and links it in; it holds Chinese
    // comments, a second default section and a list value.
    const std::string foreign = slurp(list_file()) +
                                "# 我的设置：不要改动\n"
                                "image/png=viewer.desktop;other.desktop;\n"
                                "\n[Added Associations]\nimage/png=viewer.desktop;\n"
                                "\n[Default Applications]\n"
                                "x-scheme-handler/ftp=a.desktop;b.desktop;\n"
                                "[X-Private]\n# 注释\nkey=value\n";
    // The content was built from the list associate() wrote, so the plain file is removed only
    // now. It must be gone before the link is made, as create_symlink fails on an existing path.
    const std::string target = test_support::make_test_folder("dotfiles") + "/mimeapps.list";
    put(target, foreign);
    fs::remove(list_file());
    fs::create_symlink(target, list_file());
    // Shows that the tools read through the link and that another browser is the default. Without
    // this starting point the agreement below would prove nothing.
    ASSERT_EQ(first_line_of("xdg-settings get default-web-browser"), "other.desktop");
    ASSERT_FALSE(IsDefaultBrowser(program_name()));

    ASSERT_TRUE(SetAsDefaultBrowser());
    // forget_associations() removed the server value, and the check is false without it, so this
    // passes only if registering set that too.
    EXPECT_TRUE(IsDefaultBrowser(program_name()));
    EXPECT_EQ(first_line_of("xdg-mime query default x-scheme-handler/https"), "tarnel.desktop");
    EXPECT_EQ(first_line_of("xdg-settings get default-web-browser"), "tarnel.desktop");
    EXPECT_EQ(gio_default("x-scheme-handler/http"), "tarnel.desktop");
    EXPECT_EQ(gio_default("text/html"), "tarnel.desktop");
    EXPECT_TRUE(platform::desktop_entry_runs(applications() + "/tarnel.desktop",
                                             platform::executable_path()));

    // The link stays; outside our keys its target reads as before, and each
    // key is there once in each section that names types.
    EXPECT_TRUE(fs::is_symlink(list_file()));
    const std::string after = slurp(target);
    // Lines for our types are dropped on both sides, so they may change freely. An added header, a
    // lost comment or a changed order elsewhere fails.
    EXPECT_EQ(other_lines(after, kMapped), other_lines(foreign, kMapped));
    for (const std::string& type : kMapped) {
        SCOPED_TRACE(type);
        std::istringstream in(after);
        int keys = 0;
        for (std::string line; std::getline(in, line);) {
            keys += line.rfind(type + "=", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(keys, 2) << "one default, one added association";
    }
    // The earlier defaults are kept behind ours: "a.desktop;b.desktop;" becomes
    // "tarnel.desktop;a.desktop;b.desktop;".
    EXPECT_NE(after.find("x-scheme-handler/ftp=tarnel.desktop;a.desktop;b.desktop;\n"),
              std::string::npos);
}

TEST(DefaultBrowserSet, AnInstalledEntryIsUsedOnlyWhenItRunsThisProgram) {
    struct Case {
        const char* name;
        // Empty means that no entry is installed.
        std::string installed_exec;
        bool user_entry_written;
    };
    const std::string sys = test_support::make_test_folder("sys");
    test_support::ScopedEnv data_dirs("XDG_DATA_DIRS", sys.c_str());
    const Case cases[] = {
        {"installed for this executable", platform::exec_line_for(platform::executable_path()),
         false},
        {"installed for another build", "/bin/true %u", true},
        {"not installed", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget_associations();
        // The system folder is shared by the cases and forget_associations() clears only the
        // user's, so an entry from the case before has to go here.
        fs::remove_all(sys + "/applications");
        if (!c.installed_exec.empty()) {
            put(sys + "/applications/tarnel.desktop",
                "[Desktop Entry]\nType=Application\nName=T\nExec=" + c.installed_exec + "\n");
        }
        ASSERT_TRUE(SetAsDefaultBrowser());
        // An installed entry with the right id but another command does not do. A user entry is
        // then written, and it takes precedence, since the user's data folder is searched before
        // the system ones.
        EXPECT_EQ(fs::exists(applications() + "/tarnel.desktop"), c.user_entry_written);
        EXPECT_TRUE(IsDefaultBrowser(program_name()));
    }
}

TEST(DefaultBrowserSet, AListThatCannotBeWrittenChangesNothing) {
    forget_associations();
    associate("other.desktop", "/bin/true %u", {"x-scheme-handler/http"});
    const std::string before = slurp(list_file());
    ::chmod(list_file().c_str(), 0444);
    // A failed registration must leave the list byte for byte as it was, with both our check and
    // the desktop's tool still giving the old answer.
    EXPECT_FALSE(SetAsDefaultBrowser());
    EXPECT_EQ(slurp(list_file()), before);
    EXPECT_FALSE(IsDefaultBrowser(program_name()));
    EXPECT_EQ(first_line_of("xdg-mime query default x-scheme-handler/http"), "other.desktop");
    // Writable again, the next registration succeeds.
    ::chmod(list_file().c_str(), 0644);
    EXPECT_TRUE(SetAsDefaultBrowser());
    EXPECT_TRUE(IsDefaultBrowser(program_name()));
}

TEST(DefaultBrowserSet, ExtensionsAddOnlyTypesTheDatabaseKnows) {
    struct Case {
        const char* name;
        // Lines of a globs2 file, as weight:type:pattern. The first case gives *.shtml the type
        // text/x-server-parsed-html with weight 50.
        std::string globs;
        bool shtml_type;
    };
    const Case cases[] = {
        {"the database knows .shtml", "50:text/x-server-parsed-html:*.shtml\n", true},
        {"the database does not know .shtml", "50:text/html:*.htm\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget_associations();
        const std::string db = test_support::make_test_folder("mimedb");
        put(db + "/mime/globs2", c.globs);
        // Has to come before registering, which looks the extensions up. The empty list afterwards
        // takes this case's folder out of use again.
        platform::set_mime_database_folders({db});
        ASSERT_TRUE(SetAsDefaultBrowser());
        platform::set_mime_database_folders({});
        const std::string entry = slurp(applications() + "/tarnel.desktop");
        const std::string list = slurp(list_file());
        // The type must turn up in both places or in neither: followed by ";" in the entry's list
        // of types, and by "=" as a key of the associations.
        EXPECT_EQ(entry.find("text/x-server-parsed-html;") != std::string::npos, c.shtml_type);
        EXPECT_EQ(list.find("text/x-server-parsed-html=") != std::string::npos, c.shtml_type);
        // The classes' own types are there whatever the database knows.
        for (const std::string& type : kMapped) {
            EXPECT_NE(list.find(type + "=tarnel.desktop;"), std::string::npos) << type;
            EXPECT_NE(entry.find(type + ";"), std::string::npos) << type;
        }
    }
}
