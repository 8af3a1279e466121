// The settings of the dialog's page "常规": what may be stored, and what is
// stored reads back.
#include "common/GeneralSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/Settings.h"
#include "platform/core/Files.h"
#include "platform/engine/WebBrowser.h"
#include "tests/support/core/TestFiles.h"

namespace {

// Follows the settings through their two stages. CheckGeneralSettings returns a problem text,
// empty when all is well, and rewrites the struct it is given into the form to be stored;
// StoreGeneralSettings and LoadGeneralSettings then take it to the settings store and back. The
// folder cases need real folders, so a test folder is made first and removed at the end. Storing
// also reaches beyond the store: the browser's default zoom changes with it.
TEST(GeneralSettings, OnlyAWebHomePageAndAWritableFolderMayBeStored) {
    const std::string folder = test_support::make_test_folder("general");
    ASSERT_FALSE(folder.empty());
    const std::string locked = folder + "/locked";
    ASSERT_TRUE(platform::create_folder(locked));
    ASSERT_EQ(chmod(locked.c_str(), 0500), 0);
    // Root may write despite mode 0500, so the refusal is measured here, and the locked case below
    // runs only where it holds.
    const bool locked_refuses = !platform::folder_writable(locked);
    struct Case {
        const char* what;
        std::string home;
        std::string downloads;
        bool stored;
        // This and downloads_after are compared only when the row is to be stored; a refused row
        // leaves them blank.
        std::string home_after;
        std::string downloads_after;
    } cases[] = {
        {"an address as typed", "https://start.test/", "", true, "https://start.test/", ""},
        {"blanks round it, no scheme", "  start.test/page ", "", true, "http://start.test/page",
         ""},
        {"a folder with its slash", "http://a.test/", folder + "/", true, "http://a.test/", folder},
        {"a script", "javascript:alert(1)", "", false, "", ""},
        {"a host and its port", "localhost:8080/x", "", true, "http://localhost:8080/x", ""},
        {"data", "data:text/html,x", "", false, "", ""},
        {"a local file", "file:///etc/passwd", "", false, "", ""},
        {"nothing", "", "", false, "", ""},
        {"only a scheme", "https://", "", false, "", ""},
        {"two words", "http://a.test/ b", "", false, "", ""},
        {"a folder that is not there", "http://a.test/", folder + "/gone", false, "", ""},
        {"a folder named relatively", "http://a.test/", "Downloads", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::GeneralSettings general{c.home, c.downloads, true};
        const std::string problem = CheckGeneralSettings(general);
        EXPECT_EQ(problem.empty(), c.stored) << problem;
        if (c.stored) {
            EXPECT_EQ(general.home_page, c.home_after);
            EXPECT_EQ(general.download_folder, c.downloads_after);
        }
    }
    if (locked_refuses) {
        platform::GeneralSettings general{"http://a.test/", locked, true};
        EXPECT_FALSE(CheckGeneralSettings(general).empty());
    }
    chmod(locked.c_str(), 0700);
    std::filesystem::remove_all(folder);
}

TEST(GeneralSettings, WhatIsStoredReadsBackAndTheHomePageIsInForceAtOnce) {
    // The zoom is stored in percent, and the browser takes a factor: 150 becomes 1.5.
    const platform::GeneralSettings chosen{"https://mine.test/start", "/tmp", false, 150};
    ASSERT_TRUE(StoreGeneralSettings(chosen));
    EXPECT_EQ(LoadGeneralSettings(), chosen);
    EXPECT_DOUBLE_EQ(platform::WebBrowser::default_zoom(), 1.5);
    // A stored zoom that is none of the choices is the page's own size.
    ASSERT_TRUE(settings::write_setting(settings::Setting::DefaultZoom, "7"));
    EXPECT_EQ(LoadGeneralSettings().default_zoom, 100);
    EXPECT_EQ(settings::read_setting(settings::Setting::HomePage), "https://mine.test/start");
    // Differs from `chosen` in all three fields given, so any of them that storing failed to
    // overwrite shows as a mismatch. The empty folder has to replace "/tmp" as well.
    const platform::GeneralSettings back{"https://www.hao123.com/", "", true};
    ASSERT_TRUE(StoreGeneralSettings(back));
    EXPECT_EQ(LoadGeneralSettings(), back);
}

}  // namespace
