// The desktop's associations: the line editor of mimeapps.list, the lookup of
// a type's default application across the freedesktop folders, desktop entry
// quoting, and writing through a symbolic link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Files.h"
#include "platform/services/MimeApps.h"

#include "tests/support/core/ScopedEnv.h"
#include "tests/support/core/TestFiles.h"

using namespace platform;
using test_support::ScopedEnv;

namespace {

// Two type lists for the edit cases. The order inside kTwo shows in the expected texts: keys that
// a section lacks are appended in this order, text/html first.
const std::vector<std::string> kHttp = {"x-scheme-handler/http"};
const std::vector<std::string> kTwo = {"text/html", "x-scheme-handler/http"};
// The expected texts below spell this id out, so a change here has to be made in them as well.
constexpr const char* kId = "tarnel.desktop";

// One run of edit_mimeapps: before and after are whole file texts compared byte for byte, so blank
// lines, comments and line ends count too.
struct EditCase {
    const char* name;
    std::string before;
    std::vector<std::string> types;
    // With true, only keys the file already has are changed and no section is added. For kTwo over
    // a file that has just text/html, the http key stays out.
    bool defaults_only;
    std::string after;
};

// A failed read is not reported here. The text starts empty, so it shows as a mismatch in the
// caller's comparison.
std::string slurp(const std::string& path) {
    std::string text;
    read_file(path, text);
    return text;
}

void put(const std::string& path, const std::string& text) {
    // An ofstream does not create folders, so the parents have to exist first. The stream below is
    // a temporary that closes at the end of its statement, so the content can be read back as soon
    // as put returns. A file that already exists is overwritten.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A desktop entry that the desktop can start (its program exists).
std::string entry(const std::string& exec, const std::string& extra = "") {
    // The extra lines land behind Exec in the same group, so "Hidden=true\n" counts as a key of
    // the entry itself. They must bring their own line end.
    return "[Desktop Entry]\nType=Application\nName=x\nExec=" + exec + "\n" + extra;
}

}  // namespace

TEST(MimeAppsEdit, KeepsEverythingButTheChangedKeys) {
    // Much here must survive untouched: comments in another language, a section order other than
    // the one used for new files, a value without a closing semicolon and a value holding equals
    // signs. Just two lines may differ afterwards: the new key at the end of the added
    // associations, before the blank line, and the http line with our id in front.
    const std::string foreign =
        "# 我的关联，请勿删除\n"
        "[Added Associations]\n"
        "image/png=viewer.desktop;\n"
        "\n"
        "[Default Applications]\n"
        "# 浏览器\n"
        "image/png=viewer.desktop\n"
        "x-scheme-handler/http = other.desktop\n"
        "\n"
        "[X-Other]\n"
        "key=value=with=equals\n";
    // Our id goes to the front of a list and is never doubled: a;tarnel;b becomes tarnel;a;b.
    // Copies of one key are merged in file order into the first copy, so a.desktop above and
    // b.desktop below give tarnel;a;b, and the later line goes. A missing section is added at the
    // end after a blank line, the defaults before the added associations. New lines take the line
    // ends the file already uses, as the case with \r\n shows.
    const EditCase cases[] = {
        {"empty file", "", kHttp, false,
         "[Default Applications]\nx-scheme-handler/http=tarnel.desktop;\n\n"
         "[Added Associations]\nx-scheme-handler/http=tarnel.desktop;\n"},
        {"foreign content, Chinese comments, spaces around =", foreign, kHttp, false,
         "# 我的关联，请勿删除\n"
         "[Added Associations]\n"
         "image/png=viewer.desktop;\n"
         "x-scheme-handler/http=tarnel.desktop;\n"
         "\n"
         "[Default Applications]\n"
         "# 浏览器\n"
         "image/png=viewer.desktop\n"
         "x-scheme-handler/http=tarnel.desktop;other.desktop;\n"
         "\n"
         "[X-Other]\n"
         "key=value=with=equals\n"},
        {"list values keep the earlier names behind ours",
         "[Default Applications]\ntext/html=a.desktop;tarnel.desktop;b.desktop;\n", kTwo, false,
         "[Default Applications]\ntext/html=tarnel.desktop;a.desktop;b.desktop;\n"
         "x-scheme-handler/http=tarnel.desktop;\n\n"
         "[Added "
         "Associations]\ntext/html=tarnel.desktop;\nx-scheme-handler/http=tarnel.desktop;\n"},
        {"the section twice: the key stays once, where it first was",
         "[Default Applications]\na/b=c.desktop\n[X]\ny=1\n"
         "[Default Applications]\nx-scheme-handler/http=b.desktop\nd/e=f.desktop\n"
         "[Added Associations]\n",
         kHttp, false,
         "[Default Applications]\na/b=c.desktop\n[X]\ny=1\n[Default Applications]\n"
         "x-scheme-handler/http=tarnel.desktop;b.desktop;\nd/e=f.desktop\n"
         "[Added Associations]\nx-scheme-handler/http=tarnel.desktop;\n"},
        {"the key in both sections: the later copy goes",
         "[Default Applications]\nx-scheme-handler/http=a.desktop\n"
         "[Default Applications]\nx-scheme-handler/http=b.desktop\nd/e=f.desktop\n",
         kHttp, false,
         "[Default Applications]\nx-scheme-handler/http=tarnel.desktop;a.desktop;b.desktop;\n"
         "[Default Applications]\nd/e=f.desktop\n\n"
         "[Added Associations]\nx-scheme-handler/http=tarnel.desktop;\n"},
        {"the key twice in one section, in another case",
         "[Default "
         "Applications]\nX-Scheme-Handler/HTTP=a.desktop\nx-scheme-handler/http=b.desktop\n",
         kHttp, false,
         "[Default Applications]\nx-scheme-handler/http=tarnel.desktop;a.desktop;b.desktop;\n\n"
         "[Added Associations]\nx-scheme-handler/http=tarnel.desktop;\n"},
        {"a removed association of ours is taken back",
         "[Removed Associations]\nx-scheme-handler/http=tarnel.desktop;other.desktop;\n"
         "text/html=tarnel.desktop\n",
         kTwo, false,
         "[Removed Associations]\nx-scheme-handler/http=other.desktop;\n\n"
         "[Default "
         "Applications]\ntext/html=tarnel.desktop;\nx-scheme-handler/http=tarnel.desktop;\n\n"
         "[Added "
         "Associations]\ntext/html=tarnel.desktop;\nx-scheme-handler/http=tarnel.desktop;\n"},
        {"Windows line ends and no line end at the end", "[Default Applications]\r\na/b=c.desktop",
         kHttp, false,
         "[Default Applications]\r\na/b=c.desktop\r\nx-scheme-handler/http=tarnel.desktop;\r\n\r\n"
         "[Added Associations]\r\nx-scheme-handler/http=tarnel.desktop;\r\n"},
        {"a desktop's own list: only keys it already has",
         "[Default Applications]\ntext/html=a.desktop\n# 注\n", kTwo, true,
         "[Default Applications]\ntext/html=tarnel.desktop;a.desktop;\n# 注\n"},
        {"a desktop's own list without the keys stays as it is", "[Default Applications]\n# x\n",
         kHttp, true, "[Default Applications]\n# x\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string once = edit_mimeapps(c.before, c.types, kId, c.defaults_only);
        EXPECT_EQ(once, c.after);
        // The result is fed in again because the same edit may run many times on one file. A
        // second pass has to find our id in front and change nothing, or the lists and blank lines
        // would grow with each run.
        EXPECT_EQ(edit_mimeapps(once, c.types, kId, c.defaults_only), once) << "not idempotent";
    }
}

// Each case builds a small tree of lists and entries, points an XdgFolders at it and asks for the
// http handler. Both the chosen id and the command read from its entry are checked, so the two
// lookups have to agree.
TEST(MimeAppsLookup, DefaultApplicationFollowsTheFreedesktopOrder) {
    struct Case {
        const char* name;
        // Four top folders play the roles set up in the loop: config and data belong to the user,
        // etc and sys to the system.
        std::vector<std::pair<std::string, std::string>> files;  // relative to the root
        std::string expected;
    };
    // The lookup passes over entries whose program is missing, so this one names a program that
    // has to exist on the machine running the tests.
    const std::string ok = entry("/bin/true %u");
    // Two things decide a case: which list is read first, and whether an id in it leads to a
    // usable entry. In "missing.desktop;b.desktop;" the first id has no file, so the second wins;
    // if no id in a list is usable, the next list is asked. In the case with ../evil.desktop the
    // file does exist under data, so the empty answer shows that the id was refused and not just
    // unfound.
    const std::vector<Case> cases = {
        {"nothing names a default", {{"data/applications/a.desktop", ok}}, ""},
        {"the user's list",
         {{"data/applications/a.desktop", ok},
          {"config/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=a.desktop\n"}},
         "a.desktop"},
        {"the desktop's own list of the user comes first",
         {{"data/applications/a.desktop", ok},
          {"sys/applications/b.desktop", ok},
          {"config/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=a.desktop\n"},
          {"config/test-mimeapps.list",
           "[Default Applications]\nx-scheme-handler/http=b.desktop\n"}},
         "b.desktop"},
        {"the user's list before the system's",
         {{"data/applications/a.desktop", ok},
          {"data/applications/b.desktop", ok},
          {"etc/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=b.desktop\n"},
          {"config/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=a.desktop\n"}},
         "a.desktop"},
        {"a listed entry that does not exist is passed over",
         {{"data/applications/b.desktop", ok},
          {"config/mimeapps.list",
           "[Default Applications]\nx-scheme-handler/http=missing.desktop;b.desktop;\n"}},
         "b.desktop"},
        {"a list of only missing entries falls to the next file",
         {{"sys/applications/c.desktop", ok},
          {"config/mimeapps.list",
           "[Default Applications]\nx-scheme-handler/http=missing.desktop\n"},
          {"sys/applications/mimeapps.list",
           "[Default Applications]\nx-scheme-handler/http=c.desktop\n"}},
         "c.desktop"},
        {"an entry whose program is missing, or that is hidden, does not count",
         {{"data/applications/gone.desktop", entry("/nonexistent/browser %u")},
          {"data/applications/hidden.desktop", entry("/bin/true %u", "Hidden=true\n")},
          {"config/mimeapps.list",
           "[Default Applications]\nx-scheme-handler/http=gone.desktop;hidden.desktop;\n"}},
         ""},
        {"a dash of the id may be a subfolder",
         {{"sys/applications/vendor/app.desktop", ok},
          {"config/mimeapps.list",
           "[Default Applications]\nx-scheme-handler/http=vendor-app.desktop\n"}},
         "vendor-app.desktop"},
        {"an id never reaches outside the applications folders",
         {{"data/evil.desktop", ok},
          {"config/mimeapps.list",
           "[Default Applications]\nx-scheme-handler/http=../evil.desktop\n"}},
         ""},
        {"a list the desktop cannot read is skipped",
         {{"data/applications/a.desktop", ok},
          {"data/applications/b.desktop", ok},
          {"config/mimeapps.list", "[Default Applications]\nthis line has no equals sign\n"},
          {"etc/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=b.desktop\n"}},
         "b.desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is asked for inside the loop because a list or entry left from an earlier
        // case could answer for a later one.
        const std::string root = test_support::make_test_folder("lookup");
        ASSERT_FALSE(root.empty());
        for (const auto& [path, text] : c.files) {
            put(root + "/" + path, text);
        }
        XdgFolders f;
        f.config_home = root + "/config";
        // The folder that does not exist must be passed over without ending the search. In
        // data_dirs it stands before sys, so the cases with entries under sys succeed only if the
        // lookup goes on behind it.
        f.config_dirs = {root + "/etc", root + "/missing-folder"};
        f.data_home = root + "/data";
        f.data_dirs = {root + "/missing-folder", root + "/sys"};
        // This name becomes the prefix of the desktop's own list, test-mimeapps.list in the cases
        // above.
        f.desktops = {"test"};
        EXPECT_EQ(default_application("x-scheme-handler/http", f), c.expected);
        const auto command = default_open_command("x-scheme-handler/http", f);
        // A command must be there exactly when a default was found, so the cases expecting an
        // empty id also check that no command is given.
        EXPECT_EQ(command.has_value(), !c.expected.empty());
        if (command) {
            // Each entry that wins a case was written from the same text, so one fixed command
            // fits them all. The %u comes back as it stands, not yet replaced by an address.
            EXPECT_EQ(*command, "/bin/true %u");
        }
    }
}

TEST(MimeAppsLookup, FoldersComeFromTheEnvironmentWithTheirDefaults) {
    // The optional lets the variable be set a second time further down: emplace destroys the first
    // ScopedEnv before it builds the next. Of the three parts given here the relative one is
    // dropped, and /etc/a/ loses its closing slash.
    std::optional<ScopedEnv> config_dirs(std::in_place, "XDG_CONFIG_DIRS",
                                         "relative:/etc/a/:/etc/b");
    ScopedEnv data_dirs("XDG_DATA_DIRS", nullptr);
    std::optional<ScopedEnv> desktop(std::in_place, "XDG_CURRENT_DESKTOP", "X-Cinnamon:GNOME");
    const XdgFolders f = XdgFolders::from_environment();
    EXPECT_EQ(f.config_dirs, (std::vector<std::string>{"/etc/a", "/etc/b"}));
    EXPECT_EQ(f.data_dirs, (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
    // Desktop names are lowered in case and keep their order, because they become the prefixes of
    // the list names checked next.
    EXPECT_EQ(f.desktops, (std::vector<std::string>{"x-cinnamon", "gnome"}));
    const std::vector<std::string> lists = mimeapps_lists(f);
    // The checks below index the first three lists, so a shorter result has to stop the test here.
    ASSERT_GE(lists.size(), 3u);
    // The user's folder is taken from the result and not written out, so the check holds whatever
    // the home folder of the machine is. The desktops' own lists come first, in the order of the
    // variable, then the common one.
    EXPECT_EQ(lists[0], f.config_home + "/x-cinnamon-mimeapps.list");
    EXPECT_EQ(lists[1], f.config_home + "/gnome-mimeapps.list");
    EXPECT_EQ(lists[2], f.config_home + "/mimeapps.list");
    // The last data folder gives the last list, so the system-wide default is asked after all the
    // others.
    EXPECT_EQ(lists.back(), "/usr/share/applications/mimeapps.list");
    config_dirs.emplace("XDG_CONFIG_DIRS", nullptr);
    desktop.emplace("XDG_CURRENT_DESKTOP", nullptr);
    EXPECT_EQ(XdgFolders::from_environment().config_dirs, std::vector<std::string>{"/etc/xdg"});
}

// Each path goes the whole way round: into an Exec line, into an entry's text, into a file, and
// back out through desktop_entry_program. Nothing is created at the paths under root, so reading
// the program back does not depend on its being there.
TEST(MimeAppsEntry, ExecLineBringsBackAnyProgramPath) {
    const std::string root = test_support::make_test_folder("exec");
    // The paths hold characters that mean something in an Exec line: space, double quote, dollar,
    // backtick, backslash and percent. The escapes are those of C++, so the third path really has
    // one quote and one backslash. A percent sign would otherwise start a field code such as %u.
    const std::string paths[] = {
        "/usr/bin/tarnel",
        root + "/My Apps/tarnel",
        root + "/a\"b/c$HOME/d`e`/f\\g/tarnel",
        root + "/100%/浏览器/tarnel",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        DesktopEntry e;
        e.name = "Tarnel浏览器";
        e.exec = exec_line_for(path);
        e.mime_types = kTwo;
        // An empty line is how exec_line_for refuses a path, so the round trip makes sense only
        // after this check.
        ASSERT_FALSE(e.exec.empty());
        const std::string file = root + "/t.desktop";
        // The same file is overwritten for each path, so what is read back belongs to the current
        // one.
        put(file, desktop_entry_text(e));
        EXPECT_EQ(desktop_entry_program(file), path);
    }
    // Quoted only where needed: a bare path is what simple openers can start.
    EXPECT_EQ(exec_line_for("/usr/bin/tarnel"), "/usr/bin/tarnel %u");
    // Letters outside ASCII are no reason to quote. A space is, and then the quotes enclose the
    // path alone, with %u left outside.
    EXPECT_EQ(exec_line_for("/opt/浏览器/tarnel"), "/opt/浏览器/tarnel %u");
    EXPECT_EQ(exec_line_for("/opt/a b/tarnel"), "\"/opt/a b/tarnel\" %u");
    // An entry is read line by line, so a line break in the path would cut the Exec line in two.
    // Such a path is refused with an empty line, and so is one with a tab.
    EXPECT_EQ(exec_line_for("/tmp/line\nbreak"), "");
    EXPECT_EQ(exec_line_for("/tmp/tab\there"), "");
}

TEST(MimeAppsEntry, EntryRunsTheProgramItStartsAlsoThroughLinksAndPath) {
    const std::string root = test_support::make_test_folder("runs");
    const std::string prog = root + "/bin/prog";
    // A file written through a stream has no execute permission, so the mode is set afterwards to
    // make this a program that can be started.
    put(prog, "#!/bin/sh\n");
    ::chmod(prog.c_str(), 0755);
    std::filesystem::create_symlink(prog, root + "/link");
    // The entry names the link while the question below names the file behind it, so the two can
    // match only once links are resolved.
    put(root + "/a.desktop", entry(exec_line_for(root + "/link")));
    // A bare name without a slash has to be looked up through PATH.
    put(root + "/b.desktop", entry("true %u"));
    EXPECT_TRUE(desktop_entry_runs(root + "/a.desktop", prog));
    EXPECT_FALSE(desktop_entry_runs(root + "/a.desktop", "/bin/true"));
    // Where PATH finds this program differs between systems, so either of the two usual places
    // will do.
    EXPECT_TRUE(desktop_entry_runs(root + "/b.desktop", "/bin/true") ||
                desktop_entry_runs(root + "/b.desktop", "/usr/bin/true"));
    EXPECT_FALSE(desktop_entry_runs(root + "/missing.desktop", prog));
}

TEST(MimeAppsWrite, ALinkStaysAndItsTargetIsReplaced) {
    const std::string root = test_support::make_test_folder("links");
    put(root + "/dotfiles/mimeapps.list", "old\n");
    std::filesystem::create_directories(root + "/config");
    // The target is relative to the folder holding the link, so it leads to dotfiles under root.
    // Resolved against the working directory instead, it would lead somewhere else.
    std::filesystem::create_symlink("../dotfiles/mimeapps.list", root + "/config/mimeapps.list");
    ASSERT_TRUE(write_file_through_links(root + "/config/mimeapps.list", "new\n"));
    // A rename onto the link's own path would put a plain file in its place and leave the old
    // content in dotfiles. The link must still be one, with its relative target unchanged, and the
    // new text must be in the target.
    EXPECT_TRUE(std::filesystem::is_symlink(root + "/config/mimeapps.list"));
    EXPECT_EQ(slurp(root + "/dotfiles/mimeapps.list"), "new\n");
    EXPECT_EQ(std::filesystem::read_symlink(root + "/config/mimeapps.list"),
              "../dotfiles/mimeapps.list");

    // Missing folders of a new file are made, private.
    ASSERT_TRUE(write_file_through_links(root + "/fresh/config/mimeapps.list", "x\n"));
    EXPECT_EQ(slurp(root + "/fresh/config/mimeapps.list"), "x\n");
    // The outermost folder that had to be made is looked at, so the private mode holds for parents
    // too and not just for the folder next to the file.
    struct stat st {};
    ASSERT_EQ(::stat((root + "/fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A read-only file is not replaced, and nothing is left beside it.
    put(root + "/ro/mimeapps.list", "keep\n");
    ::chmod((root + "/ro/mimeapps.list").c_str(), 0444);
    // A rename asks for write permission on the folder and not on the file it replaces, so the
    // file's own mode has to be respected by the writer itself.
    EXPECT_FALSE(write_file_through_links(root + "/ro/mimeapps.list", "lost\n"));
    EXPECT_EQ(slurp(root + "/ro/mimeapps.list"), "keep\n");
    // The one entry is the list; a temporary left behind would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root + "/ro"), {}), 1);
}

// Nothing cleans the user's configuration folder at start, so a write
// killed before its rename would leave its temporary there for good; the
// next write of the same file takes away what dead writers left of it.
TEST(MimeAppsWrite, AWriteTakesAwayTheTemporariesKilledWritesOfItsFileLeft) {
    const std::string root = test_support::make_test_folder("leftovers");
    // A child that ends at once gives a process id that was real and now belongs to no running
    // process. The child leaves through _exit, so it does not run the exit handlers or flush the
    // buffers it copied from the test program.
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    // Until it is waited for, an ended child still holds its process id, and a check for life
    // would find it.
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended);
    const std::string alive = std::to_string(::getpid());
    // These four must stay: the list itself, a temporary whose writer still runs (this very
    // process), a dead writer's temporary for another file, and a name with no number where the
    // process id belongs.
    const std::vector<std::string> kept = {"mimeapps.list", "mimeapps.list.tmp." + alive + ".7",
                                           "other.list.tmp." + dead + ".1",
                                           "mimeapps.list.tmp.notapid.1"};
    for (const std::string& name : kept) {
        put(root + "/" + name, "x");
    }
    // Two leftovers of one dead writer show that the cleaning does not stop at the first.
    put(root + "/mimeapps.list.tmp." + dead + ".1", "torn");
    put(root + "/mimeapps.list.tmp." + dead + ".2", "torn");

    ASSERT_TRUE(write_file_through_links(root + "/mimeapps.list", "new\n"));
    std::vector<std::string> sorted = kept;
    std::sort(sorted.begin(), sorted.end());
    // The whole folder is compared, so this also proves that the write left no temporary of its
    // own.
    EXPECT_EQ(test_support::folder_entries(root), sorted);
    EXPECT_EQ(slurp(root + "/mimeapps.list"), "new\n");
}

TEST(MimeAppsDatabase, ExtensionsMapToTheTypesTheDatabaseKnows) {
    const std::string root = test_support::make_test_folder("mime");
    // Each line holds a weight, a type and a pattern, split by colons; the line starting with #
    // must be skipped.
    put(root + "/mime/globs2",
        "# a small database\n50:text/html:*.htm\n50:application/x-mswinurl:*.url\n");
    set_mime_database_folders({root});
    EXPECT_EQ(mime_type_for_extension(".htm"), "text/html");
    EXPECT_EQ(mime_type_for_extension(".url"), "application/x-mswinurl");
    // An extension the database lacks gives an empty type and not a guess from a similar one.
    EXPECT_EQ(mime_type_for_extension(".shtml"), "");
    // The folder setting outlives the call, so the empty list also keeps later tests off this
    // small database. That one knew .htm but not .html, so the answer below has to come from
    // elsewhere.
    set_mime_database_folders({});
    EXPECT_EQ(mime_type_for_extension(".html"), "text/html");
}
