// Paths, the command line and the registry switch of start-up.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/CCorvaneApp.h"
#include "platform/core/Folders.h"
#include "platform/core/RegistryStore.h"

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

TEST(CCorvaneAppPaths, ProgramPathSplitsIntoFolderAndName) {
    std::string folder, name;
    CCorvaneApp::SplitProgramPath("/opt/tarnel/bin/tarnel", folder, name);
    EXPECT_EQ(folder, "/opt/tarnel/bin/");
    EXPECT_EQ(name, "tarnel");
    CCorvaneApp::SplitProgramPath("", folder, name);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(name, "");
}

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

TEST(CCorvaneAppCommandLine, AddressesAreTheNonOptionArgumentsInOrder) {
    const char* argv[] = {"tarnel", "--verbose", "www.example.com", "-x", "--", "-odd", "b.cn"};
    auto addresses = CCorvaneApp::ParseCommandLine(7, const_cast<char**>(argv));
    EXPECT_EQ(addresses, (std::vector<std::string>{"www.example.com", "-odd", "b.cn"}));
    const char* none[] = {"tarnel"};
    EXPECT_TRUE(CCorvaneApp::ParseCommandLine(1, const_cast<char**>(none)).empty());
}

TEST(DisableScriptDebugger, WritesYesWhateverTheValueWas) {
    auto& store = platform::RegistryStore::user();
    ASSERT_TRUE(store.set_value(kScriptDebuggerKey, kScriptDebuggerValue, "no"));
    DisableScriptDebugger();
    EXPECT_EQ(store.get_value(kScriptDebuggerKey, kScriptDebuggerValue), "yes");
}
