#pragma once
// The window layer. A Window is a MessageTarget with a native widget: a
// top-level frame, a child window placed at absolute coordinates in its
// parent, or a pop-up at screen coordinates. The toolkit's events reach
// window_proc as the system's message numbers (mouse messages carry client
// coordinates packed with MAKELPARAM); whatever a class does not handle goes
// to default_proc, which gives the standard behaviour.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/MessageQueue.h"

namespace platform {

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int cx = 0, cy = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    bool contains(int x, int y) const { return contains(Point{x, y}); }
    bool empty() const { return right <= left || bottom <= top; }
    Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect inflate(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    bool operator==(const Rect&) const = default;
};

enum class Cursor { Arrow, Hand, SizeWE, SizeNS, SizeNWSE, SizeNESW, IBeam };

class CDC;

// What WM_GETMINMAXINFO's lParam points to.
struct MinMaxInfo {
    Point min_track_size;
};

// What WM_INITMENUPOPUP's wParam points to: the owner sets check marks and
// enabled states before the menu shows.
class MenuState {
  public:
    virtual ~MenuState() = default;
    virtual void set_check(int command, bool checked) = 0;
    virtual void set_enabled(int command, bool enabled) = 0;
    // Shows the item with another text this time (one that says why it is
    // disabled, say).
    virtual void set_text(int command, const std::string& text) = 0;
};

class Window : public MessageTarget {
  public:
    Window();
    ~Window() override;

    // A top-level frame without the desktop's caption and border, at `rect`
    // (screen coordinates). WM_CREATE is sent before it returns; a handler
    // returning -1 makes it fail.
    bool create_frame(const std::string& title, const Rect& rect);
    // A child window of `parent` at `rect` (parent client coordinates), with
    // a child id. Hidden unless `visible`.
    bool create_child(Window* parent, const Rect& rect, int id, bool visible = true);
    // A borderless pop-up that floats above other windows, at screen
    // coordinates; it never takes the keyboard focus. Hidden at first.
    bool create_popup(const Rect& rect);

    bool has_window() const;
    void destroy_window();

    int control_id() const { return control_id_; }
    void set_control_id(int id) { control_id_ = id; }
    Window* parent() const { return parent_; }
    // The top-level window this window lies in (itself for a frame or pop-up).
    Window* top_level();

    // Placement: a child in its parent's client coordinates; a frame or
    // pop-up in screen coordinates.
    void move_window(int x, int y, int width, int height, bool repaint = true);
    void move_window(const Rect& r, bool repaint = true) {
        move_window(r.left, r.top, r.width(), r.height(), repaint);
    }
    Rect window_rect() const;  // screen coordinates
    Rect client_rect() const;  // (0, 0, width, height)
    Point screen_to_client(Point p) const;
    Point client_to_screen(Point p) const;
    Rect screen_to_client(const Rect& r) const;

    void show_window(bool visible);
    bool is_visible() const;
    void enable_window(bool enabled);
    bool is_enabled() const;
    // Raises the window above its siblings.
    void bring_to_top();
    // Shows a top-level window restored, above the other programs' windows,
    // with the keyboard focus, as far as the window manager allows.
    void set_foreground_window();

    // Schedules a repaint; with `erase`, WM_ERASEBKGND runs before WM_PAINT.
    void invalidate(bool erase = true);
    void update_window();

    virtual void set_text(const std::string& text);
    virtual std::string text() const;

    void set_focus();
    bool has_focus() const;
    // Whether the window holds the keyboard focus of its top level, also
    // while another application is active.
    bool is_focus_of_top_level() const;

    // The pointer goes to this window until released (a press anywhere on the
    // screen reaches it). False when the grab is refused.
    bool set_capture();
    static void release_capture();
    static Window* capture();

    void set_cursor(Cursor c);
    // Asks for one WM_MOUSELEAVE when the pointer next leaves the window.
    void track_mouse_leave();
    // Shows a tip where the pointer rests on the window: tooltip_at gives its
    // text for a client point, and the client area over which that text
    // holds (moving out of it asks again).
    void enable_tooltips();
    virtual bool tooltip_at(Point client, std::string& text, Rect& area);

    LResult window_proc(unsigned msg, WParam wp, LParam lp) override;
    virtual LResult default_proc(unsigned msg, WParam wp, LParam lp);
    // Seen before the toolkit handles a key press or a wheel turn in any
    // window of this top level; true eats it. The frame's accelerators live
    // here.
    virtual bool pre_translate_message(unsigned msg, WParam wp, LParam lp);

    // The window that has the keyboard focus, if it is one of ours.
    static Window* focus_window();
    // The pointer's position in screen coordinates.
    static Point cursor_pos();
    // The work area of the primary monitor and its full size (screen coordinates).
    static Rect work_area();
    static Rect screen_rect();
    // The desktop's scale factor (1 or 2).
    static int scale_factor();

    struct Native;
    Native* native() const { return native_.get(); }

  protected:
    // Lets a subclass put a native control (an edit box, a web view) inside
    // the window; the layer places it over the whole client area.
    void set_content(void* native_widget);

    std::unique_ptr<Native> native_;
    Window* parent_ = nullptr;
    int control_id_ = 0;
};

// The notification record of WM_NOTIFY (lParam points to it).
struct NotifyHeader {
    Window* from = nullptr;
    int id_from = 0;
    int code = 0;
};

// What WM_DRAWITEM's lParam points to for an owner-drawn control.
struct DrawItemInfo {
    int control_id = 0;
    unsigned item_state = 0;  // ODS_* bits
    int item_id = -1;
    CDC* dc = nullptr;
    Rect item_rect;
};
inline constexpr unsigned ODS_SELECTED = 0x0001;
inline constexpr unsigned ODS_DISABLED = 0x0004;
inline constexpr unsigned ODS_FOCUS = 0x0010;

}  // namespace platform
