#include "platform/engine/WebEngine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/RenderNodes.h"
#include "platform/core/SitePermissions.h"
#include "platform/core/Text.h"
#include "platform/engine/ContentBlocking.h"

namespace platform {

void apply_to_engine(Engine& e, const EngineSettings& s) {
    // "JavaScript off" stops the pages' scripts (elements, event attributes,
    // javascript: links) but not the layer's own: switching the engine's
    // whole script support off would also stop window.external's definition
    // and the selection check of copy().
    webkit_settings_set_enable_javascript_markup(e.settings, s.javascript());
    webkit_settings_set_auto_load_images(e.settings, s.images());
    // A window a page opens without a click is refused by the view, which
    // can then offer to allow the site: the engine would refuse it unseen.
    webkit_settings_set_javascript_can_open_windows_automatically(e.settings, TRUE);
    e.popups = s.popups();
    WebKitCookieAcceptPolicy policy = WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY;
    switch (s.cookies()) {
        case CookiePolicy::AcceptAll:
            policy = WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS;
            break;
        case CookiePolicy::NoThirdParty:
            policy = WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY;
            break;
        case CookiePolicy::None:
            policy = WEBKIT_COOKIE_POLICY_ACCEPT_NEVER;
            break;
    }
    webkit_cookie_manager_set_accept_policy(webkit_website_data_manager_get_cookie_manager(e.data),
                                            policy);
    ContentBlocking::set_enabled(s.content_blocking());
}

namespace {

// Sans serif is WenQuanYi's: the Noto CJK sans maps some Han characters
// to the same glyphs as their Kangxi radicals, so text copied out of a
// printed page came back as those radicals.
constexpr const char* kPageSansFont = "WenQuanYi Micro Hei";
constexpr const char* kPageSerifFont = "Noto Serif CJK SC";
constexpr const char* kPageMonospaceFont = "WenQuanYi Micro Hei Mono";

struct Identity {
    std::string name;
    std::string version;
};
Identity& identity() {
    static Identity* id = new Identity;
    return *id;
}
Engine* g_engine = nullptr;

void apply_identity(Engine& e) {
    const Identity& id = identity();
    if (!id.name.empty()) {
        webkit_settings_set_user_agent_with_application_details(
            e.settings, id.name.c_str(), id.version.empty() ? nullptr : id.version.c_str());
    }
}

// A page process is ended once its memory reaches this many MiB: half the
// machine's memory, and no more than 3 GiB. The engine's own default never
// ends one, so a page that keeps allocating would take the whole machine.
unsigned page_memory_limit_mb() {
    constexpr unsigned long long kMaxMb = 3072;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) {
        return kMaxMb;
    }
    const unsigned long long half_mb = static_cast<unsigned long long>(pages) *
                                       static_cast<unsigned long long>(page_size) / 2 /
                                       (1024 * 1024);
    return static_cast<unsigned>(std::clamp<unsigned long long>(half_mb, 256, kMaxMb));
}

// The engine's memory watch of every page process: it is measured each
// second between the page's tasks, caches are let go of as it nears the
// limit, and the process ended (the page then shows the crash notice) at it.
// A script that allocates without yielding is stopped by PageMemoryWatch.
WebKitMemoryPressureSettings* page_memory_settings() {
    WebKitMemoryPressureSettings* m = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(m, page_memory_limit_mb());
    webkit_memory_pressure_settings_set_kill_threshold(m, 1.0);
    webkit_memory_pressure_settings_set_poll_interval(m, 1.0);
    return m;
}

void on_page_process_starting(WebKitWebContext*, gpointer data) {
    static_cast<PageMemoryWatch*>(data)->expect_page_process();
}

PageMemoryWatch* make_memory_watch() {
    PageMemoryWatch::Options o;
    // The kernel keeps 15 bytes of a program's name.
    o.page_name = "WebKitWebProces";
    o.launcher_names = {"bwrap"};
    o.limit_bytes = static_cast<std::uint64_t>(page_memory_limit_mb()) << 20;
    o.on_ended = [](pid_t pid, std::uint64_t resident) {
        std::fprintf(stderr, "tarnel: page process %d ended at %llu MiB, its limit being %u MiB\n",
                     static_cast<int>(pid), static_cast<unsigned long long>(resident >> 20),
                     page_memory_limit_mb());
    };
    return new PageMemoryWatch(std::move(o));
}

// The engine keeps its own list of the sites that may show notifications,
// for Notification.permission; it learns it from the answers kept, at its
// start and at every change.
void tell_notification_permissions(WebKitWebContext* context) {
    GList* lists[2] = {nullptr, nullptr};
    for (int allowed = 0; allowed < 2; ++allowed) {
        for (const std::string& origin :
             SitePermissions::user().origins(PermissionNotifications, allowed == 1)) {
            if (WebKitSecurityOrigin* o = webkit_security_origin_new_for_uri(origin.c_str())) {
                lists[allowed] = g_list_prepend(lists[allowed], o);
            }
        }
    }
    webkit_web_context_initialize_notification_permissions(context, lists[1], lists[0]);
    for (GList* list : lists) {
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
    }
}

void on_initialize_notification_permissions(WebKitWebContext* context, gpointer) {
    tell_notification_permissions(context);
}

Engine* make_engine() {
    // The compiled filter lists are read on the engine's own threads while
    // the engine and the window are made, which takes longer: the first
    // page then finds them in place and waits for nothing. Only where
    // blocking is on.
    const EngineSettings settings = EngineSettings::load();
    ContentBlocking::set_enabled(settings.content_blocking());
    ContentBlocking::start();
    auto* e = new Engine;
    e->memory_watch = make_memory_watch();
    const std::string data_dir = program_data_folder() + "/webkit";
    const std::string cache_dir = program_cache_folder() + "/webkit";
    // A private window's cookies, cache and site stores live in memory and
    // end with it.
    if (private_browsing()) {
        e->data = webkit_website_data_manager_new_ephemeral();
    } else {
        create_folder_path(data_dir, 0700);
        create_folder_path(cache_dir, 0700);
        e->data =
            webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                            "base-cache-directory", cache_dir.c_str(), nullptr);
    }
    WebKitMemoryPressureSettings* memory = page_memory_settings();
    // A page that goes to another site goes to another page process, so a
    // page process only ever holds one site's pages; the engine leaves this
    // off by default for this toolkit.
    e->context = WEBKIT_WEB_CONTEXT(g_object_new(
        WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", e->data, "memory-pressure-settings",
        memory, "process-swap-on-cross-site-navigation-enabled", TRUE, nullptr));
    webkit_memory_pressure_settings_free(memory);
    register_source_scheme(e->context);
    g_signal_connect(e->context, "initialize-notification-permissions",
                     G_CALLBACK(on_initialize_notification_permissions), nullptr);
    SitePermissions::user().set_on_change(
        [context = e->context] { tell_notification_permissions(context); });
    // Emitted just before each page process is started.
    g_signal_connect(e->context, "initialize-web-extensions", G_CALLBACK(on_page_process_starting),
                     e->memory_watch);
    // The sandbox is off by default in this API and must be switched on
    // before the first page process starts.
    webkit_web_context_set_sandbox_enabled(e->context, TRUE);
    webkit_web_context_set_cache_model(e->context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
    if (!private_browsing()) {
        webkit_cookie_manager_set_persistent_storage(
            webkit_website_data_manager_get_cookie_manager(e->data),
            (data_dir + "/cookies.sqlite").c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }

    // Logins typed into the login dialog hold for the run only: nothing
    // secret goes to the desktop's keyring.
    webkit_website_data_manager_set_persistent_credential_storage_enabled(e->data, FALSE);

    e->settings = webkit_settings_new();
    // Without a GPU the engine's GL runs on the CPU: every page process
    // then maps a software GL stack and keeps its layers in memory, for no
    // gain in speed. Such a machine gets the engine's drawing without it.
    if (!has_hardware_render_node()) {
        webkit_settings_set_hardware_acceleration_policy(e->settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    // Pages that name no font of their own get Chinese faces the package
    // depends on (fonts-wqy-microhei, fonts-noto-cjk), in place of the
    // engine's Western defaults, whose Chinese then comes from whatever
    // fallback fontconfig finds first. The chrome keeps its own font.
    webkit_settings_set_default_font_family(e->settings, kPageSansFont);
    webkit_settings_set_sans_serif_font_family(e->settings, kPageSansFont);
    webkit_settings_set_serif_font_family(e->settings, kPageSerifFont);
    webkit_settings_set_monospace_font_family(e->settings, kPageMonospaceFont);
    // Pages that name no encoding are read as GB18030, the superset of GBK
    // and GB2312 that Chinese pages without a declaration are written in;
    // UTF-8 ones are told apart by WebBrowserCharset.cpp.
    webkit_settings_set_default_charset(e->settings, "GB18030");
    // Local pages may neither read other files nor reach other origins. The
    // engine has no plug-ins any more, so there is nothing to switch off.
    webkit_settings_set_allow_file_access_from_file_urls(e->settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(e->settings, FALSE);
    // The inspector is there in every run, on its keys and in the page's
    // menu. The script-debugger switch start-up writes only ever stopped
    // script-error prompts, and the view shows none.
    webkit_settings_set_enable_developer_extras(e->settings, TRUE);
    // Pages may ask for the camera and the microphone; each site asks the
    // person first.
    webkit_settings_set_enable_media_stream(e->settings, TRUE);
    apply_to_engine(*e, settings);
    apply_identity(*e);
    return e;
}

}  // namespace

Engine& engine() {
    static Engine* e = g_engine = make_engine();
    return *e;
}

void set_user_agent_application(const std::string& name, const std::string& version) {
    identity() = Identity{name, version};
    if (g_engine) {
        apply_identity(*g_engine);
    }
}

}  // namespace platform
