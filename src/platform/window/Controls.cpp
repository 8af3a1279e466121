#include "platform/window/Controls.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>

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

// What lies under a control: its parent's own background, painted by the
// parent's erase shifted to the control's place. Static texts and the
// toolkit's buttons and bars are see-through, as on a themed dialog, so on a
// row they show the row's skin instead of a grey box; on a dialog they show
// the dialog's colour.
void erase_as_parent(Window& w, CDC& dc) {
    Window* p = w.parent();
    bool painted = false;
    if (p && p->has_window()) {
        const Rect place = w.native()->rect;
        auto* cr = static_cast<cairo_t*>(dc.cairo());
        cairo_save(cr);
        // The context reaches past the control: the toolkit paints the whole
        // top level in one go and leaves each window to keep to its own.
        cairo_rectangle(cr, 0, 0, place.width(), place.height());
        cairo_clip(cr);
        cairo_translate(cr, -place.left, -place.top);
        painted = p->deliver(WM_ERASEBKGND, reinterpret_cast<WParam>(&dc), 0) != 0;
        cairo_restore(cr);
    }
    if (!painted) {
        dc.fill_solid_rect(w.client_rect(), kDialogBackground);
    }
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
                erase_as_parent(*this, *reinterpret_cast<CDC*>(wp));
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
        case WM_ERASEBKGND:
            // Around the bar's trough.
            if (wp) {
                erase_as_parent(*this, *reinterpret_cast<CDC*>(wp));
            }
            return 1;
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
            if (wp) {
                erase_as_parent(*this, *reinterpret_cast<CDC*>(wp));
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
