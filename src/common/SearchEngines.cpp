#include "common/SearchEngines.h"

#include <string_view>

#include "common/CAppShared.h"
#include "common/ProfileKeys.h"
#include "common/Settings.h"
#include "platform/core/Encoding.h"
#include "platform/core/Profile.h"
#include "resources/ImageTable.h"

namespace {

// One engine: its name in the chooser, its icon, the setting that holds its
// host, and its result address, in which "{host}", "{term}" and "{pid}" (the
// shopping partner id) stand for their values.
struct Engine {
    const char* name;
    resources::IconId icon;
    settings::Setting host;
    std::string_view address;
    bool gb_form;  // the form declares its input as gb2312
};

constexpr Engine kEngines[kEngineCount] = {
    {"Google", resources::IDI_ENGINE_GOOGLE, settings::Setting::GoogleHost,
     "http://{host}/search?ie=gb2312&q={term}", true},
    {"百度", resources::IDI_ENGINE_BAIDU, settings::Setting::BaiduHost, "http://{host}/s?wd={term}",
     false},
    {"淘宝", resources::IDI_ENGINE_TAOBAO, settings::Setting::TaobaoHost,
     "http://{host}/search?q={term}&pid={pid}&commend=all", false},
};

const Engine* find_engine(int engine) {
    return engine >= 0 && engine < kEngineCount ? &kEngines[engine] : nullptr;
}

std::string encode_term(const std::string& term, bool gb_form) {
    std::string bytes;
    if (gb_form && platform::to_gb18030(term, bytes)) {
        return platform::percent_encode(bytes);
    }
    return platform::percent_encode(term);
}

// The address with each placeholder replaced; what a value brings in is not
// looked at again.
std::string expand(std::string_view address, const std::string& host, const std::string& term) {
    std::string out;
    for (std::size_t i = 0; i < address.size();) {
        const std::size_t end = address[i] == '{' ? address.find('}', i) : std::string_view::npos;
        if (end != std::string_view::npos) {
            std::string_view name = address.substr(i + 1, end - i - 1);
            if (name == "host") {
                out += host;
            } else if (name == "term") {
                out += term;
            } else if (name == "pid") {
                out += settings::read_setting(settings::Setting::TaobaoPartnerId);
            }
            i = end + 1;
        } else {
            out += address[i++];
        }
    }
    return out;
}

}  // namespace

const char* EngineName(int engine) {
    const Engine* e = find_engine(engine);
    return e ? e->name : "";
}

int EngineIconId(int engine) {
    const Engine* e = find_engine(engine);
    return e ? e->icon : 0;
}

int EngineIconForName(const std::string& name) {
    for (const Engine& e : kEngines) {
        if (name == e.name) {
            return e.icon;
        }
    }
    return 0;
}

int StoredEngine() {
    return platform::profile_get_int(profile::kSearchSection, profile::kEngineKey, 0,
                                     App().m_strConfigIni);
}

std::string BuildSearchUrlFor(int engine, const std::string& term) {
    const Engine* e = find_engine(engine);
    if (!e) {
        return {};
    }
    return expand(e->address, settings::read_setting(e->host), encode_term(term, e->gb_form));
}

std::string BuildSearchUrl(const std::string& term) {
    return BuildSearchUrlFor(StoredEngine(), term);
}

bool IsAddressText(const std::string& text) {
    return text.empty() || text.find('.') != std::string::npos;
}

std::string HomePageHost() {
    std::string home = settings::read_setting(settings::Setting::HomePage);
    auto scheme = home.find("://");
    std::string rest = scheme == std::string::npos ? home : home.substr(scheme + 3);
    return rest.substr(0, rest.find('/'));
}
