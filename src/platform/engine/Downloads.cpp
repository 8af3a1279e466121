#include "platform/engine/Downloads.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/core/DownloadList.h"
#include "platform/core/DownloadNames.h"
#include "platform/core/DownloadRecord.h"
#include "platform/core/Files.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Text.h"
#include "platform/engine/WebEngine.h"
#include "platform/window/FileDialog.h"
#include "platform/window/Window.h"
#include "platform/window/WindowNative.h"
#include "resources/Texts.h"

namespace platform {
namespace {

// The progress lines change this often, so speed is readable, and a server
// that stops sending shows what arrived and no speed.
constexpr guint kUpdateMillis = 500;

struct Entry {
    WebKitDownload* download = nullptr;  // held until it ends
    WindowId owner{};
    DownloadInfo info;
    // Whether the record of downloads under way holds this one, and whether
    // it knows the files the engine made for it.
    bool recorded = false;
    bool files_noted = false;
    gint64 measured_at = 0;
    std::uint64_t measured_bytes = 0;
    std::uint64_t speed = 0;
    GtkWidget* status = nullptr;
    GtkWidget* bar = nullptr;
    GtkWidget* cancel = nullptr;
    GtkWidget* open = nullptr;
    // The address it came from, for 重试 and the list kept across runs, and
    // when it ended.
    std::string url;
    std::int64_t ended = 0;
    GtkWidget* row = nullptr;
    GtkWidget* retry = nullptr;
    GtkWidget* remove = nullptr;
};

// Entries stay for the whole run (the window lists them), so the pointers
// handed to signals and to the chooser never dangle.
std::vector<std::unique_ptr<Entry>>& entries() {
    static auto* list = new std::vector<std::unique_ptr<Entry>>;
    return *list;
}

std::deque<Entry*>& waiting() {
    static auto* queue = new std::deque<Entry*>;
    return *queue;
}

bool chooser_open = false;
// The person's choice in the settings: the folder ("" for the desktop's)
// and whether the chooser asks each time.
std::string chosen_folder;
bool ask_each_time = true;
guint refresh_source = 0;
GtkWidget* window = nullptr;
GtkWidget* rows = nullptr;
// Said in the window while it lists no download, so an empty window is
// not taken for a broken one.
GtkWidget* none_yet = nullptr;
// Where the list is kept across runs ("" while it is not).
std::string list_path;

bool under_way(const Entry& e) {
    return e.info.status == DownloadStatus::Asking || e.info.status == DownloadStatus::Running;
}

// The download's files are no longer ours to clean after a crash.
void forget_record(Entry& e) {
    if (std::exchange(e.recorded, false)) {
        DownloadRecord::user().remove(e.info.path);
    }
}

void release(Entry& e) {
    forget_record(e);
    if (e.download) {
        g_signal_handlers_disconnect_by_data(e.download, &e);
        g_object_unref(e.download);
        e.download = nullptr;
    }
}

// What the engine may have left of an unfinished file: the part written and
// the empty file it keeps the name with.
void remove_partial(const Entry& e) {
    if (!e.info.path.empty()) {
        delete_file(e.info.path + std::string(kPartialDownloadSuffix));
        delete_file(e.info.path);
    }
}

// The downloads that ended, as the list across runs keeps them: every one
// this run or an earlier one made, but those refused before anyone saw them.
void save_list() {
    if (list_path.empty()) {
        return;
    }
    std::vector<DownloadListEntry> records;
    for (const auto& entry : entries()) {
        const Entry& e = *entry;
        DownloadListEntry r;
        switch (e.info.status) {
            case DownloadStatus::Finished:
                r.state = DownloadListEntry::State::Finished;
                break;
            case DownloadStatus::Failed:
                r.state = DownloadListEntry::State::Failed;
                break;
            case DownloadStatus::Cancelled:
                r.state = DownloadListEntry::State::Cancelled;
                break;
            default:
                continue;
        }
        if (e.info.path.empty()) {
            continue;
        }
        r.time = e.ended;
        r.size = e.info.received;
        r.url = e.url;
        r.path = e.info.path;
        records.push_back(std::move(r));
    }
    create_folder_path(folder_of(list_path), 0700);
    DownloadList::save(list_path, records);
}

void ended(Entry& e) {
    e.ended = g_get_real_time() / G_USEC_PER_SEC;
    save_list();
}

void show_status(Entry& e) {
    if (!e.status) {
        return;
    }
    std::string text;
    switch (e.info.status) {
        case DownloadStatus::Asking:
        case DownloadStatus::Running:
            text = download_progress_text(e.info.received, e.info.total, e.speed);
            break;
        case DownloadStatus::Finished:
            text = resources::text::kDownloadFinished + format_byte_size(e.info.received);
            break;
        case DownloadStatus::Failed:
            text = resources::text::kDownloadFailed;
            break;
        case DownloadStatus::Cancelled:
        case DownloadStatus::Refused:
            text = resources::text::kDownloadCancelled;
            break;
    }
    gtk_label_set_text(GTK_LABEL(e.status), text.c_str());
    e.info.shown = std::move(text);
    if (e.info.total > 0) {
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(e.bar),
                                      std::min(1.0, static_cast<double>(e.info.received) /
                                                        static_cast<double>(e.info.total)));
    } else if (e.info.status == DownloadStatus::Finished) {
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(e.bar), 1.0);
    } else {
        gtk_progress_bar_pulse(GTK_PROGRESS_BAR(e.bar));
    }
    gtk_widget_set_visible(e.cancel, under_way(e));
    gtk_widget_set_visible(e.open, e.info.status == DownloadStatus::Finished);
    gtk_widget_set_visible(e.retry, !e.download && !e.url.empty() &&
                                        (e.info.status == DownloadStatus::Failed ||
                                         e.info.status == DownloadStatus::Cancelled));
    gtk_widget_set_visible(e.remove, !under_way(e));
}

std::size_t index_of(const Entry* e) {
    auto& list = entries();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == e) {
            return i;
        }
    }
    return list.size();
}

void retry_clicked(GtkButton*, gpointer data) {
    retry_download(index_of(static_cast<const Entry*>(data)));
}

void show_none_yet() {
    bool any = false;
    for (const auto& e : entries()) {
        any = any || e->row;
    }
    gtk_widget_set_visible(none_yet, !any);
}

void remove_clicked(GtkButton*, gpointer data) {
    remove_download_from_list(index_of(static_cast<const Entry*>(data)));
}

void open_folder(GtkButton*, gpointer data) {
    const auto* e = static_cast<const Entry*>(data);
    // The folder is opened, never the file: what was saved is not run.
    char* uri = g_filename_to_uri(folder_of(e->info.path).c_str(), nullptr, nullptr);
    if (uri) {
        gtk_show_uri_on_window(GTK_WINDOW(window), uri, GDK_CURRENT_TIME, nullptr);
        g_free(uri);
    }
}

void cancel_clicked(GtkButton*, gpointer data) {
    auto* e = static_cast<Entry*>(data);
    for (std::size_t i = 0; i < entries().size(); ++i) {
        if (entries()[i].get() == e) {
            cancel_download(i);
        }
    }
}

// The window's size when it first shows.
constexpr int kWindowWidth = 460;
constexpr int kWindowHeight = 260;

void make_row(Entry& e);

// Makes the window (hidden) when there is none yet; true when it was made.
bool ensure_window() {
    if (window) {
        return false;
    }
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), resources::text::kDownloadsTitle);
    gtk_window_set_default_size(GTK_WINDOW(window), kWindowWidth, kWindowHeight);
    // Closing only hides it; the downloads go on, and the menu or Ctrl+J
    // brings it back.
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(rows), 12);
    none_yet = gtk_label_new(resources::text::kNoDownloads);
    gtk_box_pack_start(GTK_BOX(rows), none_yet, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(scroll), rows);
    gtk_container_add(GTK_CONTAINER(window), scroll);
    gtk_widget_show_all(scroll);
    // The downloads of earlier runs, oldest first like the rest.
    for (const auto& entry : entries()) {
        if (!entry->row && !entry->download && !under_way(*entry) &&
            entry->info.status != DownloadStatus::Refused) {
            make_row(*entry);
        }
    }
    show_none_yet();
    return true;
}

// A window that is not showing opens over the middle of the browser window
// it belongs to, never at the screen's corner; one showing stays where the
// person put it.
void place_over(Window* owner) {
    if (!owner) {
        return;
    }
    GtkWindow* top = gtk_window_of(owner);
    if (!top) {
        return;
    }
    gtk_window_set_transient_for(GTK_WINDOW(window), top);
    if (gtk_widget_get_visible(window)) {
        return;
    }
    const Rect frame = owner->window_rect();
    int width = kWindowWidth;
    int height = kWindowHeight;
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    gtk_window_move(GTK_WINDOW(window), frame.left + (frame.width() - width) / 2,
                    frame.top + (frame.height() - height) / 2);
}

void make_row(Entry& e) {
    GtkWidget* row = gtk_grid_new();
    e.row = row;
    gtk_grid_set_column_spacing(GTK_GRID(row), 6);
    gtk_grid_set_row_spacing(GTK_GRID(row), 3);
    const std::string file = e.info.path.substr(folder_of(e.info.path).size());
    GtkWidget* name = gtk_label_new(file.c_str());
    gtk_label_set_ellipsize(GTK_LABEL(name), PANGO_ELLIPSIZE_MIDDLE);
    gtk_widget_set_halign(name, GTK_ALIGN_START);
    gtk_widget_set_hexpand(name, TRUE);
    e.status = gtk_label_new("");
    gtk_widget_set_halign(e.status, GTK_ALIGN_START);
    e.bar = gtk_progress_bar_new();
    e.cancel = gtk_button_new_with_label(resources::text::kCancel);
    e.open = gtk_button_new_with_label(resources::text::kOpenFolder);
    e.retry = gtk_button_new_with_label(resources::text::kRetryDownload);
    e.remove = gtk_button_new_with_label(resources::text::kRemoveFromList);
    g_signal_connect(e.cancel, "clicked", G_CALLBACK(cancel_clicked), &e);
    g_signal_connect(e.open, "clicked", G_CALLBACK(open_folder), &e);
    g_signal_connect(e.retry, "clicked", G_CALLBACK(retry_clicked), &e);
    g_signal_connect(e.remove, "clicked", G_CALLBACK(remove_clicked), &e);
    gtk_grid_attach(GTK_GRID(row), name, 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(row), e.bar, 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(row), e.status, 0, 2, 1, 1);
    gtk_grid_attach(GTK_GRID(row), e.cancel, 1, 0, 1, 3);
    gtk_grid_attach(GTK_GRID(row), e.open, 2, 0, 1, 3);
    gtk_grid_attach(GTK_GRID(row), e.retry, 3, 0, 1, 3);
    gtk_grid_attach(GTK_GRID(row), e.remove, 4, 0, 1, 3);
    gtk_box_pack_start(GTK_BOX(rows), row, FALSE, FALSE, 0);
    // Only the new row: showing the whole window again would bring back the
    // buttons the other rows hid.
    gtk_widget_show_all(row);
    show_status(e);
    show_none_yet();
}

void show_row(Entry& e) {
    ensure_window();
    place_over(dynamic_cast<Window*>(find_target(e.owner)));
    if (!e.row) {
        make_row(e);
    }
    gtk_widget_show(window);
    gtk_window_present(GTK_WINDOW(window));
}

gboolean refresh_running(gpointer) {
    bool any = false;
    const gint64 now = g_get_monotonic_time();
    for (const auto& entry : entries()) {
        Entry& e = *entry;
        if (e.info.status != DownloadStatus::Running) {
            continue;
        }
        any = true;
        e.speed = (e.info.received - e.measured_bytes) * 1'000'000 /
                  static_cast<std::uint64_t>(std::max<gint64>(1, now - e.measured_at));
        e.measured_at = now;
        e.measured_bytes = e.info.received;
        show_status(e);
    }
    if (!any) {
        refresh_source = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void start_writing(Entry& e, const std::string& chosen) {
    // A name typed into the chooser may leave no room for the engine's
    // temporary name; it is cut as a proposed one is.
    const std::string folder = folder_of(chosen);
    const std::string path = folder + fit_download_name(chosen.substr(folder.size()));
    e.info.path = path;
    // The file another download is still writing is not ours to replace,
    // nor its part to remove when this one ends; nor is a file under the
    // cut name, which the chooser never asked about. (Told not to replace a
    // file, the engine fails and removes it.)
    bool taken = path != chosen && file_exists(path);
    for (const auto& other : entries()) {
        taken = taken || (other.get() != &e && other->info.status == DownloadStatus::Running &&
                          other->info.path == path);
    }
    if (taken) {
        e.info.status = DownloadStatus::Failed;
        webkit_download_cancel(e.download);
        show_row(e);
        return;
    }
    e.info.status = DownloadStatus::Running;
    // Kept until the download ends, so that a start after a crash knows
    // which files were ours.
    DownloadRecord::user().add(path);
    e.recorded = true;
    e.measured_at = g_get_monotonic_time();
    if (refresh_source == 0) {
        refresh_source = g_timeout_add(kUpdateMillis, refresh_running, nullptr);
    }
    // The chooser asked before a file was chosen that exists.
    webkit_download_set_allow_overwrite(e.download, TRUE);
    webkit_download_set_destination(e.download, path.c_str());
    show_row(e);
}

void ask_next() {
    while (!chooser_open && !waiting().empty()) {
        Entry* e = waiting().front();
        waiting().pop_front();
        if (e->info.status != DownloadStatus::Asking) {
            continue;
        }
        // A folder chosen in the settings that is gone or cannot be written
        // is never written to: the chooser asks, and says why.
        const bool usable = chosen_folder.empty() ||
                            (folder_exists(chosen_folder) && folder_writable(chosen_folder));
        const std::string folder =
            usable && !chosen_folder.empty() ? chosen_folder : download_folder();
        // A name a file of the folder, or a download under way, has already
        // is offered numbered, as other browsers do; the person may still
        // choose it, and the chooser then asks before replacing.
        const std::string name = unique_download_name(
            sanitize_download_name(e->info.proposed), [&](const std::string& n) {
                const std::string path = folder + "/" + n;
                if (file_exists(path) || file_exists(path + std::string(kPartialDownloadSuffix))) {
                    return true;
                }
                return std::any_of(entries().begin(), entries().end(), [&](const auto& other) {
                    return under_way(*other) && other->info.path == path;
                });
            });
        if (!ask_each_time && usable && folder_writable(folder)) {
            start_writing(*e, folder + "/" + name);
            continue;
        }
        chooser_open = true;
        SaveRequest request{
            usable ? resources::text::kSaveFileTitle : resources::text::kDownloadFolderUnusable,
            folder,
            name,
            {}};
        auto* owner = dynamic_cast<Window*>(find_target(e->owner));
        choose_save_path(owner, request, [e](std::optional<SaveChoice> choice) {
            chooser_open = false;
            if (e->info.status == DownloadStatus::Asking) {
                if (choice && !choice->path.empty()) {
                    start_writing(*e, choice->path);
                } else {
                    e->info.status = DownloadStatus::Cancelled;
                    webkit_download_cancel(e->download);
                }
            }
            ask_next();
        });
    }
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* e = static_cast<Entry*>(data);
    if (e->info.status != DownloadStatus::Asking) {
        // Never let the engine pick a place by itself.
        webkit_download_cancel(download);
        return TRUE;
    }
    e->info.proposed = suggested ? suggested : "";
    waiting().push_back(e);
    ask_next();
    return TRUE;
}

void note_files(Entry& e) {
    if (e.recorded && !e.files_noted) {
        e.files_noted = DownloadRecord::user().note_files(e.info.path);
    }
}

void on_created_destination(WebKitDownload*, gchar*, gpointer data) {
    note_files(*static_cast<Entry*>(data));
}

void on_received(WebKitDownload* download, guint64, gpointer data) {
    auto* e = static_cast<Entry*>(data);
    // The engine may make its partial file only after it made the name's.
    note_files(*e);
    e->info.received = webkit_download_get_received_data_length(download);
    if (WebKitURIResponse* response = webkit_download_get_response(download)) {
        e->info.total = webkit_uri_response_get_content_length(response);
    }
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
    auto* e = static_cast<Entry*>(data);
    const bool was_writing = e->info.status == DownloadStatus::Running;
    const bool by_person =
        g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
    if (under_way(*e)) {
        e->info.status = by_person ? DownloadStatus::Cancelled : DownloadStatus::Failed;
    }
    // A place that could not be written to may hold someone's file.
    if (was_writing &&
        !g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION)) {
        remove_partial(*e);
    }
    show_status(*e);
    release(*e);
    ended(*e);
}

// Whether a body the engine says ended holds every byte the server
// announced. A body without a length ends where the server closes the
// connection, and a compressed one announces its compressed length, which
// says nothing of the length saved once the compression is undone: neither
// can be checked here.
// FIXME: a chunked body cut off between two chunks ends, for the engine, as
// if it were whole, and nothing it passes on tells the two apart.
bool arrived_whole(WebKitURIResponse* response, std::uint64_t received) {
    if (!response) {
        return true;
    }
    const std::uint64_t announced = webkit_uri_response_get_content_length(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* coding =
        headers ? soup_message_headers_get_list(headers, "Content-Encoding") : nullptr;
    if (announced == 0 || (coding && g_ascii_strcasecmp(coding, "identity") != 0)) {
        return true;
    }
    return received >= announced;
}

void on_finished(WebKitDownload* download, gpointer data) {
    auto* e = static_cast<Entry*>(data);
    // After a failure the engine reports an end as well.
    if (e->info.status == DownloadStatus::Running) {
        e->info.received = webkit_download_get_received_data_length(download);
        WebKitURIResponse* response = webkit_download_get_response(download);
        if (response) {
            e->info.total = webkit_uri_response_get_content_length(response);
        }
        e->speed = 0;
        // The engine also ends a download where the connection closed before
        // the length the server announced: what arrived is then only a part,
        // and it must not stay under the name of the whole.
        if (arrived_whole(response, e->info.received)) {
            e->info.status = DownloadStatus::Finished;
        } else {
            e->info.status = DownloadStatus::Failed;
            remove_partial(*e);
        }
        show_status(*e);
    }
    release(*e);
    ended(*e);
}

Entry& add_entry(WebKitDownload* download, Window* owner, DownloadStatus status) {
    auto entry = std::make_unique<Entry>();
    Entry& e = *entry;
    entries().push_back(std::move(entry));
    e.download = WEBKIT_DOWNLOAD(g_object_ref(download));
    e.owner = owner ? owner->window_id() : WindowId{};
    e.info.status = status;
    if (WebKitURIRequest* request = webkit_download_get_request(download)) {
        const char* uri = webkit_uri_request_get_uri(request);
        e.info.proposed = uri ? uri : "";
        e.url = utf8_sanitize(e.info.proposed);
    }
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), &e);
    g_signal_connect(download, "created-destination", G_CALLBACK(on_created_destination), &e);
    g_signal_connect(download, "received-data", G_CALLBACK(on_received), &e);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), &e);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), &e);
    return e;
}

}  // namespace

void take_download(WebKitDownload* download, Window* owner) {
    add_entry(download, owner, DownloadStatus::Asking);
}

void refuse_download(WebKitDownload* download) {
    add_entry(download, nullptr, DownloadStatus::Refused);
    webkit_download_cancel(download);
}

std::vector<DownloadInfo> downloads() {
    std::vector<DownloadInfo> list;
    for (const auto& e : entries()) {
        list.push_back(e->info);
        list.back().offers_cancel = e->cancel && gtk_widget_get_visible(e->cancel);
        list.back().offers_folder = e->open && gtk_widget_get_visible(e->open);
        list.back().offers_retry = e->retry && gtk_widget_get_visible(e->retry);
        list.back().offers_remove = e->remove && gtk_widget_get_visible(e->remove);
    }
    return list;
}

void set_download_place(const std::string& folder, bool ask) {
    chosen_folder = folder;
    while (chosen_folder.size() > 1 && chosen_folder.back() == '/') {
        chosen_folder.pop_back();
    }
    ask_each_time = ask;
}

void show_downloads_window(Window* owner) {
    ensure_window();
    place_over(owner);
    gtk_widget_show(window);
    gtk_window_present(GTK_WINDOW(window));
}

void retry_download(std::size_t index) {
    if (index >= entries().size()) {
        return;
    }
    const Entry& e = *entries()[index];
    if (under_way(e) || e.download || e.url.empty()) {
        return;
    }
    // A new download of the same address, asked about as any other.
    webkit_web_context_download_uri(engine().context, e.url.c_str());
}

void remove_download_from_list(std::size_t index) {
    auto& list = entries();
    if (index >= list.size() || under_way(*list[index]) || list[index]->download) {
        return;
    }
    if (list[index]->row) {
        gtk_widget_destroy(list[index]->row);
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    save_list();
    if (window) {
        show_none_yet();
    }
}

void keep_download_list(const std::string& path) {
    list_path = path;
    if (path.empty()) {
        return;
    }
    for (const DownloadListEntry& r : DownloadList::load(path)) {
        auto entry = std::make_unique<Entry>();
        entry->info.path = r.path;
        entry->info.proposed = r.path.substr(folder_of(r.path).size());
        entry->info.received = entry->info.total = r.size;
        entry->info.status =
            r.state == DownloadListEntry::State::Finished ? DownloadStatus::Finished
            : r.state == DownloadListEntry::State::Failed ? DownloadStatus::Failed
                                                          : DownloadStatus::Cancelled;
        entry->url = r.url;
        entry->ended = r.time;
        entries().push_back(std::move(entry));
    }
}

namespace {

void clear_list_now() {
    auto& list = entries();
    for (auto it = list.begin(); it != list.end();) {
        Entry& e = **it;
        if (under_way(e) || e.download) {
            ++it;
            continue;
        }
        if (e.row) {
            gtk_widget_destroy(e.row);
        }
        it = list.erase(it);
    }
    if (!list_path.empty()) {
        delete_file(list_path);
    }
    if (window) {
        show_none_yet();
    }
}

}  // namespace

void clear_download_list() {
    if (is_ui_thread()) {
        clear_list_now();
        return;
    }
    // The clearing dialog's worker: the list is the interface thread's, so
    // it is cleared there, and the worker waits for it, a while at most.
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
            std::unique_ptr<std::shared_ptr<Done>> hold(static_cast<std::shared_ptr<Done>*>(data));
            clear_list_now();
            {
                std::lock_guard lock((*hold)->mutex);
                (*hold)->done = true;
            }
            (*hold)->cv.notify_all();
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<Done>(done));
    std::unique_lock lock(done->mutex);
    done->cv.wait_for(lock, std::chrono::seconds(5), [&] { return done->done; });
}

void close_downloads_window() {
    if (window) {
        gtk_window_close(GTK_WINDOW(window));
    }
}

bool downloads_window_visible(Rect* where) {
    if (!window || !gtk_widget_get_visible(window)) {
        return false;
    }
    if (where) {
        int x = 0, y = 0, width = 0, height = 0;
        gtk_window_get_position(GTK_WINDOW(window), &x, &y);
        gtk_window_get_size(GTK_WINDOW(window), &width, &height);
        *where = Rect{x, y, x + width, y + height};
    }
    return true;
}

void cancel_download(std::size_t index) {
    if (index >= entries().size()) {
        return;
    }
    Entry& e = *entries()[index];
    if (!under_way(e) || !e.download) {
        return;
    }
    // The engine removes its part itself, but later; ours goes now.
    remove_partial(e);
    forget_record(e);
    e.info.status = DownloadStatus::Cancelled;
    webkit_download_cancel(e.download);
    ended(e);
}

void abandon_downloads() {
    for (std::size_t i = 0; i < entries().size(); ++i) {
        cancel_download(i);
    }
}

}  // namespace platform
