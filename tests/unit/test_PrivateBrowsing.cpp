// A private window's answers to sites, form values and allowed pop-up sites
// last as long as the window: they go to its own folder, never to the
// profile's files, and go with the folder.
#include "platform/core/PrivateBrowsing.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/FormData.h"
#include "platform/core/PopupSites.h"
#include "platform/core/SitePermissions.h"

namespace {

using namespace platform;

// Each test runs in a process of its own, so the stores are first made here,
// in a private window.
TEST(PrivateBrowsing, WhatAPrivateWindowIsToldOrTypedStaysOutOfTheProfile) {
    set_private_browsing(true);
    const std::string site = "http://127.0.0.1:8080";
    ASSERT_TRUE(SitePermissions::user().set(site, PermissionLocation, PermissionAnswer::Allow));
    ASSERT_TRUE(FormData::user().remember(site, {{"q", "typed in private"}}));
    ASSERT_TRUE(PopupSites::user().allow(site));
    EXPECT_EQ(FormData::user().values(site, "q").size(), 1u);
    EXPECT_TRUE(PopupSites::user().allowed(site));

    const std::string own = private_scratch_folder();
    ASSERT_FALSE(own.empty());
    for (const char* name : {"site-permissions.txt", "form-data.txt", "popup-sites.txt"}) {
        EXPECT_FALSE(file_exists(program_data_folder() + "/" + name)) << name;
        EXPECT_TRUE(file_exists(own + "/" + name)) << name;
    }
    remove_private_scratch_folder();
    EXPECT_FALSE(folder_exists(own));
    set_private_browsing(false);
}

}  // namespace
