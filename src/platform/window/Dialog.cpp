#include "platform/window/Dialog.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <cstdlib>

#include "platform/window/AppStyle.h"
#include "platform/window/Controls.h"
#include "platform/window/WindowNative.h"

namespace platform {

namespace {

// The state of one run of do_modal; the dialog's modal_loop_ points to it
// while the nested loop runs.
struct ModalRun {
    GMainLoop* loop = nullptr;
    int result = IDCANCEL;
    bool ended = false;
};

WParam command_wparam(int id, unsigned code) {
    return static_cast<WParam>(static_cast<std::uint16_t>(id)) | (static_cast<WParam>(code) << 16);
}

bool is_button_kind(ControlKind k) {
    return k == ControlKind::PushButton || k == ControlKind::DefPushButton ||
           k == ControlKind::OwnerDraw || k == ControlKind::CheckBox;
}

// A control object for a template entry that no subclass bound; kinds the
// layer has no class for are left out, like unbound custom controls.
std::unique_ptr<Window> make_control(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::OwnerDraw:
        case ControlKind::CheckBox:
            return std::make_unique<Button>();
        case ControlKind::Edit:
            return std::make_unique<Edit>();
        case ControlKind::Static:
        case ControlKind::Icon:
            return std::make_unique<Static>();
        case ControlKind::ProgressBar:
            return std::make_unique<ProgressBar>();
        case ControlKind::Custom:
        case ControlKind::ListBox:
            return nullptr;
    }
    return nullptr;
}

// Creates the window of `w` for a template entry, through the creation call
// of its class so it becomes the control the template describes.
bool create_control(Window& w, Window* parent, const ControlTemplate& c, const Rect& r,
                    const Font& font) {
    if (auto* b = dynamic_cast<Button*>(&w)) {
        ControlKind kind = is_button_kind(c.kind) ? c.kind : ControlKind::OwnerDraw;
        if (!b->create(parent, kind, c.text ? c.text : "", r, c.id)) {
            return false;
        }
        set_widget_font(b->native()->content, font);
        return true;
    }
    if (auto* e = dynamic_cast<Edit*>(&w)) {
        if (!e->create(parent, r, c.id, c.style)) {
            return false;
        }
        e->set_font(font);
        if (c.text && *c.text) {
            e->set_text(c.text);
        }
        return true;
    }
    if (auto* bar = dynamic_cast<ProgressBar*>(&w)) {
        return bar->create(parent, r, c.id, true);
    }
    if (auto* s = dynamic_cast<Static*>(&w)) {
        return c.kind == ControlKind::Icon
                   ? s->create_icon(parent, c.icon, r, c.id)
                   : s->create(parent, c.text ? c.text : "", r, c.id, c.style, font);
    }
    // A window of the program's own class (the tab strip): a plain child.
    return w.create_child(parent, r, c.id, true);
}

// Modal runs nest, so this is a stack; UI thread only.
std::vector<Dialog*>& modal_stack() {
    static std::vector<Dialog*> stack;
    return stack;
}

// A modal dialog that goes away under the loop (its owner was destroyed)
// ends it as if cancelled.
void on_modal_destroy(GtkWidget*, gpointer data) {
    auto* run = static_cast<ModalRun*>(data);
    if (!run->ended) {
        run->ended = true;
        run->result = IDCANCEL;
    }
    g_main_loop_quit(run->loop);
}

// The caption's buttons follow the window's Motif hints, which the toolkit
// can only set on a realized window.
void set_dialog_functions(GtkWidget* widget, bool resizable) {
    GdkWindow* gw = gtk_widget_get_window(widget);
    if (!gw) {
        return;
    }
    gdk_window_set_functions(gw, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE |
                                                            (resizable ? GDK_FUNC_RESIZE : 0)));
    gdk_window_set_decorations(
        gw, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU |
                                         (resizable ? GDK_DECOR_RESIZEH : 0)));
}

void on_dialog_realize(GtkWidget* widget, gpointer resizable) {
    set_dialog_functions(widget, GPOINTER_TO_INT(resizable) != 0);
}

// The sizes of the caption and borders the window manager gave the last
// dialog: the next one is placed with them from the start, so it does not
// move once shown.
struct FrameExtents {
    int left = 0, top = 0, right = 0, bottom = 0;
};
FrameExtents g_last_extents;

// What a window covers on screen with its frame, and the frame's sizes.
bool outer_rect(GtkWidget* top, Rect& outer, FrameExtents& extents) {
    GdkWindow* gw = gtk_widget_get_window(top);
    if (!gw || !gtk_widget_get_mapped(top)) {
        return false;
    }
    GdkRectangle frame;
    gdk_window_get_frame_extents(gw, &frame);
    int x = 0, y = 0;
    gdk_window_get_origin(gw, &x, &y);
    const int width = gdk_window_get_width(gw), height = gdk_window_get_height(gw);
    outer = Rect{frame.x, frame.y, frame.x + frame.width, frame.y + frame.height};
    extents = FrameExtents{x - frame.x, y - frame.y, outer.right - (x + width),
                           outer.bottom - (y + height)};
    return true;
}

// The rectangle a dialog is centred on: its owner's frame, else the work area.
Rect centre_of_placement(GtkWindow* top) {
    GtkWindow* owner = gtk_window_get_transient_for(top);
    Rect around;
    FrameExtents unused;
    if (owner && outer_rect(GTK_WIDGET(owner), around, unused)) {
        return around;
    }
    return Window::work_area();
}

// Once shown, the window manager has told the frame's sizes: the frame is
// moved, if it must, so that it lies centred, caption and all.
gboolean on_dialog_mapped(GtkWidget* widget, GdkEvent*, gpointer) {
    g_signal_handlers_disconnect_by_func(widget, gpointer(on_dialog_mapped), nullptr);
    Rect outer;
    FrameExtents extents;
    if (!outer_rect(widget, outer, extents)) {
        return FALSE;
    }
    g_last_extents = extents;
    const Rect around = centre_of_placement(GTK_WINDOW(widget));
    const int x = around.left + (around.width() - outer.width()) / 2;
    const int y = around.top + (around.height() - outer.height()) / 2;
    if (std::abs(x - outer.left) > 1 || std::abs(y - outer.top) > 1) {
        gtk_window_move(GTK_WINDOW(widget), x, y);
    }
    return FALSE;
}

}  // namespace

void dress_as_dialog(GtkWindow* top, GtkWindow* owner, bool resizable) {
    gtk_window_set_type_hint(top, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_resizable(top, resizable);
    if (owner) {
        gtk_window_set_transient_for(top, owner);
        gtk_window_set_skip_taskbar_hint(top, TRUE);
    }
    gtk_window_set_position(top, owner ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    g_signal_connect(top, "realize", G_CALLBACK(on_dialog_realize), GINT_TO_POINTER(resizable));
    g_signal_connect(top, "map-event", G_CALLBACK(on_dialog_mapped), nullptr);
    if (gtk_widget_get_realized(GTK_WIDGET(top))) {
        set_dialog_functions(GTK_WIDGET(top), resizable);
    }
}

Dialog::Dialog(const DialogTemplate& t) : template_(t) {}

Dialog::~Dialog() = default;

Size Dialog::template_size() const {
    BaseUnits b = base_units(template_.point_size);
    return Size{dlu_to_px_x(template_.cx, b), dlu_to_px_y(template_.cy, b)};
}

Rect Dialog::map_dialog_rect(int x, int y, int cx, int cy) const {
    BaseUnits b = base_units(template_.point_size);
    return Rect{dlu_to_px_x(x, b), dlu_to_px_y(y, b), dlu_to_px_x(x + cx, b),
                dlu_to_px_y(y + cy, b)};
}

std::vector<Dialog*> Dialog::modal_dialogs() {
    return modal_stack();
}

Window* Dialog::item(int id) const {
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
}

void Dialog::bind(int id, Window& control) {
    bound_[id] = &control;
}

bool Dialog::create_controls() {
    owned_.clear();
    items_.clear();
    bound_.clear();
    do_data_exchange();
    Font font{template_.font_face ? template_.font_face : "", template_.point_size, 400};
    for (const ControlTemplate& c : template_.controls) {
        Rect r = map_dialog_rect(c.x, c.y, c.cx, c.cy);
        Window* w = nullptr;
        auto bound = bound_.find(c.id);
        if (bound != bound_.end() && !bound->second->has_window()) {
            w = bound->second;
            if (!create_control(*w, this, c, r, font)) {
                return false;
            }
        } else {
            std::unique_ptr<Window> made = make_control(c.kind);
            if (!made) {
                continue;
            }
            if (!create_control(*made, this, c, r, font)) {
                return false;
            }
            w = made.get();
            owned_.push_back(std::move(made));
        }
        if (c.style & kStyleHidden) {
            w->show_window(false);
        }
        w->native()->tab_stop = (c.style & kStyleTabStop) != 0;
        // Statics share the id -1; item() gives the first.
        items_.emplace(c.id, w);
    }
    return true;
}

bool Dialog::is_dlg_button_checked(int id) const {
    auto* box = dynamic_cast<Button*>(item(id));
    return box && box->get_check();
}

void Dialog::check_dlg_button(int id, bool checked) {
    if (auto* box = dynamic_cast<Button*>(item(id))) {
        box->set_check(checked);
    }
}

bool Dialog::create(Window* parent) {
    install_app_style();
    Size s = template_size();
    // A row stays hidden until its owner (the rebar) shows it.
    if (!create_child(parent, Rect{0, 0, s.cx, s.cy}, 0, false)) {
        return false;
    }
    if (!create_controls()) {
        destroy_window();
        return false;
    }
    window_proc(WM_INITDIALOG, 0, 0);
    return true;
}

int Dialog::do_modal(Window* owner) {
    if (has_window() || modal_loop_ || !gdk_display_get_default()) {
        return -1;
    }
    install_app_style();
    Size s = template_size();
    GtkWindow* owner_top = owner ? gtk_window_of(owner) : nullptr;
    Rect around = Window::work_area();
    FrameExtents owner_extents;
    if (owner_top && !outer_rect(GTK_WIDGET(owner_top), around, owner_extents) &&
        owner->top_level()->has_window()) {
        around = owner->top_level()->window_rect();
    }
    // The frame's top-left corner goes where the whole window, frame and
    // all, lies centred; the client area lies inside the frame.
    const FrameExtents e = g_last_extents;
    const int x = around.left + (around.width() - (s.cx + e.left + e.right)) / 2;
    const int y = around.top + (around.height() - (s.cy + e.top + e.bottom)) / 2;

    // Like a frame, a top level holding a client box; unlike the frame it
    // keeps the desktop's caption and border, and its size is the template's.
    native_->kind = WindowKind::Dialog;
    parent_ = nullptr;
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    native_->rect = Rect{x + e.left, y + e.top, x + e.left + s.cx, y + e.top + s.cy};
    gtk_window_set_title(GTK_WINDOW(top), template_.caption ? template_.caption : "");
    dress_as_dialog(GTK_WINDOW(top), owner_top, false);
    gtk_window_set_modal(GTK_WINDOW(top), TRUE);
    gtk_window_move(GTK_WINDOW(top), x, y);
    attach_toplevel(this, top, true);
    gtk_widget_set_size_request(native_->box, s.cx, s.cy);

    ModalRun run;
    run.loop = g_main_loop_new(nullptr, FALSE);
    modal_loop_ = &run;
    modal_stack().push_back(this);
    g_signal_connect(top, "destroy", G_CALLBACK(on_modal_destroy), &run);

    bool ok = window_proc(WM_CREATE, 0, 0) != -1 && create_controls();
    if (ok) {
        if (window_proc(WM_INITDIALOG, 0, 0)) {
            // The first tab stop gets the focus, unless on_init_dialog
            // placed it itself and answered false.
            for (const ControlTemplate& c : template_.controls) {
                Window* w = item(c.id);
                if ((c.style & kStyleTabStop) && w && w->native()->content && w->is_enabled() &&
                    w->native()->visible) {
                    w->set_focus();
                    break;
                }
            }
        }
        // end_dialog may already have run inside on_init_dialog.
        if (!run.ended && native_->widget) {
            native_->visible = true;
            gtk_window_present(GTK_WINDOW(top));
            g_main_loop_run(run.loop);
        }
    } else {
        run.result = -1;
    }
    modal_loop_ = nullptr;
    std::erase(modal_stack(), this);
    if (native_->widget) {
        g_signal_handlers_disconnect_by_data(native_->widget, &run);
        destroy_window();
    }
    g_main_loop_unref(run.loop);
    owned_.clear();
    items_.clear();
    bound_.clear();
    return run.result;
}

void Dialog::end_dialog(int result) {
    result_ = result;
    if (auto* run = static_cast<ModalRun*>(modal_loop_)) {
        run->result = result;
        run->ended = true;
        g_main_loop_quit(run->loop);
    }
}

void Dialog::on_ok() {
    if (is_modal()) {
        end_dialog(IDOK);
    }
}

void Dialog::on_cancel() {
    if (is_modal()) {
        end_dialog(IDCANCEL);
    }
}

LResult Dialog::default_proc(unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
        case WM_INITDIALOG:
            return on_init_dialog() ? 1 : 0;
        case WM_COMMAND:
            switch (static_cast<int>(LOWORD(wp))) {
                case IDOK:
                    on_ok();
                    break;
                case IDCANCEL:
                    on_cancel();
                    break;
                default:
                    break;
            }
            return 0;
        case WM_CLOSE:
            // Closing is cancelling, through the cancel button's own command
            // so a dialog that handles that button sees the close too.
            window_proc(WM_COMMAND, command_wparam(IDCANCEL, BN_CLICKED),
                        reinterpret_cast<LParam>(item(IDCANCEL)));
            return 0;
        case WM_ERASEBKGND:
            if (wp) {
                reinterpret_cast<CDC*>(wp)->fill_solid_rect(client_rect(), kDialogBackground);
            }
            return 1;
        default:
            return Window::default_proc(msg, wp, lp);
    }
}

bool Dialog::pre_translate_message(unsigned msg, WParam wp, LParam) {
    if (msg != WM_KEYDOWN) {
        return false;
    }
    if (wp == VK_ESCAPE) {
        window_proc(WM_COMMAND, command_wparam(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LParam>(item(IDCANCEL)));
        return true;
    }
    if (wp != VK_RETURN) {
        return false;
    }
    // Enter presses the push button that has the focus, else the template's
    // default button, else stands for IDOK.
    int id = IDOK;
    Window* button = nullptr;
    GtkWindow* top = gtk_window_of(this);
    GtkWidget* focus = top ? gtk_window_get_focus(top) : nullptr;
    auto* focused = dynamic_cast<Button*>(focus ? window_from_widget(focus) : nullptr);
    if (focused && focused->parent() == this &&
        (focused->kind() == ControlKind::PushButton ||
         focused->kind() == ControlKind::DefPushButton)) {
        id = focused->control_id();
        button = focused;
    } else {
        for (const ControlTemplate& c : template_.controls) {
            if (c.kind == ControlKind::DefPushButton && item(c.id)) {
                id = c.id;
                button = item(c.id);
                break;
            }
        }
    }
    if (!button || (button->is_enabled() && button->native()->visible)) {
        window_proc(WM_COMMAND, command_wparam(id, BN_CLICKED), reinterpret_cast<LParam>(button));
    }
    return true;
}

}  // namespace platform
