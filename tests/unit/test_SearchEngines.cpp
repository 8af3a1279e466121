// Search addresses of the three engines and the address-or-search decision.
#include <gtest/gtest.h>

#include "app/CCorvaneApp.h"
#include "common/SearchEngines.h"
#include "common/Settings.h"
#include "platform/core/Encoding.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryStore.h"

namespace {

class SearchEnginesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        theApp.PrepareProfiles();
        auto& store = platform::RegistryStore::user();
        store.set_value(settings::kSettingsKey, "GoogleHost", "g.test");
        store.set_value(settings::kSettingsKey, "BaiduHost", "b.test:8080");
        store.set_value(settings::kSettingsKey, "TaobaoHost", "t.test");
        store.set_value(settings::kSettingsKey, "TaobaoPartnerId", "mm_1_2_3");
        platform::profile_delete_key("SERACH", "ENGINE", theApp.m_strConfigIni);
    }
    void set_engine(const char* value) {
        ASSERT_TRUE(
            platform::profile_write_string("SERACH", "ENGINE", value, theApp.m_strConfigIni));
    }
};

TEST_F(SearchEnginesTest, EachEngineHasItsFormWithTheTermEncodedWhole) {
    struct Case {
        const char* engine;
        const char* term;
        const char* expected;
    } cases[] = {
        {"0", "tarnel", "http://g.test/search?ie=gb2312&q=tarnel"},
        {"1", "tarnel", "http://b.test:8080/s?wd=tarnel"},
        {"2", "tarnel", "http://t.test/search?q=tarnel&pid=mm_1_2_3&commend=all"},
        // Characters that would cut or change the query reach the engine intact.
        {"1", "a&b#c%d e+f", "http://b.test:8080/s?wd=a%26b%23c%25d%20e%2Bf"},
        // The gb2312 form gets the national encoding, the others UTF-8.
        {"0", "天气", "http://g.test/search?ie=gb2312&q=%CC%EC%C6%F8"},
        {"1", "天气", "http://b.test:8080/s?wd=%E5%A4%A9%E6%B0%94"},
        {"2", "天气", "http://t.test/search?q=%E5%A4%A9%E6%B0%94&pid=mm_1_2_3&commend=all"},
        // A character outside GBK still reaches the gb2312 form, in GB18030.
        {"0", "😀", "http://g.test/search?ie=gb2312&q=%949%FC6"},
        {"0", "", "http://g.test/search?ie=gb2312&q="},
    };
    for (const auto& c : cases) {
        set_engine(c.engine);
        EXPECT_EQ(BuildSearchUrl(c.term), c.expected) << c.engine << " " << c.term;
    }
}

TEST_F(SearchEnginesTest, AnyOtherStoredEngineSearchesNothing) {
    // A value that is no number at all reads as 0, as every profile number does.
    for (const char* value : {"3", "-1", "99999999999"}) {
        set_engine(value);
        EXPECT_EQ(BuildSearchUrl("word"), "") << value;
    }
}

TEST_F(SearchEnginesTest, MissingSettingMeansTheFirstEngine) {
    EXPECT_EQ(BuildSearchUrl("w"), "http://g.test/search?ie=gb2312&q=w");
}

TEST(EngineTable, TheChooserAndTheButtonShowTheSameIconForAnEngine) {
    for (int engine = 0; engine < kEngineCount; ++engine) {
        EXPECT_NE(EngineIconId(engine), 0) << engine;
        EXPECT_EQ(EngineIconForName(EngineName(engine)), EngineIconId(engine)) << engine;
    }
    EXPECT_EQ(EngineIconId(kEngineCount), 0);
    EXPECT_EQ(EngineIconId(-1), 0);
    EXPECT_EQ(EngineIconForName("http://www.baidu.com/"), 0);
    EXPECT_EQ(EngineIconForName(""), 0);
}

TEST(AddressOrSearch, ADotAnywhereOrNothingIsAnAddress) {
    struct Case {
        const char* text;
        bool address;
    } cases[] = {
        {"", true},
        {"www.example.com", true},
        {"a b.c", true},
        {" .", true},
        {"localhost", false},
        {"天气预报", false},
        {"hello world", false},
        {"127.0.0.1:8000", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAddressText(c.text), c.address) << c.text;
    }
}

TEST(HomePage, HostIsTheSettingWithoutSchemeOrPath) {
    platform::RegistryStore::user().set_value(settings::kSettingsKey, "HomePage",
                                              "http://127.0.0.1:9/start/index.html");
    EXPECT_EQ(HomePageHost(), "127.0.0.1:9");
}

TEST(PercentEncoding, KeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(platform::percent_encode("Az09-_.~"), "Az09-_.~");
    EXPECT_EQ(platform::percent_encode("/?&=%+ \x01\xff"), "%2F%3F%26%3D%25%2B%20%01%FF");
    std::string out = "junk";
    EXPECT_FALSE(platform::to_gb18030("\xff\xfe", out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
