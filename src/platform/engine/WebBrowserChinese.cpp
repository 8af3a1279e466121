// The page's Chinese between simplified and traditional. A script in a
// world of its own (web/chinese.js) sends the page's text here in batches,
// and takes back what comes back; the conversion runs in our process on a
// worker thread of its own. Our process, because OpenCC's dictionaries are
// then loaded once for every page instead of in each sandboxed page
// process (which would need a module of ours loaded into the engine's
// processes, and the dictionaries let into their sandbox), and because a
// page process that ends in the middle loses nothing of ours: its answers
// are dropped. The worker, because a large page takes OpenCC a while and
// the interface thread never waits for it: it only passes strings on.
#include <glib.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ChineseConverter.h"
#include "platform/core/SiteChoices.h"
#include "platform/core/WorkerPool.h"
#include "platform/engine/WebBrowserState.h"

namespace platform {

namespace {

using State = WebBrowser::State;

constexpr const char* kChineseScript = "web/chinese.js";
// How much of the first batch decides the way the page goes.
constexpr std::size_t kSampleBytes = 4096;

WorkerPool& worker() {
    static WorkerPool* pool = new WorkerPool(1);
    return *pool;
}

void run_in_world(State& s, const std::string& script) {
    if (s.view_alive) {
        webkit_web_view_evaluate_javascript(s.view, script.c_str(),
                                            static_cast<gssize>(script.size()), kChineseWorld,
                                            nullptr, nullptr, nullptr, nullptr);
    }
}

// A JavaScript string literal of UTF-8 text.
std::string js_string(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            g_snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c == 0xE2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            // U+2028 and U+2029 end a line inside older scripts' strings.
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

struct Answer {
    std::weak_ptr<State> state;
    unsigned generation = 0;
    std::string reply;
};

gboolean deliver_answer(gpointer data) {
    std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    std::shared_ptr<State> s = answer->state.lock();
    // A page since gone, undone or left for another keeps nothing of it.
    if (s && !s->destroyed && s->chinese_on && s->chinese_generation == answer->generation) {
        run_in_world(*s, answer->reply);
    }
    return G_SOURCE_REMOVE;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

void start_conversion(State& s) {
    s.chinese_on = true;
    s.chinese_direction = std::make_shared<std::optional<ChineseConverter::Direction>>();
    ++s.chinese_generation;
    run_in_world(s, bundled_text(kChineseScript));
    run_in_world(s, "window.__tarnelChinese && __tarnelChinese.start(" +
                        std::to_string(s.chinese_generation) + ")");
}

}  // namespace

void on_chinese_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* s = static_cast<State*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!s->chinese_on || !value || !jsc_value_is_string(value)) {
        return;
    }
    char* raw = jsc_value_to_string(value);
    std::string message = text_of(raw);
    g_free(raw);
    const std::vector<std::string_view> fields = split(message, '\x02');
    if (fields.size() != 4 || fields[0] != std::to_string(s->chinese_generation)) {
        return;
    }
    const auto region =
        fields[1] == "hk" ? ChineseConverter::Region::HongKong : ChineseConverter::Region::Taiwan;
    // The id goes back into a script: only a number is taken.
    const std::string_view id = fields[2];
    if (id.empty() || id.size() > 15 ||
        id.find_first_not_of("0123456789") != std::string_view::npos) {
        return;
    }
    auto* answer = new Answer{s->weak_from_this(), s->chinese_generation, {}};
    const std::string first(id);
    std::string texts(fields[3]);
    const bool posted = worker().post(
        [answer, first, texts = std::move(texts), region, direction = s->chinese_direction] {
            // The page's first batch decides which way all of it goes. The
            // worker decides, as OpenCC may be busy with another page's text.
            if (!*direction) {
                *direction =
                    ChineseConverter::shared().direction_for(utf8_truncate(texts, kSampleBytes));
            }
            const std::size_t count = split(texts, '\x01').size();
            std::optional<std::string> converted =
                ChineseConverter::shared().convert(texts, region, **direction);
            // A conversion that changed the number of texts cannot be put back.
            if (converted && split(*converted, '\x01').size() == count) {
                answer->reply = "window.__tarnelChinese && __tarnelChinese.apply(" +
                                std::to_string(answer->generation) + "," + first + "," +
                                js_string(*converted) + ")";
            }
            if (answer->reply.empty()) {
                delete answer;
                return;
            }
            g_idle_add(deliver_answer, answer);
        });
    if (!posted) {
        delete answer;
    }
}

void warm_chinese_converter() {
    // OpenCC takes tens of milliseconds to open its dictionaries: the
    // worker opens them once, so that a menu asking whether they are there
    // does not wait for them on the interface thread.
    static const bool posted = worker().post([] { ChineseConverter::shared().available(); });
    (void)posted;
}

void chinese_on_commit(State& s) {
    // A new document holds the page's own text.
    s.chinese_on = false;
    ++s.chinese_generation;
}

void chinese_on_finish(State& s) {
    if (!s.chinese_on && SiteChoices::user().chinese(SiteChoices::site_of(s.location)) &&
        ChineseConverter::shared().available()) {
        start_conversion(s);
    }
}

bool WebBrowser::can_convert_chinese() const {
    return ChineseConverter::shared().available();
}

bool WebBrowser::chinese_converted() const {
    return s_->chinese_on;
}

void WebBrowser::toggle_chinese() {
    if (!s_->view_alive || !ChineseConverter::shared().available()) {
        return;
    }
    const std::string site = SiteChoices::site_of(s_->location);
    if (s_->chinese_on) {
        s_->chinese_on = false;
        ++s_->chinese_generation;
        run_in_world(*s_, "window.__tarnelChinese && __tarnelChinese.undo()");
        SiteChoices::user().set_chinese(site, false);
        return;
    }
    start_conversion(*s_);
    SiteChoices::user().set_chinese(site, true);
}

}  // namespace platform
