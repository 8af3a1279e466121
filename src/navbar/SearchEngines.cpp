/*
 * Builds search addresses from a typed term and tells address text from other text. BuildSearchUrl
 * reads the engine number from the configuration and passes it to BuildSearchUrlFor, which
 * combines that engine's host setting, encoded term and address format. No state is kept here
 * between calls.
 */
#include "navbar/SearchEngines.h"

#include "common/CAppShared.h"
#include "platform/core/Encoding.h"
#include "platform/core/Profile.h"
#include "platform/core/Settings.h"

namespace {

struct Engine {
    const char* name;
    platform::Setting host;
    bool gb_form;  // the form declares its input as gb2312
};

// The position is the engine number kept in the configuration and switched on in
// BuildSearchUrlFor, so reordering entries would change what a saved choice means.
constexpr Engine kEngines[kEngineCount] = {
    {"Google", platform::Setting::GoogleHost, true},
    {"百度", platform::Setting::BaiduHost, false},
    {"淘宝", platform::Setting::TaobaoHost, false},
};

std::string encode_term(const std::string& term, bool gb_form) {
    std::string bytes;
    if (gb_form && platform::to_gb18030(term, bytes)) {
        return platform::percent_encode(bytes);
    }
    return platform::percent_encode(term);
}

}  // namespace

const char* EngineName(int engine) {
    return engine >= 0 && engine < kEngineCount ? kEngines[engine].name : "";
}

std::string BuildSearchUrlFor(int engine, const std::string& term) {
    // A stored number outside the table yields an empty address.
    if (engine < 0 || engine >= kEngineCount) {
        return {};
    }
    const Engine& e = kEngines[engine];
    std::string host = platform::read_setting(e.host);
    std::string q = encode_term(term, e.gb_form);
    switch (engine) {
        case 0:
            return "http://" + host + "/search?ie=gb2312&q=" + q;
        case 1:
            return "http://" + host + "/s?wd=" + q;
        default:
            return "http://" + host + "/search?q=" + q +
                   "&pid=" + platform::read_setting(platform::Setting::TaobaoPartnerId) +
                   "&commend=all";
    }
}

std::string BuildSearchUrl(const std::string& term) {
    int engine = platform::profile_get_int("SERACH", "ENGINE", 0, App().m_strConfigIni);
    return BuildSearchUrlFor(engine, term);
}

bool IsAddressText(const std::string& text) {
    // Any dot is enough: "3.14" counts as an address, "localhost" does not.
    return text.empty() || text.find('.') != std::string::npos;
}

std::string HomePageHost() {
    std::string home = platform::read_setting(platform::Setting::HomePage);
    auto scheme = home.find("://");
    std::string rest = scheme == std::string::npos ? home : home.substr(scheme + 3);
    return rest.substr(0, rest.find('/'));
}
