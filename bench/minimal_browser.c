/* The yardstick for whole-program benchmarks: a plain WebKitGTK window of
 * the browser's size with the browser's engine set-up (shared context with
 * the sandbox on, persistent data under the user's folders, the same safe
 * settings), one view per address given, the first one shown. */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

/* As the browser decides: GL only where a render node of a real driver
 * exists, so that both draw the same way on a machine without a GPU. */
static gboolean has_hardware_render_node(void) {
    GDir* dir = g_dir_open("/sys/class/drm", 0, NULL);
    if (!dir) {
        return FALSE;
    }
    gboolean found = FALSE;
    const char* name;
    while (!found && (name = g_dir_read_name(dir)) != NULL) {
        if (strncmp(name, "renderD", 7) != 0) {
            continue;
        }
        gchar* link = g_strdup_printf("/sys/class/drm/%s/device/driver", name);
        gchar* target = g_file_read_link(link, NULL);
        if (target) {
            gchar* driver = g_path_get_basename(target);
            found = strcmp(driver, "vgem") != 0 && strcmp(driver, "vkms") != 0;
            g_free(driver);
            g_free(target);
        }
        g_free(link);
    }
    g_dir_close(dir);
    return found;
}

static void on_destroy(GtkWidget* w, gpointer data) {
    (void)w;
    (void)data;
    gtk_main_quit();
}

int main(int argc, char** argv) {
    /* As the browser: without a GPU the toolkit does not probe GL either. */
    const gboolean gpu = has_hardware_render_node();
    const gboolean gl_off = !gpu && !g_getenv("GDK_GL");
    if (gl_off) {
        g_setenv("GDK_GL", "disable", TRUE);
    }
    gtk_init(&argc, &argv);
    if (gl_off) {
        g_unsetenv("GDK_GL");
    }
    const char* data = g_get_user_data_dir();
    const char* cache = g_get_user_cache_dir();
    gchar* data_dir = g_build_filename(data, "tarnel-minimal", "webkit", NULL);
    gchar* cache_dir = g_build_filename(cache, "tarnel-minimal", "webkit", NULL);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data_dir, "base-cache-directory", cache_dir, NULL);
    /* Pages that go to another site go to another page process, as in the
     * browser. */
    WebKitWebContext* context = WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                     "process-swap-on-cross-site-navigation-enabled", TRUE, NULL));
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    gchar* cookies = g_build_filename(data_dir, "cookies.sqlite", NULL);
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context),
                                                 cookies, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    if (!gpu) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 760);
    gtk_window_set_title(GTK_WINDOW(window), "minimal");
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), NULL);
    GtkWidget* stack = gtk_stack_new();
    gtk_container_add(GTK_CONTAINER(window), stack);
    for (int i = 1; i < argc; ++i) {
        GtkWidget* view = GTK_WIDGET(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, NULL));
        gchar* name = g_strdup_printf("page%d", i);
        gtk_stack_add_named(GTK_STACK(stack), view, name);
        g_free(name);
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[i]);
    }
    gtk_widget_show_all(window);
    gtk_main();
    g_free(cookies);
    g_free(data_dir);
    g_free(cache_dir);
    return 0;
}
