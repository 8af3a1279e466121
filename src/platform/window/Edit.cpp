// The one-line edit box declared in Controls.h: the toolkit's entry, with an
// undo of its own, since the entry has none, and the completions its owner
// offers below it while the user types.
#include <gtk/gtk.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Barrier.h"
#include "platform/window/AppStyle.h"
#include "platform/window/Bundle.h"
#include "platform/window/Controls.h"
#include "platform/window/WindowNative.h"
#include "resources/ImageTable.h"

namespace platform {

namespace {

GtkEditable* editable_of(Window* w) {
    GtkWidget* content = w->native()->content;
    return content && GTK_IS_EDITABLE(content) ? GTK_EDITABLE(content) : nullptr;
}

void on_edit_changed(GtkEditable*, gpointer data) {
    call_guarded("edit box change", [data] { static_cast<Edit*>(data)->on_changed(); });
}

// Seen before the entry changes, so the text before the change is at hand.
// The offsets are in characters.
void on_edit_insert(GtkEditable*, gchar* text, gint bytes, gint* position, gpointer data) {
    const int pos = position ? *position : 0;
    const int chars = text ? static_cast<int>(g_utf8_strlen(text, bytes)) : 0;
    call_guarded("edit box insert", [&] { static_cast<Edit*>(data)->before_insert(pos, chars); });
}

void on_edit_delete(GtkEditable*, gint start, gint end, gpointer data) {
    call_guarded("edit box delete", [&] { static_cast<Edit*>(data)->before_delete(start, end); });
}

// The toolkit's entry has no undo of its own.
gboolean on_edit_key(GtkWidget*, GdkEventKey* ev, gpointer data) {
    const guint mods = ev->state & gtk_accelerator_get_default_mod_mask();
    const bool ctrl_z =
        mods == GDK_CONTROL_MASK && (ev->keyval == GDK_KEY_z || ev->keyval == GDK_KEY_Z);
    const bool alt_back = mods == GDK_MOD1_MASK && ev->keyval == GDK_KEY_BackSpace;
    if (!ctrl_z && !alt_back) {
        return FALSE;
    }
    // Used up even with nothing to undo, so no other binding takes it.
    call_guarded("edit box undo", [&] { static_cast<Edit*>(data)->undo(); });
    return TRUE;
}

void on_edit_icon(GtkEntry*, GtkEntryIconPosition position, GdkEvent*, gpointer data) {
    if (position == GTK_ENTRY_ICON_PRIMARY) {
        call_guarded("edit box mark", [data] { static_cast<Edit*>(data)->on_mark_clicked(); });
    }
}

}  // namespace

void Edit::on_mark_clicked() {
    if (mark_ && mark_clicked_) {
        mark_clicked_();
    }
}

bool Edit::create(Window* parent, const Rect& r, int id, unsigned style) {
    install_app_style();
    if (!create_child(parent, r, id, true)) {
        return false;
    }
    GtkWidget* entry = gtk_entry_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(entry), kCssClassEdit);
    gtk_entry_set_has_frame(GTK_ENTRY(entry), (style & kStyleBorder) != 0);
    // Without this the entry asks for 150 px whatever its rectangle.
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);
    if (style & kStyleReadOnly) {
        gtk_editable_set_editable(GTK_EDITABLE(entry), FALSE);
    }
    if (style & kStylePassword) {
        gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
    }
    set_content(entry);
    gtk_widget_set_sensitive(entry, is_enabled());
    // Connected before any completion, so the candidates are in place when
    // the completion looks at them.
    g_signal_connect(entry, "changed", G_CALLBACK(on_edit_changed), this);
    g_signal_connect(entry, "insert-text", G_CALLBACK(on_edit_insert), this);
    g_signal_connect(entry, "delete-text", G_CALLBACK(on_edit_delete), this);
    g_signal_connect(entry, "key-press-event", G_CALLBACK(on_edit_key), this);
    g_signal_connect(entry, "icon-release", G_CALLBACK(on_edit_icon), this);
    return true;
}

void Edit::set_mark(int icon, const std::string& tip) {
    if (icon == mark_ && tip == mark_tip_) {
        return;
    }
    mark_ = icon;
    mark_tip_ = tip;
    GtkWidget* content = native_->content;
    if (!content || !GTK_IS_ENTRY(content)) {
        return;
    }
    GtkEntry* entry = GTK_ENTRY(content);
    // The double-size picture, which the toolkit brings down to the box's
    // icon size on a plain screen and shows whole on a doubled one.
    const resources::ImageInfo* info = resources::find_image(icon, resources::ImageKind::Icon);
    std::optional<std::string> png;
    if (info) {
        png = bundled_file(std::string(resources::kImageFolder) +
                           resources::image_file_name(*info, 2));
    }
    if (!png) {
        gtk_entry_set_icon_from_gicon(entry, GTK_ENTRY_ICON_PRIMARY, nullptr);
        return;
    }
    GBytes* bytes = g_bytes_new(png->data(), png->size());
    GIcon* gicon = g_bytes_icon_new(bytes);
    gtk_entry_set_icon_from_gicon(entry, GTK_ENTRY_ICON_PRIMARY, gicon);
    gtk_entry_set_icon_tooltip_text(entry, GTK_ENTRY_ICON_PRIMARY, tip.c_str());
    g_object_unref(gicon);
    g_bytes_unref(bytes);
}

void Edit::set_text(const std::string& text) {
    setting_text_ = true;
    Window::set_text(text);
    setting_text_ = false;
    // Also when the text was already this one and nothing changed.
    modified_ = false;
    undo_.clear();
    run_ = Run::None;
}

void Edit::remember() {
    constexpr std::size_t kMaxSteps = 100;
    GtkEditable* e = editable_of(this);
    if (!e) {
        return;
    }
    if (undo_.size() == kMaxSteps) {
        undo_.erase(undo_.begin());
    }
    undo_.push_back(UndoStep{text(), gtk_editable_get_position(e)});
}

void Edit::before_insert(int pos, int length) {
    if (setting_text_ || undoing_) {
        return;
    }
    // One character typed where the run left off continues it; anything
    // else (a paste, a jump of the caret) starts a step of its own.
    if (length == 1 && run_ == Run::Typing && pos == run_end_) {
        run_end_ = pos + 1;
        return;
    }
    remember();
    run_ = length == 1 ? Run::Typing : Run::None;
    run_end_ = pos + 1;
}

void Edit::before_delete(int start, int end) {
    if (setting_text_ || undoing_) {
        return;
    }
    if (end < 0) {
        end = static_cast<int>(g_utf8_strlen(text().c_str(), -1));
    }
    if (end <= start) {
        return;
    }
    // Backspace ends where the run stands, Delete starts there.
    const bool single = end - start == 1;
    if (single && run_ == Run::Deleting && (end == run_end_ || start == run_end_)) {
        run_end_ = start;
        return;
    }
    remember();
    run_ = single ? Run::Deleting : Run::None;
    run_end_ = start;
}

bool Edit::undo() {
    GtkEditable* e = editable_of(this);
    if (!e || undo_.empty() || !GTK_IS_ENTRY(native_->content)) {
        return false;
    }
    UndoStep step = std::move(undo_.back());
    undo_.pop_back();
    // Put back as the user's own change, but not recorded as a new one.
    undoing_ = true;
    gtk_entry_set_text(GTK_ENTRY(native_->content), step.text.c_str());
    undoing_ = false;
    run_ = Run::None;
    gtk_editable_set_position(e, step.caret);
    return true;
}

bool Edit::whole_text_selected() const {
    GtkEditable* e = editable_of(const_cast<Edit*>(this));
    int start = 0;
    int end = 0;
    if (!e || !gtk_editable_get_selection_bounds(e, &start, &end)) {
        return false;
    }
    gchar* text = gtk_editable_get_chars(e, 0, -1);
    const long length = g_utf8_strlen(text, -1);
    g_free(text);
    return start == 0 && end == length;
}

void Edit::set_sel(int start, int end) {
    GtkEditable* e = editable_of(this);
    if (!e) {
        return;
    }
    if (start < 0) {
        // A negative start removes the selection and leaves the caret.
        int pos = gtk_editable_get_position(e);
        gtk_editable_select_region(e, pos, pos);
        return;
    }
    gtk_editable_select_region(e, start, end);
}

void Edit::scroll_caret() {
    GtkEditable* e = editable_of(this);
    if (!e) {
        return;
    }
    // Setting the caret (or the selection) again makes the entry scroll it
    // into view; a selection must survive it.
    int start = 0, end = 0;
    if (gtk_editable_get_selection_bounds(e, &start, &end)) {
        gtk_editable_select_region(e, start, end);
    } else {
        gtk_editable_set_position(e, gtk_editable_get_position(e));
    }
}

void Edit::copy() {
    if (GtkEditable* e = editable_of(this)) {
        gtk_editable_copy_clipboard(e);
    }
}

void Edit::cut() {
    if (GtkEditable* e = editable_of(this)) {
        gtk_editable_cut_clipboard(e);
    }
}

void Edit::paste() {
    if (GtkEditable* e = editable_of(this)) {
        gtk_editable_paste_clipboard(e);
    }
}

void Edit::set_font(const Font& f) {
    set_widget_font(native_->content, f);
}

// Refills the completion list from the owner's source at each change of the
// text the user makes; the list is already filtered, so every row it holds
// matches. A text the program set empties it, which also closes the list.
void Edit::on_changed() {
    bool by_program = setting_text_;
    modified_ = !by_program;
    if (!by_program && changed_) {
        changed_();
    }
    GtkWidget* content = native_->content;
    GtkEntryCompletion* completion =
        content && GTK_IS_ENTRY(content) ? gtk_entry_get_completion(GTK_ENTRY(content)) : nullptr;
    if (!completion) {
        return;
    }
    GtkListStore* store = GTK_LIST_STORE(gtk_entry_completion_get_model(completion));
    gtk_list_store_clear(store);
    const char* text = gtk_entry_get_text(GTK_ENTRY(content));
    if (by_program || !text || !*text || !gtk_widget_has_focus(content)) {
        return;
    }
    for (const std::string& candidate : completions_for(text)) {
        GtkTreeIter iter;
        gtk_list_store_append(store, &iter);
        gtk_list_store_set(store, &iter, 0, candidate.c_str(), -1);
    }
}

namespace {

gboolean match_everything(GtkEntryCompletion*, const char*, GtkTreeIter*, gpointer) {
    return TRUE;
}

// A chosen completion (Enter on the highlighted row, or a click on it)
// becomes the box's text as if typed, without offering completions for it
// again.
gboolean on_match_selected(GtkEntryCompletion*, GtkTreeModel* model, GtkTreeIter* iter,
                           gpointer data) {
    auto* edit = static_cast<Edit*>(data);
    gchar* chosen = nullptr;
    gtk_tree_model_get(model, iter, 0, &chosen, -1);
    edit->set_text(chosen ? chosen : "");
    g_free(chosen);
    edit->set_modify(true);
    if (GtkEditable* e = editable_of(edit)) {
        gtk_editable_set_position(e, -1);
    }
    return TRUE;
}

// Whether `widget` is, or holds, the tree view that lists `model`'s rows (the
// toolkit shows a completion's rows through a filter over its model).
bool lists_model(GtkWidget* widget, GtkTreeModel* model) {
    if (GTK_IS_TREE_VIEW(widget)) {
        GtkTreeModel* shown = gtk_tree_view_get_model(GTK_TREE_VIEW(widget));
        return shown == model ||
               (GTK_IS_TREE_MODEL_FILTER(shown) &&
                gtk_tree_model_filter_get_model(GTK_TREE_MODEL_FILTER(shown)) == model);
    }
    if (!GTK_IS_CONTAINER(widget)) {
        return false;
    }
    bool found = false;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* l = children; l && !found; l = l->next) {
        found = lists_model(GTK_WIDGET(l->data), model);
    }
    g_list_free(children);
    return found;
}

}  // namespace

bool Edit::completion_shown() const {
    GtkWidget* content = native_->content;
    GtkEntryCompletion* completion =
        content && GTK_IS_ENTRY(content) ? gtk_entry_get_completion(GTK_ENTRY(content)) : nullptr;
    GtkTreeModel* model = completion ? gtk_entry_completion_get_model(completion) : nullptr;
    if (!model) {
        return false;
    }
    // The toolkit does not hand out the pop-up that shows the completions;
    // it is the mapped pop-up window whose list shows this model.
    bool shown = false;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l && !shown; l = l->next) {
        GtkWidget* top = GTK_WIDGET(l->data);
        shown = gtk_window_get_window_type(GTK_WINDOW(top)) == GTK_WINDOW_POPUP &&
                gtk_widget_get_mapped(top) && lists_model(top, model);
    }
    g_list_free(tops);
    return shown;
}

std::vector<std::string> Edit::completions_for(const std::string& text) const {
    return completion_ ? completion_(text) : std::vector<std::string>();
}

void Edit::set_completion(CompletionSource source) {
    completion_ = std::move(source);
    if (!native_->content || !GTK_IS_ENTRY(native_->content)) {
        return;
    }
    GtkEntry* entry = GTK_ENTRY(native_->content);
    if (!gtk_entry_get_completion(entry)) {
        GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
        GtkEntryCompletion* completion = gtk_entry_completion_new();
        gtk_entry_completion_set_model(completion, GTK_TREE_MODEL(store));
        gtk_entry_completion_set_text_column(completion, 0);
        gtk_entry_completion_set_match_func(completion, match_everything, nullptr, nullptr);
        gtk_entry_completion_set_minimum_key_length(completion, 1);
        gtk_entry_completion_set_popup_single_match(completion, TRUE);
        g_signal_connect(completion, "match-selected", G_CALLBACK(on_match_selected), this);
        gtk_entry_set_completion(entry, completion);
        g_object_unref(completion);
        g_object_unref(store);
    }
}

LResult Edit::default_proc(unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
        case WM_COPY:
            copy();
            return 0;
        case WM_CUT:
            cut();
            return 0;
        case WM_PASTE:
            paste();
            return 0;
        default:
            return Window::default_proc(msg, wp, lp);
    }
}

}  // namespace platform
