// The user's mimeapps.list as the desktop or another program left it, made
// to name the browser for its types. The change is made once (doing it
// again changes nothing), keeps every line that is not one of the types'
// keys, and the desktop's own reader of the file then finds the browser
// first for each type and never among the removed associations.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Text.h"
#include "platform/services/MimeApps.h"
#include "tests/fuzz/FuzzHome.h"

namespace {

const std::vector<std::string> kTypes = {"x-scheme-handler/http", "x-scheme-handler/https",
                                         "text/html"};
const std::string kId = "tarnel.desktop";

struct KeyFileFree {
    void operator()(GKeyFile* k) const { g_key_file_free(k); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

KeyFile load(const std::string& text) {
    KeyFile k(g_key_file_new());
    if (!g_key_file_load_from_data(k.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
        return nullptr;
    }
    return k;
}

// The names of a list value the way the desktop splits them.
std::vector<std::string> names(GKeyFile* k, const char* group, const std::string& type) {
    std::vector<std::string> out;
    gchar* value = g_key_file_get_value(k, group, type.c_str(), nullptr);
    if (!value) {
        return out;
    }
    gchar** parts = g_strsplit(value, ";", -1);
    for (gchar** p = parts; *p; ++p) {
        std::string name = platform::trim_blanks(*p);
        if (!name.empty()) {
            out.push_back(name);
        }
    }
    g_strfreev(parts);
    g_free(value);
    return out;
}

// The lines the change must leave as they are, in order: all but the
// types' keys, the group headers it may add and blank lines.
std::vector<std::string> kept_lines(const std::string& text) {
    std::vector<std::string> lines;
    gchar** parts = g_strsplit(text.c_str(), "\n", -1);
    for (gchar** p = parts; *p; ++p) {
        const std::string t = platform::trim_blanks(*p);
        bool edited = t.empty() || t == "[Default Applications]" || t == "[Added Associations]" ||
                      t == "[Removed Associations]";
        const std::size_t eq = t.find('=');
        for (const std::string& type : kTypes) {
            edited =
                edited || (eq != std::string::npos &&
                           platform::iequals_ascii(platform::trim_blanks(t.substr(0, eq)), type));
        }
        // Compared without blanks at their ends: a last line without a
        // line end gets one, which may follow a stray carriage return.
        if (!edited) {
            lines.push_back(t);
        }
    }
    g_strfreev(parts);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The text goes through C strings in GLib: the file's first NUL ends it
    // there too.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));

    for (bool defaults_only : {false, true}) {
        const std::string edited = platform::edit_mimeapps(text, kTypes, kId, defaults_only);
        fuzz::check(platform::edit_mimeapps(edited, kTypes, kId, defaults_only) == edited,
                    "a second change changes the file again", edited);
        fuzz::check(kept_lines(edited) == kept_lines(text), "the change lost or moved a line",
                    edited);

        // The desktop's reader is compared on UTF-8 files only, as the
        // format has them: on other bytes it has quirks of its own (a
        // stray continuation byte after "]" still closes a header).
        if (!platform::utf8_valid(text)) {
            continue;
        }
        const KeyFile before = load(text);
        const KeyFile after = load(edited);
        fuzz::check(!before || after, "the change made a readable file unreadable", edited);
        if (!after) {
            continue;
        }
        for (const std::string& type : kTypes) {
            const std::vector<std::string> defaults =
                names(after.get(), "Default Applications", type);
            if (!defaults_only ||
                (before &&
                 g_key_file_has_key(before.get(), "Default Applications", type.c_str(), nullptr))) {
                fuzz::check(!defaults.empty() && defaults.front() == kId,
                            "the browser is not the first default", type + "\n" + edited);
            }
            if (!defaults_only) {
                const std::vector<std::string> added =
                    names(after.get(), "Added Associations", type);
                fuzz::check(!added.empty() && added.front() == kId,
                            "the browser is not the first added association", type);
                for (const std::string& n : names(after.get(), "Removed Associations", type)) {
                    fuzz::check(n != kId, "the browser is still a removed association", type);
                }
            }
        }
    }
    return 0;
}
