#include "platform/window/Controls.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>

#include "platform/core/Barrier.h"
#include "platform/window/AppStyle.h"
#include "platform/window/WindowNative.h"

namespace platform {

namespace {

constexpr char kButtonTextKey[] = "tarnel-button-text";

WParam command_wparam(int id, unsigned code) {
    return static_cast<WParam>(static_cast<std::uint16_t>(id)) | (static_cast<WParam>(code) << 16);
}

Point point_of(LParam lp) {
    return Point{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
}

// Kinds whose face is the toolkit's own button; the others are painted by
// the program through draw_item.
bool is_native_button(ControlKind kind) {
    return kind == ControlKind::PushButton || kind == ControlKind::DefPushButton ||
           kind == ControlKind::CheckBox;
}

void send_clicked(Button* b) {
    if (Window* p = b->parent()) {
        send_message(p, WM_COMMAND, command_wparam(b->control_id(), BN_CLICKED),
                     reinterpret_cast<LParam>(b));
    }
}

void on_native_clicked(GtkButton*, gpointer data) {
    send_clicked(static_cast<Button*>(data));
}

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

}  // namespace

// ---------------------------------------------------------------------------
// Button

bool Button::create(Window* parent, ControlKind kind, const std::string& text, const Rect& r,
                    int id) {
    install_app_style();
    kind_ = kind;
    pressed_ = false;
    over_ = false;
    if (!create_child(parent, r, id, true)) {
        return false;
    }
    // The default face of an owner-drawn button shows the text.
    g_object_set_data_full(G_OBJECT(native_->box), kButtonTextKey, g_strdup(text.c_str()), g_free);
    if (is_native_button(kind)) {
        std::string label = mnemonic_label(text);
        GtkWidget* b = kind == ControlKind::CheckBox
                           ? gtk_check_button_new_with_mnemonic(label.c_str())
                           : gtk_button_new_with_mnemonic(label.c_str());
        gtk_style_context_add_class(gtk_widget_get_style_context(b), kind == ControlKind::CheckBox
                                                                         ? kCssClassCheck
                                                                         : kCssClassButton);
        if (kind == ControlKind::CheckBox) {
            // Before the handler is connected: no notification.
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b), checked_);
            // A text wider than the template's rectangle ends in an ellipsis
            // instead of pushing the box out of its allocation.
            if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(b)); label && GTK_IS_LABEL(label)) {
                gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
            }
        }
        g_signal_connect(b, "clicked", G_CALLBACK(on_native_clicked), this);
        set_content(b);
        gtk_widget_set_sensitive(b, is_enabled());
    }
    return true;
}

void Button::set_text(const std::string& text) {
    if (!native_->box) {
        return;
    }
    g_object_set_data_full(G_OBJECT(native_->box), kButtonTextKey, g_strdup(text.c_str()), g_free);
    if (is_native_button(kind_) && native_->content) {
        gtk_button_set_label(GTK_BUTTON(native_->content), mnemonic_label(text).c_str());
    } else {
        invalidate(false);
    }
}

std::string Button::text() const {
    if (!native_->box) {
        return "";
    }
    const char* t =
        static_cast<const char*>(g_object_get_data(G_OBJECT(native_->box), kButtonTextKey));
    return t ? t : "";
}

bool Button::get_check() const {
    if (kind_ != ControlKind::CheckBox) {
        return false;
    }
    if (native_->content && GTK_IS_TOGGLE_BUTTON(native_->content)) {
        return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(native_->content));
    }
    return checked_;
}

int Button::natural_width() const {
    if (!native_->content || !GTK_IS_BUTTON(native_->content)) {
        return 0;
    }
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_width(native_->content, &minimum, &natural);
    return natural;
}

void Button::set_check(bool checked) {
    checked_ = checked;
    // The toolkit reports the program's own change as a click; nobody is
    // notified of it.
    if (kind_ == ControlKind::CheckBox && native_->content &&
        GTK_IS_TOGGLE_BUTTON(native_->content)) {
        g_signal_handlers_block_by_func(native_->content, gpointer(on_native_clicked), this);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(native_->content), checked);
        g_signal_handlers_unblock_by_func(native_->content, gpointer(on_native_clicked), this);
    }
}

LResult Button::default_proc(unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
        case BM_GETCHECK:
            return get_check() ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            set_check(wp == BST_CHECKED);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A double click is a second press, as on any push button.
            if (is_enabled()) {
                pressed_ = true;
                over_ = true;
                // The toolkit may hold back the motion that leaves the
                // button until the pointer moves again; the leave itself
                // comes at once.
                track_mouse_leave();
                invalidate(false);
            }
            return 0;
        case WM_MOUSELEAVE:
            if (pressed_ && over_) {
                over_ = false;
                invalidate(false);
            }
            return 0;
        case WM_MOUSEMOVE:
            if (pressed_) {
                bool over = client_rect().contains(point_of(lp));
                if (over != over_) {
                    over_ = over;
                    invalidate(false);
                }
            }
            return 0;
        case WM_LBUTTONUP: {
            if (!pressed_) {
                return 0;
            }
            bool click = client_rect().contains(point_of(lp)) && is_enabled();
            pressed_ = false;
            over_ = false;
            invalidate(false);
            if (click) {
                if (is_native_button(kind_) && native_->content) {
                    // The toolkit's button toggles a check box and reports
                    // through "clicked", the same path as a real click.
                    gtk_button_clicked(GTK_BUTTON(native_->content));
                } else {
                    send_clicked(this);
                }
            }
            return 0;
        }
        case WM_CAPTURECHANGED:
        case WM_ENABLE:
            // Losing the pointer or the input ends a press without a click.
            if (pressed_ && (msg == WM_CAPTURECHANGED || wp == 0)) {
                pressed_ = false;
                over_ = false;
                invalidate(false);
            }
            return 0;
        case WM_ERASEBKGND:
            if (is_native_button(kind_) && wp) {
                // Shows around the theme's rounded corners.
                reinterpret_cast<CDC*>(wp)->fill_solid_rect(client_rect(), kDialogBackground);
            }
            // An owner-drawn face paints every pixel in draw_item.
            return 1;
        case WM_PAINT: {
            if (is_native_button(kind_) || !wp) {
                return 0;
            }
            DrawItemInfo info;
            info.control_id = control_id();
            info.item_state =
                (is_pressed() ? ODS_SELECTED : 0u) | (is_enabled() ? 0u : ODS_DISABLED);
            info.dc = reinterpret_cast<CDC*>(wp);
            info.item_rect = client_rect();
            draw_item(info);
            return 0;
        }
        default:
            return Window::default_proc(msg, wp, lp);
    }
}

void Button::draw_item(const DrawItemInfo& info) {
    // The owner paints the face when it answers WM_DRAWITEM; else a plain one.
    if (Window* p = parent()) {
        if (send_message(p, WM_DRAWITEM, static_cast<WParam>(info.control_id),
                         reinterpret_cast<LParam>(&info))) {
            return;
        }
    }
    CDC& dc = *info.dc;
    const Rect& r = info.item_rect;
    bool selected = (info.item_state & ODS_SELECTED) != 0;
    dc.fill_solid_rect(r, selected ? RGB(204, 204, 204) : kDialogBackground);
    dc.rectangle(r, RGB(112, 112, 112), nullptr);
    const char* text =
        static_cast<const char*>(g_object_get_data(G_OBJECT(native_->box), kButtonTextKey));
    if (text && *text) {
        dc.set_text_color((info.item_state & ODS_DISABLED) ? RGB(160, 160, 160) : RGB(0, 0, 0));
        int shift = selected ? 1 : 0;
        dc.draw_text(text, r.offset(shift, shift), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

// ---------------------------------------------------------------------------
// ProgressBar

bool ProgressBar::create(Window* parent, const Rect& r, int id, bool visible) {
    install_app_style();
    if (!create_child(parent, r, id, visible)) {
        return false;
    }
    GtkWidget* bar = gtk_progress_bar_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(bar), kCssClassProgress);
    set_content(bar);
    show_fraction();
    return true;
}

void ProgressBar::set_range(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    set_pos(pos_);
}

void ProgressBar::set_pos(int pos) {
    pos_ = upper_ > lower_ ? std::clamp(pos, lower_, upper_) : lower_;
    show_fraction();
}

double ProgressBar::fraction() const {
    if (upper_ <= lower_) {
        return 0.0;
    }
    return static_cast<double>(pos_ - lower_) / static_cast<double>(upper_ - lower_);
}

void ProgressBar::show_fraction() {
    if (native_->content && GTK_IS_PROGRESS_BAR(native_->content)) {
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(native_->content), fraction());
    }
}

LResult ProgressBar::default_proc(unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
        case PBM_SETRANGE: {
            const LResult previous = MAKELPARAM(lower_, upper_);
            set_range(static_cast<int>(LOWORD(lp)), static_cast<int>(HIWORD(lp)));
            return previous;
        }
        case PBM_SETRANGE32:
            set_range(static_cast<int>(wp), static_cast<int>(lp));
            return 0;
        case PBM_SETPOS: {
            const int previous = pos_;
            set_pos(static_cast<int>(wp));
            return previous;
        }
        case PBM_GETPOS:
            return pos_;
        default:
            return Window::default_proc(msg, wp, lp);
    }
}

// ---------------------------------------------------------------------------
// Edit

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
    return true;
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

// ---------------------------------------------------------------------------
// Static

bool Static::create(Window* parent, const std::string& text, const Rect& r, int id, unsigned style,
                    const Font& font) {
    install_app_style();
    text_ = text;
    font_ = font;
    style_ = style;
    icon_ = 0;
    return create_child(parent, r, id, true);
}

bool Static::create_icon(Window* parent, int icon, const Rect& r, int id) {
    install_app_style();
    text_.clear();
    style_ = 0;
    icon_ = icon;
    return create_child(parent, r, id, true);
}

void Static::set_label(const std::string& text) {
    text_ = text;
    invalidate(true);
}

LResult Static::default_proc(unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
        case WM_ERASEBKGND:
            // Statics sit on dialogs, so their background is the dialog's.
            if (wp) {
                reinterpret_cast<CDC*>(wp)->fill_solid_rect(client_rect(), kDialogBackground);
            }
            return 1;
        case WM_PAINT: {
            auto* dc = reinterpret_cast<CDC*>(wp);
            if (!dc) {
                return 0;
            }
            if (icon_) {
                dc->draw_icon(icon_, 0, 0, 32);
            } else if (!text_.empty()) {
                dc->select_font(font_);
                dc->set_text_color(is_enabled() ? RGB(0, 0, 0) : RGB(160, 160, 160));
                unsigned align = (style_ & kStyleCenter) ? DT_CENTER : DT_LEFT;
                dc->draw_text(text_, client_rect(), align | DT_VCENTER | DT_SINGLELINE);
            }
            return 0;
        }
        default:
            return Window::default_proc(msg, wp, lp);
    }
}

}  // namespace platform
