/* The yardstick for bench/page_churn: a plain WebKitGTK window that creates
 * and destroys the same number of views per round beside one that stays,
 * with nothing of the browser around them. What its heap keeps per round is the engine's own.
 *   minimal_churn [views] [rounds] */
#include <dirent.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

static void run_for(int ms) {
    gint64 end = g_get_monotonic_time() + (gint64)ms * 1000;
    while (g_get_monotonic_time() < end) {
        if (!g_main_context_iteration(NULL, FALSE)) {
            g_usleep(1000);
        }
    }
}

/* Processes whose parent is this one: the engine's helpers. */
static int child_processes(void) {
    int count = 0;
    DIR* proc = opendir("/proc");
    struct dirent* e;
    while (proc && (e = readdir(proc))) {
        char path[300], line[512];
        snprintf(path, sizeof path, "/proc/%s/stat", e->d_name);
        FILE* f = atoi(e->d_name) ? fopen(path, "r") : NULL;
        if (!f) {
            continue;
        }
        const char* close = fgets(line, sizeof line, f) ? strrchr(line, ')') : NULL;
        int ppid = 0;
        if (close && sscanf(close + 2, "%*c %d", &ppid) == 1 && ppid == getpid()) {
            ++count;
        }
        fclose(f);
    }
    if (proc) {
        closedir(proc);
    }
    return count;
}

/* Closed views' processes end a while after the view: measure once they have. */
static void wait_for_children(int count) {
    for (int waited = 0; waited < 30000 && child_processes() > count; waited += 100) {
        run_for(100);
    }
    run_for(1000);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    int views = argc > 1 ? atoi(argv[1]) : 100;
    int rounds = argc > 2 ? atoi(argv[2]) : 3;
    if (views < 1) {
        views = 1;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 760);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), fixed);
    /* One view stays open throughout, as the browser keeps its last page. */
    GtkWidget* first = webkit_web_view_new();
    gtk_widget_set_size_request(first, 1100, 700);
    gtk_fixed_put(GTK_FIXED(fixed), first, 0, 0);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(first), "about:blank");
    gtk_widget_show_all(window);
    run_for(3000);
    int helpers = child_processes();
    malloc_trim(0);
    printf("start: heap in use %zu KiB\n", mallinfo2().uordblks / 1024);

    GtkWidget** open = g_new0(GtkWidget*, views);
    for (int round = 1; round <= rounds; ++round) {
        for (int i = 0; i < views; ++i) {
            open[i] = GTK_WIDGET(g_object_ref_sink(webkit_web_view_new()));
            gtk_widget_set_size_request(open[i], 1100, 700);
            gtk_fixed_put(GTK_FIXED(fixed), open[i], 0, 0);
            gtk_widget_show(open[i]);
            webkit_web_view_load_uri(WEBKIT_WEB_VIEW(open[i]), "about:blank");
            run_for(30);
        }
        run_for(3000);
        for (int i = 0; i < views; ++i) {
            gtk_widget_destroy(open[i]);
            g_object_unref(open[i]);
            run_for(10);
        }
        wait_for_children(helpers);
        malloc_trim(0);
        printf("round %d, views=%d: heap in use %zu KiB, helpers %d of %d\n", round, views,
               mallinfo2().uordblks / 1024, child_processes(), helpers);
        fflush(stdout);
    }
    g_free(open);
    return 0;
}
