#include "platform/engine/ContentBlocking.h"

#include <gio/gio.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Barrier.h"
#include "platform/core/Files.h"
#include "platform/core/FilterListConverter.h"
#include "platform/core/Folders.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/Text.h"
#include "platform/engine/WebEngine.h"

namespace platform {
namespace {

constexpr const char* kListNames[] = {"easylist", "easyprivacy"};

// Where Debian's webext-ublock-origin-* packages keep the lists.
constexpr const char* kDebianListFolders[] = {
    "/usr/share/webext/ublock-origin/assets/thirdparties/easylist",
    "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/"
    "uBlock0@raymondhill.net/assets/thirdparties/easylist",
    "/usr/share/chromium/extensions/ublock-origin/assets/thirdparties/easylist",
};

// The first page waits at most this long for the stored lists, so that it
// is not loaded unblocked; a first compilation takes seconds and is not
// waited for.
constexpr int kFirstPageWaitMs = 1000;

struct FilterList {
    std::string name;
    // Names the compiled rules in the store: the list, the converter's
    // version, and the size and time of the list they came from.
    std::string identifier;
    // A list to convert here; "" for the rules compiled into the program.
    std::string source;
    WebKitUserContentFilter* filter = nullptr;
    // Being compiled: the store had no compiled rules it could use.
    bool compiling = false;
    bool done = false;
};

struct ViewState {
    std::string host;
    bool blocked = false;
};

struct Blocking {
    WebKitUserContentFilterStore* store = nullptr;
    // A private window compiles into a folder of its own, removed once the
    // lists are in memory, so that it leaves nothing behind.
    WebKitUserContentFilterStore* private_store = nullptr;
    std::string private_folder;
    std::vector<FilterList> lists;
    std::unordered_map<WebKitUserContentManager*, ViewState> views;
    // The engine was made, and the lists were asked for (only once the
    // switch is on).
    bool started = false;
    bool lists_begun = false;
    bool enabled = true;
    bool exceptions_loaded = false;
    std::set<std::string> exceptions;
    std::vector<std::function<void()>> waiting;
    guint wait_timer = 0;
};

Blocking& blocking() {
    static auto* b = new Blocking;
    return *b;
}

std::string& lists_folder_override() {
    static std::string folder;
    return folder;
}

std::string stamp_of_file(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return {};
    }
    return std::to_string(FilterListConverter::kVersion) + "-" + std::to_string(st.st_size) + "-" +
           std::to_string(st.st_mtim.tv_sec);
}

GBytes* bundled_rules(const std::string& name, const char* kind) {
    const std::string path = "/org/tarnel/filters/" + name + "." + kind;
    return g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
}

std::string bundled_stamp(const std::string& name) {
    GBytes* bytes = bundled_rules(name, "stamp");
    if (!bytes) {
        return {};
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string stamp(data, size);
    g_bytes_unref(bytes);
    return trim_blanks(stamp);
}

// Which list to use for `name`, and under which identifier.
FilterList choose_source(const std::string& name) {
    FilterList list;
    list.name = name;
    if (!lists_folder_override().empty()) {
        list.source = lists_folder_override() + "/" + name + ".txt";
        const std::string stamp = stamp_of_file(list.source);
        list.identifier = stamp.empty() ? std::string() : name + "-" + stamp;
        return list;
    }
    const std::string ours = bundled_stamp(name);
    // Debian's package, when installed, carries the lists of its latest
    // update; lists other than those the program was built from are
    // converted here.
    for (const char* folder : kDebianListFolders) {
        const std::string path = std::string(folder) + "/" + name + ".txt";
        const std::string stamp = stamp_of_file(path);
        if (!stamp.empty()) {
            if (stamp != ours) {
                list.source = path;
            }
            list.identifier = name + "-" + stamp;
            return list;
        }
    }
    list.identifier = ours.empty() ? std::string() : name + "-" + ours;
    return list;
}

void run_waiting() {
    Blocking& b = blocking();
    if (b.wait_timer) {
        g_source_remove(std::exchange(b.wait_timer, 0u));
    }
    auto waiting = std::exchange(b.waiting, {});
    for (auto& load : waiting) {
        call_guarded("first page after the filters", [&] { load(); });
    }
}

// Whether the store has yet to answer for a list. A list it has to compile
// takes seconds, which no page waits for.
bool loading_stored_lists() {
    for (const FilterList& l : blocking().lists) {
        if (!l.done && !l.compiling) {
            return true;
        }
    }
    return false;
}

void load_exceptions() {
    Blocking& b = blocking();
    if (b.exceptions_loaded) {
        return;
    }
    b.exceptions_loaded = true;
    const RegistryStore& store = RegistryStore::user();
    for (const std::string& host : store.value_names(kContentBlockingExceptionsKey)) {
        b.exceptions.insert(ascii_lower(host));
    }
}

bool excepted_host(std::string_view host) {
    load_exceptions();
    return !host.empty() && blocking().exceptions.count(std::string(host)) > 0;
}

void apply(WebKitUserContentManager* content, ViewState& v, bool force) {
    Blocking& b = blocking();
    const bool want = b.enabled && !excepted_host(v.host);
    if (want == v.blocked && !force) {
        return;
    }
    v.blocked = want;
    for (const FilterList& l : b.lists) {
        if (!l.filter) {
            continue;
        }
        if (want) {
            webkit_user_content_manager_add_filter(content, l.filter);
        } else {
            webkit_user_content_manager_remove_filter(content, l.filter);
        }
    }
}

void apply_to_all(bool force) {
    for (auto& [content, v] : blocking().views) {
        apply(content, v, force);
    }
}

void remove_private_store() {
    Blocking& b = blocking();
    if (b.private_folder.empty()) {
        return;
    }
    std::vector<FolderEntry> entries;
    if (list_folder(b.private_folder, entries)) {
        for (const FolderEntry& e : entries) {
            delete_file(b.private_folder + "/" + e.name);
        }
    }
    ::rmdir(b.private_folder.c_str());
}

void list_done(FilterList& l, WebKitUserContentFilter* filter) {
    l.done = true;
    l.filter = filter;
    if (filter) {
        // A list is added to every page that blocks; the pages opened from
        // now on get it from the start.
        for (auto& [content, v] : blocking().views) {
            if (v.blocked) {
                webkit_user_content_manager_add_filter(content, filter);
            }
        }
    }
    if (!loading_stored_lists()) {
        run_waiting();
    }
    bool all = true;
    for (const FilterList& other : blocking().lists) {
        all = all && other.done;
    }
    if (all) {
        remove_private_store();
    }
}

FilterList* find_list(const std::string& identifier) {
    for (FilterList& l : blocking().lists) {
        if (l.identifier == identifier) {
            return &l;
        }
    }
    return nullptr;
}

// Compiled lists of another version of a list are of no further use.
void on_identifiers(GObject* source, GAsyncResult* result, gpointer) {
    gchar** ids = webkit_user_content_filter_store_fetch_identifiers_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(source), result);
    for (gchar** id = ids; id && *id; ++id) {
        const std::string identifier = *id;
        bool current = false;
        bool ours = false;
        for (const FilterList& l : blocking().lists) {
            current = current || identifier == l.identifier;
            ours = ours || starts_with(identifier, l.name + "-");
        }
        if (ours && !current) {
            webkit_user_content_filter_store_remove(WEBKIT_USER_CONTENT_FILTER_STORE(source), *id,
                                                    nullptr, nullptr, nullptr);
        }
    }
    g_strfreev(ids);
}

void on_saved(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::string> identifier(static_cast<std::string*>(data));
    GError* error = nullptr;
    WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
    FilterList* l = find_list(*identifier);
    if (!filter) {
        std::fprintf(stderr, "tarnel: the engine refused the filter list %s: %s\n",
                     identifier->c_str(), error ? error->message : "");
    }
    if (error) {
        g_error_free(error);
    }
    if (!l) {
        if (filter) {
            webkit_user_content_filter_unref(filter);
        }
        return;
    }
    if (filter && !private_browsing()) {
        webkit_user_content_filter_store_fetch_identifiers(blocking().store, nullptr,
                                                           on_identifiers, nullptr);
    }
    list_done(*l, filter);
}

// The rules of a list as the engine's JSON, made on a worker thread: the
// program's own, or converted from a list's text.
struct Conversion {
    std::string identifier;
    std::string name;
    std::string source;
    GBytes* json = nullptr;
    ConvertedFilterList counts;
};

void convert_in_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* c = static_cast<Conversion*>(data);
    if (c->source.empty()) {
        c->json = bundled_rules(c->name, "json");
    } else {
        std::string text;
        if (read_file(c->source, text, FilterListConverter::kMaxListBytes + 1)) {
            c->counts = FilterListConverter::convert(text);
            if (!c->counts.refused && c->counts.rules > 0) {
                std::string* json = new std::string(std::move(c->counts.json));
                c->json = g_bytes_new_with_free_func(
                    json->data(), json->size(),
                    [](gpointer p) { delete static_cast<std::string*>(p); }, json);
            }
        }
    }
    g_task_return_boolean(task, TRUE);
}

void on_converted(GObject*, GAsyncResult* result, gpointer data) {
    auto* c = static_cast<Conversion*>(g_task_get_task_data(G_TASK(result)));
    (void)data;
    FilterList* l = find_list(c->identifier);
    if (!l) {
        return;
    }
    if (!c->json) {
        // A damaged list, one that is too big, or one of nothing the engine
        // can express: the pages go on without it.
        std::fprintf(stderr, "tarnel: the filter list %s holds no rules to use\n",
                     c->source.empty() ? c->name.c_str() : c->source.c_str());
        list_done(*l, nullptr);
        return;
    }
    if (!c->source.empty()) {
        std::fprintf(stderr, "tarnel: %s: %zu filters kept, %zu skipped\n", c->source.c_str(),
                     c->counts.kept, c->counts.skipped);
    }
    Blocking& b = blocking();
    webkit_user_content_filter_store_save(b.private_store ? b.private_store : b.store,
                                          c->identifier.c_str(), c->json, nullptr, on_saved,
                                          new std::string(c->identifier));
}

void compile(FilterList& l) {
    l.compiling = true;
    auto* c = new Conversion;
    c->identifier = l.identifier;
    c->name = l.name;
    c->source = l.source;
    GTask* task = g_task_new(nullptr, nullptr, on_converted, nullptr);
    g_task_set_task_data(task, c, [](gpointer p) {
        auto* conversion = static_cast<Conversion*>(p);
        if (conversion->json) {
            g_bytes_unref(conversion->json);
        }
        delete conversion;
    });
    g_task_run_in_thread(task, convert_in_worker);
    g_object_unref(task);
}

void on_loaded(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::string> identifier(static_cast<std::string*>(data));
    GError* error = nullptr;
    WebKitUserContentFilter* filter = webkit_user_content_filter_store_load_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
    if (error) {
        g_error_free(error);
    }
    FilterList* l = find_list(*identifier);
    if (!l) {
        if (filter) {
            webkit_user_content_filter_unref(filter);
        }
        return;
    }
    if (filter) {
        list_done(*l, filter);
        return;
    }
    // Not compiled yet, compiled by another version of the engine, or
    // damaged: compiled (again) from the rules.
    compile(*l);
    if (!loading_stored_lists()) {
        run_waiting();
    }
}

}  // namespace

namespace {

// Loads the compiled lists, or compiles those not compiled yet.
void load_lists() {
    Blocking& b = blocking();
    if (b.lists_begun) {
        return;
    }
    b.lists_begun = true;
    if (const char* folder = std::getenv("TARNEL_FILTER_LISTS");
        folder && *folder && lists_folder_override().empty()) {
        lists_folder_override() = folder;
    }
    // "-" for no lists at all.
    if (lists_folder_override() == "-") {
        return;
    }
    const std::string folder = ContentBlocking::store_folder();
    // A private window reads what the normal browser compiled and writes
    // only into its own folder.
    if (!private_browsing()) {
        create_folder_path(folder, 0700);
    }
    b.store = webkit_user_content_filter_store_new(folder.c_str());
    if (private_browsing()) {
        const std::string run = g_get_user_runtime_dir();
        std::string pattern = (run.empty() ? temp_folder() : run) + "/tarnel-private-XXXXXX";
        if (char* made = g_mkdtemp(pattern.data())) {
            b.private_folder = made;
            b.private_store = webkit_user_content_filter_store_new(made);
        }
    }
    for (const char* name : kListNames) {
        FilterList l = choose_source(name);
        if (l.identifier.empty()) {
            continue;
        }
        b.lists.push_back(std::move(l));
    }
    for (FilterList& l : b.lists) {
        webkit_user_content_filter_store_load(b.store, l.identifier.c_str(), nullptr, on_loaded,
                                              new std::string(l.identifier));
    }
    if (b.lists.empty()) {
        remove_private_store();
    }
}

}  // namespace

void ContentBlocking::start() {
    Blocking& b = blocking();
    if (b.started) {
        return;
    }
    b.started = true;
    // With the switch off nothing is loaded until it is turned on.
    if (b.enabled) {
        load_lists();
    }
}

void ContentBlocking::set_enabled(bool on) {
    Blocking& b = blocking();
    b.enabled = on;
    if (on && b.started) {
        load_lists();
    }
    apply_to_all(false);
}

bool ContentBlocking::enabled() {
    return blocking().enabled;
}

std::string ContentBlocking::host_of(std::string_view address) {
    GUri* uri = g_uri_parse(std::string(address).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) {
        return {};
    }
    std::string host;
    const char* scheme = g_uri_get_scheme(uri);
    if (scheme &&
        (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0)) {
        const char* name = g_uri_get_host(uri);
        host = ascii_lower(name ? name : "");
    }
    g_uri_unref(uri);
    return host;
}

bool ContentBlocking::excepted(std::string_view host) {
    return excepted_host(ascii_lower(host));
}

bool ContentBlocking::set_exception(std::string_view host_text, bool except) {
    const std::string host = ascii_lower(host_text);
    if (host.empty()) {
        return false;
    }
    load_exceptions();
    Blocking& b = blocking();
    if (except) {
        b.exceptions.insert(host);
    } else {
        b.exceptions.erase(host);
    }
    apply_to_all(false);
    // A private window keeps its exceptions for the run only.
    if (private_browsing()) {
        return true;
    }
    RegistryStore& store = RegistryStore::user();
    return except ? store.set_value(kContentBlockingExceptionsKey, host, "1")
                  : (store.delete_value(kContentBlockingExceptionsKey, host) ||
                     !store.get_value(kContentBlockingExceptionsKey, host));
}

std::size_t ContentBlocking::lists_in_use() {
    std::size_t n = 0;
    for (const FilterList& l : blocking().lists) {
        n += l.filter ? 1 : 0;
    }
    return n;
}

bool ContentBlocking::settled() {
    for (const FilterList& l : blocking().lists) {
        if (!l.done) {
            return false;
        }
    }
    return blocking().started;
}

std::vector<std::string> ContentBlocking::list_names() {
    return {std::begin(kListNames), std::end(kListNames)};
}

void ContentBlocking::use_lists_from(const std::string& folder) {
    lists_folder_override() = folder;
}

std::string ContentBlocking::store_folder() {
    return program_cache_folder() + "/filters";
}

void content_blocking_attach(WebKitUserContentManager* content) {
    ViewState& v = blocking().views[content];
    apply(content, v, true);
}

void content_blocking_detach(WebKitUserContentManager* content) {
    blocking().views.erase(content);
}

void content_blocking_page(WebKitUserContentManager* content, const char* uri) {
    auto found = blocking().views.find(content);
    if (found == blocking().views.end() || !uri) {
        return;
    }
    found->second.host = ContentBlocking::host_of(uri);
    apply(content, found->second, false);
}

void content_blocking_when_loaded(std::function<void()> load) {
    Blocking& b = blocking();
    if (!b.started || !loading_stored_lists()) {
        load();
        return;
    }
    b.waiting.push_back(std::move(load));
    if (!b.wait_timer) {
        b.wait_timer = g_timeout_add(
            kFirstPageWaitMs,
            [](gpointer) -> gboolean {
                blocking().wait_timer = 0;
                run_waiting();
                return G_SOURCE_REMOVE;
            },
            nullptr);
    }
}

}  // namespace platform
