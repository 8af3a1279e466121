// Paths, the command line and the registry switch of start-up.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "app/CCorvaneApp.h"
#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryStore.h"
#include "platform/engine/EngineSettings.h"
#include "platform/services/Http.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/core/SyscallTrace.h"
#include "tests/support/core/TestFiles.h"

// Closing slashes are reduced before the name is added, so the root gives "/tarnel/" and not
// "//tarnel/". An empty documents path stays empty; adding to it would give "/tarnel/", a folder
// in the root.
TEST(CCorvaneAppPaths, DataFolderGetsExactlyOneSeparatorBeforeTarnel) {
    struct Case {
        const char* documents;
        const char* expected;
    } cases[] = {
        {"/home/u/Documents", "/home/u/Documents/tarnel/"},
        {"/home/u/Documents/", "/home/u/Documents/tarnel/"},
        {"/home/u/Documents///", "/home/u/Documents/tarnel/"},
        {"/", "/tarnel/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCorvaneApp::MakeDataFolder(c.documents), c.expected) << c.documents;
    }
}

// The folder keeps its closing slash, so a file name can be appended directly. The second call
// reuses both strings to show that an empty path clears what they held.
TEST(CCorvaneAppPaths, ProgramPathSplitsIntoFolderAndName) {
    std::string folder, name;
    CCorvaneApp::SplitProgramPath("/opt/tarnel/bin/tarnel", folder, name);
    EXPECT_EQ(folder, "/opt/tarnel/bin/");
    EXPECT_EQ(name, "tarnel");
    CCorvaneApp::SplitProgramPath("", folder, name);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(name, "");
}

// Nothing in this test fills theApp: its paths are already set when the body runs, so HOME has to
// be right before the program starts.
TEST(CCorvaneAppPaths, StaticObjectUsesTheDocumentsFolderOfThisUser) {
    // The test runs in a private HOME without a user-dirs file.
    std::string home = std::getenv("HOME");
    EXPECT_EQ(theApp.m_strDataFolder, home + "/Documents/tarnel/");
    EXPECT_EQ(theApp.m_strIconFolder, home + "/Documents/tarnel/WebsiteLogo/");
    EXPECT_FALSE(theApp.m_strProgramName.empty());
    EXPECT_EQ(theApp.m_strProgramFolder.back(), '/');
    EXPECT_EQ(theApp.m_bInfoBar, 0);
    EXPECT_FALSE(theApp.m_bMaximized);
}

// The program's own name is skipped. "--" ends the options and is itself dropped, so "-odd" after
// it counts as an address although "-x" before it does not.
TEST(CCorvaneAppCommandLine, AddressesAreTheNonOptionArgumentsInOrder) {
    const char* argv[] = {"tarnel", "--verbose", "www.example.com", "-x", "--", "-odd", "b.cn"};
    auto addresses = CCorvaneApp::ParseCommandLine(7, const_cast<char**>(argv));
    EXPECT_EQ(addresses, (std::vector<std::string>{"www.example.com", "-odd", "b.cn"}));
    const char* none[] = {"tarnel"};
    EXPECT_TRUE(CCorvaneApp::ParseCommandLine(1, const_cast<char**>(none)).empty());
}

// The value starts as "no", so the check proves that an existing setting is overwritten and not
// just a missing one filled in.
TEST(DisableScriptDebugger, WritesYesWhateverTheValueWas) {
    auto& store = platform::RegistryStore::user();
    ASSERT_TRUE(
        store.set_value(platform::kScriptDebuggerKey, platform::kScriptDebuggerValue, "no"));
    DisableScriptDebugger();
    EXPECT_EQ(store.get_value(platform::kScriptDebuggerKey, platform::kScriptDebuggerValue), "yes");
}

namespace {

// Runs `work` in a child that is killed part way through writing its file,
// as a kill during a long write would end it: past a small file-size limit
// the system sends SIGXFSZ, whose default is to end the process.
pid_t killed_while_writing(const std::function<void()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The core limit of 0 stops the killed child from leaving a core file. SIGXFSZ goes back
        // to its default because, if it were ignored, the write would merely fail and the child
        // would live on to clean up.
        const rlimit no_core{0, 0};
        const rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::signal(SIGXFSZ, SIG_DFL);
        ::setrlimit(RLIMIT_FSIZE, &small);
        // If the work ends without reaching the limit, the child leaves through _exit, which skips
        // the exit handlers copied from the parent, and the signal check below then fails.
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    // The child has been waited for, so its number no longer names a running process, which is
    // what the caller needs.
    return pid;
}

std::set<std::string> names_in(const std::string& folder) {
    const std::vector<std::string> names = test_support::folder_entries(folder);
    return {names.begin(), names.end()};
}

}  // namespace

// A temporary file is named after its target, then ".tmp.", the number of the writing process and
// a counter. PrepareProfiles removes one when that process has ended, so the test sets up ended,
// running and own numbers beside names that merely look similar.
TEST(CCorvaneAppStart, RemovesTheTemporaryFilesOfEndedRunsOnly) {
    theApp.PrepareProfiles();
    const std::string data = theApp.m_strDataFolder;
    const std::string icons = theApp.m_strIconFolder;
    const std::string config = platform::program_config_folder() + "/";
    ASSERT_TRUE(platform::create_folder_path(icons));

    // A profile rewrite and an icon download, each killed half way.
    const pid_t rewriter = killed_while_writing([] {
        platform::profile_write_string("URLS", "NO0", std::string(100000, 'x'),
                                       theApp.m_strInputIni);
    });
    // The server runs in the child: forked while this process ran the
    // server's thread, the child could inherit a lock that thread held and
    // wait on it for ever.
    killed_while_writing([&] {
        test_support::LoopbackServer server;
        server.set("/favicon.ico", test_support::HttpReply{200, {}, std::string(100000, 'i')});
        platform::http_download(server.url("/favicon.ico"), icons + "site.test",
                                platform::HttpOptions{});
    });
    ASSERT_EQ(names_in(data).count("Input.ini"), 0u);
    // The two names are the WebsiteLogo folder and the temporary file of the killed rewrite.
    ASSERT_EQ(names_in(data).size(), 2u) << "the rewrite left no temporary file";
    ASSERT_EQ(names_in(icons).size(), 1u) << "the download left no temporary file";

    // A process that still runs may be writing its file.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t running = ::fork();
    if (running == 0) {
        // The child gives up its copy of the write end; otherwise its read would not end when the
        // parent closes the other copy. Until then it blocks, which keeps its process number in
        // use during the second PrepareProfiles.
        char c;
        ::close(pipe_fds[1]);
        [[maybe_unused]] auto n = ::read(pipe_fds[0], &c, 1);
        ::_exit(0);
    }
    ::close(pipe_fds[0]);
    const std::string dead = std::to_string(rewriter);
    const std::string alive = std::to_string(running);
    const std::string self = std::to_string(::getpid());
    // These must all survive: this process's own file, names whose process number or counter is
    // missing or not a number, and "old.tmp.", which fits the pattern with an ended process but is
    // a folder.
    const std::set<std::string> kept_data = {"WebsiteLogo",      "config.ini.tmp." + self + ".9",
                                             "notes.tmp.txt",    "Input.ini.tmp.x.1",
                                             "Input.ini.tmp.1.", "old.tmp." + dead + ".1"};
    for (const std::string& name : kept_data) {
        if (name.starts_with("old.")) {
            std::filesystem::create_directory(data + name);
        } else if (name != "WebsiteLogo") {
            std::ofstream(data + name) << "x";
        }
    }
    std::ofstream(icons + "site.test.tmp." + alive + ".1") << "x";
    std::ofstream(config + "registry.ini.tmp." + dead + ".3") << "x";

    theApp.PrepareProfiles();
    EXPECT_EQ(names_in(data), kept_data);
    // The killed download's file is gone, while the one carrying the running child's number stays.
    EXPECT_EQ(names_in(icons), std::set<std::string>{"site.test.tmp." + alive + ".1"});
    EXPECT_EQ(names_in(config), std::set<std::string>{"registry.ini"});

    ::close(pipe_fds[1]);
    ::waitpid(running, nullptr, 0);
}

namespace {

// How many times the start replaced the registry store.
int store_replacements(const std::function<void()>& start) {
    const std::string store = platform::RegistryStore::user().file();
    const auto events = test_support::trace_syscalls(start);
    if (!events) {
        return -1;
    }
    int renames = 0;
    for (const test_support::SyscallEvent& e : *events) {
        renames += e.kind == test_support::SyscallEvent::Kind::Rename && e.path == store;
    }
    return renames;
}

}  // namespace

// Every replacement rewrites the whole store: the start makes one for the
// settings it lacks and one for the version, and none once the store holds
// them; a store grown past its limit is neither read nor rewritten.
TEST(CCorvaneAppStart, RewritesTheRegistryStoreOnlyForWhatItLacks) {
    const std::string store = platform::RegistryStore::user().file();
    const std::string seeded = test_support::read_bytes(store);
    auto start = [] {
        theApp.PrepareProfiles();
        DisableScriptDebugger();
    };
    std::filesystem::remove(store);
    EXPECT_EQ(store_replacements(start), 3);
    ASSERT_TRUE(test_support::wait_until_file_settled(store));
    EXPECT_EQ(store_replacements(start), 0);

    {
        std::ofstream out(store, std::ios::binary | std::ios::trunc);
        out << "[HKEY_CURRENT_USER\\Software\\tarnel\\Settings]\nHomePage=http://127.0.0.1:9/\n";
    }
    std::filesystem::resize_file(store, 100 * 1024 * 1024);
    struct stat before {};
    ASSERT_EQ(::stat(store.c_str(), &before), 0);
    const long long read_before = test_support::bytes_read_so_far();
    EXPECT_EQ(store_replacements(start), 0);
    start();
    EXPECT_LT(test_support::bytes_read_so_far() - read_before,
              static_cast<long long>(platform::RegistryStore::kMaxFileBytes));
    struct stat after {};
    ASSERT_EQ(::stat(store.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_size, before.st_size);
    test_support::write_bytes(store, seeded);
}
