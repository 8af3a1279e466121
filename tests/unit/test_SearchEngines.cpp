// Search addresses of the three engines and the address-or-search decision.
#include <gtest/gtest.h>

#include <optional>
#include <string>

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
        // For the emoji, GB18030 gives the bytes 94 39 FC 36. 39 and 36 are the digits 9 and 6,
        // which need no escape, so the term reads %949%FC6.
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
    // One past the end and -1 are the nearest numbers outside the table; both give 0, the value
    // for no icon.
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
        // A blank inside makes a text with a dot a search unless it is a
        // whole address; blanks around it do not.
        {"a b.c", false},
        {" .", true},
        {"localhost", true},
        {"天气预报", false},
        {"hello world", false},
        {"127.0.0.1:8000", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAddressText(c.text), c.address) << c.text;
    }
}

// What people type into the address box, and what opens: the address, or
// a search (nullopt) for the text as typed.
TEST(AddressOrSearch, WhatPeopleTypeOpensWhatTheyMeant) {
    const std::string k100k(100 * 1024, 'a');
    struct Case {
        std::string text;
        std::optional<std::string> opens;
    } cases[] = {
        // A question with a dot in it is a search, not "http://what is node.js".
        {"what is node.js", std::nullopt},
        {"node.js tutorial", std::nullopt},
        {"node.js", "node.js"},
        {"  example.com  ", "  example.com  "},
        // Hosts without a dot.
        {"localhost", "localhost"},
        {"LocalHost:8000", "LocalHost:8000"},
        {"localhost:8000/x?y=1", "localhost:8000/x?y=1"},
        {"nas:8080", "nas:8080"},
        {"my-box:3000/admin", "my-box:3000/admin"},
        {"nas:http", std::nullopt},
        {"intranet", std::nullopt},
        // IP literals.
        {"192.168.1.1", "192.168.1.1"},
        {"127.0.0.1:8000/page", "127.0.0.1:8000/page"},
        {"[::1]", "[::1]"},
        {"[::1]:8080/x", "[::1]:8080/x"},
        {"[fe80::1%eth0]", std::nullopt},
        {"[]", std::nullopt},
        // The engine's schemes, also without a dot, and with blanks after them.
        {"about:blank", "about:blank"},
        {"javascript:alert(1)", "javascript:alert(1)"},
        {"data:text/html,<p>a b</p>", "data:text/html,<p>a b</p>"},
        {"file:///home/me/My Documents/a.html", "file:///home/me/My Documents/a.html"},
        {"http://a", "http://a"},
        {"HTTPS://example.com/a b", "HTTPS://example.com/a b"},
        {"http://", std::nullopt},
        {"https:///", std::nullopt},
        {"mailto:me", std::nullopt},
        // An absolute path, blanks and all.
        {"/tmp/my page.html", "/tmp/my page.html"},
        // Full-width punctuation from an input method.
        {"baidu\u3002com", "baidu.com"},
        {"www\uFF0Eexample\uFF0Ecom\uFF0Fnews", "www.example.com/news"},
        {"localhost\uFF1A8000", "localhost:8000"},
        {"localhost\uFF1A8000\uFF0Fa", "localhost:8000/a"},
        {"127\u30020\u30020\u30021\uFF1A8000", "127.0.0.1:8000"},
        // ...but a sentence with a full stop stays a sentence.
        {"\u4f60\u597d\u3002\u4e16\u754c", std::nullopt},
        {"\u3002\u3002\u3002", std::nullopt},
        {"\uFF0F", std::nullopt},
        // Only blanks: nothing to open, so they are no address.
        {"   ", std::nullopt},
        // A very long address is still an address.
        {k100k + ".com", k100k + ".com"},
        {k100k, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TypedAddress(c.text), c.opens) << c.text.substr(0, 60);
    }
}

TEST(AddressOrSearch, AnAddressWithAndWithoutHttpIsOneTypedAddress) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"example.com", "http://example.com", true},
        {"HTTP://example.com", "example.com", true},
        {"example.com", "example.com", true},
        {"example.com", "https://example.com", false},
        {"example.com", "Example.com", false},
        {"http://", "", true},
        {"example.com/a", "http://example.com/b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameTypedAddress(c.a, c.b), c.same) << c.a << " | " << c.b;
        EXPECT_EQ(SameTypedAddress(c.b, c.a), c.same) << c.b << " | " << c.a;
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
    // The bytes FF FE are not valid UTF-8. Failure must also empty the output, so that "junk"
    // cannot be used as a result.
    EXPECT_FALSE(platform::to_gb18030("\xff\xfe", out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
