// Dialogs as a person meets them under a real X server and window manager:
// Tab walks the controls in template order, the window manager is told the
// dialog belongs to its owner and may not be minimised, maximised or sized,
// the dialog opens centred over its owner, and every label fits its control
// in the fonts installed, at the desktop's scale (the suite runs these again
// at scale 2).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "common/FrameCommands.h"
#include "platform/window/Controls.h"
#include "platform/window/Dc.h"
#include "platform/window/Dialog.h"
#include "platform/window/Ui.h"
#include "resources/Dialogs.h"

#include "tests/support/FrameTest.h"
#include "tests/support/Loop.h"
#include "tests/support/TestWindows.h"
#include "tests/support/XInput.h"

using namespace platform;

namespace {

constexpr const char* kOwnerTitle = "tarnel-dialog-frames-owner";

class DialogFramesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ui_init());
        ASSERT_TRUE(test_support::show_frame(owner_, kOwnerTitle, Rect{40, 20, 600, 380}));
    }

    Window owner_;
};

// The control id of the focused control of `dlg`; 0 for none of its own.
int focused_id(Dialog& dlg) {
    Window* w = Window::focus_window();
    return w && w->parent() == &dlg ? w->control_id() : 0;
}

// The ids Tab (or Shift+Tab) stops at, in template order, starting from the
// first; a control must be a tab stop and able to take the focus.
std::vector<int> tab_stops(Dialog& dlg) {
    std::vector<int> ids;
    for (const ControlTemplate& c : dlg.dialog_template().controls) {
        Window* w = dlg.item(c.id);
        const bool focusable = c.kind == ControlKind::PushButton ||
                               c.kind == ControlKind::DefPushButton ||
                               c.kind == ControlKind::CheckBox || c.kind == ControlKind::Edit;
        if ((c.style & kStyleTabStop) && focusable && w && w->is_enabled()) {
            ids.push_back(c.id);
        }
    }
    return ids;
}

// Presses `key` and waits until the focus has moved away from `from`.
int press_and_follow(Dialog& dlg, const std::string& key) {
    const int from = focused_id(dlg);
    if (!test_support::press(key)) {
        return -1;
    }
    run_until([&] { return focused_id(dlg) != from; }, 5000);
    return focused_id(dlg);
}

// The toolkit's top level showing this title, or null.
GtkWindow* toplevel_titled(const std::string& title) {
    GtkWindow* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l && !found; l = l->next) {
        const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
        if (t && title == t && gtk_widget_get_mapped(GTK_WIDGET(l->data))) {
            found = GTK_WINDOW(l->data);
        }
    }
    g_list_free(tops);
    return found;
}

// A property of 32-bit items of a top level as the X server holds it.
std::vector<long> long_property(GtkWindow* top, const char* name, const char* type) {
    GdkAtom actual = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    std::vector<long> items;
    if (gdk_property_get(gtk_widget_get_window(GTK_WIDGET(top)), gdk_atom_intern(name, FALSE),
                         gdk_atom_intern(type, FALSE), 0, 64, FALSE, &actual, &format, &length,
                         &data) &&
        format == 32) {
        const auto* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + length / static_cast<gint>(sizeof(long)));
    }
    g_free(data);
    return items;
}

// The names in a property of atoms.
std::vector<std::string> atom_property(GtkWindow* top, const char* name) {
    GdkAtom actual = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    std::vector<std::string> names;
    if (gdk_property_get(gtk_widget_get_window(GTK_WIDGET(top)), gdk_atom_intern(name, FALSE),
                         gdk_atom_intern("ATOM", FALSE), 0, 64, FALSE, &actual, &format, &length,
                         &data)) {
        const auto* atoms = reinterpret_cast<const GdkAtom*>(data);
        for (gint i = 0; i < length / static_cast<gint>(sizeof(GdkAtom)); ++i) {
            gchar* n = gdk_atom_name(atoms[i]);
            names.emplace_back(n);
            g_free(n);
        }
    }
    g_free(data);
    return names;
}

// Where a top level lies on screen with its frame.
Rect outer_rect(GtkWindow* top) {
    GdkRectangle r;
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(top)), &r);
    return Rect{r.x, r.y, r.x + r.width, r.y + r.height};
}

// Whether the frame of `top` lies centred over that of `around`, to within a
// pixel, once the window manager has framed it and any correction is done.
bool centred_over(GtkWindow* top, GtkWindow* around) {
    const Rect frame = outer_rect(around);
    return run_until(
        [&] {
            if (long_property(top, "_NET_FRAME_EXTENTS", "CARDINAL").size() != 4) {
                return false;
            }
            const Rect outer = outer_rect(top);
            return std::abs((outer.left + outer.right) - (frame.left + frame.right)) <= 2 &&
                   std::abs((outer.top + outer.bottom) - (frame.top + frame.bottom)) <= 2;
        },
        5000);
}

// The Motif hints' bits for what the window manager lets the user do.
constexpr long kMwmHintsFunctions = 1L << 0;
constexpr long kMwmFuncResize = 1L << 1;
constexpr long kMwmFuncMove = 1L << 2;
constexpr long kMwmFuncMinimize = 1L << 3;
constexpr long kMwmFuncMaximize = 1L << 4;
constexpr long kMwmFuncClose = 1L << 5;

}  // namespace

// ---------------------------------------------------------------------------
// The keyboard's walk

// Real Tab and Shift+Tab presses: from the first tab stop, round every stop
// in template order and back to the first; then the other way. The prompt's
// check box lies above its two buttons, so a walk by position goes from 是
// straight to 否.
TEST_F(DialogFramesTest, TabWalksTheControlsInTemplateOrder) {
    struct Case {
        int id;
        std::vector<int> stops;
    } cases[] = {
        {resources::IDD_SET_DEFAULT, {IDOK, resources::IDC_SETDEF_NO_PROMPT, IDCANCEL}},
        {resources::IDD_ADD_BOOKMARK, {IDOK, IDCANCEL, resources::IDC_BOOKMARK_NAME}},
        {resources::IDD_EDIT_BOOKMARK,
         {IDOK, IDCANCEL, resources::IDC_BOOKMARK_NAME, resources::IDC_BOOKMARK_DELETE}},
        {resources::IDD_CLEAN_RECORDS,
         {resources::IDC_CLEAN_HISTORY, resources::IDC_CLEAN_RECYCLE, resources::IDC_CLEAN_COOKIES,
          resources::IDC_CLEAN_TYPED, resources::IDC_CLEAN_TEMP_FILES,
          resources::IDC_CLEAN_FORM_DATA, resources::IDC_CLEAN_PASSWORDS,
          resources::IDC_CLEAN_START}},
        {resources::IDD_UPDATE_TIP, {IDOK, IDCANCEL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Dialog dlg(*resources::dialog(c.id));
        std::vector<int> forward, backward, stops;
        test_support::AnswerDialog walk(
            [&]() -> Dialog* { return dlg.is_modal() ? &dlg : nullptr; },
            [](Dialog&) { return true; },
            [&](Dialog& d) {
                run_until([&] { return focused_id(d) != 0; }, 5000);
                stops = tab_stops(d);
                forward.push_back(focused_id(d));
                for (std::size_t i = 0; i < stops.size(); ++i) {
                    forward.push_back(press_and_follow(d, "Tab"));
                }
                backward.push_back(focused_id(d));
                for (std::size_t i = 0; i < stops.size(); ++i) {
                    backward.push_back(press_and_follow(d, "shift+Tab"));
                }
                d.end_dialog(IDOK);
                return true;
            },
            [](Dialog&) { return false; });
        test_support::ModalGuard guard;
        EXPECT_EQ(dlg.do_modal(&owner_), IDOK);
        EXPECT_FALSE(guard.fired());
        EXPECT_EQ(stops, c.stops);
        std::vector<int> round = c.stops;
        round.push_back(c.stops.front());
        EXPECT_EQ(forward, round);
        std::reverse(round.begin(), round.end());
        EXPECT_EQ(backward, round);
    }
}

// A control that is no tab stop is passed over, though it could take the
// focus: the walk is the template's, not the toolkit's.
TEST_F(DialogFramesTest, TabPassesOverAControlThatIsNoTabStop) {
    static constexpr ControlTemplate kControls[] = {
        {ControlKind::PushButton, 11, "一", 7, 7, 40, 14, kStyleTabStop},
        {ControlKind::PushButton, 12, "二", 50, 7, 40, 14, 0},
        {ControlKind::Edit, 13, "", 7, 30, 80, 14, kStyleBorder | kStyleTabStop},
        {ControlKind::DefPushButton, IDOK, "确定", 50, 50, 40, 14, kStyleTabStop},
    };
    static constexpr DialogTemplate kTemplate{900, "tab-stops", "MS Shell Dlg", 8,
                                              100, 70,          kControls};
    Dialog dlg(kTemplate);
    std::vector<int> seen;
    test_support::AnswerDialog walk([&]() -> Dialog* { return dlg.is_modal() ? &dlg : nullptr; },
                                    [](Dialog&) { return true; },
                                    [&](Dialog& d) {
                                        run_until([&] { return focused_id(d) != 0; }, 5000);
                                        seen.push_back(focused_id(d));
                                        for (int i = 0; i < 3; ++i) {
                                            seen.push_back(press_and_follow(d, "Tab"));
                                        }
                                        d.end_dialog(IDOK);
                                        return true;
                                    },
                                    [](Dialog&) { return false; });
    test_support::ModalGuard guard;
    EXPECT_EQ(dlg.do_modal(&owner_), IDOK);
    EXPECT_EQ(seen, (std::vector<int>{11, 13, IDOK, 11}));
}

// ---------------------------------------------------------------------------
// What the window manager is told

TEST_F(DialogFramesTest, ModalDialogIsAFixedDialogOfItsOwnerCentredOverIt) {
    Dialog dlg(*resources::dialog(resources::IDD_CLEAN_RECORDS));
    GtkWindow* owner = toplevel_titled(kOwnerTitle);
    ASSERT_NE(owner, nullptr);
    bool checked = false;
    test_support::Later look([&] {
        GtkWindow* top = nullptr;
        // The window manager has framed the dialog once it tells the frame's sizes.
        ASSERT_TRUE(run_until(
            [&] {
                top = toplevel_titled(dlg.dialog_template().caption);
                return top && long_property(top, "_NET_FRAME_EXTENTS", "CARDINAL").size() == 4;
            },
            10000));
        checked = true;
        EXPECT_EQ(gtk_window_get_transient_for(top), owner);
        EXPECT_EQ(gtk_window_get_type_hint(top), GDK_WINDOW_TYPE_HINT_DIALOG);
        EXPECT_TRUE(gtk_window_get_modal(top));
        EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(top));

        const std::vector<long> mwm = long_property(top, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS");
        ASSERT_GE(mwm.size(), 2u);
        EXPECT_TRUE(mwm[0] & kMwmHintsFunctions);
        EXPECT_EQ(mwm[1], kMwmFuncMove | kMwmFuncClose);
        EXPECT_FALSE(mwm[1] & (kMwmFuncMinimize | kMwmFuncMaximize | kMwmFuncResize));
        // What the window manager then allows.
        const std::vector<std::string> allowed = atom_property(top, "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), "_NET_WM_ACTION_CLOSE"), allowed.end());
        for (const char* refused : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                    "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
            EXPECT_EQ(std::find(allowed.begin(), allowed.end(), refused), allowed.end()) << refused;
        }

        // Centred, caption and border included, once any correction is done.
        EXPECT_TRUE(centred_over(top, owner));
        const Rect outer = outer_rect(top);
        EXPECT_GT(outer.height(), dlg.client_rect().height()) << "the caption counts too";
        dlg.end_dialog(IDOK);
    });
    test_support::ModalGuard guard;
    EXPECT_EQ(dlg.do_modal(&owner_), IDOK);
    EXPECT_TRUE(checked);
}

// The message box, a dialog of the toolkit's, is a dialog of the window
// that was active, centred over it.
TEST_F(DialogFramesTest, MessageBoxIsADialogOfTheActiveWindow) {
    ASSERT_TRUE(test_support::Pointer(owner_).activate());
    GtkWindow* owner = toplevel_titled(kOwnerTitle);
    bool checked = false;
    test_support::Later look([&] {
        GtkWindow* top = nullptr;
        if (run_until([&] { return (top = toplevel_titled("box-caption")) != nullptr; }, 10000)) {
            checked = true;
            EXPECT_EQ(gtk_window_get_transient_for(top), owner);
            EXPECT_EQ(gtk_window_get_type_hint(top), GDK_WINDOW_TYPE_HINT_DIALOG);
            EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(top));
            EXPECT_TRUE(centred_over(top, owner));
            const std::vector<long> mwm = long_property(top, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS");
            EXPECT_EQ(mwm.size() >= 2 ? mwm[1] : 0, kMwmFuncMove | kMwmFuncClose);
        }
        // Whatever was found, the box goes, so the run ends.
        GList* tops = gtk_window_list_toplevels();
        for (GList* l = tops; l; l = l->next) {
            if (GTK_IS_MESSAGE_DIALOG(l->data)) {
                gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
            }
        }
        g_list_free(tops);
    });
    message_box("box-text", "box-caption");
    EXPECT_TRUE(checked);
}

// ---------------------------------------------------------------------------
// Labels

// Every text the templates show is whole in its control at the dialog's
// font, as the fonts here render it and at the desktop's scale: a static
// text within its rectangle, a button's or check box's whole face (box and
// text) within its own. The find row's count is measured at its widest.
TEST_F(DialogFramesTest, EveryLabelFitsItsControl) {
    const int dialogs[] = {
        resources::IDD_ABOUT,        resources::IDD_SET_DEFAULT,   resources::IDD_UPDATE,
        resources::IDD_ADD_BOOKMARK, resources::IDD_CLEAN_BOX_TIP, resources::IDD_CLEAN_RECORDS,
        resources::IDD_UPDATE_TIP,   resources::IDD_FIND_ROW,      resources::IDD_EDIT_BOOKMARK,
    };
    auto dc = CDC::create_memory(16, 16);
    int measured = 0;
    for (int id : dialogs) {
        const DialogTemplate& t = *resources::dialog(id);
        SCOPED_TRACE(t.id);
        Dialog dlg(t);
        ASSERT_TRUE(dlg.create(&owner_));
        dc->select_font(Font{t.font_face, t.point_size, 400});
        for (const ControlTemplate& c : t.controls) {
            std::string text = c.text ? c.text : "";
            if (c.id == resources::IDC_FIND_COUNT) {
                text = "1000/1000+";
            }
            SCOPED_TRACE(text);
            const Rect r = dlg.map_dialog_rect(c.x, c.y, c.cx, c.cy);
            EXPECT_LE(c.x + c.cx, t.cx) << "inside the dialog";
            if (c.kind == ControlKind::Static && !text.empty()) {
                EXPECT_LE(dc->text_extent(text).cx, r.width());
                ++measured;
            } else if (auto* b = dynamic_cast<Button*>(dlg.item(c.id));
                       b && b->natural_width() > 0) {
                EXPECT_LE(b->natural_width(), r.width());
                ++measured;
            }
        }
        dlg.destroy_window();
    }
    EXPECT_GT(measured, 20) << "at the scale " << Window::scale_factor();
}

// ---------------------------------------------------------------------------
// The page under a dialog

namespace {

class DialogOverPageTest : public test_support::FrameTest<> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        server_.set_html("/green", test_support::page("Green",
                                                      "<style>html{background:#00c000}"
                                                      "</style>"));
        theApp.m_strStartURL = server_.url("/green");
        theApp.m_arrMoreURLs.clear();
    }
};

// What the X server shows at a screen point, as 0xRRGGBB.
unsigned screen_pixel(Point p) {
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), p.x, p.y, 1, 1);
    if (!shot) {
        return 0xFFFFFFFFu;
    }
    const guchar* px = gdk_pixbuf_get_pixels(shot);
    const unsigned rgb = (unsigned{px[0]} << 16) | (unsigned{px[1]} << 8) | px[2];
    g_object_unref(shot);
    return rgb;
}

}  // namespace

// While a dialog of the frame is open, the page around it stays drawn and
// goes on being drawn: a change of the page's colour shows under it.
TEST_F(DialogOverPageTest, ThePageStaysDrawnWhileADialogIsOpen) {
    ASSERT_NO_FATAL_FAILURE(open_frame("Green"));
    const Rect pane = frame_->m_wndBKView.window_rect();
    // Points of the page that no dialog covers: near its corners.
    const Point points[] = {{pane.left + 10, pane.top + 60},
                            {pane.right - 10, pane.top + 60},
                            {pane.left + 10, pane.bottom - 10},
                            {pane.right - 10, pane.bottom - 10}};
    auto all = [&](unsigned rgb) {
        return std::all_of(std::begin(points), std::end(points),
                           [&](Point p) { return screen_pixel(p) == rgb; });
    };
    ASSERT_TRUE(run_until([&] { return all(0x00c000); }, 10000))
        << std::hex << screen_pixel(points[0]);
    for (int command : {ID_CLEAR_RECORDS, ID_ABOUT}) {
        SCOPED_TRACE(command);
        bool green = false, blue = false, shown = false;
        test_support::Later look([&] {
            shown = run_until([&] { return !Dialog::modal_dialogs().empty(); }, 10000) &&
                    run_until([&] { return Dialog::modal_dialogs().back()->is_visible(); }, 10000);
            green = run_until([&] { return all(0x00c000); }, 5000);
            script("document.documentElement.style.background='#0000c0'");
            blue = run_until([&] { return all(0x0000c0); }, 5000);
            script("document.documentElement.style.background='#00c000'");
            run_until([&] { return all(0x00c000); }, 5000);
            Dialog::modal_dialogs().back()->end_dialog(IDCANCEL);
        });
        test_support::ModalGuard guard;
        frame_->window_proc(WM_COMMAND, command, 0);
        EXPECT_FALSE(guard.fired());
        EXPECT_TRUE(shown);
        EXPECT_TRUE(green) << std::hex << screen_pixel(points[0]);
        EXPECT_TRUE(blue) << std::hex << screen_pixel(points[0]);
    }
}
