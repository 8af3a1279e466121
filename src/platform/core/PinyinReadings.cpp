#include "platform/core/PinyinReadings.h"

#include <glib.h>
// The library's header uses bool and its own types without their headers.
#include <pinyin.h>
#include <stdbool.h>

#include <algorithm>

#include "platform/core/Folders.h"

namespace platform {

namespace {

// The size of one of the library's ChewingKey records, which its public
// header leaves incomplete: four bit fields in one 16-bit word.
constexpr guint kChewingKeySize = 2;

}  // namespace

struct PinyinReadings::Context {
    pinyin_context_t* context = nullptr;
    pinyin_instance_t* instance = nullptr;
};

// Destroyed at exit, which gives the library's dictionary back: the
// address box's worker, its one other user, is joined with the box.
PinyinReadings& PinyinReadings::shared() {
    static PinyinReadings readings(TARNEL_PINYIN_DATA);
    return readings;
}

PinyinReadings::PinyinReadings(const std::string& data_dir) {
    if (!g_file_test((data_dir + "/pinyin_index.bin").c_str(), G_FILE_TEST_EXISTS)) {
        return;
    }
    // The user folder is only read (nothing is ever learnt or saved); a
    // private one keeps another program's learning out of the readings.
    const std::string user_dir = program_cache_folder() + "/pinyin";
    pinyin_context_t* context = pinyin_init(data_dir.c_str(), user_dir.c_str());
    if (!context) {
        return;
    }
    pinyin_instance_t* instance = pinyin_alloc_instance(context);
    if (!instance) {
        pinyin_fini(context);
        return;
    }
    context_ = new Context{context, instance};
}

PinyinReadings::~PinyinReadings() {
    if (context_) {
        pinyin_free_instance(context_->instance);
        pinyin_fini(context_->context);
        delete context_;
    }
}

std::vector<std::string> PinyinReadings::of(char32_t ch) {
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(ch); it != cache_.end()) {
        return it->second;
    }
    std::vector<std::string> readings;
    char utf8[8] = {};
    if (context_ && g_unichar_validate(ch)) {
        utf8[g_unichar_to_utf8(ch, utf8)] = '\0';
        GArray* tokens = g_array_new(FALSE, FALSE, sizeof(phrase_token_t));
        pinyin_lookup_tokens(context_->instance, utf8, tokens);
        for (guint i = 0; i < tokens->len; ++i) {
            const phrase_token_t token = g_array_index(tokens, phrase_token_t, i);
            guint count = 0;
            pinyin_token_get_n_pronunciation(context_->instance, token, &count);
            for (guint n = 0; n < count; ++n) {
                GArray* keys = g_array_new(FALSE, TRUE, kChewingKeySize);
                pinyin_token_get_nth_pronunciation(context_->instance, token, n, keys);
                // One character has one key.
                gchar* spelled = nullptr;
                if (keys->len == 1 &&
                    pinyin_get_pinyin_string(context_->instance,
                                             reinterpret_cast<ChewingKey*>(keys->data), &spelled) &&
                    spelled) {
                    std::string reading;
                    for (const char* c = spelled; *c; ++c) {
                        if (g_ascii_isalpha(*c)) {
                            reading += g_ascii_tolower(*c);
                        }
                    }
                    if (!reading.empty() &&
                        std::find(readings.begin(), readings.end(), reading) == readings.end()) {
                        readings.push_back(std::move(reading));
                    }
                }
                g_free(spelled);
                g_array_free(keys, TRUE);
            }
        }
        g_array_free(tokens, TRUE);
    }
    cache_.emplace(ch, readings);
    return readings;
}

}  // namespace platform
